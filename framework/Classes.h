// Persistent objects and components with ownership.
#pragma once

#include "framework/System.h"

#include <vector>

class TPersistent : public TObject
{
public:
    std::string ClassName() const override { return "TPersistent"; }
    // Copies Source into this object; classes that know Source override it, others
    // fall back to Source->AssignTo(this), which fails with "Cannot assign".
    virtual void Assign(TPersistent* Source);

protected:
    virtual void AssignTo(TPersistent* Dest);
    [[noreturn]] void AssignError(TPersistent* Source);
};

enum TOperation { opInsert, opRemove };

enum TComponentStateFlag : unsigned {
    csLoading = 1u << 0,
    csReading = 1u << 1,
    csWriting = 1u << 2,
    csDestroying = 1u << 3,
    csDesigning = 1u << 4,
};
using TComponentState = unsigned;

// A component is owned by another component, which frees it when it is freed itself.
// Components that asked for free notification hear of each other's destruction.
class TComponent : public TPersistent
{
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    std::string ClassName() const override { return "TComponent"; }

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const;
    TComponent* FindComponent(const std::string& AName) const;
    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    // Frees every owned component, the last created first.
    void DestroyComponents();

    const std::string& Name() const { return FName; }
    virtual void SetName(const std::string& NewName);
    intptr_t Tag() const { return FTag; }
    void SetTag(intptr_t Value) { FTag = Value; }

    TComponentState ComponentState() const { return FComponentState; }
    // Marks the start of reading the component's stored properties; Loaded ends it.
    void BeginLoading() { FComponentState |= csLoading | csReading; }
    virtual void Loaded();
    // Sets csDestroying on this component and everything it owns.
    void Destroying();

    // AComponent's destruction will be reported to this component's Notification.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

protected:
    virtual void Notification(TComponent* AComponent, TOperation Operation);

private:
    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);
    void RemoveNotification(TComponent* AComponent);

    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    std::string FName;
    intptr_t FTag = 0;
    TComponentState FComponentState = 0;
};
