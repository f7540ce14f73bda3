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
