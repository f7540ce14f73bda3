// An image list's change links: told of every change, and apart again from either side.
#include "framework/ImgList.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace imglistchanges {

TEST(ImgListChanges, LinksHearEveryChangeUntilTheyLeave)
{
    TImageList list(nullptr);
    TChangeLink link, other;
    std::vector<int> heard; // the list's width at each change
    link.SetOnChange([&](TObject* sender) {
        EXPECT_EQ(sender, &list);
        heard.push_back(static_cast<TImageList*>(sender)->Width());
    });
    list.RegisterChanges(&link);
    list.RegisterChanges(&link);
    list.RegisterChanges(&other); // no handler: told, nothing runs
    EXPECT_EQ(link.Sender(), &list);
    TBitmap bitmap;
    bitmap.SetSize(4, 4);
    list.SetSize(8, 8);
    list.Add(&bitmap);
    list.AddPattern({"#"}, {{'#', clRed}});
    list.Clear();
    EXPECT_EQ(heard, (std::vector<int>{8, 8, 8, 8}));
    list.UnRegisterChanges(&link);
    EXPECT_EQ(link.Sender(), nullptr);
    list.SetSize(4, 4);
    EXPECT_EQ(heard.size(), 4u);

    // A link freed leaves its list; a list freed leaves its links without a sender.
    auto freed = std::make_unique<TChangeLink>();
    list.RegisterChanges(freed.get());
    freed.reset();
    list.Clear();
    {
        TImageList gone(nullptr);
        gone.RegisterChanges(&link);
    }
    EXPECT_EQ(link.Sender(), nullptr);
}

} // namespace imglistchanges
