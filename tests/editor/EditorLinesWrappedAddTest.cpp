// A line added to a wrapped list goes straight into the rows; it must leave what the general
// replacement leaves: the same rows and kinds, the same last change, and an undo step that
// takes the line out again.
#include "editor/EditorLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds copies of the row texts, so a picture taken before an edit stays as it was while the rows
// change.
struct TRowsSeen
{
    std::vector<std::string> Texts;
    std::vector<int> Kinds;
    // Kinds count as well: two wrapped rows and two separate lines can have the same texts.
    bool operator==(const TRowsSeen& O) const { return Texts == O.Texts && Kinds == O.Kinds; }
};

TRowsSeen Seen(const TEditorScreenStrings& Rows)
{
    TRowsSeen seen;
    for (int r = 0; r < Rows.Count(); ++r) {
        seen.Texts.emplace_back(Rows.Text(r));
        seen.Kinds.push_back(Rows.RowKind(r));
    }
    return seen;
}

void PrintTo(const TRowsSeen& S, std::ostream* Os)
{
    for (size_t i = 0; i < S.Texts.size(); ++i)
        *Os << "[" << S.Texts[i] << "|" << S.Kinds[i] << "]";
}

void Prepare(TEditorStrings& Lines, bool FollowRetMark)
{
    Lines.Rows().WrapOption().SetWrapByte(20);
    Lines.Rows().WrapOption().SetFollowRetMark(FollowRetMark);
    Lines.SetWordWrap(true);
    Lines.SetText("first line, longer than one row\r\n");
}

} // namespace

TEST(LineListWrappedAdd, SameRowsChangeAndUndoAsTheGeneralReplacement)
{
    // The lengths probe the cut: 20 and 40 bytes fill rows exactly, and after 19 bytes a
    // double-byte character would have its second half in the next row. TABs and long runs of
    // blanks test the other places where the wrap has to decide.
    const std::string lines[] = {
        "",
        "short",
        std::string(20, 'x'),
        std::string(40, 'y'),
        std::string(19, 'z') + "漢字",
        "\tTAB\tin\tthe\tmiddle\tof\ta\tline",
        "  |report cell" + std::string(54, ' ') + " || " + " R|right" + std::string(60, ' '),
        "ends with blanks" + std::string(30, ' '),
    };
    for (bool follow : {false, true}) {
        for (const std::string& line : lines) {
            SCOPED_TRACE(testing::Message() << "FollowRetMark " << follow << ", \"" << line << "\"");
            TEditorStrings added, replaced;
            Prepare(added, follow);
            Prepare(replaced, follow);
            const TRowsSeen before = Seen(added.Rows());

            EXPECT_EQ(added.Add(line), 1);
            // Replacing zero rows behind the last one is the general way to append. The break is
            // written out here because Add supplies its own.
            replaced.Rows().ReplaceRows(replaced.Rows().Count(), 0, line + "\r\n");
            EXPECT_EQ(Seen(added.Rows()), Seen(replaced.Rows()));
            EXPECT_EQ(added.Count(), 2);
            EXPECT_EQ(added[1], line);
            const TLastChange a = added.Rows().LastChange(), r = replaced.Rows().LastChange();
            EXPECT_EQ(a.FirstRow, r.FirstRow);
            EXPECT_EQ(a.RowsOut, r.RowsOut);
            EXPECT_EQ(a.RowsIn, r.RowsIn);
            EXPECT_EQ(a.RowsParsed, r.RowsParsed);

            // One undo must take out the added line and leave the text set by Prepare; redo must
            // then bring back the same cut into rows.
            added.Rows().Undo();
            EXPECT_EQ(Seen(added.Rows()), before);
            added.Rows().Redo();
            EXPECT_EQ(Seen(added.Rows()), Seen(replaced.Rows()));
        }
    }
}
