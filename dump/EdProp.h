// A complete set of the editor control's display settings, kept apart from any editor:
// settings move between an editor and a holder, or between two holders, with Assign, and the
// holder stores itself in an ini file or reads itself from the registry.
#pragma once

#include "editor/EdClasses.h"
#include "editor/EditorOptions.h"
#include "editor/EditorWrap.h"
#include "editor/control/EdEditor.h"
#include "framework/Graphics.h"

#include <memory>
#include <string>

// The owned option objects come from virtual factories, so make a holder with
// CreateStoreComponent.
class TEditorProp : public TFileExtComponent
{
public:
    using TFileExtComponent::TFileExtComponent;
    ~TEditorProp() override;
    std::string ClassName() const override { return "TEditorProp"; }
    const TPropList& PublishedProperties() const override;

    // The file-extension list, then caret, font, image bar, left bar, margin, marks,
    // reserved-word list, ruler, view, speed and wrap option; then the defaults.
    void AfterConstruction() override;

    // From a TTextEditor or another holder. An error while copying reaches the caller; what
    // was copied before it stays copied.
    void Assign(TPersistent* Source) override;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TEditorCaret* Caret() const { return FCaret.get(); }
    void SetCaret(TEditorCaret* Value) { FCaret->Assign(Value); }
    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    TEditorHitStyle HitStyle() const { return FHitStyle; }
    void SetHitStyle(TEditorHitStyle Value);
    TEditorImagebar* Imagebar() const { return FImagebar.get(); }
    void SetImagebar(TEditorImagebar* Value) { FImagebar->Assign(Value); }
    TEditorLeftbar* Leftbar() const { return FLeftbar.get(); }
    void SetLeftbar(TEditorLeftbar* Value) { FLeftbar->Assign(Value); }
    TEditorMargin* Margin() const { return FMargin.get(); }
    void SetMargin(TEditorMargin* Value) { FMargin->Assign(Value); }
    TEditorMarks* Marks() const { return FMarks.get(); }
    void SetMarks(TEditorMarks* Value) { FMarks->Assign(Value); }
    // Sorted, duplicates ignored.
    TStringList* ReserveWordList() const { return FReserveWordList.get(); }
    void SetReserveWordList(TStrings* Value) { FReserveWordList->Assign(Value); }
    TEditorRuler* Ruler() const { return FRuler.get(); }
    void SetRuler(TEditorRuler* Value) { FRuler->Assign(Value); }
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    TEditorSpeed* Speed() const { return FSpeed.get(); }
    void SetSpeed(TEditorSpeed* Value) { FSpeed->Assign(Value); }
    // Its owner reference is the holder.
    TEditorViewInfo* View() const { return FView.get(); }
    void SetView(TEditorViewInfo* Value) { FView->Assign(Value); }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    TEditorWrapOption* WrapOption() const { return FWrapOption.get(); }
    void SetWrapOption(TEditorWrapOption* Value) { FWrapOption->Assign(Value); }
    TEditorScrollbarSumOption ScrollbarSumOption() const { return FScrollbarSumOption; }
    void SetScrollbarSumOption(TEditorScrollbarSumOption Value) { FScrollbarSumOption = Value; }
    bool bHScrollMax() const { return FHScrollMax; }
    void SetbHScrollMax(bool Value) { FHScrollMax = Value; }

    // Called after the setter of the same property stored a changed value; not stored.
    const TNotifyEvent& OnColorChange() const { return FOnColorChange; }
    void SetOnColorChange(TNotifyEvent Value) { FOnColorChange = std::move(Value); }
    const TNotifyEvent& OnHitStyleChange() const { return FOnHitStyleChange; }
    void SetOnHitStyleChange(TNotifyEvent Value) { FOnHitStyleChange = std::move(Value); }
    const TNotifyEvent& OnScrollBarsChange() const { return FOnScrollBarsChange; }
    void SetOnScrollBarsChange(TNotifyEvent Value) { FOnScrollBarsChange = std::move(Value); }
    const TNotifyEvent& OnWordWrapChange() const { return FOnWordWrapChange; }
    void SetOnWordWrapChange(TNotifyEvent Value) { FOnWordWrapChange = std::move(Value); }

protected:
    // To a TTextEditor or another holder; an error while copying reaches the caller.
    void AssignTo(TPersistent* Dest) override;

    virtual std::unique_ptr<TEditorCaret> CreateCaret();
    virtual std::unique_ptr<TEditorImagebar> CreateImagebar();
    virtual std::unique_ptr<TEditorLeftbar> CreateLeftbar();
    virtual std::unique_ptr<TEditorMargin> CreateMargin();
    virtual std::unique_ptr<TEditorMarks> CreateMarks();
    virtual std::unique_ptr<TEditorRuler> CreateRuler();
    virtual std::unique_ptr<TEditorSpeed> CreateSpeed();
    virtual std::unique_ptr<TEditorViewInfo> CreateViewInfo();
    virtual std::unique_ptr<TEditorWrapOption> CreateWrapOption();

private:
    // Source is a TTextEditor or a TEditorProp: both answer the same getters. The extension
    // list follows WrapOption when given; HitStyle goes through its setter when asked.
    template <class TSource>
    void CopyFrom(TSource& Source, TStrings* FileExts, bool HitStyleSetter);
    void Notify(const TNotifyEvent& Event);

    TColor FColor = clWindow;
    std::unique_ptr<TEditorCaret> FCaret;
    std::unique_ptr<TFont> FFont;
    TEditorHitStyle FHitStyle = hsSelect;
    std::unique_ptr<TEditorImagebar> FImagebar;
    std::unique_ptr<TEditorLeftbar> FLeftbar;
    std::unique_ptr<TEditorMargin> FMargin;
    std::unique_ptr<TEditorMarks> FMarks;
    std::unique_ptr<TStringList> FReserveWordList;
    std::unique_ptr<TEditorRuler> FRuler;
    TScrollStyle FScrollBars = ssNone;
    std::unique_ptr<TEditorSpeed> FSpeed;
    std::unique_ptr<TEditorViewInfo> FView;
    bool FWordWrap = false;
    std::unique_ptr<TEditorWrapOption> FWrapOption;
    TEditorScrollbarSumOption FScrollbarSumOption = tsAutoSize;
    bool FHScrollMax = true;
    TNotifyEvent FOnColorChange, FOnHitStyleChange, FOnScrollBarsChange, FOnWordWrapChange;
};
