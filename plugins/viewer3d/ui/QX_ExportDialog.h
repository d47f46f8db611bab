// The modal "Export" dialog of the 3D view palette: the file type (TIFF
// image or U3D file), a 180 by 180 preview of what will be exported, the
// picture size and resolution, artwork, shading and background for TIFF,
// the artifact-free option for U3D, and the view angle for both. It edits a
// QX_ExportSettings in place; every change shows at once in the controls
// and the preview. "Save As..." stores the settings and ends the dialog
// with 1; "Cancel" ends it with 0 and stores nothing.
#pragma once

#include <stdint.h>

#include "carton3d/D3_Texture.h"
#include "framework/dialogs/JQADM_ModalDialog.h"

class JQADM_3DSolidViewer;
class JQADM_DropDownList;
class JQADM_Frame;
class JQADM_Group;
class JQADM_Label;
class JQADM_ListEntry;
class JQADM_NumericEdit;
class JQADM_PictureLabel;
class JQADM_TextPushButton;
class JQADM_Toggle;
class QX_ExportSettings;

#define kQX_ExportDialogTitle "Export"
// The side of the preview, in pixels.
constexpr int32_t kQX_ExportPreviewSize = 180;

class QX_ExportDialog : public JQADM_ModalDialog {
public:
    explicit QX_ExportDialog(QX_ExportSettings* settings);
    ~QX_ExportDialog() override;

    void CreateItems() override;
    void InitItems() override;
    void SaveValues() override;
    void Layout() override;
    void ItemChanged(JQADM_Item* item) override;

private:
    int32_t laidOutType;          // the file type Layout last ran for; -1 before
    D3_Texture checkerboard;      // behind a transparent preview
    QX_ExportSettings* settings;  // not owned

    JQADM_Label* previewLabel;
    JQADM_Label* infoLabel;
    JQADM_Label* spacerLabel;
    JQADM_3DSolidViewer* preview;
    JQADM_Label* fileTypeLabel;
    JQADM_DropDownList* fileTypeList;
    JQADM_ListEntry* tiffEntry;
    JQADM_ListEntry* u3dEntry;
    JQADM_Label* widthLabel;
    JQADM_Label* sizeLabel;
    JQADM_NumericEdit* widthField;
    JQADM_NumericEdit* sizeField;
    JQADM_DropDownList* unitLists[2];
    JQADM_ListEntry* unitEntries[2][4];  // "pixels", "mm", "cm", "inch"
    JQADM_Label* aspectLabel;
    JQADM_Label* squareLabel;
    JQADM_Label* resolutionLabel;
    JQADM_NumericEdit* resolutionField;
    JQADM_DropDownList* resolutionUnitList;
    JQADM_ListEntry* resolutionUnitEntries[2];  // "pixels/inch", "pixels/mm"
    JQADM_Toggle* artworkBox;
    JQADM_Toggle* shadingBox;
    JQADM_Label* backgroundLabel;
    JQADM_DropDownList* backgroundList;
    JQADM_ListEntry* backgroundEntries[3];  // "White", "Black", "Transparent"
    JQADM_Toggle* artifactsBox;
    JQADM_Label* viewAngleLabel;
    JQADM_DropDownList* viewAngleList;
    JQADM_ListEntry* fromWindowEntry;
    JQADM_ListEntry* manualEntry;
    JQADM_PictureLabel* yawPicture;
    JQADM_NumericEdit* yawField;
    JQADM_PictureLabel* pitchPicture;
    JQADM_NumericEdit* pitchField;
    JQADM_Label* perspectiveLabel;
    JQADM_NumericEdit* perspectiveField;
    JQADM_TextPushButton* saveButton;
    JQADM_TextPushButton* cancelButton;
    JQADM_Group* sizeGroup;
    JQADM_Group* snapshotGroup;
    JQADM_Frame* separator;
};
