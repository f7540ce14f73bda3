// An editor shown on the harness's host form, sized by visible rows, for tests that drive it
// through its window's messages.
#pragma once

#include "editor/control/EdEditor.h"

#include "framework/Forms.h"

#include "WindowHarness.h"

#include <string>

// A stream selection from one row and column to another, made as the keyboard would.
inline void SelectRange(TTextEditor* Editor, int Row1, int Col1, int Row2, int Col2)
{
    Editor->SetCaret(Row1, Col1);
    Editor->StartSelection();
    Editor->SetCaret(Row2, Col2);
    Editor->ExtendSelection();
}

struct TShownEditor
{
    explicit TShownEditor(TScrollStyle Bars = ssBoth) : Editor(CreateTextEditor<TTextEditor>(nullptr))
    {
        Editor->SetScrollBars(Bars);
        Editor->SetParent(harness::HostForm());
        Editor->SetBounds(0, 0, 360, 240);
        Editor->HandleNeeded();
        harness::Pump();
    }
    ~TShownEditor() { delete Editor; }
    TTextEditor* operator->() const { return Editor; }
    HWND Wnd() const { return Editor->Handle(); }

    // Heights that show exactly Rows rows.
    void ShowRows(int Rows)
    {
        const bool bar = Editor->ScrollBars() == ssHorizontal || Editor->ScrollBars() == ssBoth;
        const int top = Editor->Operations().TextTop();
        Editor->SetHeight(top + 5 + (bar ? GetSystemMetrics(SM_CYHSCROLL) : 0) + Rows * Editor->RowHeight());
        harness::Pump();
    }
    // The text as it is, from the editor's window.
    std::string Text() const
    {
        const LRESULT length = SendMessageA(Editor->Handle(), WM_GETTEXTLENGTH, 0, 0);
        std::string text(size_t(length) + 1, '\0');
        text.resize(size_t(SendMessageA(Editor->Handle(), WM_GETTEXT, text.size(), LPARAM(text.data()))));
        return text;
    }
    void SetText(const std::string& Text)
    {
        SendMessageA(Editor->Handle(), WM_SETTEXT, 0, LPARAM(Text.c_str()));
        SendMessageA(Editor->Handle(), EM_EMPTYUNDOBUFFER, 0, 0);
        harness::Pump();
    }
    void Post(UINT Msg, WPARAM WParam, LPARAM LParam = 1)
    {
        PostMessageA(Editor->Handle(), Msg, WParam, LParam);
        harness::Pump();
    }
    void Key(WORD Key) { harness::PressKey(Editor->Handle(), Key); }
    void Type(const std::string& Bytes) { harness::TypeBytes(Editor->Handle(), Bytes); }

    TTextEditor* Editor;
};
