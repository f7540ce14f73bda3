/*
 * Carries wide text through places built for ANSI: files opened by wide names, form streaming of
 * wide properties, and wide values kept beside ANSI properties. The streaming part walks an
 * instance's published properties and registers extra named entries whose callbacks convert the
 * text. The last part keeps helper objects in a list sorted by component address, so lookup and
 * insertion share one binary search; a helper deletes itself when its component goes.
 */
#include "support/UniClasses.h"

#include "support/UniSysUtils.h"
#include "support/UniSystem.h"

namespace {

// The system's text of the last error, without its line break.
std::string LastErrorText()
{
    // The error code has to be read before any other system call can replace it.
    std::wstring text = WideSystemErrorText(GetLastError());
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n'))
        text.pop_back();
    return UniWideToAnsi(text);
}

uintptr_t Address(const TComponent* C)
{
    // Compared as integers, since the language leaves the order of pointers to unrelated objects
    // unspecified.
    return reinterpret_cast<uintptr_t>(C);
}

} // namespace

// While this is false, the wide string readers consume their values but leave the properties
// unchanged. The wide character readers don't consult it.
bool UniRuntimeWideStreaming = false;

// ---------------------------------------------------------------------------------------------
// Streams

TUniFileStream::TUniFileStream(const std::wstring& FileName, uint16_t Mode)
    : THandleStream(INVALID_HANDLE_VALUE)
{
    if (Mode == fmUniCreate) {
        FHandle = WideFileCreate(FileName);
        if (FHandle == INVALID_HANDLE_VALUE) {
            // Taken before the message is built, because expanding the file name may itself change
            // the last error.
            std::string reason = LastErrorText();
            throw EFCreateError("ファイル \"" + UniWideToAnsi(WideExpandFileName(FileName)) +
                                "\" を作成できません。" + reason);
        }
    } else {
        FHandle = WideFileOpen(FileName, Mode);
        if (FHandle == INVALID_HANDLE_VALUE) {
            std::string reason = LastErrorText();
            throw EFOpenError("ファイル " + UniWideToAnsi(WideExpandFileName(FileName)) + " は開けません。 " +
                              reason + " ");
        }
    }
}

TUniFileStream::~TUniFileStream()
{
    // Runs only for a stream that was fully constructed; when the constructor throws, no handle
    // was opened.
    if (FHandle != INVALID_HANDLE_VALUE)
        CloseHandle(FHandle);
}

// ---------------------------------------------------------------------------------------------
// Filers

void AddWideFormProperties(TFiler* Filer, TPersistent* Instance)
{
    // One filer of each kind serves all the properties in turn. Each call overwrites its instance
    // and property, and the callbacks capture the filer itself, so DefineProperty must run them
    // before it returns.
    TUniWideStringPropertyFiler strings;
    TUniWideCharPropertyFiler chars;
    for (const TPropInfo& p : Instance->PublishedProperties()) {
        if (p.Kind == tkWString)
            strings.DefineProperties(Filer, Instance, p.Name);
        else if (p.Kind == tkWChar)
            chars.DefineProperties(Filer, Instance, p.Name);
    }
}

void TUniWideStringPropertyFiler::DefineProperties(TFiler* Filer, TPersistent* Instance, const std::string& PropName)
{
    FInstance = Instance;
    FPropInfo = FindPropInfo(Instance, PropName);
    if (!FPropInfo || FPropInfo->Kind != tkWString || FPropInfo->ReadOnly())
        return;
    // The "W" entry has a reader but no writer, so this form is accepted on loading and never
    // produced here.
    Filer->DefineProperty(PropName + "W", [this](TReader* r) { ReadDataUTF8(r); }, nullptr, false);
    Filer->DefineProperty(PropName + "_UTF7", [this](TReader* r) { ReadDataUTF7(r); },
                          [this](TWriter* w) { WriteDataUTF7(w); }, false);
}

void TUniWideStringPropertyFiler::ReadDataUTF8(TReader* Reader)
{
    // The value is read even when it will be discarded, so that the reader moves on to the next
    // property.
    std::string value = Reader->ReadString();
    if (UniRuntimeWideStreaming)
        FPropInfo->SetWStr(FInstance, WideUtf8Decode(value));
}

void TUniWideStringPropertyFiler::ReadDataUTF7(TReader* Reader)
{
    std::string value = Reader->ReadString();
    if (UniRuntimeWideStreaming)
        FPropInfo->SetWStr(FInstance, Utf7ToWide(value));
}

void TUniWideStringPropertyFiler::WriteDataUTF7(TWriter* Writer)
{
    Writer->WriteString(WideToUtf7(FPropInfo->GetWStr(FInstance)));
}

void TUniWideCharPropertyFiler::DefineProperties(TFiler* Filer, TPersistent* Instance, const std::string& PropName)
{
    FInstance = Instance;
    FPropInfo = FindPropInfo(Instance, PropName);
    if (!FPropInfo || FPropInfo->Kind != tkWChar || FPropInfo->ReadOnly())
        return;
    Filer->DefineProperty(PropName + "W", [this](TReader* r) { ReadData_W(r); },
                          [this](TWriter* w) { WriteData_W(w); }, false);
    Filer->DefineProperty(PropName + "_UTF7", [this](TReader* r) { ReadDataUTF7(r); },
                          [this](TWriter* w) { WriteDataUTF7(w); }, false);
}

void TUniWideCharPropertyFiler::Assign(const std::wstring& Text)
{
    // Empty text becomes character 0, and of longer text only the first unit is kept. The UTF-7
    // reader relies on this, while ReadData_W rejects longer text beforehand.
    FPropInfo->SetOrd(FInstance, Text.empty() ? 0 : static_cast<uint16_t>(Text[0]));
}

void TUniWideCharPropertyFiler::ReadData_W(TReader* Reader)
{
    // NextValue looks at the type without consuming it, so a value of another type is refused
    // before anything is read.
    if (Reader->NextValue() != vaString && Reader->NextValue() != vaWString)
        throw EReadError(SInvalidPropertyValue);
    std::wstring value = Reader->ReadWideString();
    if (value.size() > 1)
        throw EReadError(SInvalidPropertyValue);
    Assign(value);
}

void TUniWideCharPropertyFiler::ReadDataUTF7(TReader* Reader)
{
    Assign(Utf7ToWide(Reader->ReadString()));
}

void TUniWideCharPropertyFiler::WriteData_W(TWriter* Writer)
{
    Writer->WriteWideString(std::wstring(1, static_cast<wchar_t>(FPropInfo->GetOrd(FInstance))));
}

void TUniWideCharPropertyFiler::WriteDataUTF7(TWriter* Writer)
{
    Writer->WriteString(WideToUtf7(std::wstring(1, static_cast<wchar_t>(FPropInfo->GetOrd(FInstance)))));
}

// ---------------------------------------------------------------------------------------------
// Wide values beside ANSI ones

std::wstring SyncedWideValue(std::wstring& WideValue, const std::string& AnsiValue)
{
    // The ANSI value decides. If it still matches the converted wide text, the wide text stays,
    // including characters the conversion cannot represent; if it was changed separately, the wide
    // text is rebuilt from it.
    if (UniWideToAnsi(WideValue) != AnsiValue)
        WideValue = UniAnsiToWide(AnsiValue);
    return WideValue;
}

void StoreSyncedWideValue(const std::wstring& Value, std::wstring& WideValue, const std::string& AnsiValue,
                          const TSetAnsiStrEvent& SetAnsiProc, TObject* Instance)
{
    if (Value == SyncedWideValue(WideValue, AnsiValue))
        return;
    const std::string ansi = UniWideToAnsi(Value);
    // Two wide texts can share one ANSI form: if two unrepresentable characters both convert to
    // "?", replacing one with the other leaves the ANSI text equal. A setter that ignores equal
    // values would then do nothing, so the property is emptied first to make the second call a
    // change.
    if (UniAnsiToWide(ansi) != Value && ansi == AnsiValue)
        SetAnsiProc(Instance, std::string());
    // Stored after the clearing call, during which a synced read would replace it with empty text,
    // and before the final call, so that code run by the setter already finds the new value.
    WideValue = Value;
    SetAnsiProc(Instance, ansi);
}

// ---------------------------------------------------------------------------------------------
// Component helpers

TWideComponentHelper::TWideComponentHelper(TComponent* AOwner) : TComponent(AOwner)
{
    // Always throws; helpers are made through CreateForComponent, which supplies the component and
    // the list.
    throw EUniInternalError("UNI Internal Error: TWideComponentHelper.Create should never be encountered.");
}

TWideComponentHelper::TWideComponentHelper(TComponent* AComponent, TComponentList* List)
    : TComponent(nullptr), FComponent(AComponent)
{
    FComponent->FreeNotification(this);
    int index;
    // The found flag is ignored: either way index is the position that keeps the list sorted by
    // address.
    FindWideComponentHelperIndex(List, FComponent, index);
    List->Insert(index, this);
}

TWideComponentHelper* TWideComponentHelper::CreateForComponent(TComponent* AComponent, TComponentList* List)
{
    return new TWideComponentHelper(AComponent, List);
}

void TWideComponentHelper::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent && AComponent == FComponent) {
        FComponent = nullptr;
        // Must stay the last statement, as no member may be used afterwards.
        delete this; // the list hears of it and drops the helper
    }
}

bool FindWideComponentHelperIndex(TComponentList* List, TComponent* AComponent, int& Index)
{
    // Binary search over ascending addresses. With 10, 20, 30, looking for 20 stops at index 1
    // with true; looking for 25 moves low to 2, then high to 1, and returns false with index 2,
    // where 25 belongs. An empty list gives 0.
    bool found = false;
    int low = 0, high = List->Count() - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        auto* helper = static_cast<TWideComponentHelper*>(List->Items(middle));
        if (Address(helper->Component()) < Address(AComponent)) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (helper->Component() == AComponent) {
                found = true;
                // high is already middle - 1, so this ends the loop with low on the match.
                low = middle;
            }
        }
    }
    Index = low;
    return found;
}

TWideComponentHelper* FindWideComponentHelper(TComponentList* List, TComponent* AComponent)
{
    int index;
    if (!FindWideComponentHelperIndex(List, AComponent, index))
        return nullptr;
    // The search casts without checking, so the type and component are verified here before the
    // helper is handed out.
    auto* helper = dynamic_cast<TWideComponentHelper*>(List->Items(index));
    Assert(helper && helper->Component() == AComponent, "UNI Internal Error: FindWideComponentHelperIndex failed.");
    return helper;
}
