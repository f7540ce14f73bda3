/*
 * Drives a shown text editor with keys, typed bytes, input-method messages and mouse buttons, then
 * checks the text, caret and selection they leave. Key behaviour is mostly laid out in tables of
 * TKeyCase rows, which RunCases plays on fresh editors. Press, Type, WrapAt and OnThreeLines
 * return closures, so a row does nothing until RunCases calls it. The other tests take one editor
 * through a sequence in which each step starts from the state the last one left. The input-method
 * tests swap the editor's composition reader for a fake fed from two globals, and its destructor
 * puts the old reader back.
 */
#include "ShownEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Held = harness::HeldKeys;

// The narrowest wrap: a row of 20 columns.
const std::string kTwenty = "0123456789ABCDEFGHIJ";
// 40 columns: wrapped at 20 it fills rows 0 and 1 exactly, so row 1 is a continuation row, not a
// line of its own.
const std::string kLong = kTwenty + "abcdefghijklmnopqrst";

// One case of a key table: a text, where the caret stands, what is done and what follows.
struct TKeyCase
{
    const char* Name;
    std::string Text;
    int Row, Col;
    // Called twice per case, on an editable editor and on a read-only one, so it must not carry
    // state from one call to the next.
    std::function<void(TShownEditor&)> Act;
    // When this equals Text the case claims that nothing was edited, and the undo check is
    // skipped.
    std::string Expected;
    // A negative row skips the caret check; the column is then ignored.
    int ExpectedRow, ExpectedCol;
    std::function<void(TShownEditor&)> Setup = nullptr;
};

// Runs each case on a fresh editor; a case that changed the text is undone by one EM_UNDO.
void RunCases(const std::vector<TKeyCase>& Cases)
{
    for (const TKeyCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        TShownEditor editor;
        editor->SetFocus();
        // Options go in before the text and caret, because Row and Col count wrapped rows: under
        // WrapAt(20), row 1 of kLong starts at byte 20.
        if (c.Setup)
            c.Setup(editor);
        editor.SetText(c.Text);
        editor->SetRow(c.Row);
        editor->SetCol(c.Col);
        c.Act(editor);
        EXPECT_EQ(editor.Text(), c.Expected);
        if (c.ExpectedRow >= 0) {
            EXPECT_EQ(editor->Row(), c.ExpectedRow);
            EXPECT_EQ(editor->Col(), c.ExpectedCol);
        }
        // One undo must bring back the whole text, so an action that touches several lines, such
        // as a block indent, has to be a single undo step.
        if (c.Expected != c.Text) {
            EXPECT_EQ(SendMessageA(editor.Wnd(), EM_UNDO, 0, 0), 1);
            EXPECT_EQ(editor.Text(), c.Text);
        }
        // A read-only editor takes none of it.
        TShownEditor locked;
        if (c.Setup)
            c.Setup(locked);
        locked.SetText(c.Text);
        locked->SetRow(c.Row);
        locked->SetCol(c.Col);
        // Turned on last, so that Act is the only step that meets a read-only editor. Just the
        // text is compared, as the caret may still move.
        locked->SetReadOnly(true);
        c.Act(locked);
        EXPECT_EQ(locked.Text(), c.Text);
    }
}

std::function<void(TShownEditor&)> Press(WORD Key, std::initializer_list<BYTE> Mods = {})
{
    // The closure runs long after the call's initializer list is gone, so the modifiers are copied
    // into a vector that it owns.
    std::vector<BYTE> mods(Mods);
    return [Key, mods](TShownEditor& E) {
        harness::HeldKeys held(mods);
        E.Key(Key);
    };
}

// Bytes are code-page bytes: a double-byte character is two of them. Backspace, Tab and Enter are
// given here as the characters \b, \t and \r, not as virtual keys.
std::function<void(TShownEditor&)> Type(const std::string& Bytes, std::initializer_list<BYTE> Mods = {})
{
    std::vector<BYTE> mods(Mods);
    return [Bytes, mods](TShownEditor& E) {
        harness::HeldKeys held(mods);
        E.Type(Bytes);
    };
}

std::function<void(TShownEditor&)> WrapAt(int WrapByte)
{
    return [WrapByte](TShownEditor& E) {
        E->WrapOption()->SetWrapByte(WrapByte);
        E->SetWordWrap(true);
    };
}

TEST(TextEditorKeys, CaretKeysAndDelete)
{
    const std::string a = "\x83\x41"; // ア
    // End on a wrapped row stops at column 19, since column 20 would be row 1, column 0. A TAB
    // covers columns 0 to 7, so Delete at column 3 inside it removes the whole TAB and the caret
    // falls back to 0. Delete at column 5 of "ab" first fills columns 2 to 4 with blanks, then
    // takes the line break, giving "ab   cd".
    RunCases({
        {"Home to the start of the logical line", kLong, 1, 5, Press(VK_HOME), kLong, 0, 0, WrapAt(20)},
        {"End to the end of the caret's row", kLong + "\r\nx", 0, 2, Press(VK_END), kLong + "\r\nx", 0, 19, WrapAt(20)},
        {"Ctrl+End after a final break", "ab\r\ncd\r\n", 0, 1, Press(VK_END, {VK_CONTROL}), "ab\r\ncd\r\n", 2, 0},
        {"Ctrl+Home", "ab\r\ncd", 1, 1, Press(VK_HOME, {VK_CONTROL}), "ab\r\ncd", 0, 0},
        {"Delete on a lead column", "a" + a + "b", 0, 1, Press(VK_DELETE), "ab", 0, 1},
        {"Delete on a TAB's filler", "\tx", 0, 3, Press(VK_DELETE), "x", 0, 0,
         [](TShownEditor& E) { E->Caret()->SetInTab(true); }},
        {"Delete joins after blanks", "ab\r\ncd", 0, 5, Press(VK_DELETE), "ab   cd", 0, 5},
        {"Delete at the end of the last row", "ab\r\ncd", 1, 2, Press(VK_DELETE), "ab\r\ncd", 1, 2},
        {"Delete at a wrapped row's last column", kTwenty + "abc", 0, 19, Press(VK_DELETE), kTwenty.substr(0, 19) + "abc", 0,
         19, WrapAt(20)},
    });
}

TEST(TextEditorKeys, DeleteOnARowLongerThanTheColumnLimit)
{
    // 20 000 表 ($95 $5C): 40 000 bytes and columns. End stops the caret at column 32 768, on a
    // character, which Delete removes; the line break far behind it stays.
    std::string kanji;
    for (int i = 0; i < 20000; ++i)
        kanji += "\x95\x5C";
    TShownEditor editor;
    editor->SetFocus();
    editor.SetText(kanji + "\r\nxyz");
    editor.Key(VK_END);
    // 32 768 is even, so the caret stands between whole characters, with 16 384 of them before it.
    ASSERT_EQ(editor->Col(), 32768);
    editor.Key(VK_DELETE);
    const std::string text = editor.Text();
    // Two bytes less for the one character, five more for the line break and "xyz".
    EXPECT_EQ(text.size(), kanji.size() - 2 + 5);
    // All the characters are alike, so cutting the first from the expected text matches a cut
    // anywhere. A cut through the middle of a pair would not match.
    EXPECT_TRUE(text == kanji.substr(2) + "\r\nxyz") << "the line break or the wrong character went";
    EXPECT_EQ(editor->Row(), 0);
    EXPECT_EQ(editor->Col(), 32768);
}

TEST(TextEditorKeys, SmartHomeAndShiftSelections)
{
    TShownEditor editor;
    editor->SetFocus();
    editor->WrapOption()->SetWrapByte(20);
    editor->SetWordWrap(true);
    editor.SetText("    abcdefghijklmnopqrstuvwxyz\r\nxyz");
    editor->SetRow(0);
    editor->SetSmartHome(true);
    // Column 6 lies inside the word. Home goes to the first non-blank at 4, then to 0, and from 0
    // back to 4.
    editor->SetCaret(0, 6);
    editor.Key(VK_HOME);
    EXPECT_EQ(editor->Col(), 4);
    editor.Key(VK_HOME);
    EXPECT_EQ(editor->Col(), 0);
    editor.Key(VK_HOME);
    EXPECT_EQ(editor->Col(), 4);
    // Shift+End on the wrapped line selects to the end of the caret's row only (the caret
    // stands on a wrapped row's last column at most).
    {
        Held shift{VK_SHIFT};
        editor.Key(VK_END);
    }
    EXPECT_EQ(editor->Row(), 0);
    // The selection runs from column 4 up to 19: 15 characters, a to o.
    EXPECT_EQ(editor->SelText(), "abcdefghijklmno");
    // The arrows with Shift extend; without, the selection ends.
    editor->ClearSelection();
    // The first line has 30 columns and takes rows 0 and 1, so "xyz" is row 2.
    editor->SetCaret(2, 0);
    {
        Held shift{VK_SHIFT};
        editor.Key(VK_RIGHT);
        editor.Key(VK_RIGHT);
    }
    EXPECT_EQ(editor->SelText(), "xy");
    editor.Key(VK_LEFT);
    EXPECT_EQ(editor->SelLength(), 0);
}

TEST(TextEditorKeys, EscapeEndsSelectionAndHit)
{
    for (TEditorHitStyle style : {hsSelect, hsDraw}) {
        SCOPED_TRACE(style);
        TShownEditor editor;
        editor->SetFocus();
        editor.SetText("abcdef");
        editor->SetHitStyle(style);
        editor->SetCaret(0, 1);
        editor->SetSelLength(3);
        // Shows that there is a selection to end, so the 0 below is the work of Escape.
        ASSERT_GT(editor->Selection().State, 1);
        editor.Key(VK_ESCAPE);
        EXPECT_EQ(editor->Selection().State, 0);
        EXPECT_EQ(editor.Text(), "abcdef");
    }
}

TEST(TextEditorChars, TypedBytes)
{
    const std::string kanji = "\xE0\x40";
    // The pair moves the caret two columns, the half-width kana one. Typing at column 5 of "ab"
    // fills three blanks first, so x lands in column 5 and the caret in 6.
    RunCases({
        {"a posted pair", "abc", 0, 0, Type(kanji), kanji + "abc", 0, 2},
        {"a half-width kana", "xy", 0, 1, Type("\xB1"), "x\xB1y", 0, 2},
        {"control bytes are not typed", "ab", 0, 1, Type("\x01\x7F"), "ab", 0, 1},
        {"free caret beyond the end", "ab", 0, 5, Type("x"), "ab   x", 0, 6},
    });
}

TEST(TextEditorChars, PairSentAsTwoMessages)
{
    TShownEditor editor;
    editor.SetText("abc");
    editor->SetCaret(0, 1);
    SendMessageA(editor.Wnd(), WM_CHAR, 0xE0, 1);
    SendMessageA(editor.Wnd(), WM_CHAR, 0x40, 1);
    // The literal is split because a hex escape would otherwise swallow the b and c as further
    // digits.
    EXPECT_EQ(editor.Text(), "a\xE0\x40" "bc");
    // A lead byte that meets no trail is dropped; the byte after it is typed alone.
    SendMessageA(editor.Wnd(), WM_CHAR, 0x83, 1);
    // '1' is 0x31, below the trail bytes, which start at 0x40.
    SendMessageA(editor.Wnd(), WM_CHAR, '1', 1);
    EXPECT_EQ(editor.Text(), "a\xE0\x40" "1bc");
    // A key between lead and trail drops the lead as well.
    SendMessageA(editor.Wnd(), WM_CHAR, 0x83, 1);
    SendMessageA(editor.Wnd(), WM_KEYDOWN, VK_SHIFT, 1);
    // 'A' is 0x41, a valid trail for 0x83, so it is typed alone only because of the key in
    // between.
    SendMessageA(editor.Wnd(), WM_CHAR, 'A', 1);
    EXPECT_EQ(editor.Text(), "a\xE0\x40" "1Abc");
}

TEST(TextEditorChars, BackspaceTabAndSpace)
{
    const std::string a = "\x83\x41";
    const auto soft = [](TShownEditor& E) { E->Caret()->SetSoftTab(true); };
    const auto unindent = [](TShownEditor& E) { E->Caret()->SetBackSpaceUnIndent(true); };
    // Unindenting goes back to the indentation of the row above: from column 8 to 2, or from 6 to
    // 4 on a blank row. If that column falls inside a TAB, the TAB gives way to blanks, here two.
    // Beyond the end of a row Backspace just moves the caret, 5 to 4. Tab at column 5 aims for the
    // stop at 8, by a TAB, by three blanks with SoftTab, or by moving alone in overwrite mode.
    RunCases({
        {"Backspace at a continuation row", kTwenty + "abc", 1, 0, Type("\b"), kTwenty.substr(0, 19) + "abc", 0, 19, WrapAt(20)},
        {"Backspace after a double-byte character", "x" + a + "y", 0, 3, Type("\b"), "xy", 0, 1},
        {"Backspace after a TAB", "\ty", 0, 8, Type("\b"), "y", 0, 0,
         [](TShownEditor& E) { E->Caret()->SetBackSpaceUnIndent(false); }},
        {"Backspace joins lines", "ab\r\ncd", 1, 0, Type("\b"), "abcd", 0, 2},
        {"Backspace beyond the end", "ab", 0, 5, Type("\b"), "ab", 0, 4},
        {"Backspace unindents at the indentation", "  a\r\n        b", 1, 8, Type("\b"), "  a\r\n  b", 1, 2, unindent},
        {"Backspace unindents a blank row", "    a\r\n      ", 1, 6, Type("\b"), "    a\r\n    ", 1, 4, unindent},
        {"Backspace cuts a TAB in the middle", "  a\r\n\tb", 1, 8, Type("\b"), "  a\r\n  b", 1, 2, unindent},
        {"Tab inserts a TAB", "abcde", 0, 5, Type("\t"), "abcde\t", 0, 8},
        {"Tab with SoftTab", "abcde", 0, 5, Type("\t"), "abcde   ", 0, 8, soft},
        {"Tab in overwrite mode moves", "abcdefghij", 0, 5, Type("\t"), "abcdefghij", 0, 8,
         [](TShownEditor& E) { E->SetOverwrite(true); }},
        {"Tab with Ctrl does nothing", "abc", 0, 1, Type("\t", {VK_CONTROL}), "abc", 0, 1},
        {"Space is typed", "ab", 0, 1, Type(" "), "a b", 0, 2},
    });
}

// Selects the three lines "a", "b", "c" and sends the character.
std::function<void(TShownEditor&)> OnThreeLines(const std::string& Byte, std::initializer_list<BYTE> Mods = {})
{
    auto type = Type(Byte, Mods);
    return [type](TShownEditor& E) {
        // Each line is a letter and a two-byte break, so 9 covers all three, the last break
        // included. This replaces the caret that RunCases set.
        SendMessageA(E.Wnd(), EM_SETSEL, 0, 9);
        type(E);
    };
}

TEST(TextEditorChars, BlockIndentKeys)
{
    const std::string lines = "a\r\nb\r\nc\r\n";
    const auto indented = [](TShownEditor& E) { E->Caret()->SetTabSpaceCount(4); };
    // Tab puts one TAB before each line, Space puts TabSpaceCount blanks, and Shift takes the same
    // away. The empty row after the last break gets nothing.
    RunCases({
        {"Tab", lines, 0, 0, OnThreeLines("\t"), "\ta\r\n\tb\r\n\tc\r\n", -1, 0, indented},
        {"Space", lines, 0, 0, OnThreeLines(" "), "    a\r\n    b\r\n    c\r\n", -1, 0, indented},
        {"Shift+Tab", "\ta\r\n\tb\r\n\tc\r\n", 0, 0,
         [](TShownEditor& E) {
             // Three lines of four bytes: TAB, letter and break.
             SendMessageA(E.Wnd(), EM_SETSEL, 0, 12);
             Type("\t", {VK_SHIFT})(E);
         },
         lines, -1, 0, indented},
        {"Shift+Space", "    a\r\n    b\r\n    c\r\n", 0, 0,
         [](TShownEditor& E) {
             // Three lines of seven bytes: four blanks, letter and break.
             SendMessageA(E.Wnd(), EM_SETSEL, 0, 21);
             Type(" ", {VK_SHIFT})(E);
         },
         lines, -1, 0, indented},
    });
}

TEST(TextEditorChars, Enter)
{
    const auto tabs = [](TShownEditor& E) {
        E->Caret()->SetTabIndent(true);
        E->Caret()->SetTabSpaceCount(4);
    };
    // With tab indent, six columns become a TAB of four and two blanks. Keep indent copies the
    // blanks as they are: TAB and blank end at column 9. Enter inside the indentation, at column
    // 2, leaves two blanks behind and still gives the lower row its full four. Shift+Enter does
    // not split the row but opens an indented one above it and puts the caret there. In overwrite
    // mode Enter only moves to the next row.
    RunCases({
        {"auto indent", "    abcd", 0, 6, Type("\r"), "    ab\r\n    cd", 1, 4},
        {"auto indent inside the blanks", "    abcd", 0, 2, Type("\r"), "  \r\n    abcd", 1, 2},
        {"tab indent", "      abcd", 0, 8, Type("\r"), "      ab\r\n\t  cd", 1, 6, tabs},
        {"no auto indent", "    abcd", 0, 6, Type("\r"), "    ab\r\ncd", 1, 0,
         [](TShownEditor& E) { E->Caret()->SetAutoIndent(false); }},
        {"previous line's indent on an empty row", "  x\r\n\r\ny", 1, 0, Type("\r"), "  x\r\n\r\n  \r\ny", 2, 2,
         [](TShownEditor& E) { E->Caret()->SetPrevSpaceIndent(true); }},
        {"keep indent", "\t abcd", 0, 11, Type("\r"), "\t ab\r\n\t cd", 1, 9,
         [](TShownEditor& E) { E->SetKeepIndent(true); }},
        {"the row after the last", "ab\r\n", 1, 0, Type("\r"), "ab\r\n\r\n", 2, 0},
        {"overwrite", "ab\r\ncd", 0, 1, Type("\r"), "ab\r\ncd", 1, 0, [](TShownEditor& E) { E->SetOverwrite(true); }},
        {"Shift+Enter", "  ab\r\ncd", 0, 3, Type("\r", {VK_SHIFT}), "  \r\n  ab\r\ncd", 0, 2},
    });
}

// --- Input method ---

std::string gResult, gReading;

// Follows the contract of ImmGetCompositionString: the return value is the length in bytes without
// a terminator, also when there is no buffer, so a caller can ask for the size first and then
// fetch the bytes. A buffer that is too small is left untouched.
LONG FakeComposition(HIMC, DWORD Index, LPVOID Buffer, DWORD Size)
{
    const std::string& s = Index == GCS_RESULTSTR ? gResult : Index == GCS_RESULTREADSTR ? gReading : std::string();
    if (Index != GCS_RESULTSTR && Index != GCS_RESULTREADSTR)
        return IMM_ERROR_NODATA;
    if (Buffer && Size >= s.size())
        memcpy(Buffer, s.data(), s.size());
    return LONG(s.size());
}

// Installs the fake reader for a scope. The reader is static, shared by all editors, so the
// destructor must restore the old one or later tests would read these strings.
struct TFakeInputMethod
{
    TFakeInputMethod(const std::string& Result, const std::string& Reading)
    {
        gResult = Result;
        gReading = Reading;
        Old = TTextEditor::SetCompositionStringReader(FakeComposition);
    }
    ~TFakeInputMethod() { TTextEditor::SetCompositionStringReader(Old); }
    // A composition that ends in the result, with or without the echo the system sends.
    static void Compose(TShownEditor& E, bool Echo)
    {
        SendMessageA(E.Wnd(), WM_IME_STARTCOMPOSITION, 0, 0);
        SendMessageA(E.Wnd(), WM_IME_COMPOSITION, 0, GCS_RESULTSTR | GCS_RESULTREADSTR);
        SendMessageA(E.Wnd(), WM_IME_ENDCOMPOSITION, 0, 0);
        // The echo is posted, not sent, so it arrives in the pump below, after the composition has
        // ended. Each message holds one character with its lead byte high, 8A BF as 0x8ABF, so the
        // result must consist of double-byte characters. The casts keep bytes above 0x7F from
        // being sign-extended over the other half.
        if (Echo)
            for (size_t i = 0; i < gResult.size(); i += 2)
                PostMessageA(E.Wnd(), WM_IME_CHAR,
                             (static_cast<unsigned char>(gResult[i]) << 8) | static_cast<unsigned char>(gResult[i + 1]), 1);
        harness::Pump();
    }
    TCompositionStringReader Old;
};

TEST(TextEditorInput, CompositionResultInsertedOnce)
{
    const std::string kanji = "\x8A\xBF\x8E\x9A";            // 漢字
    const std::string reading = "\x82\xA9\x82\xF1\x82\xB6"; // かんじ
    TShownEditor editor;
    editor->SetFocus();
    editor.SetText("ab");
    editor->SetCaret(0, 1);
    {
        TFakeInputMethod ime(kanji, reading);
        TFakeInputMethod::Compose(editor, true);
    }
    EXPECT_EQ(editor.Text(), "a" + kanji + "b");
    EXPECT_TRUE(editor->HasResultReading());
    EXPECT_EQ(editor->ResultReading(), reading);
    // One column for "a" and two for each of the two characters.
    EXPECT_EQ(editor->Col(), 5);
    // Without the echo, what is typed next arrives whole.
    {
        TFakeInputMethod ime(kanji, "");
        TFakeInputMethod::Compose(editor, false);
    }
    EXPECT_FALSE(editor->HasResultReading());
    // As many bytes as the result has: an editor still waiting for an echo to skip would lose
    // them.
    editor.Type("abcd");
    EXPECT_EQ(editor.Text(), "a" + kanji + kanji + "abcdb");
    // A read-only editor takes no result.
    editor->SetReadOnly(true);
    {
        TFakeInputMethod ime(kanji, reading);
        TFakeInputMethod::Compose(editor, false);
    }
    EXPECT_EQ(editor.Text(), "a" + kanji + kanji + "abcdb");
}

TEST(TextEditorInput, CompositionWindowFollowsTheCaret)
{
    TShownEditor editor;
    editor->SetFocus();
    editor.SetText("abc\r\ndef\r\nghi");
    const auto windowAt = [&] {
        // The context is fetched and released on each call, so every reading shows the window's
        // present position.
        HIMC context = ImmGetContext(editor.Wnd());
        COMPOSITIONFORM form{};
        ImmGetCompositionWindow(context, &form);
        ImmReleaseContext(editor.Wnd(), context);
        return form.ptCurrentPos;
    };
    editor.Key(VK_DOWN);
    POINT at = windowAt(), caret = editor->CaretPoint();
    EXPECT_EQ(at.x, caret.x);
    EXPECT_EQ(at.y, caret.y);
    // A held key leaves it until the key goes up.
    const POINT before = at;
    // Bit 30 says that the key was already down, which marks the message as an auto-repeat; the
    // low word is a repeat count of 1.
    editor.Post(WM_KEYDOWN, VK_RIGHT, LPARAM(1) | (LPARAM(1) << 30));
    EXPECT_TRUE(editor->KeyRepeating());
    at = windowAt();
    EXPECT_EQ(at.x, before.x);
    // Bits 31 and 30 are set in every key-up message, with a count of 1.
    editor.Post(WM_KEYUP, VK_RIGHT, LPARAM(0xC0000001u));
    EXPECT_FALSE(editor->KeyRepeating());
    at = windowAt();
    caret = editor->CaretPoint();
    EXPECT_EQ(at.x, caret.x);
    EXPECT_EQ(at.y, caret.y);
}

// --- The filter ---

TEST(TextEditorFilter, KeysWaitWhileTheButtonIsHeld)
{
    TShownEditor editor;
    editor->SetFocus();
    editor.SetText("");
    // Two pixels inside the text area, so the press puts the caret at row 0, column 0.
    const LPARAM at = MAKELPARAM(editor->Operations().TextLeft() + 2, editor->Operations().TextTop() + 2);
    SendMessageA(editor.Wnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    editor.Type("ab");
    editor.Key(VK_RETURN);
    EXPECT_EQ(editor.Text(), "");
    SendMessageA(editor.Wnd(), WM_LBUTTONUP, 0, at);
    // The result is "ab" once and without a break: keys met during the press were dropped, not
    // kept for later.
    editor.Type("ab");
    EXPECT_EQ(editor.Text(), "ab");
    // The capture taken away ends the held state as the release does.
    SendMessageA(editor.Wnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    editor.Type("x");
    EXPECT_EQ(editor.Text(), "ab");
    // No button-up message is sent here; losing the capture alone has to let the keys through
    // again.
    ReleaseCapture();
    editor.Type("cd");
    // The press put the caret at the start of the text.
    EXPECT_EQ(editor.Text(), "cdab");
}

} // namespace
