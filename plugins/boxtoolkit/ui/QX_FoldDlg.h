// The fold wizard: the modal dialog in which the user turns an opened design
// into a folded box before it is saved. Two pages share the window: the
// base-panel page (gap settings, base panel picked in the 2D view) and the
// fold-angles page (fold lines selected in the 3D or 2D view, their angles
// set). Everything decided lands in the caller's FoldSession, which the
// calling command then writes to a box design file.
//
// The dialog runs modally inside the constructor; when the constructor
// returns the user has finished, and the caller reads `cancelled`. The
// wizard asks the 3D viewer plug-in for a picture of the artwork behind the
// design, which both views show as a texture.
#pragma once

#include <string>

#include "designlib/fold/foldiface.h"
#include "framework/dialogs/JQADM_ModalDialog.h"

class D3_Texture;
class ToolkitContext;
class QX_FoldAnglesPageImp;
class QX_FoldBasePanelPage;

// Releases the caller's fold session however the command holding it ends.
struct QX_FoldSessionRelease {
    FoldSession* session;
    ~QX_FoldSessionRelease() { foldCleanup(session); }
};

class QX_FoldDlg : public JQADM_ModalDialog {
public:
    // Runs the wizard on the session: "Fold Selection" in selection mode,
    // else "Fold Plyview 3D Box File".
    QX_FoldDlg(ToolkitContext* plugin, FoldSession* session, bool selectionMode);
    // Runs the wizard again with the plug-in, session and mode of an earlier
    // one (the user cancelled the Save As dialog after it); the session still
    // holds the first run's base panel, gap settings and angles. The caller
    // deletes the earlier wizard.
    explicit QX_FoldDlg(const QX_FoldDlg* earlier);
    // Deletes the base-panel page, the fold-angles page, then the texture.
    ~QX_FoldDlg() override;
    QX_FoldDlg(const QX_FoldDlg&) = delete;
    QX_FoldDlg& operator=(const QX_FoldDlg&) = delete;

    void CreateItems() override;
    void InitItems() override;
    // The normal end ("Save As..."): clears `cancelled` and stores the
    // base-panel page's distances.
    void SaveValues() override;
    // The layout is fixed once by LayoutPages.
    void Layout() override;
    // A null item goes back to page 1; else the base-panel page, then the
    // fold-angles page, handles it.
    void ItemChanged(JQADM_Item* item) override;
    // Page 1's deferred base-panel failure, else one step of the fold
    // animation; true keeps the timer running.
    bool OnTimer() override;
    // 780 x 700, centred, both pages laid out over the same area.
    virtual void LayoutPages();

    void ShowBasePanelPage();
    void ShowAnglesPage();
    // The artwork behind the design from the 3D viewer's rasteriser; null
    // without the suite, without art or on a host error.
    D3_Texture* MakeTexture();
    // The alert text of a design the fold refused (FOLD_WORK_BOUND,
    // FOLD_EXPANDS_TOO_FAR), naming what was folded: the placed design file
    // (`placedPath`, empty when the document has none); in selection mode
    // the selection, located by the placed design when there is one. Empty
    // for any other code. A translation fills in the path only when it asks
    // for that one text (IsOneTextFormat); otherwise the own text is used.
    static std::string RefusalText(int code, bool selectionMode, const char* placedPath);

    bool selectionMode;
    // True from construction until SaveValues runs.
    bool cancelled;
    FoldSession* session;  // not owned, never closed here
    // The 3D viewer's texture, owned: released with D3_ReleaseTexture,
    // which its maker's destructor ends.
    D3_Texture* texture;
    QX_FoldBasePanelPage* basePanelPage;
    QX_FoldAnglesPageImp* anglesPage;
    ToolkitContext* plugin;

private:
    void Start();
    // After each compute of the base-panel page: a refusal the user has not
    // been told of yet is told in an alert that names the design (the page's
    // own label cannot hold a path). Told once per refusal, again only after
    // a compute that was not refused.
    void TellRefusal();
    int toldRefusal = 0;
};
