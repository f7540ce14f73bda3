// The extended editor searching and replacing through the built-in regular-expression engine.
#pragma once

#include "editor/AwkRegExp.h"
#include "editor/extended/TovikEditorBase.h"

#include <memory>

// The engine of the built-in level, with its own choice of search routine: a search that
// goes on inside a text tries the begin-of-line position only at the text's start and after
// a line feed.
class TAWKStrEx : public TAWKStr
{
public:
    explicit TAWKStrEx(TComponent* AOwner) : TAWKStr(AOwner) {}
    std::string ClassName() const override { return "TAWKStrEx"; }

    enum TSearchRoutine { srPlain, srAnchored, srAnchoredNoBOL };
    TSearchRoutine Routine() const { return FRoutine; }
    // The match in the NUL-terminated Text (End is where its NUL stands); AtLineStart tells
    // whether Text's first byte starts a line. As TAWKStr::Match: 1-based position or 0.
    int MatchFrom(const char* Text, const char* End, bool AtLineStart, int& Pos, int& Len);
    // Every non-empty match in Searched, as hits; after an empty match the search moves on
    // by one character. Returns the number of hits added.
    virtual int FindAll(const std::string& LineText, const std::string& Searched, TFindHits& Hits);

private:
    TSearchRoutine FRoutine = srPlain;
};

class TTovikEditorAWK : public TTovikEditorBase
{
public:
    explicit TTovikEditorAWK(TComponent* AOwner);
    ~TTovikEditorAWK() override;
    std::string ClassName() const override { return "TTovikEditorAWK"; }

    // The replacement to insert for Text.
    virtual std::string GetReplaceText(const std::string& Text);
    // Text with its escape sequences turned into the bytes they stand for.
    virtual std::string ConvertEscapes(const std::string& Text);

    TAWKStrEx& Engine() const { return *FEngine; }

    // --- The framework's operations ---
    void SetExSearchOptionsCore(TTovikExSearchOptions Value) override;
    int CollectFindHits(int Row) override;
    int CollectFindHitsIn(int Row, int First, int Last) override;
    int FindFirstIn(const std::string& Text, int& Length) override;
    int FindLastIn(const std::string& Text, int& Length) override;
    bool UsesHitList(const std::string& Text) override;
    bool ReplaceSelection(const std::string& Text) override;
    // Every hit of the text, or (not FromStart) of the text behind the current hit (SelStart
    // and the hit's length); the whole text is set again, which leaves no undo step.
    int ReplaceAllText(const std::string& Text, bool FromStart) override;
    int ReplaceInSelection(const std::string& Text, bool Whole) override;
    // Every hit from the caret (or from the start) replaced, each as the selection it makes.
    int ReplaceOneByOne(const std::string& Text, bool FromStart) override;

protected:
    // Whether no proper prefix of Pattern is also its suffix: then no two of its matches
    // overlap, and a search started anywhere finds the matches one from the start finds.
    static bool HasNoBorder(const std::string& Pattern);
    std::string SearchableText(const std::string& Text) override;
    int FindFirstAt(const std::string& Searchable, size_t From, int& Length) override;
    // Case is compared with tvMatchCase, and with a regular expression that is not fuzzy.
    bool CaseSensitive() const;
    // FindString as the searches compare it.
    std::string SearchPattern();
    // The engine set to the search text and the fuzzy option; raises on a pattern error.
    void PrepareEngine();
    void RepaintFindMarks();
    // Start of the plain forward search: the end of the selection, or the caret.
    int64_t PlainSearchStart() const;

private:
    // The replacement loops of ReplaceOneByOne: through the hit list, and through the plain
    // forward search for a search text that names a line break.
    int ReplaceHitByHit(const std::string& Replacement);
    int ReplacePlainHits(const std::string& SearchText, const std::string& Replacement);
    // ReplaceAllText through the hit list without word wrap, for a replacement without breaks.
    int ReplaceChangedLines(const std::string& Replacement);

    std::unique_ptr<TAWKStrEx> FEngine;
    // Set while a search runs with a text other than FindString.
    const std::string* FSearchText = nullptr;
};
