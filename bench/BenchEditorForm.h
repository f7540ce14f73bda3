// What the benchmarks of the shown editor share: the message pump and the SQL dump's colours.
#pragma once

#include "editor/EditorFountain.h"
#include "editor/control/EdEditor.h"

#include <windows.h>

inline void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The SQL dump's colours: numbers, strings, the type names as reserved words, "--" comments.
inline void UseSqlView(TTextEditor* Editor)
{
    TEditorFountain* f = Editor->View()->Fountain();
    f->SetCommenter("--");
    f->SetQuotation("'");
    for (const char* word : {"NUMBER", "VARCHAR2", "CHAR", "DATE", "CLOB", "TIMESTAMP"})
        f->ReserveWordList()->Add(word);
    Editor->View()->Colors()->Int()->SetColor(static_cast<TColor>(0x0000C0));
    Editor->View()->Colors()->Str()->SetColor(static_cast<TColor>(0x008000));
    Editor->View()->Colors()->Comment()->SetColor(static_cast<TColor>(0x808080));
    f->Reserve()->SetColor(static_cast<TColor>(0xC00000));
}
