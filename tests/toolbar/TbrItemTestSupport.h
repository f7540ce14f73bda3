// What the item tests share: a listener that records every notification it hears, and
// named items.
#pragma once

#include "ui/toolbar/TbrItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tbritem {

struct Note
{
    TTbrCustomItem* Ancestor;
    bool Relayed;
    TTbrChangeKind Kind;
    int Index;
    TTbrCustomItem* Item;

    bool operator==(const Note&) const = default;
};

inline const char* KindName(TTbrChangeKind Kind)
{
    static const char* const Names[] = {"ckBeginUpdate", "ckEndUpdate",  "ckInserted",      "ckDeleting",      "ckResize",
                                        "ckInvalidate",  "ckNameChanged", "ckSubMenuImages", "ckSubitemsLinked"};
    return Names[Kind];
}

inline std::string ItemName(const TTbrCustomItem* Item)
{
    return Item ? (Item->Name().empty() ? std::string("<unnamed>") : Item->Name()) : std::string("none");
}

inline void PrintTo(const Note& N, std::ostream* Out)
{
    *Out << "{" << ItemName(N.Ancestor) << (N.Relayed ? " relayed" : "") << ", " << KindName(N.Kind) << ", "
         << N.Index << ", " << ItemName(N.Item) << "}";
}

// Records what the items it listens to hear, in order.
class Recorder
{
public:
    std::vector<Note> Notes;

    void Listen(TTbrCustomItem* Item) { Item->RegisterChangeListener(&Recorder::Hear, this); }
    void Stop(TTbrCustomItem* Item) { Item->UnregisterChangeListener(&Recorder::Hear, this); }
    static void Hear(void* Data, TTbrCustomItem* Ancestor, bool Relayed, TTbrChangeKind Kind, int Index,
                     TTbrCustomItem* Item)
    {
        static_cast<Recorder*>(Data)->Notes.push_back({Ancestor, Relayed, Kind, Index, Item});
    }
    // The notes heard so far, which are forgotten.
    std::vector<Note> Take()
    {
        std::vector<Note> notes;
        notes.swap(Notes);
        return notes;
    }
};

// A named item added to Parent (when given).
inline TTbrCustomItem* NewItem(const std::string& Name, TTbrCustomItem* Parent = nullptr)
{
    auto* item = new TTbrCustomItem(nullptr);
    item->SetName(Name);
    if (Parent)
        Parent->Add(item);
    return item;
}

using ItemPtr = std::unique_ptr<TTbrCustomItem>;

} // namespace tbritem
