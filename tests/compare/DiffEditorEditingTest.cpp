/*
 * Checks what typing, deleting, pasting, caret keys and dragging do to the text, caret, anchor and
 * undo entries of a TDiffEdit pane. The table-driven tests run without a window: RunCases loads a
 * text and selection, applies one operation and compares the state with the row's expectations.
 * The later tests put the same probe class on a host form, so that clipboard messages, mouse drags
 * and key bytes reach the pane through its window. Both groups share Load, LinesOf and
 * ExpectOffsetsConsistent. Strings hold bytes of code page 932, so a column counts bytes and a
 * double-byte character takes two.
 */
#include "compare/DiffEditor.h"

#include "framework/Clipbrd.h"
#include "framework/Forms.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A test of a single byte misreads these trail bytes: 0xEA could open a character itself, 0x41
// passes for a letter and 0x5C for a path delimiter. Whether a byte is a trail byte can be told by
// walking from the start of the line.
const std::string kIchi = "\x88\xEA"; // trail byte of lead-byte value
const std::string kA = "\x83\x41";    // trail byte "A"
const std::string kHyo = "\x95\x5C";  // trail byte "\"

// Opens the protected editing entry points to the tests.
class TEditProbe : public TDiffEdit
{
public:
    using TDiffEdit::TDiffEdit;
    using TDiffEdit::DropSelection;
    using TDiffEdit::KeyDown;
    using TDiffEdit::MouseDown;
    using TDiffEdit::MouseMove;
    using TDiffEdit::MouseUp;
    using TDiffEdit::ProcessChar;
    // Calls the handler directly, with no window message, so keys can be tested on a pane that has
    // no parent. The default shift means no modifier key.
    void Key(WORD key, TShiftState shift = 0) { KeyDown(key, shift); }
};

using Lines = std::vector<std::string>;

// Rebuilds the line starts from the stored lengths and compares them with the stored offsets, so
// an edit that forgets to move the lines below it is caught. The text where goes into the failure
// message.
void ExpectOffsetsConsistent(TLines* lines, const std::string& where)
{
    int offset = 0;
    for (int i = 0; i < lines->Count(); ++i) {
        const TDiffLineObj* obj = lines->GetLineObj(i);
        EXPECT_EQ(obj->Offset, offset) << where << ", line " << i;
        // Lengths are in bytes: a line holding one double-byte character has length 2.
        EXPECT_EQ(obj->Length, static_cast<int>(lines->Strings(i).size())) << where << ", line " << i;
        // The 2 is the CR LF between lines: with {"abc", "def"} the second line starts at 3 + 2 =
        // 5.
        offset += obj->Length + 2;
    }
}

// Copies the text out so that one comparison covers the number of lines and their content. A pane
// without lines gives an empty list, which differs from {""}, a pane with one empty line; the
// Enter cases depend on that difference.
Lines LinesOf(TDiffEdit* editor)
{
    Lines result;
    for (int i = 0; i < editor->Lines()->Count(); ++i)
        result.push_back(editor->Lines()->Strings(i));
    return result;
}

// Writes through Lines() and not through the editing entry points, so it also fills a pane that is
// read-only.
void Load(TDiffEdit* editor, const Lines& lines, POINT caret, POINT anchor)
{
    editor->Lines()->Clear();
    for (const std::string& line : lines)
        editor->Lines()->Add(line);
    // The first call moves the caret to the anchor and collapses the selection there; the second
    // moves the caret alone and leaves the anchor behind. In the other order the selection would
    // collapse at the end. Anchor {1, 0} and caret {2, 1} in {"abc", "def"} select offsets 1 to 7.
    editor->SetCaret(anchor, true);
    editor->SetCaret(caret, false);
}

// One row of a table: the state to load, the operation, and the state expected after it. In the
// points x is a byte column and y a line, both from 0; equal caret and anchor mean that nothing is
// selected.
struct EditCase
{
    const char* name;
    Lines before;
    POINT caret, anchor;
    // A callable, so that one table can mix typed bytes, keys and inserted text.
    std::function<void(TEditProbe&)> op;
    Lines after;
    // The anchor is given as a point for readability, though the pane reports it as an offset;
    // RunCases converts it.
    POINT caretAfter, anchorAfter;
    // Typing over a selection counts 2, one entry for the deletion and one for the typed byte.
    // Moves and refused edits count 0.
    int undoEntries; // entries the operation records
};

// Makes an operation that types one byte. In the tables 7 deletes forward, 8 deletes backward and
// 13 breaks the line. The byte is captured by value because the operation runs after this function
// has returned.
auto Char(char c)
{
    return [c](TEditProbe& e) { e.ProcessChar(c); };
}
// Sends a string one byte per call, the way an ANSI window gets its characters: kHyo arrives as
// 0x95 and then 0x5C.
auto Chars(std::string s)
{
    return [s](TEditProbe& e) {
        for (char c : s)
            e.ProcessChar(c);
    };
}
// Makes an operation that sends a key-down without a character message after it, so the whole
// effect comes from KeyDown.
auto Key(WORD key, TShiftState shift = 0)
{
    return [key, shift](TEditProbe& e) { e.Key(key, shift); };
}
// Passes the text in one call, unlike Chars, so several lines are inserted as one undo entry.
auto Insert(std::string text)
{
    return [text](TEditProbe& e) { e.InsertText(text); };
}

// Runs the rows in order on one editor. The row's name is added to the checks, and a failed check
// does not stop the rows after it.
void RunCases(const std::vector<EditCase>& cases, bool readOnly = false)
{
    TEditProbe editor(nullptr);
    editor.SetReadOnly(readOnly);
    for (const EditCase& c : cases) {
        Load(&editor, c.before, c.caret, c.anchor);
        // Checked before the operation too, so that a failure after it can be put down to the
        // operation and not to the loading.
        ExpectOffsetsConsistent(editor.Lines(), c.name);
        // Counted after Load and compared as a difference, since the same pane may still hold
        // entries of earlier rows.
        int undo = editor.Undo()->Count();
        c.op(editor);
        EXPECT_EQ(LinesOf(&editor), c.after) << c.name;
        EXPECT_EQ(editor.CaretPt().x, c.caretAfter.x) << c.name;
        EXPECT_EQ(editor.CaretPt().y, c.caretAfter.y) << c.name;
        // Converted with the text as it is after the operation, so anchorAfter must name a place
        // in the after lines, not in the before lines.
        EXPECT_EQ(editor.Anchor(), editor.OffsetFromPos(c.anchorAfter)) << c.name;
        // The caret can be read as a point and as an offset; after an edit both must still name
        // the same place.
        EXPECT_EQ(editor.CaretOffset(), editor.OffsetFromPos(editor.CaretPt())) << c.name;
        EXPECT_EQ(editor.Undo()->Count() - undo, c.undoEntries) << c.name;
        ExpectOffsetsConsistent(editor.Lines(), c.name);
    }
}

} // namespace

// Deleting takes whole characters and, at a line edge, the line break. Backspace at column 3 of
// "a" + kHyo removes both bytes and leaves the caret at 1, although the byte just before the caret
// looks like a plain backslash.
TEST(DiffEditing, DeleteAndBackspace)
{
    // A join is one entry and puts the caret at the seam: Backspace at the start of "cd" below
    // "ab" gives "abcd" with the caret at 2. A selection over several lines is one entry as well:
    // {"abc", "def"} from {1, 0} to {2, 1} leaves "af". With nothing to delete, no entry is
    // recorded.
    RunCases({
        {"delete at the end of the last line", {"ab", "cd"}, {2, 1}, {2, 1}, Char(7), {"ab", "cd"}, {2, 1}, {2, 1}, 0},
        {"backspace at the very start", {"ab"}, {0, 0}, {0, 0}, Char(8), {"ab"}, {0, 0}, {0, 0}, 0},
        {"delete in an empty pane", {}, {0, 0}, {0, 0}, Char(7), {}, {0, 0}, {0, 0}, 0},
        {"delete a byte", {"abc"}, {1, 0}, {1, 0}, Char(7), {"ac"}, {1, 0}, {1, 0}, 1},
        {"delete a double-byte character", {kIchi + kA}, {2, 0}, {2, 0}, Char(7), {kIchi}, {2, 0}, {2, 0}, 1},
        {"delete the first of two", {kHyo + kIchi}, {0, 0}, {0, 0}, Char(7), {kIchi}, {0, 0}, {0, 0}, 1},
        {"backspace a double-byte character", {kIchi + kA}, {2, 0}, {2, 0}, Char(8), {kA}, {0, 0}, {0, 0}, 1},
        {"backspace over a trail byte \\", {"a" + kHyo}, {3, 0}, {3, 0}, Char(8), {"a"}, {1, 0}, {1, 0}, 1},
        {"backspace a single byte after a double", {kIchi + "b"}, {3, 0}, {3, 0}, Char(8), {kIchi}, {2, 0}, {2, 0}, 1},
        {"delete joins the next line", {"ab", "cd", "e"}, {2, 0}, {2, 0}, Char(7), {"abcd", "e"}, {2, 0}, {2, 0}, 1},
        {"delete at an empty line removes it", {"", "cd"}, {0, 0}, {0, 0}, Char(7), {"cd"}, {0, 0}, {0, 0}, 1},
        {"delete before an empty next line", {"ab", ""}, {2, 0}, {2, 0}, Char(7), {"ab"}, {2, 0}, {2, 0}, 1},
        {"backspace joins the previous line", {"ab", "cd"}, {0, 1}, {0, 1}, Char(8), {"abcd"}, {2, 0}, {2, 0}, 1},
        {"backspace after an empty line", {"x", "", "cd"}, {0, 2}, {0, 2}, Char(8), {"x", "cd"}, {0, 1}, {0, 1}, 1},
        {"backspace on an empty last line", {"ab", ""}, {0, 1}, {0, 1}, Char(8), {"ab"}, {2, 0}, {2, 0}, 1},
        {"delete key", {"abc"}, {0, 0}, {0, 0}, Key(VK_DELETE), {"bc"}, {0, 0}, {0, 0}, 1},
        {"ctrl+delete does nothing", {"abc"}, {0, 0}, {0, 0}, Key(VK_DELETE, ssCtrl), {"abc"}, {0, 0}, {0, 0}, 0},
        {"delete a selection", {"abc", "def"}, {2, 1}, {1, 0}, Char(7), {"af"}, {1, 0}, {1, 0}, 1},
        {"backspace a selection of whole lines", {"abc", "def", "g"}, {0, 2}, {0, 0}, Char(8), {"g"}, {0, 0}, {0, 0}, 1},
    });
}

// Covers typed characters and Enter, with and without a selection. A pane without lines is a case
// of its own: Enter there makes the first, empty line, leaves the caret at {0, 0} and records
// nothing.
TEST(DiffEditing, TypingAndLineBreaks)
{
    // Select all and Enter therefore records one entry, the deletion, while Enter over part of a
    // line records two. The two bytes of a double-byte character are recorded one by one. TAB is
    // text, but the other control bytes tried here, 0x01, 0x03 and 0x1B, are dropped.
    RunCases({
        {"enter in an empty pane", {}, {0, 0}, {0, 0}, Char(13), {""}, {0, 0}, {0, 0}, 0},
        {"typing in an empty pane", {}, {0, 0}, {0, 0}, Char('x'), {"x"}, {1, 0}, {1, 0}, 1},
        {"enter at column 0", {"ab"}, {0, 0}, {0, 0}, Char(13), {"", "ab"}, {0, 1}, {0, 1}, 1},
        {"enter at the end", {"ab", "c"}, {2, 0}, {2, 0}, Char(13), {"ab", "", "c"}, {0, 1}, {0, 1}, 1},
        {"enter splits", {"abcd"}, {2, 0}, {2, 0}, Char(13), {"ab", "cd"}, {0, 1}, {0, 1}, 1},
        {"a double-byte character in two calls", {"ab"}, {1, 0}, {1, 0}, Chars(kHyo), {"a" + kHyo + "b"}, {3, 0}, {3, 0}, 2},
        {"tab is typed", {"ab"}, {1, 0}, {1, 0}, Char('\t'), {"a\tb"}, {2, 0}, {2, 0}, 1},
        {"control characters are ignored", {"ab"}, {1, 0}, {1, 0}, Chars("\x01\x03\x1B"), {"ab"}, {1, 0}, {1, 0}, 0},
        {"select all and type", {"ab", "cd"}, {2, 1}, {0, 0}, Char('x'), {"x"}, {1, 0}, {1, 0}, 2},
        {"select all and enter", {"ab", "cd"}, {2, 1}, {0, 0}, Char(13), {""}, {0, 0}, {0, 0}, 1},
        {"typing replaces a selection", {"abc", "def"}, {2, 1}, {1, 0}, Char('X'), {"aXf"}, {2, 0}, {2, 0}, 2},
        {"enter replaces a selection", {"abcd"}, {3, 0}, {1, 0}, Char(13), {"a", "d"}, {0, 1}, {0, 1}, 2},
    });
}

// CR LF, a lone LF and a lone CR each count as a line break in inserted text. The first piece
// joins what stands before the caret and the last piece what stands after it: "a\r\nb" at column 2
// of "1234" gives "12a" and "b34".
TEST(DiffEditing, InsertText)
{
    // A break at the end of the text opens no extra empty line: "a\nb\n" before "xy" gives three
    // lines, with the caret at the start of "xy". Empty text still removes a selection, which is
    // then the one entry recorded.
    RunCases({
        {"paste two lines into a line", {"1234"}, {2, 0}, {2, 0}, Insert("a\r\nb"), {"12a", "b34"}, {1, 1}, {1, 1}, 1},
        {"text ending in a break at column 0", {"xy"}, {0, 0}, {0, 0}, Insert("a\nb\n"), {"a", "b", "xy"}, {0, 2}, {0, 2}, 1},
        {"text without a break at column 0", {"xy"}, {0, 0}, {0, 0}, Insert("a\rb"), {"a", "bxy"}, {1, 1}, {1, 1}, 1},
        {"text ending in a break inside a line", {"xy"}, {1, 0}, {1, 0}, Insert("a\r\n"), {"xa", "y"}, {0, 1}, {0, 1}, 1},
        {"one piece inside a line", {"xy"}, {1, 0}, {1, 0}, Insert(kA), {"x" + kA + "y"}, {3, 0}, {3, 0}, 1},
        {"into an empty pane", {}, {0, 0}, {0, 0}, Insert("ab\r\ncd"), {"ab", "cd"}, {2, 1}, {2, 1}, 1},
        {"empty text", {"xy"}, {1, 0}, {1, 0}, Insert(""), {"xy"}, {1, 0}, {1, 0}, 0},
        {"empty text still deletes the selection", {"xyz"}, {2, 0}, {1, 0}, Insert(""), {"xz"}, {1, 0}, {1, 0}, 1},
        {"replaces the selection", {"abc", "def"}, {1, 1}, {1, 0}, Insert("Q"), {"aQef"}, {2, 0}, {2, 0}, 2},
    });
}

// A refused edit must also leave the selection as it was: after Backspace on "ab" with both bytes
// selected, caret and anchor are still 2 and 0. Enter must not create the first line of an empty
// pane either.
TEST(DiffEditing, ReadOnlyChangesNothing)
{
    RunCases(
        {
            {"typing", {"ab"}, {1, 0}, {1, 0}, Char('x'), {"ab"}, {1, 0}, {1, 0}, 0},
            {"enter in an empty pane", {}, {0, 0}, {0, 0}, Char(13), {}, {0, 0}, {0, 0}, 0},
            {"delete", {"ab"}, {0, 0}, {0, 0}, Key(VK_DELETE), {"ab"}, {0, 0}, {0, 0}, 0},
            {"backspace a selection", {"ab"}, {2, 0}, {0, 0}, Char(8), {"ab"}, {2, 0}, {0, 0}, 0},
            {"insert", {"ab"}, {1, 0}, {0, 0}, Insert("zz"), {"ab"}, {1, 0}, {0, 0}, 0},
            {"caret still moves", {"ab"}, {0, 0}, {0, 0}, Key(VK_RIGHT, ssShift), {"ab"}, {1, 0}, {0, 0}, 0},
        },
        true);
}

// Moves record no undo entry, so the last number is 0 in all rows. Without Shift the anchor
// follows the caret, and Left on a selection steps from the caret: from 2 to 1, not to the start
// of the selection.
TEST(DiffEditing, Navigation)
{
    // A vertical move may not end between two bytes of a character: Down from column 1 onto kIchi
    // + kA lands on 2. Word moves skip the blanks, so Ctrl+Right goes from 0 to 4 in "ab  cd", and
    // they stop where a double-byte character begins or ends.
    RunCases({
        {"right over a double-byte character", {kIchi + "b"}, {0, 0}, {0, 0}, Key(VK_RIGHT), {kIchi + "b"}, {2, 0}, {2, 0}, 0},
        {"left over a double-byte character", {"a" + kIchi}, {3, 0}, {3, 0}, Key(VK_LEFT), {"a" + kIchi}, {1, 0}, {1, 0}, 0},
        {"right wraps to the next line", {"ab", "cd"}, {2, 0}, {2, 0}, Key(VK_RIGHT), {"ab", "cd"}, {0, 1}, {0, 1}, 0},
        {"right stays at the end of the last line", {"ab"}, {2, 0}, {2, 0}, Key(VK_RIGHT), {"ab"}, {2, 0}, {2, 0}, 0},
        {"left wraps to the previous line", {"ab", "cd"}, {0, 1}, {0, 1}, Key(VK_LEFT), {"ab", "cd"}, {2, 0}, {2, 0}, 0},
        {"left stays at the start", {"ab"}, {0, 0}, {0, 0}, Key(VK_LEFT), {"ab"}, {0, 0}, {0, 0}, 0},
        {"shift extends", {"abc"}, {1, 0}, {1, 0}, Key(VK_RIGHT, ssShift), {"abc"}, {2, 0}, {1, 0}, 0},
        {"a move collapses", {"abc"}, {2, 0}, {0, 0}, Key(VK_LEFT), {"abc"}, {1, 0}, {1, 0}, 0},
        {"down onto a shorter line", {"abcdef", "ab"}, {5, 0}, {5, 0}, Key(VK_DOWN), {"abcdef", "ab"}, {2, 1}, {2, 1}, 0},
        {"down lands after a character it would cut", {"abc", kIchi + kA}, {1, 0}, {1, 0}, Key(VK_DOWN), {"abc", kIchi + kA}, {2, 1}, {2, 1}, 0},
        {"up from the first line", {"abc"}, {1, 0}, {1, 0}, Key(VK_UP), {"abc"}, {1, 0}, {1, 0}, 0},
        {"home", {"abc"}, {2, 0}, {2, 0}, Key(VK_HOME), {"abc"}, {0, 0}, {0, 0}, 0},
        {"end", {"abc"}, {1, 0}, {1, 0}, Key(VK_END), {"abc"}, {3, 0}, {3, 0}, 0},
        {"ctrl+home", {"abc", "de"}, {1, 1}, {1, 1}, Key(VK_HOME, ssCtrl), {"abc", "de"}, {0, 0}, {0, 0}, 0},
        {"ctrl+end", {"abc", "de"}, {1, 0}, {1, 0}, Key(VK_END, ssCtrl), {"abc", "de"}, {2, 1}, {2, 1}, 0},
        {"shift+ctrl+end selects to the end", {"abc", "de"}, {1, 0}, {1, 0}, Key(VK_END, ssCtrl | ssShift), {"abc", "de"}, {2, 1}, {1, 0}, 0},
        {"alt does nothing", {"abc"}, {1, 0}, {1, 0}, Key(VK_RIGHT, ssAlt), {"abc"}, {1, 0}, {1, 0}, 0},
        {"word right", {"ab  cd"}, {0, 0}, {0, 0}, Key(VK_RIGHT, ssCtrl), {"ab  cd"}, {4, 0}, {4, 0}, 0},
        {"word right from blanks", {"ab  cd"}, {2, 0}, {2, 0}, Key(VK_RIGHT, ssCtrl), {"ab  cd"}, {4, 0}, {4, 0}, 0},
        {"word right at a line end", {"ab", "cd"}, {2, 0}, {2, 0}, Key(VK_RIGHT, ssCtrl), {"ab", "cd"}, {0, 1}, {0, 1}, 0},
        {"word right stops at a double-byte character", {"ab" + kA + "c"}, {0, 0}, {0, 0}, Key(VK_RIGHT, ssCtrl), {"ab" + kA + "c"}, {2, 0}, {2, 0}, 0},
        {"word left", {"ab  cd"}, {6, 0}, {6, 0}, Key(VK_LEFT, ssCtrl), {"ab  cd"}, {4, 0}, {4, 0}, 0},
        {"word left over blanks", {"ab  cd"}, {4, 0}, {4, 0}, Key(VK_LEFT, ssCtrl), {"ab  cd"}, {0, 0}, {0, 0}, 0},
        {"word left at a line start", {"ab", "cd"}, {0, 1}, {0, 1}, Key(VK_LEFT, ssCtrl), {"ab", "cd"}, {2, 0}, {2, 0}, 0},
        {"word left stops at a double-byte character", {kA + "cd"}, {4, 0}, {4, 0}, Key(VK_LEFT, ssCtrl), {kA + "cd"}, {2, 0}, {2, 0}, 0},
    });
}

// The pane remembers the column a vertical move started from. The tables apply one operation a
// row, so this memory needs a test with several keys in a row.
TEST(DiffEditing, VerticalMovesKeepTheDesiredColumn)
{
    TEditProbe editor(nullptr);
    Load(&editor, {"abcdef", "ab", "abcdef", "abcdefghij"}, {5, 0}, {5, 0});
    editor.Key(VK_DOWN);
    // The line "ab" cuts the column to 2, but the wanted column 5 must survive for the next line.
    EXPECT_EQ(editor.CaretPt().x, 2);
    editor.Key(VK_DOWN);
    EXPECT_EQ(editor.CaretPt().x, 5);
    // After End the desired column is the line end, so lines are followed at their ends.
    Load(&editor, {"ab", "abcdef", "abc", "abcdefghij"}, {0, 0}, {0, 0});
    // End on "ab" puts the caret at column 2, yet Down then goes to 6, 3 and 10, the lengths of
    // the lines below: what is remembered is the line end, not the number 2.
    editor.Key(VK_END);
    for (int expected : {6, 3, 10}) {
        editor.Key(VK_DOWN);
        EXPECT_EQ(editor.CaretPt().x, expected);
    }
}

// Looks into the entries themselves, where the tables count them. Here Kind is 2 for the removed
// selection, 0 for the typed byte and 1 for the byte taken by Backspace.
TEST(DiffEditing, UndoEntriesRecordTheEdit)
{
    TEditProbe editor(nullptr);
    Load(&editor, {"abc", "def"}, {2, 1}, {1, 0});
    editor.ProcessChar('X');
    // An ASSERT, because the lines below read entries 0 and 1.
    ASSERT_EQ(editor.Undo()->Count(), 2);
    const TUndo::TEntry& deleted = editor.Undo()->Entries(0);
    EXPECT_EQ(deleted.Kind, 2);
    // The removed text keeps its line break as CR LF, so its size equals SelLength: 2 + 2 + 2 = 6.
    EXPECT_EQ(deleted.Text, "bc\r\nde");
    EXPECT_EQ(deleted.SelStart, 1);
    EXPECT_EQ(deleted.SelLength, 6);
    const TUndo::TEntry& typed = editor.Undo()->Entries(1);
    EXPECT_EQ(typed.Kind, 0);
    EXPECT_EQ(typed.Text, "X");
    editor.ProcessChar(8);
    EXPECT_EQ(editor.Undo()->Entries(2).Kind, 1);
    EXPECT_EQ(editor.Undo()->Entries(2).Text, "X");
    Load(&editor, {kIchi}, {2, 0}, {2, 0});
    editor.ProcessChar(8);
    // The entry is looked up from the end, since entries of the first half may still be there. One
    // Backspace over kIchi is one entry of two bytes.
    EXPECT_EQ(editor.Undo()->Entries(editor.Undo()->Count() - 1).Bytes, 2);
    EXPECT_EQ(editor.SelText(), "");
}

// The selected text and SelLength must count alike, with two bytes for a line break. The selection
// here is 2 + 2 + 0 + 2 + 3 = 9 bytes long: the rest of "abc", a break, the empty line, a break,
// then kA and "e".
TEST(DiffEditing, SelTextJoinsLinesWithCrLf)
{
    TEditProbe editor(nullptr);
    Load(&editor, {"abc", "", kA + "ef"}, {3, 2}, {1, 0});
    EXPECT_EQ(editor.SelText(), "bc\r\n\r\n" + kA + "e");
    EXPECT_EQ(static_cast<int>(editor.SelText().size()), editor.SelLength());
    // The caret stands before the anchor here; a selection made backwards must give its text in
    // reading order.
    Load(&editor, {"abc"}, {1, 0}, {3, 0});
    EXPECT_EQ(editor.SelText(), "bc");
}

// ---- Clipboard and dragging, with a window -----------------------------------------------------

namespace {

// Hosts a probe on a form, so that messages, focus and mouse coordinates are real.
struct DiffEditingWindow : testing::Test
{
    void SetUp() override
    {
        form = harness::HostForm();
        editor = new TEditProbe(nullptr);
        // The name is spelled in code page 932 bytes. The font has a fixed pitch, which lets At
        // find a column by multiplying with CharWidth.
        editor->Font()->SetName("\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E");  // ＭＳ ゴシック
        editor->Font()->SetSize(12);
        editor->SetAlign(alClient);
        editor->SetParent(form);
        // Lets the pending window messages run, so the pane has its place and size before a test
        // computes mouse points.
        harness::Pump();
    }
    void TearDown() override
    {
        // The editor was made without an owner, so the fixture deletes it itself.
        delete editor;
        harness::Pump();
    }
    // Client point of a caret position (middle of the character cell before it).
    POINT At(int x, int y) const
    {
        // One pixel past the left edge of column x, which the pane takes as column x, and half a
        // line down, away from the row edges. The sum holds for a pane that is not scrolled and
        // for text without TABs.
        return POINT{editor->GutterWidth() + TDiffEdit::LeftMargin + x * editor->CharWidth() + 1,
                     TDiffEdit::TopMargin + y * editor->LineHeight() + editor->LineHeight() / 2};
    }
    void DragFromTo(POINT from, POINT to)
    {
        harness::Drag(editor->Handle(), from.x, from.y, to.x, to.y);
    }
    TForm* form = nullptr;
    TEditProbe* editor = nullptr;
};

} // namespace

// Uses both ways in, the methods and the window messages WM_PASTE and WM_COPY. The cut runs over a
// line break and ends in a double-byte character, so the clipboard text shows that both come
// through whole.
TEST_F(DiffEditingWindow, ClipboardRoundTrip)
{
    Load(editor, {"1234", "ab" + kHyo}, {4, 1}, {2, 0});
    editor->Cut();
    EXPECT_EQ(Clipboard()->AsText(), "34\r\nab" + kHyo);
    EXPECT_EQ(LinesOf(editor), (Lines{"12"}));
    Load(editor, {"1234"}, {2, 0}, {2, 0});
    Clipboard()->SetAsText("a\r\nb");
    SendMessageA(editor->Handle(), WM_PASTE, 0, 0);
    EXPECT_EQ(LinesOf(editor), (Lines{"12a", "b34"}));
    EXPECT_EQ(editor->CaretPt().x, 1);
    EXPECT_EQ(editor->CaretPt().y, 1);

    // Copy leaves the text and collapses the selection to the caret.
    Load(editor, {kA + "xy"}, {3, 0}, {0, 0});
    SendMessageA(editor->Handle(), WM_COPY, 0, 0);
    EXPECT_EQ(Clipboard()->AsText(), kA + "x");
    EXPECT_EQ(editor->SelLength(), 0);
    EXPECT_EQ(editor->CaretPt().x, 3);
    // An empty selection copies nothing.
    SendMessageA(editor->Handle(), WM_COPY, 0, 0);
    EXPECT_EQ(Clipboard()->AsText(), kA + "x");
}

TEST_F(DiffEditingWindow, ReadOnlyCopiesButDoesNotChange)
{
    editor->SetReadOnly(true);
    Load(editor, {"1234"}, {3, 0}, {1, 0});
    editor->Copy();
    EXPECT_EQ(Clipboard()->AsText(), "23");
    EXPECT_EQ(editor->SelLength(), 0);
    // Loaded again because Copy has collapsed the selection, and Cut needs one.
    Load(editor, {"1234"}, {3, 0}, {1, 0});
    SendMessageA(editor->Handle(), WM_CUT, 0, 0);
    EXPECT_EQ(Clipboard()->AsText(), "23"); // Cut still fills the clipboard
    EXPECT_EQ(LinesOf(editor), (Lines{"1234"}));
    Clipboard()->SetAsText("zz");
    editor->Paste();
    EXPECT_EQ(LinesOf(editor), (Lines{"1234"}));
    EXPECT_EQ(editor->Undo()->Count(), 0);
}

// Drags a selection with the mouse to another place in the text. Selection start and length are
// offsets, so a line break inside the moved text counts two.
TEST_F(DiffEditingWindow, DraggingMovesTheSelection)
{
    struct Case
    {
        Lines before;
        POINT anchor, caret; // the selection
        POINT grab, drop;    // caret positions of the mouse
        Lines after;
        int selStart, selLength;
    };
    // When the drop lies behind the selection, the removed length comes off the drop offset: "bc"
    // dropped at 5 ends up at 5 - 2 = 3. In the row with three lines the selection is "b", CR LF,
    // "c"; the drop offset 9 less 4 gives 5.
    const Case cases[] = {
        {{"abcdef"}, {1, 0}, {3, 0}, {2, 0}, {5, 0}, {"adebcf"}, 3, 2},
        {{"abcdef"}, {3, 0}, {5, 0}, {4, 0}, {1, 0}, {"adebcf"}, 1, 2},
        {{"abc", "def"}, {1, 0}, {3, 0}, {2, 0}, {2, 1}, {"a", "debcf"}, 5, 2},
        {{"ab", "cd", "ef"}, {1, 0}, {1, 1}, {0, 1}, {1, 2}, {"ad", "eb", "cf"}, 5, 4},
        // A drop inside the selection, its ends included, changes nothing.
        {{"abcdef"}, {1, 0}, {4, 0}, {2, 0}, {4, 0}, {"abcdef"}, 1, 3},
        {{"abcdef"}, {1, 0}, {4, 0}, {2, 0}, {3, 0}, {"abcdef"}, 1, 3},
    };
    for (const Case& c : cases) {
        // The row lists the anchor first, but Load takes the caret first. Both are POINTs, so the
        // compiler would not notice a swap.
        Load(editor, c.before, c.caret, c.anchor);
        // The grab point must lie inside the selection; a press elsewhere starts a new selection
        // instead of a move.
        DragFromTo(At(c.grab.x, c.grab.y), At(c.drop.x, c.drop.y));
        EXPECT_EQ(LinesOf(editor), c.after) << c.after[0];
        EXPECT_EQ(editor->SelStart(), c.selStart) << c.after[0];
        EXPECT_EQ(editor->SelLength(), c.selLength) << c.after[0];
        EXPECT_EQ(editor->SelText().size(), static_cast<size_t>(c.selLength));
        EXPECT_EQ(editor->CaretOffset(), editor->OffsetFromPos(editor->CaretPt()));
        ExpectOffsetsConsistent(editor->Lines(), "drag");
    }
}

TEST_F(DiffEditingWindow, DragInAReadOnlyPaneChangesNothing)
{
    editor->SetReadOnly(true);
    Load(editor, {"abcdef", "ghi"}, {3, 0}, {1, 0});
    POINT caretBefore = editor->CaretPt();
    int changes = 0;
    // Attached after Load, so the count leaves out the caret moves of the loading. It must stay 0:
    // comparing positions at the end would miss a caret that went away and came back.
    editor->SetOnCaretPtChange([&](TObject*) { ++changes; });
    DragFromTo(At(2, 0), At(2, 1));
    EXPECT_EQ(LinesOf(editor), (Lines{"abcdef", "ghi"}));
    EXPECT_EQ(editor->CaretPt().x, caretBefore.x);
    EXPECT_EQ(editor->CaretPt().y, caretBefore.y);
    EXPECT_EQ(editor->SelStart(), 1);
    EXPECT_EQ(editor->SelLength(), 2);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(editor->Undo()->Count(), 0);
}

// A handler of the lines that fails while the selection moves: the error comes out of the
// button-up, and the pane is no longer dragging.
TEST_F(DiffEditingWindow, AFailedDropStillEndsTheDrag)
{
    Load(editor, {"abcdef", "ghi"}, {4, 0}, {1, 0});
    POINT grab = At(2, 0), drop = At(1, 1), later = At(2, 1);
    editor->MouseDown(mbLeft, ssLeft, grab.x, grab.y);
    // The drag cursor proves that the press inside the selection began a move; without it the
    // checks below would prove nothing.
    ASSERT_EQ(editor->Cursor(), crDrag);
    editor->MouseMove(ssLeft, drop.x, drop.y);
    // Set after the drag has begun, so the error strikes when the button-up changes the lines.
    editor->Lines()->SetOnChange([](TObject*) { throw Exception("refused"); });
    EXPECT_THROW(editor->MouseUp(mbLeft, 0, drop.x, drop.y), Exception);
    // Removed first, so that later changes of the lines do not throw again.
    editor->Lines()->SetOnChange(nullptr);
    EXPECT_EQ(editor->Cursor(), crIBeam);
    POINT caret = editor->CaretPt();
    editor->MouseMove(ssLeft, later.x, later.y); // a move with the button down selects nothing now
    EXPECT_EQ(editor->CaretPt().x, caret.x);
    EXPECT_EQ(editor->CaretPt().y, caret.y);
}

// Follows double-byte text from window messages to the lines. Five bytes typed at column 1 put the
// caret at 6; the first Left passes "z", the second both bytes of kA, which gives 3.
TEST_F(DiffEditingWindow, TypedDoubleByteCharactersArriveAsTwoMessages)
{
    Load(editor, {"ab"}, {1, 0}, {1, 0});
    editor->SetFocus();
    harness::TypeBytes(editor->Handle(), kHyo + kA + "z");
    EXPECT_EQ(LinesOf(editor), (Lines{"a" + kHyo + kA + "zb"}));
    EXPECT_EQ(editor->CaretPt().x, 6);
    harness::PressKey(editor->Handle(), VK_LEFT);
    harness::PressKey(editor->Handle(), VK_LEFT);
    EXPECT_EQ(editor->CaretPt().x, 3);
    // Delete takes kA after the caret and the typed Backspace takes kHyo before it, two bytes
    // each, which leaves "azb" with the caret behind "a".
    harness::PressKey(editor->Handle(), VK_DELETE);
    harness::TypeBytes(editor->Handle(), "\b");
    EXPECT_EQ(LinesOf(editor), (Lines{"azb"}));
    harness::TypeBytes(editor->Handle(), "\r");
    EXPECT_EQ(LinesOf(editor), (Lines{"a", "zb"}));
}
