// "ADM Drawer Suite" of the stand-in host (version 7, and 6 for host 13):
// text widths from the dialog manager's fixed advances, and the drawer the
// manager hands to draw procedures: rectangles, texts, lines, frames and
// images and icons. A drawer that is not being drawn with does nothing. Drawers made
// on the document window's port (window.h) draw rectangles, frames and
// lines over the document's paths, in a colour with alpha and, for lines, a
// pen pattern. Drawers on images (imagedrawer.h) fill rectangles in a
// colour and hand out their port for the draw-art suite.
#include "platform/hostapi/admdrawer.h"

#include "platform/host/admhost.h"
#include "platform/host/imagedrawer.h"
#include "platform/host/window.h"

#include <algorithm>
#include <vector>

namespace standin {
namespace {

// Serves three kinds of drawer behind one reference type: drawers on images, drawers on the
// document window and those the dialog manager hands to draw procedures. A call looks the
// reference up afresh among the kinds it supports, images first, then windows, then the manager,
// and passes the work to the first that knows it. Nothing is cached between calls, so a reference
// that is no longer known simply finds no drawer. Colour, clipping and pattern are set by separate
// calls on the drawer before the drawing calls that use them.
WindowDrawer* OnWindow(ADMDrawerRef ref)
{
    Host* host = Host::Current();
    return host ? WindowDrawerOf(*host, ref) : nullptr;
}

ImageDrawer* OnImage(ADMDrawerRef ref)
{
    Host* host = Host::Current();
    return host ? ImageDrawerOf(*host, ref) : nullptr;
}

AdmDrawer* DrawerFor(ADMDrawerRef ref)
{
    DialogManager* m = CurrentDialogs();
    return m ? m->DrawerOf(ref) : nullptr;
}

int32_t GetTextWidthInFont(int32_t font, const char* text)
{
    // The font is named directly, so no drawer is needed to measure; a null text has width 0.
    return text ? DialogManager::TextWidth(font, text) : 0;
}

void GetBoundsRect(ADMDrawerRef ref, ADMRect* rect)
{
    // A reference that belongs to an image is settled here even when rect is null: the return
    // stands outside the inner test, so it is not tried as another kind of drawer. The window
    // branch, and the other functions with such branches, follow the same pattern.
    if (ImageDrawer* image = OnImage(ref)) {
        if (rect)
            *rect = ImageDrawerBounds(image);
        return;
    }
    if (WindowDrawer* window = OnWindow(ref)) {
        if (rect)
            *rect = WindowDrawerBounds(window);
        return;
    }
    AdmDrawer* drawer = DrawerFor(ref);
    // A drawer was found only through the current dialog manager, so CurrentDialogs() can be used
    // without another null check here and in the functions below.
    if (drawer && rect)
        *rect = CurrentDialogs()->DrawerBounds(drawer);
}

void GetFontInfo(ADMDrawerRef ref, ADMFontInfo* info)
{
    AdmDrawer* drawer = DrawerFor(ref);
    if (drawer && info)
        *info = CurrentDialogs()->DrawerFontInfo(drawer);
}

int32_t GetTextWidth(ADMDrawerRef ref, const char* text)
{
    AdmDrawer* drawer = DrawerFor(ref);
    // Unlike GetTextWidthInFont, this passes no font and leaves that to the drawer.
    return drawer && text ? CurrentDialogs()->DrawerTextWidth(drawer, text) : 0;
}

void ClearRect(ADMDrawerRef ref, const ADMRect* rect)
{
    // Clearing looks only among the dialog manager's drawers; the image and window lookups are not
    // made.
    AdmDrawer* drawer = DrawerFor(ref);
    if (drawer && rect)
        CurrentDialogs()->DrawerClear(drawer, *rect);
}

void FillRect(ADMDrawerRef ref, const ADMRect* rect)
{
    if (ImageDrawer* image = OnImage(ref)) {
        if (rect)
            ImageDrawerFill(image, *rect);
        return;
    }
    if (WindowDrawer* window = OnWindow(ref)) {
        // Host::Current() is dereferenced without a test because OnWindow returns a drawer only
        // when there is a current host.
        if (rect)
            WindowDrawerFill(*Host::Current(), window, *rect);
        return;
    }
    AdmDrawer* drawer = DrawerFor(ref);
    if (drawer && rect)
        CurrentDialogs()->DrawerFill(drawer, *rect);
}

void SetRGBColor(ADMDrawerRef ref, const ADMRGBColor* colour)
{
    if (ImageDrawer* image = OnImage(ref)) {
        // An image drawer keeps its colour in a plain field that is set directly, while the other
        // two kinds take it through a function. A null colour leaves the former one in place.
        if (colour)
            image->colour = *colour;
        return;
    }
    if (WindowDrawer* window = OnWindow(ref)) {
        if (colour)
            WindowDrawerColour(window, *colour);
        return;
    }
    AdmDrawer* drawer = DrawerFor(ref);
    if (drawer && colour)
        CurrentDialogs()->DrawerSetColour(drawer, *colour);
}

void SetADMColor(ADMDrawerRef ref, int32_t colour)
{
    if (ImageDrawer* image = OnImage(ref)) {
        // Image and window drawers know only real colours, so the standard colour's number is
        // turned into one at once. The dialog manager's drawers get the number itself.
        image->colour = DialogManager::StandardColour(colour);
        return;
    }
    if (WindowDrawer* window = OnWindow(ref)) {
        WindowDrawerColour(window, DialogManager::StandardColour(colour));
        return;
    }
    if (AdmDrawer* drawer = DrawerFor(ref))
        CurrentDialogs()->DrawerSetColourIndex(drawer, colour);
}

void DrawText(ADMDrawerRef ref, const char* text, const ADMPoint* point)
{
    AdmDrawer* drawer = DrawerFor(ref);
    if (drawer && text && point)
        CurrentDialogs()->DrawerText(drawer, text, *point);
}

void DrawTextInaBox(ADMDrawerRef ref, const ADMRect* box, const char* text)
{
    AdmDrawer* drawer = DrawerFor(ref);
    if (drawer && box && text)
        CurrentDialogs()->DrawerTextInBox(drawer, *box, text);
}

void DrawTextLeft(ADMDrawerRef ref, const char* text, const ADMRect* rect)
{
    AdmDrawer* drawer = DrawerFor(ref);
    // The left and right variants share one manager call; the last argument chooses the side,
    // false for left and true for right. The suite passes the text before the rectangle, the
    // manager takes them the other way round.
    if (drawer && text && rect)
        CurrentDialogs()->DrawerTextAligned(drawer, *rect, text, false);
}

void DrawTextRight(ADMDrawerRef ref, const char* text, const ADMRect* rect)
{
    AdmDrawer* drawer = DrawerFor(ref);
    if (drawer && text && rect)
        CurrentDialogs()->DrawerTextAligned(drawer, *rect, text, true);
}

void DrawLine(ADMDrawerRef ref, const ADMPoint* start, const ADMPoint* end)
{
    // Lines and frames have no image branch: the reference is tried as a window drawer and then as
    // one of the dialog manager's.
    if (WindowDrawer* window = OnWindow(ref)) {
        if (start && end)
            WindowDrawerLine(*Host::Current(), window, *start, *end);
        return;
    }
    AdmDrawer* drawer = DrawerFor(ref);
    if (drawer && start && end)
        CurrentDialogs()->DrawerLine(drawer, *start, *end);
}

void FrameRect(ADMDrawerRef ref, const ADMRect* rect)
{
    if (WindowDrawer* window = OnWindow(ref)) {
        if (rect)
            WindowDrawerFrame(*Host::Current(), window, *rect);
        return;
    }
    AdmDrawer* drawer = DrawerFor(ref);
    if (drawer && rect)
        CurrentDialogs()->DrawerFrame(drawer, *rect);
}

void DrawADMImage(ADMDrawerRef ref, ADMImageRef imageRef, const ADMPoint* topLeft)
{
    AdmDrawer* drawer = DrawerFor(ref);
    // The image is looked up only when a drawer was found, so testing image alone below also
    // proves that drawer is not null.
    AdmImage* image = drawer ? CurrentDialogs()->ImageOf(imageRef) : nullptr;
    if (image && topLeft)
        CurrentDialogs()->DrawerImage(drawer, *image, *topLeft);
}

ADMDrawerRef Create(void* port, const ADMRect* bounds, int32_t font)
{
    Host* host = Host::Current();
    // Only window drawers are made here. The bounds must be given, since they are dereferenced;
    // the port is passed on as it came, without a test.
    return host && bounds ? NewWindowDrawer(*host, port, *bounds, font) : nullptr;
}

void Destroy(ADMDrawerRef ref)
{
    // Only drawers on the window, the kind that Create makes, are destroyed; for other references
    // the call does nothing.
    if (WindowDrawer* window = OnWindow(ref))
        DestroyWindowDrawer(*Host::Current(), window);
}

void SetClipRect(ADMDrawerRef ref, const ADMRect* rect)
{
    if (WindowDrawer* window = OnWindow(ref)) {
        // A null rectangle changes nothing, so it cannot be used to take a clip away.
        if (rect)
            WindowDrawerClip(window, *rect);
        return;
    }
    AdmDrawer* drawer = DrawerFor(ref);
    if (drawer && rect)
        CurrentDialogs()->DrawerClip(drawer, *rect);
}

// Only window drawers take an alpha and a pen pattern; the dialog manager's
// drawers are never asked for them.
void SetRGBAColor(ADMDrawerRef ref, uint32_t rgba)
{
    if (WindowDrawer* window = OnWindow(ref))
        WindowDrawerRgba(window, rgba);
}

void SetLinePattern(ADMDrawerRef ref, const uint8_t* rows)
{
    WindowDrawer* window = OnWindow(ref);
    // The call carries no row count, so the caller's array must hold as many rows as a pattern
    // has.
    if (window && rows)
        WindowDrawerPattern(window, rows);
}

void SetClipRects(ADMDrawerRef ref, const ADMRect* rects, int32_t count)
{
    WindowDrawer* window = OnWindow(ref);
    // A null array is accepted only with a count of exactly 0, which sets an empty list. A
    // negative count beside a real array is raised to 0 so that the range cannot run backwards:
    // count 3 copies rects[0] to rects[2], count -2 copies none.
    if (window && (rects || count == 0))
        WindowDrawerClipRects(window, std::vector<ADMRect>(rects, rects + std::max(count, 0)));
}

void DrawIcon(ADMDrawerRef ref, ADMIconRef icon, const ADMPoint* topLeft)
{
    if (!icon || !topLeft)
        return;
    // The icon reference is a number carried in a pointer and is never dereferenced. Number 0 is
    // the same as a null reference, so the test above has already turned it away.
    const int32_t iconID = int32_t(reinterpret_cast<intptr_t>(icon));
    if (WindowDrawer* window = OnWindow(ref)) {
        WindowDrawerIcon(*Host::Current(), window, iconID, *topLeft);
        return;
    }
    if (AdmDrawer* drawer = DrawerFor(ref))
        CurrentDialogs()->DrawerIcon(drawer, iconID, *topLeft);
}

// Ovals are drawn over document windows only; the dialog manager's drawers
// are never asked for them.
void FrameOval(ADMDrawerRef ref, const ADMRect* rect)
{
    WindowDrawer* window = OnWindow(ref);
    if (window && rect)
        WindowDrawerOval(*Host::Current(), window, *rect);
}

void* GetPortRef(ADMDrawerRef ref)
{
    ImageDrawer* image = OnImage(ref);
    // Only image drawers hand out a port; for a window drawer, one of the dialog manager's or an
    // unknown reference the answer is null.
    return image ? ImageDrawerPort(image) : nullptr;
}

// Entries go by position and must follow the struct's member order, which differs from the order
// of the functions above: DrawTextLeft and DrawTextRight stand near the end. These two share a
// signature, so the compiler would not notice if they were swapped.
const ADMDrawerSuite kSuite = {
    GetTextWidthInFont, GetBoundsRect, GetFontInfo, GetTextWidth,   ClearRect,     FillRect,
    SetRGBColor,        SetADMColor,   DrawText,    DrawTextInaBox, DrawLine,      FrameRect,
    DrawADMImage,       Create,        Destroy,     SetClipRect,    SetRGBAColor,  SetLinePattern,
    SetClipRects,       DrawIcon,      FrameOval,   DrawTextLeft,   DrawTextRight, GetPortRef};

}  // namespace

void InstallADMDrawerSuite(Host& host)
{
    // Both versions are served by the same table, so a change to its layout or to a function
    // reaches callers of version 6 as well as those of version 7.
    host.AddSuite(kADMDrawerSuite, 7, &kSuite);
    host.AddSuite(kADMDrawerSuite, 6, &kSuite);
}

}  // namespace standin
