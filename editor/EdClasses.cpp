/*
 * Passes change notifications from child objects up to their parents, and loads and saves
 * components. A child's change arrives in ChildChanged, which hands it on to the parent's own
 * Changed. Loading and saving go through a memory stream that holds the component, and an empty
 * stream changes nothing.
 */
#include "editor/EdClasses.h"

#include "editor/EdStreamUtils.h"
#include "framework/Streaming.h"

void TNotifyPersistent::Changed()
{
    if (FUpdateCount == 0 && FOnChange)
        FOnChange(this);
}

// Calls nest: after two BeginUpdate calls the first EndUpdate leaves the count at 1 and stays
// silent, the second reaches 0 and notifies once, whether or not anything changed.
void TNotifyPersistent::BeginUpdate()
{
    ++FUpdateCount;
}

void TNotifyPersistent::EndUpdate()
{
    // A stray call must not drive the count below 0: every later change would be silent.
    if (FUpdateCount <= 0)
        return;
    --FUpdateCount;
    Changed();
}

void TNotifyPersistent::ChildChanged(TObject* Sender)
{
    if (Sender != this)
        Changed();
}

int TMethodList::Add(THandlerKey Key, TNotifyEvent Method)
{
    FItems.emplace_back(Key, std::move(Method));
    return Count() - 1;
}

// Searches from the end, so of several handlers with one key the latest added goes first: with
// keys A, B, A it erases and returns index 2. Without a match it returns -1.
int TMethodList::Remove(THandlerKey Key)
{
    for (int i = Count() - 1; i >= 0; --i)
        if (FItems[i].first == Key) {
            FItems.erase(FItems.begin() + i);
            return i;
        }
    return -1;
}

void TNotifyEventList::Changed()
{
    if (UpdateCount() != 0)
        return;
    // A handler may add or remove handlers while it runs; the copy keeps this loop valid, and one
    // removed meanwhile is still called.
    std::vector<TNotifyEvent> snapshot;
    snapshot.reserve(FMethods.Count());
    for (int i = 0; i < FMethods.Count(); ++i)
        snapshot.push_back(FMethods.Items(i));
    for (auto& handler : snapshot)
        if (handler)
            handler(FOwner);
}

void TNotifyCollection::ChildChanged(TObject* Sender)
{
    if (Sender != this)
        Changed();
}

void TNotifyCollection::Update(TCollectionItem* Item)
{
    if (FOnChange)
        FOnChange(this);
}

void TStoreComponent::LoadFromStoredStream(TMemoryStream& Stream)
{
    if (Stream.Size() == 0)
        return;
    Stream.SetPosition(0);
    ReadComponent(&Stream, this);
}

void TStoreComponent::ReadIni(const std::string& FileName, const std::string& Section, const std::string& Name)
{
    TMemoryStream stream;
    ReadStreamFromIni(&stream, FileName, Section, Name);
    LoadFromStoredStream(stream);
}

void TStoreComponent::WriteIni(const std::string& FileName, const std::string& Section, const std::string& Name)
{
    TMemoryStream stream;
    WriteComponent(&stream, this);
    // Written, the stream stands at its end: store all of it.
    stream.SetPosition(0);
    WriteStreamToIni(&stream, FileName, Section, Name);
}

void TStoreComponent::ReadReg(const std::string& KeyPath, const std::string& SubKey, const std::string& ValueName)
{
    TMemoryStream stream;
    ReadStreamFromRegistry(&stream, KeyPath, SubKey, ValueName);
    LoadFromStoredStream(stream);
}

TFileExtComponent::~TFileExtComponent()
{
    delete FFileExtList;
}

const TPropList& TFileExtComponent::PublishedProperties() const
{
    static const TPropList List = InheritProperties(TStoreComponent::PublishedProperties(), {
        ObjectProp<TFileExtComponent>("FileExtList", &TFileExtComponent::FileExtList,
                                      &TFileExtComponent::SetFileExtList),
    });
    return List;
}

// The list exists only once this has run; SetFileExtList and HasFileExt need it. InitFileExtList
// comes last because it works on the created list.
void TFileExtComponent::AfterConstruction()
{
    TStoreComponent::AfterConstruction();
    FFileExtList = CreateFileExtList();
    InitFileExtList();
}

TStringList* TFileExtComponent::CreateFileExtList()
{
    auto* list = new TStringList;
    list->SetDuplicates(dupIgnore);
    // Find, which HasFileExt calls, relies on sorted order.
    list->SetSorted(true);
    return list;
}

void TFileExtComponent::SetFileExtList(TStrings* Value)
{
    // Copies the strings into the component's own list; Value stays with the caller.
    FFileExtList->Assign(Value);
}

bool TFileExtComponent::HasFileExt(const std::string& Ext) const
{
    int index;
    return FFileExtList->Count() > 0 && FFileExtList->Find(Ext, index);
}
