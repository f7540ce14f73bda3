// The editor's display rows: a string list whose items carry, besides the row text, the
// parser state at the row start, a byte position and two packed attribute words.
#pragma once

#include "editor/EditorRowText.h"
#include "framework/Classes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum TRowKind : uint8_t {
    rkLineEnd = 0,   // CR LF follows the row in the text
    rkWrapped = 1,   // the logical line goes on in the next row
    rkNoLineEnd = 2, // last row of a text without a final line break
    rkNone = 3,      // a query that names no row
};

// Refused row attribute values.
DECLARE_EXCEPTION(ERowAttributeError, Exception);

// The parser's state at the start of a row, unpacked.
struct TRowAttributeData
{
    TRowKind RowKind = rkLineEnd;
    TRowKind PrevRowKind = rkLineEnd;
    int BracketIndex = -1;
    int ParserState1 = 0;
    int RemainLength = 0;
    int ParserState2 = 0;
    uint8_t ContinuedToken = 0;
    uint8_t ParserState3 = 0;
    std::string StateString;
};

// What few rows have: a parser state string, a position (scratch rows of the editing steps).
struct TRowExtra
{
    std::string StateString;
    int32_t Position = 0;
};

// Kept small (32 bytes): a report holds millions of rows, and under Wine every fresh page
// costs more than the work on it.
struct TheStringItem
{
    TRowText Text;
    std::unique_ptr<TRowExtra> Extra;
    uint32_t Word1 = 0;
    uint32_t Word2 = 0;

    void ClearStateString()
    {
        if (Extra) {
            Extra->StateString.clear();
            if (Extra->Position == 0)
                Extra.reset();
        }
    }
};

// Row storage. Besides the items it keeps the number of rkWrapped rows and an index from
// logical lines to their first rows, both kept current by every change of the items, so
// that a line list over wrapped rows needs no walk from row 0.
class TheStringList : public TStrings
{
public:
    TheStringList() = default;
    ~TheStringList() override;
    std::string ClassName() const override { return "TheStringList"; }

    int Add(const std::string& S) override;
    void Insert(int Index, const std::string& S) override;
    void Delete(int Index) override;
    void Exchange(int Index1, int Index2) override;
    void Clear() override;
    void SetCapacity(int NewCapacity) override;

    // The row's bytes; the view lasts until the row changes.
    std::string_view Text(int Index) const { return Item(Index).Text.View(); }
    const std::string& StateString(int Index) const;
    void SetStateString(int Index, const std::string& Value);
    int32_t Position(int Index) const;
    void SetPosition(int Index, int32_t Value);
    uint32_t Word1(int Index) const { return Item(Index).Word1; }
    void SetWord1(int Index, uint32_t Value);
    uint32_t Word2(int Index) const { return Item(Index).Word2; }
    void SetWord2(int Index, uint32_t Value) { MutableItem(Index).Word2 = Value; }

    // Moves every item out, leaving the list empty; no change events (scratch lists).
    std::vector<TheStringItem> TakeItems();
    // Bytes of a row to come, packed with those of the rows added before it (lines added in
    // bulk, not the scratch rows of one change).
    TRowText PackedText(std::string_view Bytes) { return FArena.Copy(Bytes); }

    // Logical lines: rows that are not rkWrapped, the last row counted in any case.
    int LineCount() const;
    // First row of line Line; LineCount() (and beyond) gives the number of rows.
    int RowOfLine(int Line) const;

    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    const TNotifyEvent& OnChanging() const { return FOnChanging; }
    void SetOnChanging(TNotifyEvent Value) { FOnChanging = std::move(Value); }

protected:
    std::string Get(int Index) const override { return std::string(Item(Index).Text.View()); }
    int GetCount() const override { return static_cast<int>(FItems.size()); }
    int GetCapacity() const override { return static_cast<int>(FCapacity); }
    void Put(int Index, const std::string& S) override;
    void SetUpdateState(bool Updating) override;
    virtual void Changed();
    virtual void Changing();
    int RowsUpdateCount() const { return FUpdateCount; }

    // Raises the list-index error unless 0 <= Index < Count.
    void CheckIndex(int Index) const;
    const TheStringItem& Item(int Index) const;
    TheStringItem& MutableItem(int Index);
    // Bulk changes for descendants, without change events. Items move, strings are never
    // copied bytewise.
    void InsertItems(int Index, int Count);
    void EraseItems(int Index, int Count);
    // Replaces all items at once.
    void ReplaceAllItems(std::vector<TheStringItem>&& Items);
    // Moves Item into row Index.
    void SetItem(int Index, TheStringItem&& Item);
    // Appends an item (growing the capacity as Insert does).
    void AppendItem(TheStringItem&& Item);

private:
    void Grow();
    // Items from Row on have changed their place or kind.
    void InvalidateLines(int Row) const;
    void Recount();

    std::vector<TheStringItem> FItems;
    // The capacity the list reports and grows by; the storage may hold more.
    size_t FCapacity = 0;
    int FUpdateCount = 0;
    TNotifyEvent FOnChange;
    TNotifyEvent FOnChanging;
    int FWrappedRows = 0;
    // First rows of the lines that start at or before row FScannedRows, found from the
    // kinds of rows 0 .. FScannedRows - 1; extended on demand.
    mutable std::vector<int> FLineStarts{0};
    mutable int FScannedRows = 0;
    TRowTextArena FArena;
};

// Typed access to the bit fields of the two attribute words.
class TRowAttributeStringList : public TheStringList
{
public:
    std::string ClassName() const override { return "TRowAttributeStringList"; }

    TRowKind RowKind(int Index) const { return static_cast<TRowKind>(Word1(Index) & 3u); }
    void SetRowKind(int Index, TRowKind Value) { SetField1(Index, 0, 2, Value); }
    TRowKind PrevRowKind(int Index) const { return static_cast<TRowKind>((Word1(Index) >> 2) & 3u); }
    void SetPrevRowKind(int Index, TRowKind Value) { SetField1(Index, 2, 2, Value); }
    // -2: not parsed since the row changed; -1: outside any bracket; 0..13 a bracket item.
    int BracketIndex(int Index) const { return static_cast<int>((Word1(Index) >> 4) & 15u) - 2; }
    void SetBracketIndex(int Index, int Value);
    // The next three keep only the low 8 bits.
    int ParserState1(int Index) const { return (Word1(Index) >> 8) & 255u; }
    void SetParserState1(int Index, int Value) { SetField1(Index, 8, 8, Value); }
    int RemainLength(int Index) const { return (Word1(Index) >> 16) & 255u; }
    void SetRemainLength(int Index, int Value) { SetField1(Index, 16, 8, Value); }
    int ParserState2(int Index) const { return (Word1(Index) >> 24) & 255u; }
    void SetParserState2(int Index, int Value) { SetField1(Index, 24, 8, Value); }
    uint8_t ContinuedToken(int Index) const { return Word2(Index) & 255u; }
    void SetContinuedToken(int Index, uint8_t Value) { SetField2(Index, 0, 8, Value); }
    uint8_t ParserState3(int Index) const { return (Word2(Index) >> 8) & 255u; }
    void SetParserState3(int Index, uint8_t Value) { SetField2(Index, 8, 8, Value); }
    // Bit n: mark n is on the row.
    uint16_t RowMarks(int Index) const { return static_cast<uint16_t>(Word2(Index) >> 16); }
    void SetRowMarks(int Index, uint16_t Value) { SetField2(Index, 16, 16, Value); }

    // Appends a row of Kind without change events (building rows in bulk).
    void AppendRow(std::string_view Text, TRowKind Kind);
    void AppendRow(TRowText Text, TRowKind Kind);

    // The parser state at the start of the row (row kind included) and its store. Storing
    // leaves the row kind and the marks alone.
    TRowAttributeData RowAttributeData(int Index) const;
    void SetRowAttributeData(int Index, const TRowAttributeData& Data);
    // Word 1 and word 2 bits of a state, marks and kind excluded.
    static uint32_t PackState1(const TRowAttributeData& Data);
    static uint32_t PackState2(const TRowAttributeData& Data);

private:
    void SetField1(int Index, unsigned Shift, unsigned Width, uint32_t Value);
    void SetField2(int Index, unsigned Shift, unsigned Width, uint32_t Value);
};

// Scratch rows of the wrap, replace and undo steps.
class TEditorStringList : public TRowAttributeStringList
{
public:
    std::string ClassName() const override { return "TEditorStringList"; }
};

// Masks Value to Width bits and puts it at Shift in Word, the other bits kept.
constexpr uint32_t PutBits(uint32_t Word, unsigned Shift, unsigned Width, uint32_t Value)
{
    uint32_t mask = (Width >= 32 ? 0xFFFFFFFFu : ((1u << Width) - 1u)) << Shift;
    return (Word & ~mask) | ((Value << Shift) & mask);
}
