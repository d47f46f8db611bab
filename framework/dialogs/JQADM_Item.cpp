// Controls: text, notification, sizing and layout; see JQADM_Item.h.
#include "framework/dialogs/JQADM_Item.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "designlib/runtime/sys.h"
#include "framework/dialogs/JQADM_Dialog.h"
#include "framework/plugin/QXW_Resources.h"

namespace {

// Control and tip texts fit this many UTF-16 code units without a heap
// buffer; longer control texts get one, tips are cut.
constexpr int kTextUnits = 1024;

ADMRect InitialRect(const char* type)
{
    bool isList = strcmp(type, kADMListBoxType) == 0 || strcmp(type, kADMHierarchyListBoxType) == 0;
    int16_t size = isList ? 1600 : 0;
    return {0, 0, size, size};
}

int32_t CreationOption(const char* type, int32_t style)
{
    bool multiLine = strcmp(type, kADMTextStaticMultiLineType) == 0 || strcmp(type, kADMTextEditType) == 0 ||
                     strcmp(type, kADMTextEditMultiLineType) == 0;
    return multiLine && style != 2 ? 4 : 0;
}

int16_t Clamp16(long value)
{
    return static_cast<int16_t>(std::max<long>(INT16_MIN, std::min<long>(INT16_MAX, value)));
}

// Sends UTF-8 text to the dialog manager as UTF-16 through `set`; at most
// `units` code units unless `anyLength` allows a heap buffer for a longer
// text (cut at `units` when that buffer cannot be had).
template <class Setter>
void SendText(const char* utf8, int units, bool anyLength, Setter set)
{
    if (!utf8)
        utf8 = "";
    SysU16 local[kTextUnits + 1];
    size_t bytes = strlen(utf8);
    // One UTF-8 byte never makes more than one UTF-16 code unit.
    if (anyLength && bytes > static_cast<size_t>(units) && bytes < 0x7FFFFFFF) {
        SysU16* heap = new (std::nothrow) SysU16[bytes + 1];
        if (heap) {
            sysUtf8ToU16(utf8, heap, static_cast<int>(bytes + 1));
            set(reinterpret_cast<const ASUnicode*>(heap));
            delete[] heap;
            return;
        }
    }
    sysUtf8ToU16(utf8, local, units + 1);
    set(reinterpret_cast<const ASUnicode*>(local));
}

}  // namespace

void JQADM_AlignRect(ADMRect* r, const ADMRect& q, int32_t flags)
{
    if (!r)
        return;
    const int32_t w = r->right - r->left, h = r->bottom - r->top;
    if (flags & kJQADM_AlignLeftEdge)
        r->left = q.left;
    if (flags & kJQADM_AlignRightEdge)
        r->right = q.right;
    if (flags & kJQADM_AlignLeft) {
        r->left = q.left;
        r->right = Clamp16(long(q.left) + w);
    }
    if (flags & kJQADM_AlignRight) {
        r->right = q.right;
        r->left = Clamp16(long(q.right) - w);
    }
    if (flags & kJQADM_AlignHCenter) {
        r->left = Clamp16((long(q.left) + q.right - w) / 2);
        r->right = Clamp16(long(r->left) + w);
    }
    if (flags & kJQADM_AlignTopEdge)
        r->top = q.top;
    if (flags & kJQADM_AlignBottomEdge)
        r->bottom = q.bottom;
    if (flags & kJQADM_AlignTop) {
        r->top = q.top;
        r->bottom = Clamp16(long(q.top) + h);
    }
    if (flags & kJQADM_AlignBottom) {
        r->bottom = q.bottom;
        r->top = Clamp16(long(q.bottom) - h);
    }
    if (flags & kJQADM_AlignVCenter) {
        r->top = Clamp16((long(q.top) + q.bottom - h) / 2);
        r->bottom = Clamp16(long(r->top) + h);
    }
}

ADMDialogRef JQADM_Item::DialogRefOf(JQADM_Dialog* dialog)
{
    JQADM_BindKitSuites();
    return dialog ? dialog->GetDialogRef() : nullptr;
}

JQADM_Item::JQADM_Item(JQADM_Dialog* dialog, const char* itemType, const char* textValue, bool enabled,
                       int32_t style, bool translate)
    : BaseADMItem(DialogRefOf(dialog), kADMUniqueItemID, itemType ? itemType : "",
                  InitialRect(itemType ? itemType : ""), CreationOption(itemType ? itemType : "", style)),
      text(nullptr), margin(0), savedState(-1)
{
    if (style != -1)
        SetItemStyle(style);
    if (textValue) {
        BaseADMItem::SetFont(dialog ? dialog->GetDefaultFont() : kADMDialogFont);
        SetText(textValue, translate, false);
    }
    int32_t width = 0, height = 0;
    LayoutMetrics().PreferredSize(this, &height, &width);
    SetSize(width, height);
    Enable(enabled);
}

JQADM_Item::JQADM_Item(JQADM_Dialog* dialog, const char* itemType, int32_t pictureID, bool enabled,
                       int32_t style)
    : BaseADMItem(DialogRefOf(dialog), kADMUniqueItemID, itemType ? itemType : "", ADMRect{0, 0, 0, 0}, 0),
      text(nullptr), margin(0), savedState(-1)
{
    if (style != -1)
        SetItemStyle(style);
    if (pictureID != 0)
        SetPictureID(pictureID);
    Enable(enabled);
    int32_t width = 0, height = 0;
    LayoutMetrics().PreferredSize(this, &height, &width);
    SetSize(width, height);
}

JQADM_Item::JQADM_Item(ADMItemRef existing) : BaseADMItem(existing), text(nullptr), margin(0), savedState(-1)
{}

JQADM_Item::~JQADM_Item()
{
    free(text);
}

const JQADM_Metrics& JQADM_Item::LayoutMetrics() const
{
    JQADM_Dialog* dialog = GetDialog();
    return dialog ? dialog->GetMetrics() : JQADM_Metrics::Dialog();
}

JQADM_Dialog* JQADM_Item::GetDialog() const
{
    return dynamic_cast<JQADM_Dialog*>(BaseADMDialog::FromRef(GetDialogRef()));
}

void JQADM_Item::Notify(ADMNotifierRef notifier)
{
    const ADMNotifierSuite* notifiers = ADMKit_Notifier();
    if (notifiers && notifiers->IsNotifierType(notifier, kADMUserChangedNotifier)) {
        if (JQADM_Dialog* dialog = GetDialog())
            dialog->ItemChanged(this);
        return;
    }
    BaseADMItem::Notify(notifier);
}

void JQADM_Item::SetText(const char* textValue, bool translate, bool fit)
{
    if (!textValue)
        textValue = "";
    const char* shown = textValue;
    if (translate) {
        JQADM_Dialog* dialog = GetDialog();
        shown = TranslateInDomain(dialog ? dialog->GetDomain() : nullptr, textValue, false);
    }
    const ADMItemSuite* items = ADMKit_Item();
    if (items && fItem)
        SendText(shown, kTextUnits, true, [&](const ASUnicode* u) { items->SetTextW(fItem, u); });
    if (textValue != text) {
        // The copy is made after the text was shown: `textValue` may be the old
        // copy's contents only when it is `text` itself, which is skipped.
        char* copy = strdup(textValue);
        if (copy) {
            free(text);
            text = copy;
        }
    }
    if (!fit)
        return;
    int32_t font = GetFont();
    const JQADM_Metrics& metrics = font == kADMDialogFont    ? JQADM_Metrics::Dialog()
                                   : font == kADMPaletteFont ? JQADM_Metrics::Palette()
                                                             : LayoutMetrics();
    int32_t width = 0, height = 0;
    metrics.PreferredSize(this, &height, &width);
    ADMRect bounds = GetBoundsRect();
    if (width > bounds.right - bounds.left)
        bounds.right = Clamp16(long(bounds.left) + width);
    if (height > bounds.bottom - bounds.top)
        bounds.bottom = Clamp16(long(bounds.top) + height);
    SetBoundsRect(bounds);
}

void JQADM_Item::GetText(char* buffer, size_t size, bool fromControl) const
{
    if (!buffer || size == 0)
        return;
    buffer[0] = '\0';
    if (!fromControl) {
        if (!text)
            return;
        sysUtf8CopyCut(buffer, size, text);
        return;
    }
    const ADMItemSuite* items = ADMKit_Item();
    if (!items || !fItem)
        return;
    int32_t units = items->GetTextLengthW(fItem);
    if (units <= 0)
        return;
    std::vector<SysU16> wide(static_cast<size_t>(units) + 1);
    items->GetTextW(fItem, reinterpret_cast<ASUnicode*>(wide.data()), units + 1);
    int limit = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
    sysU16ToUtf8(wide.data(), buffer, limit);
}

int32_t JQADM_Item::GetTextLength(bool fromControl) const
{
    if (!fromControl)
        return text ? static_cast<int32_t>(strlen(text)) : 0;
    const ADMItemSuite* items = ADMKit_Item();
    return items && fItem ? items->GetTextLengthW(fItem) : 0;
}

void JQADM_Item::SetTipText(const char* textValue, bool translate)
{
    if (translate) {
        JQADM_Dialog* dialog = GetDialog();
        textValue = TranslateInDomain(dialog ? dialog->GetDomain() : nullptr, textValue, false);
    }
    const ADMItemSuite* items = ADMKit_Item();
    if (items && fItem)
        SendText(textValue, kTextUnits, false, [&](const ASUnicode* u) { items->SetTipStringW(fItem, u); });
}

// The translation stays UTF-8: SetTipText reads UTF-8, and a text in the
// host's 8-bit encoding would reach it as malformed UTF-8 and show blank.
void JQADM_Item::SetBalloonHelp(const char* textValue, bool translate)
{
    if (!textValue)
        textValue = "";
    std::string shown = textValue;
    if (translate) {
        JQADM_Dialog* dialog = GetDialog();
        std::string domain = "balloonhelp";
        if (dialog && dialog->GetDomain())
            domain = std::string(dialog->GetDomain()) + ".balloonhelp";
        shown = TranslateInDomain(domain.c_str(), textValue, false);
    }
    SetTipText(shown.c_str(), false);
}

void JQADM_Item::SetFont(int32_t font)
{
    BaseADMItem::SetFont(font);
    int32_t width = 0, height = 0;
    JQADM_Metrics::ForFont(font).PreferredSize(this, &height, &width);
    SetSize(width, height);
}

bool JQADM_Item::IsOfType(const char* itemType) const
{
    return itemType && strcmp(GetItemType(), itemType) == 0;
}

void JQADM_Item::SetVisible(bool visible)
{
    Show(visible);
}

void JQADM_Item::SetEnabled(bool enable)
{
    const ADMItemSuite* items = ADMKit_Item();
    if (enable && savedState != -1) {
        if (items && fItem)
            items->SetIntValue(fItem, savedState);
        savedState = -1;
    }
    Enable(enable);
}

void JQADM_Item::SetSize(int32_t width, int32_t height)
{
    ADMRect bounds = GetBoundsRect();
    bounds.right = Clamp16(long(bounds.left) + width);
    bounds.bottom = Clamp16(long(bounds.top) + height);
    SetBoundsRect(bounds);
}

void JQADM_Item::SetWidth(int32_t width, bool fitHeight)
{
    ADMRect bounds = GetBoundsRect();
    bounds.right = Clamp16(long(bounds.left) + width);
    SetBoundsRect(bounds);
    if (fitHeight) {
        bounds.bottom = Clamp16(long(bounds.top) + LayoutMetrics().TextHeight(this, width));
        SetBoundsRect(bounds);
    }
}

void JQADM_Item::SetWidthForDigits(int32_t n)
{
    SetWidth(LayoutMetrics().DigitsWidth(this, std::min(n, 62)), false);
}

ADMRect JQADM_Item::GetInnerRect() const
{
    const JQADM_Metrics& m = LayoutMetrics();
    ADMRect r = GetBoundsRect();
    return {Clamp16(long(r.top) + m.frameTopInset), Clamp16(long(r.left) + m.frameInset),
            Clamp16(long(r.bottom) - m.frameInset), Clamp16(long(r.right) - m.frameInset)};
}

void JQADM_Item::SetInnerRect(const ADMRect& inner)
{
    const JQADM_Metrics& m = LayoutMetrics();
    SetBoundsRect({Clamp16(long(inner.top) - m.frameTopInset), Clamp16(long(inner.left) - m.frameInset),
                   Clamp16(long(inner.bottom) + m.frameInset), Clamp16(long(inner.right) + m.frameInset)});
}

void JQADM_Item::MoveTo(int32_t x, int32_t y, bool relative)
{
    ADMRect r = GetBoundsRect();
    long width = r.right - r.left, height = r.bottom - r.top;
    long left = relative ? r.left + long(x) : long(x);
    long top = relative ? r.top + long(y) : long(y);
    SetBoundsRect({Clamp16(top), Clamp16(left), Clamp16(top + height), Clamp16(left + width)});
}

void JQADM_Item::AlignToRect(const ADMRect& rect, int32_t flags)
{
    ADMRect bounds = GetBoundsRect();
    JQADM_AlignRect(&bounds, rect, flags);
    SetBoundsRect(bounds);
}

void JQADM_Item::Align(JQADM_Item* other, int32_t flags) const
{
    if (other)
        other->AlignToRect(GetBoundsRect(), flags);
}

void JQADM_Item::AlignInside(JQADM_Item* other, int32_t flags) const
{
    if (other)
        other->AlignToRect(GetInnerRect(), flags);
}

void JQADM_Item::AlignItems(int32_t flags, JQADM_Item* item1, JQADM_Item* item2, JQADM_Item* item3,
                            JQADM_Item* item4, JQADM_Item* item5, JQADM_Item* item6, JQADM_Item* item7,
                            JQADM_Item* item8, JQADM_Item* item9, JQADM_Item* item10)
{
    JQADM_Item* items[] = {item1, item2, item3, item4, item5, item6, item7, item8, item9, item10};
    bool any = false;
    ADMRect all = {0, 0, 0, 0};
    for (JQADM_Item* item : items) {
        if (!item)
            continue;
        ADMRect r = item->GetBoundsRect();
        if (!any) {
            all = r;
            any = true;
        } else {
            all.top = std::min(all.top, r.top);
            all.left = std::min(all.left, r.left);
            all.bottom = std::max(all.bottom, r.bottom);
            all.right = std::max(all.right, r.right);
        }
    }
    for (JQADM_Item* item : items)
        if (item)
            item->AlignToRect(all, flags);
}

void JQADM_Item::PlaceToLeft(JQADM_Item* other, int32_t flags, int32_t spacing) const
{
    if (!other)
        return;
    if (flags != kJQADM_AlignNone)
        Align(other, flags);
    if (spacing == kJQADM_DefaultSpacing)
        spacing = LayoutMetrics().HorizontalSpacing(other, this);
    ADMRect mine = GetBoundsRect(), r = other->GetBoundsRect();
    other->MoveTo(mine.left - spacing - (r.right - r.left), r.top);
}

void JQADM_Item::PlaceAbove(JQADM_Item* other, int32_t flags, int32_t spacing) const
{
    if (!other)
        return;
    if (flags != kJQADM_AlignNone)
        Align(other, flags);
    if (spacing == kJQADM_DefaultSpacing)
        spacing = LayoutMetrics().VerticalSpacing(other, this);
    ADMRect mine = GetBoundsRect(), r = other->GetBoundsRect();
    other->MoveTo(r.left, mine.top - spacing - (r.bottom - r.top));
}

void JQADM_Item::PlaceToRight(JQADM_Item* other, int32_t flags, int32_t spacing) const
{
    if (!other)
        return;
    if (flags != kJQADM_AlignNone)
        Align(other, flags);
    if (spacing == kJQADM_DefaultSpacing)
        spacing = LayoutMetrics().HorizontalSpacing(this, other);
    ADMRect mine = GetBoundsRect(), r = other->GetBoundsRect();
    other->MoveTo(mine.right + spacing, r.top);
}

void JQADM_Item::PlaceBelow(JQADM_Item* other, int32_t flags, int32_t spacing) const
{
    if (!other)
        return;
    if (flags != kJQADM_AlignNone)
        Align(other, flags);
    if (spacing == kJQADM_DefaultSpacing)
        spacing = LayoutMetrics().VerticalSpacing(this, other);
    ADMRect mine = GetBoundsRect(), r = other->GetBoundsRect();
    other->MoveTo(r.left, mine.bottom + spacing);
}

void JQADM_Item::FitFrame(JQADM_Item* frame, int32_t flags) const
{
    if (!frame)
        return;
    ADMRect inner = frame->GetInnerRect();
    JQADM_AlignRect(&inner, GetBoundsRect(), flags);
    frame->SetInnerRect(inner);
}

void JQADM_Item::FitDialog(int32_t flags) const
{
    JQADM_Dialog* dialog = GetDialog();
    if (!dialog)
        return;
    ADMRect content = dialog->GetContentRect();
    JQADM_AlignRect(&content, GetBoundsRect(), flags);
    dialog->SizeToContent(content);
}
