// The extended editor searching and replacing through Oniguruma when its library loads.
#pragma once

#include "editor/extended/TovikEditorAWK.h"

class TTovikEditorOnig : public TTovikEditorAWK
{
public:
    // Loads "onig.dll"; without it every search is the built-in level's.
    explicit TTovikEditorOnig(TComponent* AOwner);
    ~TTovikEditorOnig() override;
    std::string ClassName() const override { return "TTovikEditorOnig"; }
    const TPropList& PublishedProperties() const override;

    // Logical lines a multi-line search joins; values below 1 are ignored.
    int FindLineFeedCount() const { return FFindLineFeedCount; }
    void SetFindLineFeedCount(int Value)
    {
        if (Value >= 1)
            FFindLineFeedCount = Value;
    }
    bool OnigLoaded() const { return FOnigLoaded; }
    const FindHit& CurrentHit() const { return FCurrentHit; }
    const FindHit& MultiLineHit() const { return FMultiLineHit; }

    // The first hit of Row's logical line after Byte, the last at or before it; either
    // becomes the current hit.
    virtual bool FindHitAfter(int Row, int Byte);
    virtual bool FindHitBefore(int Row, int Byte);
    virtual int LogicalLineFirstRow(int Row);
    virtual int LogicalLineLastRow(int Row);
    // Text with its group references replaced by Hit's captures (the stored multi-line hit in
    // a multi-line search).
    virtual std::string ExpandReplaceText(const std::string& Text, const FindHit& Hit);
    virtual bool IsMultiLineSearch();
    virtual int ReplaceAllHits(const std::string& Text, bool Whole);
    // Row's logical line with every hit replaced.
    virtual std::string ReplaceHitsInLine(int Row, const std::string& Text);
    // Left untouched without the library.
    virtual void GetOnigVersion(std::string& Version);
    virtual void GetOnigInfoText(std::string& Info);

    // --- The framework's operations ---
    void SetExSearchOptionsCore(TTovikExSearchOptions Value) override;
    int CollectFindHits(int Row) override;
    int CollectFindHitsIn(int Row, int First, int Last) override;
    // The hits of the syntax-word pattern: literal, case ignored, whole words only.
    int CollectSyntaxWordHits(int Row) override;
    bool FindNextHit() override;
    bool FindPrevHit() override;
    bool FindNext(const std::string& Text) override;
    bool FindPrev(const std::string& Text) override;
    bool UsesHitList(const std::string& Text) override;
    std::string GetReplaceText(const std::string& Text) override;
    std::string ConvertEscapes(const std::string& Text) override;
    bool ReplaceSelection(const std::string& Text) override;
    int ReplaceAllText(const std::string& Text, bool FromStart) override;
    int ReplaceOneByOne(const std::string& Text, bool Prompt) override;

    // The text of Count + 1 logical lines from Row's, each followed by CR LF unless it ends
    // the text without one; a negative Count first steps back as many lines.
    std::string LinesText(int Row, int Count);

protected:
    bool NextHitInLine(int Row, int Byte, FindHit& Hit) override;
    bool PrevHitInLine(int Row, int Byte, FindHit& Hit) override;

    int FFindLineFeedCount = 5;
    bool FOnigLoaded = false;
    FindHit FCurrentHit;
    FindHit FMultiLineHit;

private:
    class TOnigPattern;
    int CollectLineHits(TOnigPattern& Pattern, int Row, bool WholeWords, TFindHits& Hits);
    // The matches in Text (bytes of Row's logical line from offset Base) that reach the line's
    // bytes From to To.
    int CollectTextHits(TOnigPattern& Pattern, int Row, const std::string& Text, int Base, int From, int To,
                        bool WholeWords, TFindHits& Hits);
    // The match found in Text (the lines from Row) selected; False, and the selection as it
    // was, when it lies outside the search area.
    bool SelectMultiLineMatch(const TOnigPattern& Pattern, const std::string& Text, int Row);
    // The searches over FindLineFeedCount logical lines, each compiling once.
    bool MultiLineFind(bool Forward);
    bool MultiLineFindForward(TOnigPattern& Pattern);
    bool MultiLineFindBackward(TOnigPattern& Pattern);
    int ReplaceHitByHit(const std::string& Text, bool FromStart);
    // Every multi-line match from text offset Start replaced in one pass.
    int ReplaceAllInText(const std::string& Text, int64_t Start);
    int64_t MultiLineStart() const;
};
