/*
 * Keeps lists that can own their objects, plus a component variant that also forgets components
 * destroyed elsewhere. List changes reach Notify, which frees objects or updates the nexus's
 * watch. A watched component's destruction comes back through the nexus.
 */
#include "framework/Contnrs.h"

TObjectList::~TObjectList()
{
    // TList's destructor can no longer reach our Notify.
    Clear();
}

void TObjectList::Notify(void* Ptr, TListNotification Action)
{
    if (FOwnsObjects && Action == lnDeleted)
        delete static_cast<TObject*>(Ptr);
    TList::Notify(Ptr, Action);
}

// ---------------------------------------------------------------------------------------------
// TComponentList

class TComponentList::TNexus : public TComponent
{
public:
    explicit TNexus(TComponentList* AList) : TComponent(nullptr), FList(AList) {}

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        // The component is already being destroyed, so entries are extracted, not deleted; the
        // loop takes out duplicates too.
        if (Operation == opRemove)
            while (FList->IndexOf(AComponent) >= 0)
                FList->Extract(AComponent);
    }

private:
    TComponentList* FList;
};

TComponentList::~TComponentList()
{
    // Here Notify is still ours: the components stop telling the nexus.
    Clear();
    delete FNexus;
}

void TComponentList::Notify(void* Ptr, TListNotification Action)
{
    auto* component = static_cast<TComponent*>(Ptr);
    if (component) {
        if (Action == lnAdded) {
            if (!FNexus)
                FNexus = new TNexus(this);
            FNexus->FreeNotification(component);
        } else if (FNexus && IndexOf(component) < 0) {
            // Reached only when no duplicate entry remains to be watched.
            FNexus->RemoveFreeNotification(component);
        }
    }
    // Comes last, because it may delete the component.
    TObjectList::Notify(Ptr, Action);
}
