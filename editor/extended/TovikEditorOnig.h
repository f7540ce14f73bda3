// The extended editor searching and replacing through Oniguruma when its library loads.
#pragma once

#include "editor/extended/TovikEditorAWK.h"

class TTovikEditorOnig : public TTovikEditorAWK
{
public:
    explicit TTovikEditorOnig(TComponent* AOwner) : TTovikEditorAWK(AOwner) {}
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
    virtual bool FindHitAfter(int Row, int Byte) { return false; }
    virtual bool FindHitBefore(int Row, int Byte) { return false; }
    virtual int LogicalLineFirstRow(int Row) { return Row; }
    virtual int LogicalLineLastRow(int Row) { return Row; }
    virtual std::string ExpandReplaceText(const std::string& Text, const FindHit& Hit) { return Text; }
    virtual bool IsMultiLineSearch() { return false; }
    virtual int ReplaceAllHits(const std::string& Text, bool Whole) { return 0; }
    virtual std::string ReplaceHitsInLine(int Row, const std::string& Text) { return std::string(); }
    // Left untouched without the library.
    virtual void GetOnigVersion(std::string& Version) {}
    virtual void GetOnigInfoText(std::string& Info) {}

protected:
    int FFindLineFeedCount = 5;
    bool FOnigLoaded = false;
    FindHit FCurrentHit;
    FindHit FMultiLineHit;
};
