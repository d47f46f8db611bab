// The base of every control of the dialog toolkit. It wraps one item of the
// dialog manager, keeps the untranslated text last set, routes the user's
// changes to the owning dialog's ItemChanged, and carries the layout
// operations with which every dialog's Layout places its controls.
//
// A control belongs to its dialog manager item: dialogs create controls
// with new in CreateItems, keep plain pointers and never delete them; the
// item's destroy procedure deletes the control when the dialog closes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "framework/dialogs/JQADM_Metrics.h"
#include "platform/admkit/BaseADMItem.h"

class JQADM_Dialog;

// Alignment flags of the layout operations, one bit each.
enum : int32_t {
    kJQADM_AlignLeft = 0x1,          // left edge to the reference's left, width kept
    kJQADM_AlignRight = 0x2,         // right edge to the reference's right, width kept
    kJQADM_AlignLeftEdge = 0x4,      // left edge only, width changes
    kJQADM_AlignRightEdge = 0x8,     // right edge only
    kJQADM_AlignHCenter = 0x10,      // centred horizontally, width kept
    kJQADM_AlignTop = 0x20,          // top to the reference's top, height kept
    kJQADM_AlignBottom = 0x40,       // bottom to the reference's bottom, height kept
    kJQADM_AlignTopEdge = 0x80,      // top edge only
    kJQADM_AlignBottomEdge = 0x100,  // bottom edge only
    kJQADM_AlignVCenter = 0x200,     // centred vertically, height kept
    // Ignored by the alignment; every caller adds it, and alone it means
    // "no alignment" to the four placing operations.
    kJQADM_AlignNone = 0x400,
};

// Aligns r to the reference q by the flags; r's width and height are taken
// before any change, and the steps run in the order of the flag table
// (edges, then horizontal moves, then vertical edges and moves).
void JQADM_AlignRect(ADMRect* r, const ADMRect& q, int32_t flags);

class JQADM_Item : public BaseADMItem {
public:
    // A text control: (dialog, item type, text or null, enabled, style or -1
    // for the type's default, translate).
    JQADM_Item(JQADM_Dialog* dialog, const char* itemType, const char* text, bool enabled, int32_t style,
               bool translate);
    // A picture control: (dialog, item type, picture id or 0, enabled, style).
    JQADM_Item(JQADM_Dialog* dialog, const char* itemType, int32_t pictureID, bool enabled, int32_t style);
    // Takes over an item the dialog manager made (a palette's flyout menu).
    explicit JQADM_Item(ADMItemRef existing);

    // A user change reaches the owning dialog's ItemChanged; every other
    // notification the kit's default handling.
    void Notify(ADMNotifierRef notifier) override;
    ~JQADM_Item() override;

    // Shows the text (translated through the dialog's domain when asked,
    // converted to UTF-16) and keeps the untranslated text. With fit the
    // control grows to its preferred size; it never shrinks.
    virtual void SetText(const char* text, bool translate = false, bool fit = false);
    // From the control: the shown text as UTF-8 within size bytes; otherwise
    // the kept text, cut to size - 1 bytes. Always terminated.
    virtual void GetText(char* buffer, size_t size, bool fromControl = false) const;
    virtual void SetBalloonHelp(const char* text, bool translate);

    int32_t GetTextLength(bool fromControl = false) const;
    void SetTipText(const char* text, bool translate);
    // Sets the font and resizes to the preferred size in that font's table.
    void SetFont(int32_t font);
    bool IsOfType(const char* itemType) const;
    JQADM_Dialog* GetDialog() const;
    // Shows or hides this control only.
    void SetVisible(bool visible);
    // Enables or disables the control; enabling first hands back a state
    // kept while it was disabled (SaveState), then forgets it.
    void SetEnabled(bool enable);

    // The inset of the control's own content from its bounds on every side
    // (a slider's track, a list's rows); 0 unless the control sets one.
    int32_t GetMargin() const { return margin; }

    void SetWidth(int32_t width, bool fitHeight);
    // Width for n digits (n at most 62); height unchanged.
    void SetWidthForDigits(int32_t n);
    ADMRect GetInnerRect() const;
    void SetInnerRect(const ADMRect& inner);
    void SetSize(int32_t width, int32_t height);

    void MoveTo(int32_t x, int32_t y, bool relative = false);
    void AlignToRect(const ADMRect& rect, int32_t flags);
    void Align(JQADM_Item* other, int32_t flags) const;
    void AlignInside(JQADM_Item* other, int32_t flags) const;
    static void AlignItems(int32_t flags, JQADM_Item* item1, JQADM_Item* item2 = nullptr,
                           JQADM_Item* item3 = nullptr, JQADM_Item* item4 = nullptr,
                           JQADM_Item* item5 = nullptr, JQADM_Item* item6 = nullptr,
                           JQADM_Item* item7 = nullptr, JQADM_Item* item8 = nullptr,
                           JQADM_Item* item9 = nullptr, JQADM_Item* item10 = nullptr);
    // Align `other` to this control by the flags (unless they are exactly
    // 0x400), then move it, keeping its size, to `spacing` pixels left of,
    // above, right of or below this control (-9999: the table's spacing).
    void PlaceToLeft(JQADM_Item* other, int32_t flags, int32_t spacing = kJQADM_DefaultSpacing) const;
    void PlaceAbove(JQADM_Item* other, int32_t flags, int32_t spacing = kJQADM_DefaultSpacing) const;
    void PlaceToRight(JQADM_Item* other, int32_t flags, int32_t spacing = kJQADM_DefaultSpacing) const;
    void PlaceBelow(JQADM_Item* other, int32_t flags, int32_t spacing = kJQADM_DefaultSpacing) const;
    // Moves the frame's inner edges to this control's edges by the flags.
    void FitFrame(JQADM_Item* frame, int32_t flags) const;
    // Aligns the dialog's content rectangle to this control by the flags and
    // resizes the dialog to it.
    void FitDialog(int32_t flags) const;

    // The untranslated text last given to SetText, null before.
    const char* StoredText() const { return text; }

protected:
    // A host state to give back on enabling (a check box's value set while
    // it was disabled); -1 for none.
    void SaveState(int32_t state) { savedState = state; }
    int32_t GetSavedState() const { return savedState; }

    char* text;
    int32_t margin;
    int32_t savedState;

private:
    const JQADM_Metrics& LayoutMetrics() const;
    static ADMDialogRef DialogRefOf(JQADM_Dialog* dialog);
};
