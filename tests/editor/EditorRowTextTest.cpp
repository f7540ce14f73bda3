/*
 * Compares row texts with plain std::string copies after their storage's other users are gone.
 * Random bytes go through an arena that is reset halfway and then destroyed, and half of the texts
 * are dropped before the rest are compared. A second test reads slices, copies and moved texts
 * once their source has been reassigned.
 */
#include "editor/EditorRowText.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

// Rows packed into shared chunks keep their bytes while other rows, the chunk's arena and
// earlier chunks go away, whatever their lengths (empty, short, longer than a chunk).
TEST(RowText, PackedRowsKeepTheirBytes)
{
    std::mt19937 random(20261213);
    std::vector<std::string> source;
    std::vector<TRowText> rows;
    {
        auto arena = std::make_unique<TRowTextArena>();
        for (int i = 0; i < 3000; ++i) {
            // Multiples of 97 give 31 rows of 20000 to 69999 bytes; the others have 0 to 299.
            const size_t length = i % 97 == 0 ? 20000 + random() % 50000 : random() % 300;
            std::string s(length, '\0');
            for (char& c : s)
                c = static_cast<char>(random());
            source.push_back(s);
            rows.push_back(arena->Copy(s));
            if (i == 1500)
                arena->Reset();
        }
    }
    for (size_t i = 0; i < rows.size(); i += 2)
        rows[i] = TRowText();
    for (size_t i = 1; i < rows.size(); i += 2)
        ASSERT_EQ(rows[i].View(), source[i]) << "row " << i;
}

TEST(RowText, SlicesCopiesAndMoves)
{
    TRowText whole(std::string_view("0123456789"));
    TRowText middle = whole.Slice(3, 4);
    // Start counts from the slice "3456", not from the whole text: {2, 100} is cut to "56", and a
    // start at or past 4 gives an empty text.
    const struct
    {
        size_t Start, Length;
        const char* Expected;
    } cases[] = {{0, 4, "3456"}, {1, 2, "45"}, {2, 100, "56"}, {4, 1, ""}, {9, 1, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(middle.Slice(c.Start, c.Length).View(), c.Expected) << c.Start << "," << c.Length;
    whole = TRowText();
    TRowText copy = middle;
    TRowText moved = std::move(middle);
    EXPECT_TRUE(middle.empty());
    EXPECT_EQ(copy.View(), "3456");
    moved = copy;
    copy = TRowText(std::string_view("x"));
    EXPECT_EQ(moved.View(), "3456");
    EXPECT_EQ(copy.View(), "x");
    EXPECT_TRUE(TRowText(std::string_view()).empty());
}
