// The palette's "Export...": runs the export dialog on the settings stored
// by the last export, asks for the file with the host's save dialog and
// writes it. Kept apart from the palette's other commands because it is the
// only one that reaches the export settings and writers.
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "designlib/runtime/sys.h"
#include "framework/dialogs/JQADM_Alerts.h"
#include "framework/dialogs/JQADM_MessageDialog.h"
#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_FileDialogs.h"
#include "framework/plugin/QXW_Resources.h"
#include "platform/admkit/admkit.h"
#include "platform/hostapi/admbasic.h"
#include "plugins/viewer3d/ui/JQADM_3DCartonViewer.h"
#include "plugins/viewer3d/core/ViewerLimits.h"
#include "plugins/viewer3d/ui/QX_ActionDlg.h"
#include "plugins/viewer3d/ui/QX_ExportDialog.h"
#include "plugins/viewer3d/ui/QX_ExportSettings.h"

namespace {

// The document path the save dialog starts at; a longer one is not cut but
// left out.
constexpr size_t kDocumentPathSize = 512;

struct ExportFileType {
    const char* fileTypes;  // 6 unread bytes, then name and pattern pairs
    const char* defaultName;
    const char* title;
    const char* extension;
};

const ExportFileType kExportFileTypes[2] = {
    {"\0\0\0\0\0\0TIFF Image (*.tif)\0*.tif\0All Files (*.*)\0*.*\0", "Untitled.tif", "Save TIFF Image",
     ".tif"},
    {"\0\0\0\0\0\0U3D File (*.u3d)\0*.u3d\0All Files (*.*)\0*.*\0", "Untitled.u3d", "Save U3D File", ".u3d"},
};

bool FileExists(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0;
}

// The translation in the dialog manager's UTF-16.
std::u16string HostText(const char* text)
{
    const char* translated = Translate(text);
    std::vector<SysU16> wide(strlen(translated) + 1);
    const int length = sysUtf8ToU16(translated, wide.data(), static_cast<int>(wide.size()));
    return std::u16string(reinterpret_cast<const char16_t*>(wide.data()), static_cast<size_t>(length));
}

// Asks before an existing file is replaced; true for yes.
bool MayReplace(const char* path)
{
    char name[kQX3DPathSize];
    HandleListPair::GetFileName(path, name, sizeof name);
    JQADM_BindKitSuites();
    if (const ADMBasicSuite* basic = ADMKit_Basic()) {
        // The dialog manager labels the affirmative button and the other
        // one; "Replace" is the yes of the question below.
        const std::u16string replace = HostText("Replace");
        const std::u16string cancel = HostText("Cancel");
        basic->SetAlertButtonText(reinterpret_cast<const ASUnicode*>(replace.c_str()),
                                  reinterpret_cast<const ASUnicode*>(cancel.c_str()));
    }
    return JQADM_YesNoAlert(
               "An item named \"%s\" already exists in this location.  Do you want to replace it "
               "with the one you are saving?",
               name) == 1;
}

void ShowCouldNotExport()
{
    JQADM_MessageDialog message(
        "Could Not Export", true,
        "The file could not be written, probably because you don't have permission to "
        "write in that folder. Please try to export the image file to a different folder.",
        true, "Cancel", nullptr, true);
}

}  // namespace

void QX_ActionDlg::Export()
{
    if (!HasControls() || !model)
        return;
    QX_ExportSettings settings(model, &cartonView->camera);
    settings.Load();
    // The preview shows the artwork the export will have.
    if (!HasModelTexture())
        UpdateModelTexture(model, false);

    {
        QX_ExportDialog dialog(&settings);
        if (dialog.Run(kQX_ExportDialogTitle) == 0)
            return;
    }

    char documentPath[kDocumentPathSize] = "";
    if (QXW_GetDocumentPath(documentPath, sizeof documentPath) != 0)
        documentPath[0] = '\0';
    if (settings.fileType != kQX_ExportTIFF && settings.fileType != kQX_ExportU3D)
        return;
    const ExportFileType& type = kExportFileTypes[settings.fileType];

    char chosen[kQX3DPathSize] = "";
    if (!QXW_PutFileDialog(type.title, type.fileTypes, documentPath, type.defaultName, chosen, sizeof chosen,
                           nullptr))
        return;
    // The host's dialog asked about the name it was given; only a name the
    // extension was added to can meet a file unasked.
    const int appended = HandleListPair::AppendExtension(chosen, sizeof chosen, type.extension);
    if (appended < 0) {
        ShowCouldNotExport();
        return;
    }
    if (appended == 1 && FileExists(chosen) && !MayReplace(chosen))
        return;
    if (!settings.Export(chosen, this))
        ShowCouldNotExport();
}
