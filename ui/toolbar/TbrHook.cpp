#include "ui/toolbar/TbrHook.h"

#include <memory>
#include <type_traits>
#include <vector>

namespace {

struct TUserNode
{
    std::unique_ptr<TUserNode> Next;
    void* User = nullptr;
    unsigned Hooks = 0; // bit h: this node counts hook h
};

// A callback's entry; it is dead once its last user has left.
struct THookEntry
{
    THookCallback Callback = nullptr;
    THookKinds Kinds = 0;
    std::unique_ptr<TUserNode> Users; // newest first
};

using TEntryList = std::vector<std::unique_ptr<THookEntry>>;

constexpr int HookIds[3] = {WH_CALLWNDPROC, WH_CBT, WH_GETMESSAGE};

struct TThreadHooks
{
    TEntryList* Entries; // owned: made by the first registration, freed once empty
    HHOOK Handles[3];
    int Counts[3];
    // Dispatches running on this thread: while any runs, dead entries and an emptied list
    // stay, so that the loops walking them never read freed memory.
    int Dispatching;
};

// Trivially destructible on purpose: with this toolchain a thread's thread_local storage is
// released before the destructors registered for it run at the thread's exit, so a destructor
// here would read freed memory. The list goes when its last registration goes; a thread that
// ends with registrations left loses them (and their memory) with its hooks.
thread_local TThreadHooks Hooks;
static_assert(std::is_trivially_destructible_v<TThreadHooks>);

void FreeEntries()
{
    delete Hooks.Entries;
    Hooks.Entries = nullptr;
}

// The hooks (bit h for HookIds[h]) that serve any of Kinds.
unsigned HooksFor(THookKinds Kinds)
{
    unsigned hooks = 0;
    if (Kinds & (HookKind(hkActivate) | HookKind(hkActivateApp) | HookKind(hkPosChanged)))
        hooks |= 1;
    if (Kinds & HookKind(hkDestroying))
        hooks |= 2;
    if (Kinds & HookKind(hkMessageFetched))
        hooks |= 4;
    return hooks;
}

THookEntry* FindEntry(THookCallback Callback)
{
    if (Hooks.Entries)
        for (auto& entry : *Hooks.Entries)
            if (entry->Users && entry->Callback == Callback)
                return entry.get();
    return nullptr;
}

// Drops dead entries and frees an empty list, unless a dispatch walks them.
void Tidy()
{
    if (Hooks.Dispatching > 0 || !Hooks.Entries)
        return;
    std::erase_if(*Hooks.Entries, [](const std::unique_ptr<THookEntry>& entry) { return !entry->Users; });
    if (Hooks.Entries->empty())
        FreeEntries();
}

void Dispatch(THookKind Kind, HWND Wnd, WPARAM WParam, LPARAM LParam)
{
    TEntryList* entries = Hooks.Entries;
    ++Hooks.Dispatching;
    // The size is read at every step: callbacks may add entries, and removed ones stay dead.
    for (size_t i = 0; i < entries->size(); ++i) {
        THookEntry* entry = (*entries)[i].get();
        if (!entry->Users || !(entry->Kinds & HookKind(Kind)))
            continue;
        try {
            entry->Callback(Kind, Wnd, WParam, LParam);
        } catch (...) {
            // Nothing may leave a hook procedure, and a message box here would re-enter it.
        }
    }
    --Hooks.Dispatching;
    Tidy();
}

LRESULT CALLBACK CallWndProcHook(int Code, WPARAM WParam, LPARAM LParam)
{
    if (Code == HC_ACTION && Hooks.Entries) {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(LParam);
        switch (message->message) {
        case WM_ACTIVATE:
            Dispatch(hkActivate, message->hwnd, message->wParam, message->lParam);
            break;
        case WM_ACTIVATEAPP:
            Dispatch(hkActivateApp, message->hwnd, message->wParam, message->lParam);
            break;
        case WM_WINDOWPOSCHANGED:
            Dispatch(hkPosChanged, message->hwnd, message->wParam, message->lParam);
            break;
        }
    }
    return CallNextHookEx(Hooks.Handles[0], Code, WParam, LParam);
}

LRESULT CALLBACK CbtHook(int Code, WPARAM WParam, LPARAM LParam)
{
    if (Code == HCBT_DESTROYWND && Hooks.Entries)
        Dispatch(hkDestroying, reinterpret_cast<HWND>(WParam), 0, 0);
    return CallNextHookEx(Hooks.Handles[1], Code, WParam, LParam);
}

LRESULT CALLBACK GetMessageHook(int Code, WPARAM WParam, LPARAM LParam)
{
    if (Code == HC_ACTION && Hooks.Entries)
        Dispatch(hkMessageFetched, nullptr, WParam, LParam);
    return CallNextHookEx(Hooks.Handles[2], Code, WParam, LParam);
}

constexpr HOOKPROC HookProcs[3] = {CallWndProcHook, CbtHook, GetMessageHook};

bool IsNT()
{
    return !(GetVersion() & 0x80000000u);
}

void InstallCountedHooks(unsigned Counted)
{
    for (int h = 0; h < 3; ++h)
        if ((Counted & (1u << h)) && !Hooks.Handles[h])
            Hooks.Handles[h] = IsNT() ? SetWindowsHookExW(HookIds[h], HookProcs[h], nullptr, GetCurrentThreadId())
                                      : SetWindowsHookExA(HookIds[h], HookProcs[h], nullptr, GetCurrentThreadId());
}

void RemoveHook(int H)
{
    if (Hooks.Handles[H])
        UnhookWindowsHookEx(Hooks.Handles[H]);
    Hooks.Handles[H] = nullptr;
}

} // namespace

void RegisterHookCallback(void* User, THookCallback Callback, THookKinds Kinds)
{
    if (!Hooks.Entries)
        Hooks.Entries = new TEntryList;
    TUserNode* node = nullptr;
    if (THookEntry* entry = FindEntry(Callback)) {
        for (node = entry->Users.get(); node && node->User != User; node = node->Next.get()) {
        }
        if (!node) {
            auto added = std::make_unique<TUserNode>();
            added->User = User;
            added->Next = std::move(entry->Users);
            entry->Users = std::move(added);
            node = entry->Users.get();
        }
    } else {
        // Room first: once the entry exists, appending it cannot fail.
        TEntryList& entries = *Hooks.Entries;
        if (entries.size() == entries.capacity())
            entries.reserve(entries.empty() ? 4 : entries.size() * 2);
        auto created = std::make_unique<THookEntry>();
        created->Callback = Callback;
        created->Kinds = Kinds;
        created->Users = std::make_unique<TUserNode>();
        created->Users->User = User;
        node = created->Users.get();
        entries.push_back(std::move(created));
    }
    unsigned needed = HooksFor(Kinds);
    for (int h = 0; h < 3; ++h)
        if ((needed & (1u << h)) && !(node->Hooks & (1u << h))) {
            ++Hooks.Counts[h];
            node->Hooks |= 1u << h;
        }
    InstallCountedHooks(node->Hooks);
}

void UnregisterHookCallback(void* User, THookCallback Callback)
{
    THookEntry* entry = FindEntry(Callback);
    if (!entry)
        return;
    std::unique_ptr<TUserNode>* link = &entry->Users;
    while (*link && (*link)->User != User)
        link = &(*link)->Next;
    if (!*link)
        return;
    unsigned counted = (*link)->Hooks;
    *link = std::move((*link)->Next);
    for (int h = 0; h < 3; ++h)
        if ((counted & (1u << h)) && --Hooks.Counts[h] <= 0) {
            Hooks.Counts[h] = 0;
            RemoveHook(h);
        }
    if (!entry->Users)
        Tidy();
}

void RemoveThreadHooks()
{
    for (int h = 0; h < 3; ++h) {
        RemoveHook(h);
        Hooks.Counts[h] = 0;
    }
    if (Hooks.Entries)
        for (auto& entry : *Hooks.Entries)
            entry->Users.reset();
    Tidy();
}

THookState ThreadHookState()
{
    THookState state{};
    for (int h = 0; h < 3; ++h) {
        state.Counts[h] = Hooks.Counts[h];
        state.Installed[h] = Hooks.Handles[h] != nullptr;
    }
    return state;
}
