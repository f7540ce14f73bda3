/*
 * Publishes the line count of multi-line searches as a property, on top of those inherited from
 * TTovikEditorAWK.
 */
#include "editor/extended/TovikEditorOnig.h"

const TPropList& TTovikEditorOnig::PublishedProperties() const
{
    using C = TTovikEditorOnig;
    static const TPropList List = InheritProperties(TTovikEditorAWK::PublishedProperties(), {
        IntegerProp<C>("FindLineFeedCount", &C::FindLineFeedCount, &C::SetFindLineFeedCount),
    });
    return List;
}
