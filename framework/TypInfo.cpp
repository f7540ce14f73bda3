/*
 * Visits an object graph depth first, with one visited set made at the entry point and shared by
 * the recursion across nested objects and collection items.
 */
#include "framework/TypInfo.h"

#include "framework/SysUtils.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace {

void Walk(TPersistent* Obj, TTypeKinds Kinds, const TWalkPropertyProc& Callback, void* Data,
          std::unordered_set<TPersistent*>& Visited)
{
    // The insert is also the test: a null value or an object already seen ends the recursion here,
    // so cycles stop.
    if (!Obj || !Visited.insert(Obj).second)
        return;
    std::vector<const TPropInfo*> props;
    // Kinds without tkClass filters out the object properties as well, so the walk then stays on
    // Obj itself.
    for (const TPropInfo& p : Obj->PublishedProperties())
        if (Kinds & KindSet(p.Kind))
            props.push_back(&p);
    std::stable_sort(props.begin(), props.end(), [](const TPropInfo* A, const TPropInfo* B) {
        return CompareText(A->Name, B->Name) < 0;
    });
    for (const TPropInfo* p : props) {
        Callback(Data, Obj, *p, p->Kind);
        if (p->Kind != tkClass || !p->GetObj)
            continue;
        TPersistent* value = p->GetObj(Obj);
        Walk(value, Kinds, Callback, Data, Visited);
        if (auto* collection = dynamic_cast<TCollection*>(value))
            for (int i = 0; i < collection->Count(); ++i)
                Walk(collection->Items(i), Kinds, Callback, Data, Visited);
    }
}

} // namespace

void WalkProperties(TPersistent* Obj, TTypeKinds Kinds, const TWalkPropertyProc& Callback, void* Data)
{
    std::unordered_set<TPersistent*> visited;
    Walk(Obj, Kinds, Callback, Data, visited);
}
