// The editor's line list: a TStrings whose items are the logical lines of a text kept in
// display rows. It keeps no text of its own; with word wrap on a line spans one row or more.
#pragma once

#include "editor/EditorScreen.h"

#include <memory>
#include <string>
#include <vector>

class TEditorStrings : public TStrings
{
public:
    // Owner is the editor whose Lines this is (none for a plain line buffer); without Rows
    // the list keeps rows of its own.
    explicit TEditorStrings(TEditorView* Owner = nullptr, std::shared_ptr<TEditorScreenStrings> Rows = nullptr);
    ~TEditorStrings() override;
    std::string ClassName() const override { return "TEditorStrings"; }

    TEditorScreenStrings& Rows() const { return *FRows; }
    const std::shared_ptr<TEditorScreenStrings>& SharedRows() const { return FRows; }
    TEditorView* Owner() const { return FOwner; }
    // Works on other rows from now on (an editor that shares another's text).
    void SetRows(std::shared_ptr<TEditorScreenStrings> Rows) { FRows = std::move(Rows); }
    // Word wrap of the rows.
    bool WordWrap() const { return FRows->WordWrap(); }
    void SetWordWrap(bool Value) { FRows->SetWordWrap(Value); }

    // Adds S as the last line or lines (split at its line breaks, cut at a NUL); returns
    // the Count before.
    int Add(const std::string& S) override;
    void Insert(int Index, const std::string& S) override;
    void Delete(int Index) override;
    void Clear() override;
    void Assign(TPersistent* Source) override;
    // Read once, in blocks: lines end at CR LF, CR or LF, Ctrl-Z ends the text, NUL bytes
    // stay in their line, and a last line without break keeps having none. The file is read
    // whole before the list changes: a failed load leaves the lines and undo as they were.
    void LoadFromFile(const std::string& FileName) override;
    // Exactly the bytes of Text, written row by row.
    void SaveToStream(TStream* Stream) override;
    // Each string becomes one line of its own, as it is: no split, wrap or parse.
    void LoadLines(const std::vector<std::string>& Lines);
    // First row of a line; Count gives the number of rows.
    int RowOfLine(int Line) const;

protected:
    std::string Get(int Index) const override;
    int GetCount() const override;
    void Put(int Index, const std::string& S) override;
    void SetUpdateState(bool Updating) override;
    std::string GetTextStr() const override;
    void SetTextStr(const std::string& Value) override;

private:
    void CheckIndex(int Index, int Limit) const;
    void ClearSelection();
    void SetCaretByte(int Row, int Offset);

    TEditorView* FOwner;
    std::shared_ptr<TEditorScreenStrings> FRows;
};
