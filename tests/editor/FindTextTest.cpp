// The editor's search over its rows, through the recording editor. The reference matches
// come from tests/editor/search-refs.py, which CMake runs when the tests are built;
// SEARCH_REFERENCES names the folder.
#include "editor/EdSearch.h"

#include "TestFiles.h"
#include "TextModelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records the calls a hit makes, in order (not those the editor makes of itself inside one).
class TFindEditor : public TRecordingEditor
{
public:
    void ClearSelection() override
    {
        Record("ClearSelection");
        TRecordingEditor::ClearSelection();
        --FDepth;
    }
    void SetCaretByte(int Row, int Offset) override
    {
        Record("SetCaretByte " + std::to_string(Row) + " " + std::to_string(Offset));
        TRecordingEditor::SetCaretByte(Row, Offset);
        --FDepth;
    }
    void SetSelLength(int Bytes) override
    {
        Record("SetSelLength " + std::to_string(Bytes));
        TRecordingEditor::SetSelLength(Bytes);
        --FDepth;
    }
    void ScrollCaret() override
    {
        Record("ScrollCaret");
        --FDepth;
    }

    std::vector<std::string> Calls;
    int HitRow = -1, HitOffset = -1, HitLength = -1;

private:
    void Record(const std::string& Call)
    {
        if (FDepth++ == 0)
            Calls.push_back(Call);
        std::istringstream in(Call);
        std::string name;
        in >> name;
        if (FDepth == 1 && name == "SetCaretByte")
            in >> HitRow >> HitOffset;
        if (FDepth == 1 && name == "SetSelLength")
            in >> HitLength;
    }
    int FDepth = 0;
};

class FindText_ : public testing::Test
{
protected:
    FindText_()
    {
        rows->Attach(&editor);
        editor.Screen = rows.get();
    }
    ~FindText_() override { rows->Detach(&editor); }

    void SetText(const std::string& Text, int WrapByte = 0)
    {
        rows->SetWordWrap(WrapByte > 0);
        if (WrapByte > 0)
            rows->WrapOption().SetWrapByte(WrapByte);
        lines.SetText(Text);
        ASSERT_EQ(rows->RowsToText(), Text);
    }
    size_t RowSize(int Row) const
    {
        return rows->Text(Row).size() + (rows->RowKind(Row) == rkLineEnd ? 2 : 0);
    }
    // Offset in the text of a byte counted from the start of Row.
    size_t Absolute(int Row, size_t Offset) const
    {
        for (int r = 0; r < Row; ++r)
            Offset += RowSize(r);
        return Offset;
    }
    // The row and byte in it of an offset in the text.
    std::pair<int, int> RowByte(size_t Offset) const
    {
        int row = 0;
        while (row + 1 < rows->Count() && Offset >= RowSize(row))
            Offset -= RowSize(row++);
        return {row, static_cast<int>(Offset)};
    }
    // The selection of Length bytes from Offset, as the editor keeps it.
    void Select(size_t Offset, size_t Length, int State = 2)
    {
        TEditorSelection sel;
        sel.State = State;
        std::tie(sel.StartRow, sel.StartByte) = RowByte(Offset);
        std::tie(sel.EndRow, sel.EndByte) = RowByte(Offset + Length - 1);
        sel.HitLength = State == 3 ? static_cast<int>(Length) : 0;
        editor.Sel = sel;
    }
    // FindText; the hit as (offset in the text, length), or (-1, 0).
    std::pair<long long, int> Find(const std::string& Pattern, int Options)
    {
        editor.Calls.clear();
        if (!FindText(*rows, editor, Pattern, Options))
            return {-1, 0};
        return {static_cast<long long>(Absolute(editor.HitRow, editor.HitOffset)), editor.HitLength};
    }
    // Every hit forwards from the start, each search from the end of the last hit.
    std::vector<std::pair<long long, int>> FindAll(const std::string& Pattern, int Options, size_t Limit)
    {
        std::vector<std::pair<long long, int>> hits;
        editor.Sel = {};
        editor.SetCaret(0, 0);
        while (hits.size() <= Limit) {
            auto hit = Find(Pattern, Options | soDown);
            if (hit.first < 0)
                break;
            hits.push_back(hit);
            Select(static_cast<size_t>(hit.first), static_cast<size_t>(hit.second));
        }
        return hits;
    }
    void CaretAt(int Row, int Col)
    {
        editor.Sel = {};
        editor.SetCaret(Row, Col);
    }

    std::shared_ptr<TEditorScreenStrings> rows = std::make_shared<TEditorScreenStrings>();
    TFindEditor editor;
    TEditorStrings lines{&editor, rows};
};

} // namespace

TEST_F(FindText_, AHitIsSelectedAndScrolledTo)
{
    SetText("abc\r\nxabc\r\n");
    CaretAt(0, 1);
    ASSERT_EQ(Find("abc", soDown).first, 6);
    EXPECT_EQ(editor.Calls, (std::vector<std::string>{"ClearSelection", "SetCaretByte 0 6", "SetSelLength 3", "ScrollCaret"}));
    // Nothing found: no call.
    EXPECT_EQ(Find("abd", soDown).first, -1);
    EXPECT_TRUE(editor.Calls.empty());
}

TEST_F(FindText_, WhereTheSearchStarts)
{
    SetText("abc\tabc\r\nabc\r\n");
    struct Case
    {
        const char* Name;
        int Options;
        TEditorHitStyle Style;
        int SelState;   // 0: the caret at (CaretRow, CaretCol)
        size_t SelStart, SelLength;
        int CaretRow, CaretCol;
        long long Expected;
    };
    const Case cases[] = {
        {"forwards from the caret", soDown, hsSelect, 0, 0, 0, 0, 1, 4},
        {"forwards from the caret at a match", soDown, hsSelect, 0, 0, 0, 0, 8, 4},
        {"forwards from the end of the selection", soDown, hsSelect, 2, 0, 5, 0, 0, 9},
        {"forwards behind a drawn hit", soDown, hsDraw, 3, 4, 3, 0, 0, 9},
        {"forwards behind a caret-shaped hit", soDown, hsCaret, 3, 4, 3, 0, 0, 9},
        {"backwards from the caret", 0, hsSelect, 0, 0, 0, 1, 0, 4},
        {"backwards from the start of the selection", 0, hsSelect, 2, 4, 5, 0, 0, 0},
        {"backwards before a caret-shaped hit", 0, hsCaret, 3, 9, 3, 0, 0, 4},
        {"backwards from beyond the last row", 0, hsSelect, 0, 0, 0, 2, 0, 9},
        {"forwards from beyond the last row", soDown, hsSelect, 0, 0, 0, 2, 0, -1},
        {"a caret on a TAB's columns", soDown, hsSelect, 0, 0, 0, 0, 6, 4},
        {"a caret behind a TAB", soDown, hsSelect, 0, 0, 0, 0, 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        editor.Hits = c.Style;
        if (c.SelState)
            Select(c.SelStart, c.SelLength, c.SelState);
        else
            CaretAt(c.CaretRow, c.CaretCol);
        if (c.Style == hsCaret) {
            // The caret-shaped hit keeps only its start and length.
            editor.Sel.EndRow = editor.Sel.StartRow;
            editor.Sel.EndByte = editor.Sel.StartByte - 1;
        }
        if (c.CaretRow == 2)
            editor.FCaretRow = 2;   // the row after the text's final line break
        EXPECT_EQ(Find("abc", c.Options).first, c.Expected);
    }
}

TEST_F(FindText_, NothingWithoutRows)
{
    EXPECT_EQ(rows->Count(), 0);
    EXPECT_EQ(Find("a", soDown).first, -1);
    EXPECT_EQ(Find("a", 0).first, -1);
    EXPECT_TRUE(editor.Calls.empty());
}

// Forwards from the start and again from each hit, the same hits as the plain definition
// finds, with word wrap off and on at 20 (where matches span rows and blocks).
TEST_F(FindText_, SameHitsAsTheReference)
{
    const char* folder = getenv("SEARCH_REFERENCES");
    ASSERT_NE(folder, nullptr) << "SEARCH_REFERENCES is not set";
    const std::string dir = folder;
    const std::string text = ReadFileBytes(dir + "/text.txt");
    ASSERT_GT(text.size(), 3u * SearchBlockBytes);
    struct TReference
    {
        std::string Mode, Pattern;
        std::vector<std::pair<long long, int>> Hits;
    };
    std::vector<TReference> refs;
    std::istringstream in(ReadFileBytes(dir + "/refs.txt"));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("#P ", 0) == 0)
            refs.push_back({line.substr(3, 1), line.substr(line.find('\t') + 1), {}});
        else if (line.rfind("M ", 0) == 0 && !refs.empty()) {
            std::istringstream m(line.substr(2));
            long long offset;
            int length;
            m >> offset >> length;
            refs.back().Hits.emplace_back(offset, length);
        }
    }
    ASSERT_GE(refs.size(), 100u);
    for (int wrap : {0, 20}) {
        SetText(text, wrap);
        for (const TReference& ref : refs) {
            SCOPED_TRACE(ref.Mode + " " + ref.Pattern + " wrap " + std::to_string(wrap));
            int options = ref.Mode == "c" ? soMatchCase : ref.Mode == "i" ? 0 : ref.Mode == "f" ? soFuzzy : soFuzzy | soMatchCase;
            EXPECT_EQ(FindAll(ref.Pattern, options, ref.Hits.size() + 1), ref.Hits);
        }
    }
}

class FindTextMends : public FindText_
{
};

// 'ab' over the line break behind a row of 8 190 bytes, which is a block of its own: the
// next block starts at the candidate that ran into the end of the last one.
TEST_F(FindTextMends, ALineBreakBehindARowThatIsABlockOfItsOwn)
{
    const std::string text = std::string(8189, 'x') + "a\r\nbyy\r\n";
    SetText(text);
    CaretAt(0, 0);
    EXPECT_EQ(Find("ab", soDown | soSkipLineBreaks), std::make_pair(8189LL, 4));
    CaretAt(2, 0);
    EXPECT_EQ(Find("ab", soSkipLineBreaks), std::make_pair(8189LL, 4));
}

// A 45-byte pattern over three rows wrapped at 20, at every place around the first block's
// end (forwards) and the last block's start (backwards).
TEST_F(FindTextMends, AMatchOverThreeWrappedRowsAtABlockEdge)
{
    const std::string pattern = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRS";
    ASSERT_EQ(pattern.size(), 45u);
    for (size_t filler = 8100; filler < 8230; ++filler) {
        SCOPED_TRACE(filler);
        const std::string before = std::string(filler, '.') + "\r\nyyyyyyy";
        SetText(before + pattern + "\r\n" + std::string(filler, '.') + "\r\n", 20);
        const std::pair<long long, int> expected(static_cast<long long>(before.size()), 45);
        CaretAt(0, 0);
        EXPECT_EQ(Find(pattern, soDown | soMatchCase), expected);
        CaretAt(rows->Count() - 1, 0);
        EXPECT_EQ(Find(pattern, soMatchCase), expected);
    }
}

// Whole words where word wrap cuts a word at a block's edge: neither "con|cat" nor "cat|s"
// holds the word 'cat'; the search goes on to the real one.
TEST_F(FindTextMends, WholeWordsCutAtABlockEdge)
{
    // Wrapped at 20: "1234567890123456 con" | "cat", "1234567890123456 cat" | "s".
    for (const char* trap : {"1234567890123456 concat", "1234567890123456 cats"}) {
        for (size_t filler = 8100; filler < 8230; ++filler) {
            SCOPED_TRACE(std::string(trap) + " " + std::to_string(filler));
            const std::string dots = std::string(filler, '.') + "\r\n";
            const std::string text = " cat\r\n" + dots + trap + "\r\n" + dots + " cat\r\n";
            SetText(text, 20);
            CaretAt(1, 0);
            EXPECT_EQ(Find("cat", soDown | soWholeWord), std::make_pair(static_cast<long long>(text.size() - 5), 3));
            int last = rows->Count() - 1;
            while (rows->Text(last) != " cat")
                --last;
            CaretAt(last, 0);
            EXPECT_EQ(Find("cat", soWholeWord), std::make_pair(1LL, 3));
        }
    }
}
