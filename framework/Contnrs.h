// Object containers.
#pragma once

#include "framework/Classes.h"

// A list of objects that, by default, frees the objects it deletes, removes or clears.
// Extract hands an object out without freeing it.
class TObjectList : public TList
{
public:
    explicit TObjectList(bool AOwnsObjects = true) : FOwnsObjects(AOwnsObjects) {}
    ~TObjectList() override;
    std::string ClassName() const override { return "TObjectList"; }

    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

    int Add(TObject* AObject) { return TList::Add(AObject); }
    void Insert(int Index, TObject* AObject) { TList::Insert(Index, AObject); }
    TObject* Items(int Index) const { return static_cast<TObject*>(TList::Items(Index)); }
    void SetItems(int Index, TObject* AObject) { TList::SetItems(Index, AObject); }
    TObject* operator[](int Index) const { return Items(Index); }
    int Remove(TObject* AObject) { return TList::Remove(AObject); }
    TObject* Extract(TObject* Item) { return static_cast<TObject*>(TList::Extract(Item)); }
    int IndexOf(TObject* AObject) const { return TList::IndexOf(AObject); }
    TObject* First() const { return static_cast<TObject*>(TList::First()); }
    TObject* Last() const { return static_cast<TObject*>(TList::Last()); }

protected:
    void Notify(void* Ptr, TListNotification Action) override;

private:
    bool FOwnsObjects;
};

// A list of components that drops a component when it is freed (through free notification).
// Freeing the list frees the components it owns, as a TObjectList does.
class TComponentList : public TObjectList
{
public:
    explicit TComponentList(bool AOwnsObjects = true) : TObjectList(AOwnsObjects) {}
    ~TComponentList() override;
    std::string ClassName() const override { return "TComponentList"; }

    int Add(TComponent* AComponent) { return TObjectList::Add(AComponent); }
    void Insert(int Index, TComponent* AComponent) { TObjectList::Insert(Index, AComponent); }
    TComponent* Items(int Index) const { return static_cast<TComponent*>(TObjectList::Items(Index)); }
    TComponent* operator[](int Index) const { return Items(Index); }
    int Remove(TComponent* AComponent) { return TObjectList::Remove(AComponent); }
    TComponent* Extract(TComponent* Item) { return static_cast<TComponent*>(TObjectList::Extract(Item)); }
    int IndexOf(TComponent* AComponent) const { return TObjectList::IndexOf(AComponent); }
    TComponent* First() const { return static_cast<TComponent*>(TObjectList::First()); }
    TComponent* Last() const { return static_cast<TComponent*>(TObjectList::Last()); }

protected:
    void Notify(void* Ptr, TListNotification Action) override;

private:
    class TNexus;
    // Hears of the listed components' destruction; made with the first component listed.
    TNexus* FNexus = nullptr;
};
