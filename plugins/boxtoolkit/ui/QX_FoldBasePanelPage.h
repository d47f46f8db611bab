// Page 1 of the fold wizard: computes the fold structure of the session's
// design with the user's gap settings, shows the design flat in the 2D fold
// view with the fold engine's markers and the chosen base panel, says in
// words what is wrong with the structure, and lets the user pick the base
// panel by clicking on it. Three distances steer the fold engine: gaps
// below "Show gaps smaller than:" are marked, gaps below "Close gaps
// smaller than:" closed, creases extended by up to "Extend creases up to:".
//
// The page is a plain object of the wizard; its controls belong to the
// dialog. It reaches the wizard only through the modal dialog (ending it,
// its timer) and the one call that shows the fold-angles page. Fields hold
// points and show them in the document's ruler units; the fold engine and
// the preferences take millimetres.
#pragma once

#include <cstdint>
#include <functional>

#include "designlib/core/geom.h"

class D3_Texture;
class JQADM_Frame;
class JQADM_Item;
class JQADM_Label;
class JQADM_ModalDialog;
class JQADM_NumericEdit;
class JQADM_PictureLabel;
class JQADM_TextPushButton;
class JQADM_Toggle;
class QX_FoldViewer;
struct FoldSession;

class QX_FoldBasePanelPage {
public:
    // Millimetres per point (25.4 / 72).
    static constexpr double kMillimetresPerPoint = 0.35277777777777775;
    static constexpr int32_t kProblemPictureID = 16015;
    // The chord tolerance of arcs, millimetres.
    static constexpr double kArcTolerance = 0.1;

    // Creates the controls in the dialog; `showAnglesPage` is the wizard's
    // step to the fold-angles page.
    QX_FoldBasePanelPage(JQADM_ModalDialog* dialog, FoldSession* session,
                         std::function<void()> showAnglesPage);
    ~QX_FoldBasePanelPage();
    QX_FoldBasePanelPage(const QX_FoldBasePanelPage&) = delete;
    QX_FoldBasePanelPage& operator=(const QX_FoldBasePanelPage&) = delete;

    void Layout();
    // Shows or hides every control; the problem picture and text appear
    // only while there is a problem.
    void Show(bool show);
    bool IsShown() const;
    // Reads the gap settings, computes the structure keeping the angles and
    // fills the view.
    void Init(D3_Texture* texture);
    // True when the item was one of the page's (the three fields,
    // "Continue", "Cancel").
    bool ItemChanged(JQADM_Item* item);
    // A click in the view at (x, y), design millimetres.
    void PickBasePanel(float x, float y);
    // The three distances, millimetres, as "Crevo" real preferences.
    void SavePreferences();
    // The message that no base panel could be chosen; false, which stops
    // the dialog timer that defers it.
    bool ShowBaseFaceFailure();

    // The text shown for a fold check code (untranslated); null for 0.
    static const char* ProblemText(int code);

    // Adds the elements of one fold engine list to the view: 0 the engine's
    // lines, 1 to 4 its result lists, 5 the base panel's outline.
    void AddElements(int list);
    // One line or arc of the fold interface as chords into the list.
    void AddLineElement(const Segment& segment, int list, int16_t lineType);
    // One cubic Bezier (P0..P3, x y pairs) as ten chords into the list.
    void AddBezierElement(const float* points, int list, int16_t lineType);
    // The counter-clockwise arc from angle a to angle b (radians) about the
    // centre, halved until each piece's sagitta is below the tolerance.
    void AddArc(Point2 centre, double radius, double a, double b, double tolerance, int list,
                int16_t lineType);

    int32_t problemCode = 0;
    bool baseChosen = false;

    JQADM_Label* instruction = nullptr;
    QX_FoldViewer* view = nullptr;
    JQADM_Label* showGapsLabel = nullptr;
    JQADM_NumericEdit* showGapsField = nullptr;
    JQADM_Label* closeGapsLabel = nullptr;
    JQADM_NumericEdit* closeGapsField = nullptr;
    JQADM_Label* extendCreasesLabel = nullptr;
    JQADM_NumericEdit* extendCreasesField = nullptr;
    JQADM_Toggle* useExistingAngles = nullptr;
    JQADM_Frame* separator = nullptr;
    JQADM_PictureLabel* problemIcon = nullptr;
    JQADM_Label* problemText = nullptr;
    JQADM_TextPushButton* continueButton = nullptr;
    JQADM_TextPushButton* cancelButton = nullptr;

private:
    void AddSegment(float x1, float y1, float x2, float y2, int list, int16_t lineType);
    // Computes the structure; a chosen base panel and every fold angle
    // survive the computation.
    void ComputeKeepingAngles();
    void ShowProblem();
    void SetGapParameters(int mode);
    void FillView(bool markers);

    JQADM_ModalDialog* dialog;
    FoldSession* session;
    std::function<void()> showAnglesPage;
    bool shown = true;
};
