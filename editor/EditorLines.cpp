/*
 * Shows the display rows of a TEditorScreenStrings as a list of logical lines. Insert, Put and
 * Delete turn a line index into a range of rows, pass that range with its new text to ReplaceRows,
 * and then move the owner's caret, if there is an owner. Loading a whole text goes another way:
 * inside an update scope the rows are cleared and appended one by one, and SetTextStr and
 * LoadFromFile then wrap and reparse them once at the end.
 */
#include "editor/EditorLines.h"

#include "framework/Handles.h"

#include <algorithm>

namespace {

const char kListIndexError[] = "リストのインデックスが範囲を超えています";
const char kCrLf[] = "\r\n";
constexpr char kEndOfText = 26;
constexpr size_t kLoadBlock = 8192;
constexpr size_t kSaveBlock = 65536;

// A caller's value ends at its first NUL byte.
std::string_view UpToNul(const std::string& S)
{
    // Without a NUL, find gives npos and substr keeps the whole string. The view points into S, so
    // S must outlive it.
    return std::string_view(S).substr(0, S.find('\0'));
}

bool IsBreak(char C)
{
    return C == '\r' || C == '\n';
}

// A file's lines as LoadFromFile stores them; LastOpen: the last line has no line end.
struct TFileLines
{
    // Packed in chunks as they are read: the file's bytes are held once.
    std::vector<TRowText> Lines;
    bool LastOpen = false;
};

TFileLines ReadFileLines(const std::string& FileName)
{
    TFileLines result;
    TRowTextArena arena;
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    std::string block(kLoadBlock, '\0'), line;
    // These carry over from block to block, as line does: open means line holds text still waiting
    // for its line end, afterCr that the last block ended in a CR.
    bool afterCr = false, open = false, ended = false;
    while (!ended) {
        int got = stream.Read(block.data(), static_cast<int>(block.size()));
        if (got <= 0)
            break;
        std::string_view bytes(block.data(), got);
        size_t i = 0;
        // A CR LF pair cut by the block boundary is one line end.
        if (afterCr && bytes[0] == '\n')
            i = 1;
        afterCr = false;
        while (i < bytes.size()) {
            size_t stop = bytes.find_first_of(std::string_view("\r\n\x1a", 3), i);
            if (stop == std::string_view::npos) {
                line.append(bytes.substr(i));
                open = true;
                break;
            }
            line.append(bytes.substr(i, stop - i));
            if (bytes[stop] == kEndOfText) {
                // Text before Ctrl-Z forms an open last line, but a Ctrl-Z right after a line end
                // adds none: "ab", CR LF, "cd", Ctrl-Z gives two lines with LastOpen set, while
                // "ab", CR LF, Ctrl-Z gives one line with it clear.
                open = open || stop > i;
                ended = true;
                break;
            }
            result.Lines.push_back(arena.Copy(line));
            line.clear();
            open = false;
            i = stop + 1;
            if (bytes[stop] == '\r') {
                if (i < bytes.size() && bytes[i] == '\n')
                    ++i;
                else if (i == bytes.size())
                    afterCr = true;
            }
        }
    }
    if (open || !line.empty()) {
        result.Lines.push_back(arena.Copy(line));
        result.LastOpen = true;
    }
    return result;
}

} // namespace

TEditorStrings::TEditorStrings(TEditorView* Owner, std::shared_ptr<TEditorScreenStrings> Rows)
    : FOwner(Owner), FRows(Rows ? std::move(Rows) : std::make_shared<TEditorScreenStrings>())
{
}

TEditorStrings::~TEditorStrings() = default;

void TEditorStrings::CheckIndex(int Index, int Limit) const
{
    // Limit itself is allowed: Insert passes the count, so that index may be one past the last
    // line, while Get, Put and Delete pass the count less one, which on an empty list is -1 and
    // refuses every index.
    if (Index < 0 || Index > Limit)
        throw EStringListError(kListIndexError);
}

void TEditorStrings::ClearSelection()
{
    if (FOwner)
        FOwner->ClearSelection();
}

void TEditorStrings::SetCaretByte(int Row, int Offset)
{
    if (FOwner)
        FOwner->SetCaretByte(Row, Offset);
}

int TEditorStrings::GetCount() const
{
    return FRows->WordWrap() ? FRows->LineCount() : FRows->Count();
}

int TEditorStrings::RowOfLine(int Line) const
{
    return FRows->WordWrap() ? FRows->RowOfLine(Line) : std::clamp(Line, 0, FRows->Count());
}

std::string TEditorStrings::Get(int Index) const
{
    CheckIndex(Index, GetCount() - 1);
    if (!FRows->WordWrap())
        return std::string(FRows->Text(Index));
    // With word wrap the line's text is split over the rows from row to end, which hold no break
    // bytes, so joining them gives the line back.
    int row = FRows->RowOfLine(Index), end = FRows->LineEndRow(row);
    if (row == end)
        return std::string(FRows->Text(row));
    std::string line;
    for (int r = row; r <= end; ++r)
        line += FRows->Text(r);
    return line;
}

int TEditorStrings::Add(const std::string& S)
{
    int result = GetCount();
    ClearSelection();
    TCaretHidden hidden(FOwner);
    std::string_view value = UpToNul(S);
    int rows = FRows->Count();
    // When AppendLine takes the value, the caret goes behind its CR LF, hence the 2 added to the
    // size.
    if (FRows->AppendLine(value)) {
        SetCaretByte(rows, static_cast<int>(value.size() + 2));
        return result;
    }
    std::string text;
    int first;
    // The last row has no break yet, so it must get one before value can follow. "ab" without a
    // break and Add("cd") give "ab", CR LF, "cd", with the caret at byte 6 of that row, and "cd"
    // is now the line without a break.
    if (rows > 0 && FRows->RowKind(rows - 1) != rkLineEnd) {
        first = rows - 1;
        text.reserve(FRows->Text(first).size() + 2 + value.size());
        text.append(FRows->Text(first)).append(kCrLf).append(value);
        // The new last line has no break either, also when it is empty.
        FRows->ReplaceRows(first, 1, text, rkNoLineEnd);
    } else {
        first = rows;
        text.reserve(value.size() + 2);
        text.append(value).append(kCrLf);
        FRows->ReplaceRows(first, 0, text);
    }
    SetCaretByte(first, static_cast<int>(text.size()));
    return result;
}

void TEditorStrings::Insert(int Index, const std::string& S)
{
    int count = GetCount();
    CheckIndex(Index, count);
    int row = RowOfLine(Index);
    // Appending needs the handling of an open last line that Add has, so an index at the end goes
    // there.
    if (Index == count || row == FRows->Count()) {
        Add(S);
        return;
    }
    ClearSelection();
    TCaretHidden hidden(FOwner);
    std::string text(UpToNul(S));
    text += kCrLf;
    FRows->ReplaceRows(row, 0, text);
    SetCaretByte(row, static_cast<int>(text.size()));
}

void TEditorStrings::Put(int Index, const std::string& S)
{
    CheckIndex(Index, GetCount() - 1);
    ClearSelection();
    int row = RowOfLine(Index), end = FRows->LineEndRow(row);
    std::string text(UpToNul(S));
    TRowKind endKind = FRows->RowKind(end);
    // The replaced rows include the line's break, so it has to be written again or the next line
    // would join this one.
    if (endKind == rkLineEnd)
        text += kCrLf;
    // A last line without break stays a line when it is emptied.
    FRows->ReplaceRows(row, end - row + 1, text, endKind == rkLineEnd ? rkNone : endKind);
    SetCaretByte(row, static_cast<int>(text.size()));
}

void TEditorStrings::Delete(int Index)
{
    CheckIndex(Index, GetCount() - 1);
    ClearSelection();
    int row = RowOfLine(Index), end = FRows->LineEndRow(row);
    // Replacing all rows of the line by nothing takes its break away too, and the line below moves
    // up to row, where the caret is then put.
    FRows->ReplaceRows(row, end - row + 1, std::string());
    if (FOwner) {
        FOwner->SetCaretRow(row);
        FOwner->SetCaretColumn(0);
    }
}

void TEditorStrings::Clear()
{
    FRows->Clear();
}

void TEditorStrings::SetUpdateState(bool Updating)
{
    if (Updating) {
        FRows->BeginUpdate();
        if (FOwner)
            FOwner->BeginLinesUpdate();
        return;
    }
    // The editor leaves its update state also when a change handler fails.
    TScopeExit end([this] {
        if (FOwner)
            FOwner->EndLinesUpdate();
    });
    // The rows finish first; the guard above runs on leaving the function, so the owner ends its
    // update after them.
    FRows->EndUpdate();
}

std::string TEditorStrings::GetTextStr() const
{
    return FRows->RowsToText();
}

void TEditorStrings::SetTextStr(const std::string& Value)
{
    TStringsUpdate update(this);
    Clear();
    std::string_view value = UpToNul(Value);
    ForEachLine(value, false, [&](std::string_view line) { FRows->AppendRow(FRows->PackedText(line), rkLineEnd); });
    // Each line was appended as ended. If the value does not end in a break, the last row is set
    // right here: "a", CR LF, "b" leaves "b" with rkNoLineEnd.
    if (!value.empty() && !IsBreak(value.back()) && FRows->Count() > 0)
        FRows->SetRowKind(FRows->Count() - 1, rkNoLineEnd);
    if (FRows->WordWrap())
        FRows->WrapAll();
    FRows->ReparseAll();
}

void TEditorStrings::LoadFromFile(const std::string& FileName)
{
    // The whole file is read before the list is touched, so a file that cannot be opened or
    // read leaves the lines and their undo as they were.
    TFileLines file = ReadFileLines(FileName);
    TStringsUpdate update(this);
    Clear();
    FRows->SetCapacity(static_cast<int>(file.Lines.size()));
    for (size_t i = 0; i < file.Lines.size(); ++i) {
        bool last = i + 1 == file.Lines.size();
        FRows->AppendRow(std::move(file.Lines[i]), last && file.LastOpen ? rkNoLineEnd : rkLineEnd);
    }
    // Wrapping comes before parsing, so that the parse runs over the rows as they will stay.
    if (FRows->WordWrap())
        FRows->WrapAll();
    FRows->ReparseAll();
    FRows->RefreshEditors();
}

void TEditorStrings::SaveToStream(TStream* Stream)
{
    std::string buffer;
    buffer.reserve(kSaveBlock + 2);
    int rows = FRows->Count();
    for (int r = 0; r < rows; ++r) {
        std::string_view text = FRows->Text(r);
        // Flushing before the row is added keeps the buffer within its reserve: a row of 65536
        // bytes starts an empty buffer and with its CR LF fills 65538, which is kSaveBlock + 2.
        if (buffer.size() + text.size() + 2 > kSaveBlock && !buffer.empty()) {
            Stream->WriteBuffer(buffer.data(), buffer.size());
            buffer.clear();
        }
        // A row this long made the test above flush the buffer, so writing it directly keeps the
        // byte order; its CR LF then starts the empty buffer.
        if (text.size() > kSaveBlock)
            Stream->WriteBuffer(text.data(), text.size());
        else
            buffer += text;
        if (FRows->RowKind(r) == rkLineEnd)
            buffer += kCrLf;
    }
    if (!buffer.empty())
        Stream->WriteBuffer(buffer.data(), buffer.size());
}

void TEditorStrings::Assign(TPersistent* Source)
{
    auto* source = dynamic_cast<TStrings*>(Source);
    if (!source) {
        TStrings::Assign(Source);
        return;
    }
    // SetTextStr clears the rows first, so assigning the list to itself is left out as having
    // nothing to do.
    if (source == this)
        return;
    SetTextStr(source->Text());
    if (FOwner) {
        FOwner->SetCaretRow(FRows->Count());
        FOwner->SetCaretColumn(0);
    }
}

void TEditorStrings::LoadLines(const std::vector<std::string>& Lines)
{
    TStringsUpdate update(this);
    Clear();
    for (const std::string& line : Lines)
        FRows->AppendRow(FRows->PackedText(line), rkLineEnd);
}
