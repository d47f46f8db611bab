// The plug-in object of the design import plug-in, MorvexCADImport: it
// acquires the host suites the import needs, reads its strings from the 3D
// viewer's bundle, exports the "Kelvra Box Import Suite", owns the importer
// and, once the host has started, the box file format and the notifiers
// that finish host imports, re-place a design whose file changed and keep
// the structural layers locked. It keeps the state of an import between
// the host's calls: whether the design is placed into the current document
// or opened as a new one, whether a host file-format import still waits for
// its finishing, and the file format handling it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "framework/plugin/QXW_AIPlugin.h"

class QX_CADFileFormat;
class KELVRA_BoxFileFormat;
class QX_ArtNotifier;
class QX_FileOpenedNotifier;
class QX_DocViewChangedNotifier;
class QX_LayerOptionsNotifier;
class QX_MoveCADTool;
class QX_MoveCADAnnotator;
class MvdImportSuiteImp;
class QXCAD_CadExpandMenu;
class QX_DurUvivozer;
class HandleListPairImport;
struct ImportState;

// The plug-in's version record.
struct QX_MvdVersionRecord {
    const char* product;
    const char* version;
    const char* buildDate;
    const char* buildTime;
};
constexpr QX_MvdVersionRecord kQX_MvdVersion = {"MorvexCADImport", "1.0.571", "Jun 22 2010", "12:58:06"};

// Its resources and strings lie in the 3D viewer's bundle.
#define kQX_MvdResourceBundle "KelvraPlyview3D"
#define kQX_MvdStringTable "crevo"
// Picture ids of the About box and the message boxes.
constexpr int32_t kQX_MvdMessagePictureID = 16104;
constexpr int32_t kQX_MvdCriticalPictureID = 16105;
// The box file format.
#define kQX_BoxFormatName "JQ.ZARVO"
#define kQX_BoxFormatTitle "Plyview 3D box"
#define kQX_BoxFormatExtension "box"
constexpr int32_t kQX_BoxFormatTitleOrder = 10;
constexpr int32_t kQX_BoxFormatOptions = 265;
// The family's menu groups, shared with the other two plug-ins.
#define kQX_MvdFamilyGroup "Kelvra Plyview 3D RV"
#define kQX_MvdActionsGroup "Actions"
// Texts the plug-in shows.
#define kQX_DesignModifiedMessage                                                                            \
    "The structural design file %s has been modified since it was originally embedded in this file.  "       \
    "The file will be updated."
#define kQX_DesignNotFoundMessage                                                                            \
    "The structural design file %s could not be found.  Please specify its new location."
#define kQX_ChooseBoxFileTitle "Choose Plyview 3D Box File"
// The host action that opens a document, and its parameters.
#define kQX_OpenDocumentAction "host_openDocument"
constexpr uint32_t kQX_OpenColourKey = 0x636F6C72;  // 'colr'
constexpr uint32_t kQX_OpenNameKey = 0x6E616D65;    // 'name'
constexpr int32_t kQX_OpenColourValue = 2;
constexpr int32_t kQX_OpenDialogStatus = 3;
// Paths of box design files and documents: every buffer holds 1024 bytes.
constexpr size_t kQX_MvdPathSize = 1024;

class QX_MvdPlugin : public QXW_AIPlugin {
public:
    explicit QX_MvdPlugin(SPMessageData* message);
    ~QX_MvdPlugin() override;

    // Registers the file format, the notifiers, the expand menu and the
    // annotator. 0.
    ASErr OnApplicationStarted() override;
    // The About box. 0.
    ASErr About(SPMessageData* message) override;

    // Places the box design file into the current document, replacing a
    // placed design: 'FMT?' when the box file format does not take the path
    // (the document is not touched), else the importer's answer.
    ASErr PlaceBoxFile(const char* path);
    // Asks the host to open the file as a new document; the host's answer.
    ASErr OpenBoxFile(const char* path);
    // The box file format when it takes the path, else null.
    QX_CADFileFormat* FindFormatForPath(const char* path);
    // After a document was opened: places its design again when the design
    // file changed since, or was moved beside the document, or asks where it
    // went. The host error of a look-up; 0 otherwise.
    ASErr RefreshPlacedDesign();
    // The end of a host file-format import, run at the first selection
    // change after it: rehomes the art, writes the placement data, positions
    // the die, locks the layers and announces the import. Nothing while no
    // host import waits.
    ASErr FinishHostImport();
    // Moves the die to the centre of the page (unless it is there already).
    ASErr CentreDesignOnPage();

    bool IsPlacing() const;
    void SetPlacing(bool value);
    bool IsImportFinished() const;
    void SetImportFinished(bool value);
    QX_CADFileFormat* GetCurrentFormat() const;
    void SetCurrentFormat(QX_CADFileFormat* format);
    QX_DurUvivozer& GetImporter() { return *importer; }
    KELVRA_BoxFileFormat* GetBoxFileFormat() const { return boxFileFormat; }
    QX_FileOpenedNotifier* GetFileOpenedNotifier() const { return fileOpenedNotifier; }
    QX_MoveCADTool* GetMoveTool() const { return moveTool; }
    QX_MoveCADAnnotator* GetMoveAnnotator() const { return moveAnnotator; }
    QXCAD_CadExpandMenu* GetExpandMenu() const { return expandMenu; }
    MvdImportSuiteImp* GetImportSuite() const { return importSuite; }

private:
    // The import's side of ImportControl, forwarding to the plug-in object;
    // made first and gone last, so every object given it lives inside its
    // life.
    class Control;

    std::unique_ptr<Control> control;
    std::unique_ptr<ImportState> state;
    std::unique_ptr<HandleListPairImport> handleLists;
    // Made after the state it reads and sets, and gone before it.
    std::unique_ptr<QX_DurUvivozer> importer;
    KELVRA_BoxFileFormat* boxFileFormat;
    QX_ArtNotifier* artNotifier;
    QX_FileOpenedNotifier* fileOpenedNotifier;
    QX_DocViewChangedNotifier* docViewChangedNotifier;
    QX_LayerOptionsNotifier* layerOptionsNotifier;
    QX_MoveCADTool* moveTool;
    QX_MoveCADAnnotator* moveAnnotator;
    MvdImportSuiteImp* importSuite;
    QXCAD_CadExpandMenu* expandMenu;
};
