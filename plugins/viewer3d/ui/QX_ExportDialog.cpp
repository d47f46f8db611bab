// The export dialog; see QX_ExportDialog.h.
#include "plugins/viewer3d/ui/QX_ExportDialog.h"

#include <math.h>

#include <algorithm>
#include <initializer_list>

#include "carton3d/D3X_Solid.h"
#include "carton3d/view/JQADM_3DSolidViewer.h"
#include "framework/dialogs/JQADM_DropDownList.h"
#include "framework/dialogs/JQADM_Frame.h"
#include "framework/dialogs/JQADM_Group.h"
#include "framework/dialogs/JQADM_Label.h"
#include "framework/dialogs/JQADM_ListEntry.h"
#include "framework/dialogs/JQADM_NumericEdit.h"
#include "framework/dialogs/JQADM_PictureLabel.h"
#include "framework/dialogs/JQADM_TextPushButton.h"
#include "framework/dialogs/JQADM_Toggle.h"
#include "platform/admkit/admkit.h"
#include "platform/hostapi/admitem.h"
#include "plugins/viewer3d/core/QX_ExportSettings.h"

namespace {

constexpr int32_t kYawPictureID = 16015;
constexpr int32_t kPitchPictureID = 16014;
// The dialog manager's unit code for degrees.
constexpr int32_t kDegreeUnits = 7;
constexpr int32_t kInfoFont = 2;

// The checkerboard: 8-pixel squares of grey 200 and white over the whole
// power-of-two buffer, of which the preview shows 180 by 180 pixels.
constexpr int32_t kCheckerSquare = 8;
constexpr uint8_t kCheckerGrey = 200;
constexpr uint8_t kCheckerWhite = 255;

// Ticking the shading box stores this level and clearing it stores 0. InitItems shows any level
// other than 0 as ticked, so a stored level of another strength survives until the box is clicked.
constexpr double kShadingOn = 0.3;

// Size-unit codes of the unit lists' entries, in the lists' order.
constexpr int32_t kUnitOfEntry[4] = {kQX_UnitPixels, kQX_UnitMillimetre, kQX_UnitCentimetre, kQX_UnitInch};
// The texts must stay in step with kUnitOfEntry, because one index serves both. Pixels must stay
// first, as InitItems enables and disables that unit by index 0.
const char* const kUnitTexts[4] = {"pixels", "mm", "cm", "inch"};
// Background codes of the background list's entries.
constexpr int32_t kBackgroundOfEntry[3] = {kQX_BackgroundWhite, kQX_BackgroundBlack,
                                           kQX_BackgroundTransparent};
// These match kBackgroundOfEntry index by index, and Transparent must stay at index 2, where
// InitItems switches it off for file types other than TIFF.
const char* const kBackgroundTexts[3] = {"White", "Black", "Transparent"};

constexpr int32_t kNone = kJQADM_AlignNone;

// Layout spacings, in pixels.
constexpr int32_t kGroupInset = 8;   // group frame to its rows
constexpr int32_t kLabelGap = 6;     // label to its control, control to its unit list
constexpr int32_t kRowSpacing = 8;   // between rows
constexpr int32_t kGroupTitle = 14;  // room for a group's title above its first row
constexpr int32_t kGroupGap = 16;    // between two groups
constexpr int32_t kButtonGap = 12;   // groups to the buttons

void SelectEntry(JQADM_ListEntry* entry)
{
    if (entry)
        entry->Select(true);
}

bool IsSelected(JQADM_ListEntry* entry)
{
    return entry && entry->IsSelected();
}

// This reads the item's present bounds, so an item must have its final size before it is measured;
// Layout therefore fits the lists to their entries first.
int32_t Width(JQADM_Item* item)
{
    const ADMRect r = item->GetBoundsRect();
    return r.right - r.left;
}

int32_t Height(JQADM_Item* item)
{
    const ADMRect r = item->GetBoundsRect();
    return r.bottom - r.top;
}

// The label and the picture before a field stand right-aligned at `right`,
// centred on the field's height.
void PlaceBefore(JQADM_Item* label, JQADM_Item* field, int32_t right)
{
    const ADMRect f = field->GetBoundsRect();
    label->MoveTo(right - Width(label), f.top + (f.bottom - f.top - Height(label)) / 2);
}

}  // namespace

// laidOutType starts at -1 so that, as long as no file type has that code, the first InitItems
// finds a difference and runs Layout. The item pointers start null, which lets Layout and
// InitItems tell from saveButton whether CreateItems has run.
QX_ExportDialog::QX_ExportDialog(QX_ExportSettings* exportSettings)
    : laidOutType(-1), settings(exportSettings), previewLabel(nullptr), infoLabel(nullptr),
      spacerLabel(nullptr), preview(nullptr), fileTypeLabel(nullptr), fileTypeList(nullptr),
      tiffEntry(nullptr), u3dEntry(nullptr), widthLabel(nullptr), sizeLabel(nullptr), widthField(nullptr),
      sizeField(nullptr), unitLists{}, unitEntries{}, aspectLabel(nullptr), squareLabel(nullptr),
      resolutionLabel(nullptr), resolutionField(nullptr),
      resolutionUnitList(nullptr), resolutionUnitEntries{}, artworkBox(nullptr), shadingBox(nullptr),
      backgroundLabel(nullptr), backgroundList(nullptr), backgroundEntries{}, artifactsBox(nullptr),
      viewAngleLabel(nullptr), viewAngleList(nullptr), fromWindowEntry(nullptr), manualEntry(nullptr),
      yawPicture(nullptr), yawField(nullptr), pitchPicture(nullptr), pitchField(nullptr),
      perspectiveLabel(nullptr), perspectiveField(nullptr), saveButton(nullptr), cancelButton(nullptr),
      sizeGroup(nullptr), snapshotGroup(nullptr), separator(nullptr)
{
    checkerboard.Resize(kQX_ExportPreviewSize, kQX_ExportPreviewSize, 3, false);
    // The factors are buffer size over preview size, which keeps the squares at 8 preview pixels
    // although the buffer is larger. A buffer 256 wide, for instance, gives 256 / 180, about 1.42.
    checkerboard.SetPlacement(0, 0, double(checkerboard.GetWidth()) / kQX_ExportPreviewSize,
                              double(checkerboard.GetHeight()) / kQX_ExportPreviewSize, 0);
    if (uint8_t* pixels = checkerboard.Pixels()) {
        const int32_t columns = checkerboard.GetWidth();
        for (int32_t r = 0; r < checkerboard.GetHeight(); ++r)
            for (int32_t c = 0; c < columns; ++c) {
                // Whole-number division gives the square's row and column, and the parity of their
                // sum picks the colour. Row 3, column 9 gives 0 + 1, odd, so white; row 9, column
                // 9 gives 1 + 1, even, so grey.
                const uint8_t grey =
                    (r / kCheckerSquare + c / kCheckerSquare) % 2 == 0 ? kCheckerGrey : kCheckerWhite;
                // Rows follow each other without padding, at three bytes a texel. The offset is
                // worked out in size_t so that the product is not limited to 32-bit signed range
                // on 64-bit builds.
                uint8_t* texel = pixels + (size_t(r) * size_t(columns) + size_t(c)) * 3;
                texel[0] = texel[1] = texel[2] = grey;
            }
    }
}

QX_ExportDialog::~QX_ExportDialog() = default;

// Run this before Layout and InitItems, which do nothing while saveButton is null. Values,
// selections and positions are left to those two; here the items are only made and given their
// fixed properties.
void QX_ExportDialog::CreateItems()
{
    previewLabel = new JQADM_Label(this, "Preview:", true);
    infoLabel = new JQADM_Label(this, "", false);
    infoLabel->SetFont(kInfoFont);
    infoLabel->SetWidth(kQX_ExportPreviewSize, false);
    infoLabel->SetVisible(false);
    spacerLabel = new JQADM_Label(this, "", false);
    preview = new JQADM_3DSolidViewer(this);
    preview->SetEnabled(true);

    fileTypeLabel = new JQADM_Label(this, "File Type:", true);
    fileTypeList = new JQADM_DropDownList(this);
    tiffEntry = new JQADM_ListEntry(fileTypeList, "TIFF Image", true);
    u3dEntry = new JQADM_ListEntry(fileTypeList, "U3D File", true);

    widthLabel = new JQADM_Label(this, "Width:", true);
    sizeLabel = new JQADM_Label(this, "Width/Height:", true);
    widthField = new JQADM_NumericEdit(this, 0, 10000, 0, false, 7);
    sizeField = new JQADM_NumericEdit(this, 0, 10000, 0, false, 7);
    // Both lists get the same entries in the same order, so unitEntries[list][i] means the same
    // unit in either list and InitItems can select in both with one loop.
    for (int32_t list = 0; list < 2; ++list) {
        unitLists[list] = new JQADM_DropDownList(this);
        for (int32_t i = 0; i < 4; ++i)
            unitEntries[list][i] = new JQADM_ListEntry(unitLists[list], kUnitTexts[i], true);
    }
    // One square size is edited: the width row and the second list's twin
    // stay hidden.
    widthLabel->SetVisible(false);
    widthField->SetVisible(false);
    unitLists[1]->SetVisible(false);

    aspectLabel = new JQADM_Label(this, "Aspect Ratio:", true);
    squareLabel = new JQADM_Label(this, "Square", true);

    resolutionLabel = new JQADM_Label(this, "Resolution:", true);
    resolutionField = new JQADM_NumericEdit(this, 0.1f, 10000, 0, false, 7);
    resolutionUnitList = new JQADM_DropDownList(this);
    // The order counts: InitItems and ItemChanged both take index 1 to be pixels per millimetre.
    resolutionUnitEntries[0] = new JQADM_ListEntry(resolutionUnitList, "pixels/inch", true);
    resolutionUnitEntries[1] = new JQADM_ListEntry(resolutionUnitList, "pixels/mm", true);

    artworkBox = new JQADM_Toggle(this, "Include Artwork", true);
    shadingBox = new JQADM_Toggle(this, "Include Shading", true);

    backgroundLabel = new JQADM_Label(this, "Background:", true);
    backgroundList = new JQADM_DropDownList(this);
    for (int32_t i = 0; i < 3; ++i)
        backgroundEntries[i] = new JQADM_ListEntry(backgroundList, kBackgroundTexts[i], true);

    artifactsBox = new JQADM_Toggle(this, "Avoid Artifacts", true);

    viewAngleLabel = new JQADM_Label(this, "View Angle:", true);
    viewAngleList = new JQADM_DropDownList(this);
    fromWindowEntry = new JQADM_ListEntry(viewAngleList, "From Plyview 3D View Window", true);
    manualEntry = new JQADM_ListEntry(viewAngleList, "Manual", true);

    yawPicture = new JQADM_PictureLabel(this, kYawPictureID);
    yawField = new JQADM_NumericEdit(this, -180, 180, 0, false, 5);
    pitchPicture = new JQADM_PictureLabel(this, kPitchPictureID);
    pitchField = new JQADM_NumericEdit(this, -90, 90, 0, false, 5);
    perspectiveLabel = new JQADM_Label(this, "Perspective:", true);
    perspectiveField = new JQADM_NumericEdit(this, 1, 90, 0, false, 5);
    // Without the item suite, or for a field that has no host item, the units are left unset and
    // the field is still usable. The casts give the braced list one common element type.
    if (const ADMItemSuite* items = ADMKit_Item())
        for (JQADM_Item* field : {static_cast<JQADM_Item*>(yawField), static_cast<JQADM_Item*>(pitchField),
                                  static_cast<JQADM_Item*>(perspectiveField)})
            if (field->GetItemRef())
                items->SetUnits(field->GetItemRef(), kDegreeUnits);

    saveButton = new JQADM_TextPushButton(this, "Save As...");
    cancelButton = new JQADM_TextPushButton(this, "Cancel");
    SetCancelItem(cancelButton);

    sizeGroup = new JQADM_Group(this, "Size", true);
    snapshotGroup = new JQADM_Group(this, "Snapshot", true);
    separator = new JQADM_Frame(this);
}

// Shows the items of the current file type, fits their sizes, then places everything from top to
// bottom with one running y. Group frames, separator width and dialog size come last because they
// are read off the rows already placed. InitItems calls this only when the file type differs from
// the one last laid out.
void QX_ExportDialog::Layout()
{
    if (!settings || !saveButton)
        return;
    // Recording the type here is what keeps later InitItems calls from laying out again until the
    // user switches the file type.
    laidOutType = settings->fileType;
    const bool tiff = settings->fileType == kQX_ExportTIFF;

    // These rows belong to the image export only. The width label, the width field and the second
    // unit list are left out on purpose: listing them would bring the hidden twins back into view
    // for TIFF.
    for (JQADM_Item* item :
         {static_cast<JQADM_Item*>(sizeGroup), static_cast<JQADM_Item*>(aspectLabel),
          static_cast<JQADM_Item*>(squareLabel), static_cast<JQADM_Item*>(sizeLabel),
          static_cast<JQADM_Item*>(sizeField), static_cast<JQADM_Item*>(unitLists[0]),
          static_cast<JQADM_Item*>(resolutionLabel), static_cast<JQADM_Item*>(resolutionField),
          static_cast<JQADM_Item*>(resolutionUnitList), static_cast<JQADM_Item*>(artworkBox),
          static_cast<JQADM_Item*>(shadingBox), static_cast<JQADM_Item*>(backgroundLabel),
          static_cast<JQADM_Item*>(backgroundList)})
        item->SetVisible(tiff);
    // The box is offered only for a file type other than TIFF and a model that can make an
    // artifact-free copy. The placement below asks IsVisible rather than repeating this test.
    artifactsBox->SetVisible(!tiff && settings->model && settings->model->CanMakeArtifactFreeCopy());
    snapshotGroup->SetText(tiff ? "Snapshot" : "3D Presentation", true);

    // Fitting has to come before any row is placed, since the unit lists' positions and the right
    // edge of the groups depend on these widths.
    for (JQADM_DropDownList* list :
         {fileTypeList, unitLists[0], unitLists[1], resolutionUnitList, backgroundList, viewAngleList})
        list->FitWidthToEntries();
    preview->SetSize(kQX_ExportPreviewSize, kQX_ExportPreviewSize);

    // One column of labels and pictures, right-aligned, before one column of
    // controls; rows run down from the top, each as tall as its taller item.
    int32_t labelWidth = 0;
    // Hidden labels are measured too, so the label column has the same width for both kinds of
    // export and the controls do not jump sideways when the type changes.
    for (JQADM_Item* label :
         {static_cast<JQADM_Item*>(fileTypeLabel), static_cast<JQADM_Item*>(previewLabel),
          static_cast<JQADM_Item*>(aspectLabel), static_cast<JQADM_Item*>(sizeLabel),
          static_cast<JQADM_Item*>(resolutionLabel), static_cast<JQADM_Item*>(viewAngleLabel),
          static_cast<JQADM_Item*>(yawPicture), static_cast<JQADM_Item*>(pitchPicture),
          static_cast<JQADM_Item*>(perspectiveLabel), static_cast<JQADM_Item*>(backgroundLabel)})
        labelWidth = std::max(labelWidth, Width(label));
    const ADMRect content = GetContentRect();
    const int32_t labelRight = content.left + kGroupInset + labelWidth;
    // With content.left at 10 and a widest label of 80, labels end at 10 + 8 + 80 = 98 and
    // controls start at 104.
    const int32_t controlLeft = labelRight + kLabelGap;
    int32_t y = content.top;
    // Places the control (and the item after it) at the row, the label
    // before it; moves the row cursor below the row.
    const auto row = [&](JQADM_Item* label, JQADM_Item* control, JQADM_Item* after) {
        // A label 16 high beside a control 20 high makes a row of 20, and y moves on by 28. The
        // item after the control does not count towards the height. Check boxes carry their own
        // text and pass a null label.
        const int32_t height = std::max(label ? Height(label) : 0, Height(control));
        // The control must move first, because the label and the item after it are both placed
        // from the control's new bounds.
        control->MoveTo(controlLeft, y + (height - Height(control)) / 2);
        if (label)
            PlaceBefore(label, control, labelRight);
        if (after)
            control->PlaceToRight(after, kNone | kJQADM_AlignVCenter, kLabelGap);
        y += height + kRowSpacing;
    };

    row(fileTypeLabel, fileTypeList, nullptr);
    // The preview does not go through row, which would centre its label on the tall picture; here
    // both start at the same top edge.
    preview->MoveTo(controlLeft, y);
    previewLabel->MoveTo(labelRight - Width(previewLabel), y);
    preview->PlaceBelow(infoLabel, kNone | kJQADM_AlignLeft, 2);
    // The info label and the spacer are put at the same place below the preview. The info label is
    // created hidden, and it is the spacer that determines where the next row starts.
    preview->PlaceBelow(spacerLabel, kNone | kJQADM_AlignLeft, 2);
    // The size must be set before the bottom is read in the next statement, or the rows below
    // would follow the spacer's old height.
    spacerLabel->SetSize(Width(preview), 2);
    y = spacerLabel->GetBoundsRect().bottom + kRowSpacing;

    int32_t sizeTop = 0, sizeBottom = 0;
    if (tiff) {
        // The size group: aspect ratio, the square size and the resolution.
        y += kGroupTitle;
        sizeTop = y;
        row(aspectLabel, squareLabel, nullptr);
        row(sizeLabel, sizeField, unitLists[0]);
        // The hidden twins are given the bounds of the items shown in their place, so they always
        // lie inside the laid-out area for TIFF.
        widthField->SetBoundsRect(sizeField->GetBoundsRect());
        widthLabel->SetBoundsRect(sizeLabel->GetBoundsRect());
        unitLists[1]->SetBoundsRect(unitLists[0]->GetBoundsRect());
        row(resolutionLabel, resolutionField, resolutionUnitList);
        // row has already added the spacing for a next row, so it is taken off again to find the
        // last row's bottom. If that row ends at 300, y is 308, sizeBottom is 300 and the next
        // group starts counting from 324.
        sizeBottom = y - kRowSpacing;
        y += kGroupGap;
    }

    // The snapshot (or presentation) group: view angle, yaw, pitch,
    // perspective, the separator and the options of the file type.
    y += kGroupTitle;
    const int32_t snapshotTop = y;
    row(viewAngleLabel, viewAngleList, nullptr);
    row(yawPicture, yawField, nullptr);
    row(pitchPicture, pitchField, nullptr);
    row(perspectiveLabel, perspectiveField, nullptr);
    separator->MoveTo(content.left + kGroupInset, y);
    // The width stays 0 for now, because the widest row is known only after all rows are placed;
    // it is set further down.
    separator->SetSize(0, 2);
    y += 2 + kRowSpacing;
    // This follows the lowest control placed and later gives the group its bottom edge. When the
    // artifacts box is not shown for a presentation, the separator itself remains the last item.
    JQADM_Item* last = separator;
    if (tiff) {
        row(nullptr, artworkBox, nullptr);
        row(nullptr, shadingBox, nullptr);
        row(backgroundLabel, backgroundList, nullptr);
        last = backgroundList;
    } else if (artifactsBox->IsVisible()) {
        row(nullptr, artifactsBox, nullptr);
        last = artifactsBox;
    }

    // The widest row sets the groups' width; the separator spans it.
    int32_t right = content.left;
    // Only visible items count, so image rows hidden for a presentation, which keep their old
    // positions, cannot widen the groups.
    for (JQADM_Item* item :
         {static_cast<JQADM_Item*>(fileTypeList), static_cast<JQADM_Item*>(preview),
          static_cast<JQADM_Item*>(unitLists[0]), static_cast<JQADM_Item*>(resolutionUnitList),
          static_cast<JQADM_Item*>(viewAngleList), static_cast<JQADM_Item*>(yawField),
          static_cast<JQADM_Item*>(artworkBox), static_cast<JQADM_Item*>(shadingBox),
          static_cast<JQADM_Item*>(backgroundList), static_cast<JQADM_Item*>(artifactsBox)})
        if (item->IsVisible())
            right = std::max(right, int32_t(item->GetBoundsRect().right));
    right += kGroupInset;
    // From here `right` includes the group's inset, so it is taken off again for the separator.
    // With content.left 10 and the widest row ending at 300, `right` is 308 and the separator runs
    // from 18 to 300, 282 wide.
    separator->SetSize(right - kGroupInset - separator->GetBoundsRect().left, 2);

    // Each group encloses its rows down to its last control.
    if (tiff) {
        // The frame starts half the title room, 7 pixels, above the first row, which leaves the
        // other half above the line for the title. The order is top, left, bottom, right.
        sizeGroup->SetInnerRect({int16_t(sizeTop - kGroupTitle / 2), int16_t(content.left + 1),
                                 int16_t(sizeBottom), int16_t(right - 1)});
    }
    snapshotGroup->SetInnerRect({int16_t(snapshotTop - kGroupTitle / 2), int16_t(content.left + 1),
                                 int16_t(last->GetBoundsRect().bottom), int16_t(right - 1)});
    last->FitFrame(snapshotGroup, kNone | kJQADM_AlignBottomEdge);

    // The buttons to the right, at the top; the dialog around everything.
    const int32_t buttonWidth = std::max(Width(saveButton), Width(cancelButton));
    // Both buttons take the wider one's width before they are placed, because the save button's
    // right edge also sets the width of the dialog.
    saveButton->SetWidth(buttonWidth, false);
    cancelButton->SetWidth(buttonWidth, false);
    saveButton->MoveTo(right + kButtonGap, content.top);
    saveButton->PlaceBelow(cancelButton, kNone | kJQADM_AlignLeft);
    // This has to be the last step: the height comes from the finished snapshot group and the
    // width from the placed save button.
    SizeToContent({content.top, content.left, snapshotGroup->GetBoundsRect().bottom,
                   saveButton->GetBoundsRect().right});
}

// Carries the settings into every control and into the preview. It runs after each change the user
// makes, so the controls show what the settings made of an entry rather than what was typed. The
// file type comes first because enabling, layout and preview options depend on it.
void QX_ExportDialog::InitItems()
{
    if (!settings || !saveButton)
        return;
    const bool tiff = settings->fileType == kQX_ExportTIFF;

    // 1. File type.
    if (tiff)
        artworkBox->SetText("Include Graphics", true);
    SelectEntry(settings->fileType != kQX_ExportTIFF ? u3dEntry : tiffEntry);

    // 2. The preview's size and the line below it.
    if (Width(preview) != kQX_ExportPreviewSize || Height(preview) != kQX_ExportPreviewSize) {
        // The size is put back before the info label is placed under the preview, since that
        // position is taken from the preview's bounds.
        preview->SetSize(kQX_ExportPreviewSize, kQX_ExportPreviewSize);
        preview->UpdateSize();
    }
    preview->PlaceBelow(infoLabel, kNone | kJQADM_AlignLeft, 2);

    // 3. Pixel sizes and transparency only make sense for an image.
    unitEntries[0][0]->Enable(tiff);
    unitEntries[1][0]->Enable(tiff);
    backgroundEntries[2]->Enable(tiff);

    // 4.
    if (settings->fileType != laidOutType)
        Layout();

    // 5. Check boxes and the resolution.
    artworkBox->SetChecked(settings->includeArtwork);
    shadingBox->SetChecked(settings->shading != 0);
    // An image always needs a resolution, while a presentation needs one only when artwork goes
    // into it. When it is unused, the field is disabled and keeps the number it last showed.
    const bool resolutionUsed = settings->includeArtwork || tiff;
    resolutionField->SetEnabled(resolutionUsed);
    resolutionUnitList->SetEnabled(resolutionUsed);
    if (resolutionUsed)
        resolutionField->SetValue(float(settings->GetResolution()));

    // 6. Background, size and units.
    for (int32_t i = 0; i < 3; ++i)
        if (kBackgroundOfEntry[i] == settings->background)
            SelectEntry(backgroundEntries[i]);
    double width = 0, height = 0;
    settings->GetSize(width, height);
    widthField->SetValue(float(width));
    // The single visible size field shows the height; the width goes to the hidden field.
    sizeField->SetValue(float(height));
    // The hidden second list is kept in step with the first, so ItemChanged can read the unit from
    // whichever list reports a change. A unit code that matches no entry leaves the selection as
    // it was.
    for (int32_t list = 0; list < 2; ++list)
        for (int32_t i = 0; i < 4; ++i)
            if (kUnitOfEntry[i] == settings->sizeUnit)
                SelectEntry(unitEntries[list][i]);
    // Any unit other than pixels per millimetre shows as pixels per inch.
    SelectEntry(resolutionUnitEntries[settings->resolutionUnit == kQX_PixelsPerMillimetre ? 1 : 0]);

    // 7. View angle.
    SelectEntry(settings->viewFromWindow ? fromWindowEntry : manualEntry);
    // With the view taken from the window, the angle fields are disabled but still filled in
    // below, so the user can read the angles in use.
    const bool manual = !settings->viewFromWindow;
    for (JQADM_Item* item :
         {static_cast<JQADM_Item*>(yawPicture), static_cast<JQADM_Item*>(yawField),
          static_cast<JQADM_Item*>(pitchPicture), static_cast<JQADM_Item*>(pitchField),
          static_cast<JQADM_Item*>(perspectiveLabel), static_cast<JQADM_Item*>(perspectiveField)})
        item->SetEnabled(manual);
    double yaw = 0, pitch = 0, fieldOfView = 0;
    settings->GetViewAngles(yaw, pitch, fieldOfView);
    yawField->SetValue(float(yaw));
    pitchField->SetValue(float(pitch));
    perspectiveField->SetValue(float(fieldOfView));

    // 8. The preview shows what will be exported.
    settings->ApplyToCamera(preview->camera);
    // The solid may be null; the reflection map and flat shading choices below allow for that, and
    // the null is passed on to the preview.
    D3_Solid* solid = settings->GetExportSolid();
    D3_RenderOptions& options = preview->options;
    // The options start out unshaded on every call, because the preview keeps them between calls
    // and a cleared shading box must undo what an earlier call set.
    options.diffuseLevel = 0;
    options.useReflectionMap = false;
    options.drawBackFaces = true;
    if (settings->shading != 0) {
        // A solid with a reflection map is shaded through that map alone: diffuseLevel stays 0 and
        // back faces are not drawn. Without a map, the shading level becomes the diffuse level and
        // back faces stay on.
        if (solid && solid->reflectionMap) {
            options.useReflectionMap = true;
            options.drawBackFaces = false;
        } else {
            options.diffuseLevel = settings->shading;
        }
    }
    options.flatShading = solid ? solid->flatShading : true;
    // Black is honoured for an image only. Every other case, including a presentation whose stored
    // background is black, gets white.
    const float background = tiff && settings->background == kQX_BackgroundBlack ? 0.0f : 1.0f;
    options.backgroundColour[0] = options.backgroundColour[1] = options.backgroundColour[2] = background;
    options.backgroundColour[3] = 1;
    // The preview is given a pointer to the dialog's own checkerboard, not a texture made for this
    // call, so the checkerboard must outlive the preview's use of it.
    options.backgroundTexture = settings->background == kQX_BackgroundTransparent ? &checkerboard : nullptr;
    options.textureMode = settings->includeArtwork ? 1 : 0;
    // An image always takes mode 0. Otherwise mode 2 is chosen only when the model could make an
    // artifact-free copy but the user has not asked to avoid artifacts; avoiding them, or having a
    // model that cannot make the copy, gives mode 1.
    if (tiff)
        options.overlapMode = 0;
    else if (settings->avoidArtifacts)
        options.overlapMode = 1;
    else
        options.overlapMode = settings->model && settings->model->CanMakeArtifactFreeCopy() ? 2 : 1;
    preview->SetSolid(solid);
    artifactsBox->SetChecked(settings->avoidArtifacts);
    // The flag is set once camera, options and solid are all in place, and before the host is
    // asked to redraw the item, so the redraw does not start from a half-updated preview.
    preview->needsRender = true;
    if (const ADMItemSuite* items = ADMKit_Item())
        if (preview->GetItemRef())
            items->Invalidate(preview->GetItemRef());
}

// Nothing is read from the controls here, because ItemChanged has already written each change into
// the settings.
void QX_ExportDialog::SaveValues()
{
    if (settings)
        settings->Save();
}

// Writes the changed control's value into the settings, then refreshes the whole dialog through
// InitItems. A new control therefore needs a branch here as well as a line in InitItems, or its
// change is dropped at the final else.
void QX_ExportDialog::ItemChanged(JQADM_Item* item)
{
    if (!settings || !item)
        return;
    if (item == saveButton) {
        // The dialog's result is 1 for saving and 0 for cancelling. Both return at once, with no
        // refresh of a dialog that is closing.
        EndModal(1, false);
        return;
    }
    if (item == cancelButton) {
        EndModal(0, true);
        return;
    }

    // Only the settings switch type here; InitItems then notices that the type differs from
    // laidOutType and rearranges the dialog.
    if (item == fileTypeList) {
        if (IsSelected(tiffEntry))
            settings->SwitchToTIFF();
        else if (IsSelected(u3dEntry))
            settings->SwitchToU3D();
    } else if (item == artworkBox) {
        settings->includeArtwork = artworkBox->IsChecked();
    } else if (item == shadingBox) {
        settings->shading = shadingBox->IsChecked() ? kShadingOn : 0;
    } else if (item == sizeField) {
        settings->SetSquareSize(sizeField->GetValue());
    } else if (item == unitLists[0] || item == unitLists[1]) {
        // Either list may report the change, and the entry is looked up in the list that did. If
        // no entry is selected, the unit stays as it was.
        const int32_t list = item == unitLists[0] ? 0 : 1;
        for (int32_t i = 0; i < 4; ++i)
            if (IsSelected(unitEntries[list][i]))
                settings->sizeUnit = kUnitOfEntry[i];
    } else if (item == resolutionField) {
        settings->SetResolution(resolutionField->GetValue());
    } else if (item == resolutionUnitList) {
        settings->resolutionUnit =
            IsSelected(resolutionUnitEntries[1]) ? kQX_PixelsPerMillimetre : kQX_PixelsPerInch;
    } else if (item == viewAngleList) {
        settings->viewFromWindow = IsSelected(fromWindowEntry);
    } else if (item == preview) {
        // The user turned the preview: its angles become the manual ones.
        settings->viewFromWindow = false;
        // The camera's fractions are cut off towards zero, so a yaw of -37.8 is stored as -37.
        // InitItems then applies the whole-degree values to the camera, and the preview settles on
        // the angles shown in the fields.
        settings->yaw = trunc(preview->camera.yaw);
        settings->pitch = trunc(preview->camera.pitch);
        settings->fieldOfView = trunc(preview->camera.fieldOfView);
    } else if (item == yawField || item == pitchField || item == perspectiveField) {
        // Editing one field stores all three. The other two still hold what InitItems last put
        // there, so they bring no new values beyond float rounding.
        settings->yaw = yawField->GetValue();
        settings->pitch = pitchField->GetValue();
        settings->fieldOfView = perspectiveField->GetValue();
    } else if (item == backgroundList) {
        for (int32_t i = 0; i < 3; ++i)
            if (IsSelected(backgroundEntries[i]))
                settings->background = kBackgroundOfEntry[i];
    } else if (item == artifactsBox) {
        settings->avoidArtifacts = artifactsBox->IsChecked();
        settings->GetExportSolid();
    } else {
        // An item without a setting behind it changes nothing, so the refresh and its new preview
        // rendering are skipped.
        return;
    }
    InitItems();
}
