/*
 * Checks the harness's count of GDI objects by creating and deleting real ones and comparing the
 * count at each step. The pen, brush and bitmap cases share one test body, which gets its creator
 * function through the test parameter.
 */
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <ostream>

namespace {

struct TGdiCase
{
    const char* Name;
    std::function<HGDIOBJ()> Create;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const TGdiCase& C, std::ostream* Os) { *Os << C.Name; }

class GdiObjectCount : public testing::TestWithParam<TGdiCase> {};

TEST_P(GdiObjectCount, SeesAnObjectUntilItIsDeleted)
{
    // The later checks are relative to this count, so GDI objects the process already holds do not
    // disturb them.
    int before = harness::GdiObjectCount();
    HGDIOBJ first = GetParam().Create();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(harness::GdiObjectCount(), before + 1);
    HGDIOBJ second = GetParam().Create();
    EXPECT_EQ(harness::GdiObjectCount(), before + 2);
    DeleteObject(first);
    EXPECT_EQ(harness::GdiObjectCount(), before + 1);
    DeleteObject(second);
    EXPECT_EQ(harness::GdiObjectCount(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, GdiObjectCount,
    testing::Values(TGdiCase{"Pen", [] { return HGDIOBJ(CreatePen(PS_SOLID, 1, RGB(1, 2, 3))); }},
                    TGdiCase{"Brush", [] { return HGDIOBJ(CreateSolidBrush(RGB(4, 5, 6))); }},
                    TGdiCase{"Bitmap", [] { return HGDIOBJ(CreateBitmap(8, 8, 1, 32, nullptr)); }}),
    [](const testing::TestParamInfo<TGdiCase>& I) { return std::string(I.param.Name); });

// Stock objects live in the same table: they are counted, and asking for one makes nothing new.
TEST(GdiObjects, CountsStockObjectsOnce)
{
    int before = harness::GdiObjectCount();
    EXPECT_GT(before, 0);
    GetStockObject(BLACK_PEN);
    GetStockObject(WHITE_BRUSH);
    EXPECT_EQ(harness::GdiObjectCount(), before);
}

} // namespace
