// Word wrap: the wrap options, display columns of a row and the Japanese line-breaking walk
// that cuts a logical line into rows no wider than WrapByte columns.
#pragma once

#include "editor/EdClasses.h"
#include "editor/EdUtils.h"
#include "editor/EditorRows.h"

#include <functional>
#include <string>
#include <string_view>

class TEditorWrapOption : public TNotifyPersistent
{
public:
    TEditorWrapOption();
    std::string ClassName() const override { return "TEditorWrapOption"; }
    const TPropList& PublishedProperties() const override;
    void Assign(TPersistent* Source) override;

    // A line that exactly fills its last row keeps its line end there (else an empty row follows).
    bool FollowRetMark() const { return FFollowRetMark; }
    void SetFollowRetMark(bool Value);
    // Characters of PunctuationStr may hang past WrapByte.
    bool FollowPunctuation() const { return FFollowPunctuation; }
    void SetFollowPunctuation(bool Value);
    // Characters that must not start a row.
    const std::string& FollowStr() const { return FFollowStr; }
    void SetFollowStr(const std::string& Value);
    // Apply LeadStr and FollowStr.
    bool Leading() const { return FLeading; }
    void SetLeading(bool Value);
    // Characters that must not end a row.
    const std::string& LeadStr() const { return FLeadStr; }
    void SetLeadStr(const std::string& Value);
    const std::string& PunctuationStr() const { return FPunctuationStr; }
    void SetPunctuationStr(const std::string& Value);
    // Break Latin text after a delimiter.
    bool WordBreak() const { return FWordBreak; }
    void SetWordBreak(bool Value);
    // Row width in columns, kept within 20..2000.
    int WrapByte() const { return FWrapByte; }
    void SetWrapByte(int Value);

private:
    template <typename T>
    void Store(T& Field, const T& Value);

    bool FFollowRetMark = false;
    bool FFollowPunctuation = false;
    std::string FFollowStr;
    bool FLeading = false;
    std::string FLeadStr;
    std::string FPunctuationStr;
    bool FWordBreak = false;
    int FWrapByte = 80;
};

// The editor's default delimiter bytes.
const TByteSet& DefaultDelimiters();

// What decides the columns of a row and its cuts.
struct TWrapRules
{
    bool WordWrap = false;
    int WrapByte = 80;
    int TabSpaceCount = 8;
    const TByteSet* Delimiters = &DefaultDelimiters();
    bool FollowRetMark = false;
    bool FollowPunctuation = false;
    bool Leading = false;
    bool WordBreak = false;
    std::string FollowStr, LeadStr, PunctuationStr;

    // Takes the options' values (WordWrap, TabSpaceCount and Delimiters stay).
    void TakeOptions(const TEditorWrapOption& Options);
};

// One character per display column: "1" single byte, "2" delimiter byte (TAB included),
// "3" further column of a TAB, "4" lead byte, "5" trail byte. A lead byte with nothing
// after it is a single byte. Built up to WrapByte + 3 columns with word wrap on, else up to
// 32768.
std::string ColumnAttributes(std::string_view Text, const TWrapRules& Rules);
// Columns of Text (2 per double-byte character, TABs to their stops).
int DisplayWidth(std::string_view Text, const TWrapRules& Rules);
// The same, counted no further than Limit columns: a width of Limit or more gives Limit.
int DisplayWidth(std::string_view Text, const TWrapRules& Rules, int Limit);
std::string ExpandTabs(std::string_view Text, const TWrapRules& Rules);

// Walks a text by display columns. Positions and byte indexes are 1-based; the attribute
// string ends with the mark "0".
class TEditorAttributeArray
{
public:
    void Reset(std::string_view Text, std::string Attributes);
    // The same with ColumnAttributes(Text, Rules), built in the walker's own storage.
    void Reset(std::string_view Text, const TWrapRules& Rules);
    void Next();
    void Prev();
    void MoveTo(int P);
    // The whole character of the current column; "" at the end mark.
    std::string_view CurrentChar() const;
    std::string_view PeekNext();
    // Back to the last column of the character before.
    void StepBack();
    int Length() const { return static_cast<int>(FAttributes.size()) - 1; }
    int Position() const { return FPosition; }
    int ByteIndex() const { return FByteIndex; }
    char Current() const { return FCurrent; }

private:
    void Restart();
    char At(int P) const { return P >= 1 && P <= static_cast<int>(FAttributes.size()) ? FAttributes[P - 1] : '0'; }

    std::string_view FText;
    std::string FAttributes;
    int FPosition = 0;
    int FByteIndex = 0;
    char FCurrent = '0';
};

// Cuts Line (no line-break bytes) into rows: Row(first byte, byte count, kind) for each,
// in order. With word wrap off the line is one row.
using TWrapRowSink = std::function<void(size_t Start, size_t Length, TRowKind Kind)>;
void WrapLine(std::string_view Line, const TWrapRules& Rules, const TWrapRowSink& Row);
// The number of rows WrapLine makes of Line.
int WrapLineRowCount(std::string_view Line, const TWrapRules& Rules);
