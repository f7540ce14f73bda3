// The extended editor searching and replacing through the built-in regular-expression engine.
#pragma once

#include "editor/extended/TovikEditorBase.h"

class TTovikEditorAWK : public TTovikEditorBase
{
public:
    explicit TTovikEditorAWK(TComponent* AOwner) : TTovikEditorBase(AOwner) {}
    std::string ClassName() const override { return "TTovikEditorAWK"; }

    // The replacement to insert for Text.
    virtual std::string GetReplaceText(const std::string& Text) { return Text; }
    // Text with its escape sequences turned into the bytes they stand for.
    virtual std::string ConvertEscapes(const std::string& Text) { return Text; }
};
