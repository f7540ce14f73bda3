// The extended editor as forms place it.
#pragma once

#include "editor/extended/TovikEditorOnig.h"

class TTovikEditorEx : public TTovikEditorOnig
{
public:
    explicit TTovikEditorEx(TComponent* AOwner) : TTovikEditorOnig(AOwner) {}
    std::string ClassName() const override { return "TTovikEditorEx"; }
};
