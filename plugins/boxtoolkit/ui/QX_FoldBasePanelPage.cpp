// The fold wizard's base-panel page; see QX_FoldBasePanelPage.h.
#include "plugins/boxtoolkit/ui/QX_FoldBasePanelPage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "designlib/toolkit/foldext.h"
#include "framework/dialogs/JQADM_Frame.h"
#include "framework/dialogs/JQADM_Label.h"
#include "framework/dialogs/JQADM_MessageDialog.h"
#include "framework/dialogs/JQADM_ModalDialog.h"
#include "framework/dialogs/JQADM_NumericEdit.h"
#include "framework/dialogs/JQADM_PictureLabel.h"
#include "framework/dialogs/JQADM_TextPushButton.h"
#include "framework/dialogs/JQADM_Toggle.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "plugins/shared/TableSuite.h"
#include "plugins/boxtoolkit/ui/CrevoPreferences.h"
#include "plugins/boxtoolkit/ui/QX_FoldViewer.h"
#include "platform/hostapi/aidocument.h"
#include "platform/hostapi/airealbezier.h"

namespace {

const char kCloseGapsKey[] = "CloseGapsUpTo";
const char kExtendCreasesKey[] = "ExtendCreasesUpTo";
constexpr double kDefaultCloseGaps = 0.5;
constexpr double kDefaultExtendCreases = 8.0;

constexpr int kEngineList = 0;
constexpr int kBasePanelList = 5;
constexpr double kFullTurn = 2 * M_PI;

// The dialog manager's units of a numeric edit.
enum : int32_t {
    kFieldPoints = 1,
    kFieldInches = 2,
    kFieldMillimetres = 3,
    kFieldCentimetres = 4,
    kFieldPicas = 5,
    kFieldPixels = 10,
};

// The unit the fields show: the document's ruler unit, millimetres for any
// unit the fields have none of and when the ruler cannot be read.
int32_t FieldUnits()
{
    int16_t ruler = -1;
    if (!sAIDocument || sAIDocument->GetDocumentRulerUnits(&ruler) != 0)
        return kFieldMillimetres;
    switch (ruler) {
    case kInchesUnits:
        return kFieldInches;
    case kCentimetersUnits:
        return kFieldCentimetres;
    case kPointsUnits:
        return kFieldPoints;
    case kPicasUnits:
        return kFieldPicas;
    case kPixelsUnits:
        return kFieldPixels;
    default:
        return kFieldMillimetres;
    }
}

// An angle from the fold engine that is no number (a design file may hold
// anything) counts as flat.
float FlatWhenNotFinite(float degrees)
{
    return std::isfinite(degrees) ? degrees : 180.0f;
}

}  // namespace

QX_FoldBasePanelPage::QX_FoldBasePanelPage(JQADM_ModalDialog* ownerDialog, FoldSession* foldSession,
                                           std::function<void()> showAngles)
    : dialog(ownerDialog), session(foldSession), showAnglesPage(std::move(showAngles))
{
    instruction = new JQADM_Label(dialog, "Select the base panel by clicking on one of the panels:", true);
    instruction->SetFont(kADMPaletteFont);
    view = new QX_FoldViewer(dialog, this, session);
    const int32_t units = FieldUnits();
    auto makeField = [&](const char* label, float minimum, JQADM_Label** labelOut) {
        *labelOut = new JQADM_Label(dialog, label, true);
        JQADM_NumericEdit* field = new JQADM_NumericEdit(dialog, minimum, 1000, 0.01f, false, 4);
        const ADMRect r = field->GetBoundsRect();
        field->SetWidth((r.right - r.left) * 3 / 2, false);
        if (const ADMItemSuite* items = ADMKit_Item())
            items->SetUnits(field->GetItemRef(), units);
        return field;
    };
    showGapsField = makeField("Show gaps smaller than:", 0, &showGapsLabel);
    closeGapsField = makeField("Close gaps smaller than:", 0, &closeGapsLabel);
    extendCreasesField = makeField("Extend creases up to:", 0.5f, &extendCreasesLabel);
    useExistingAngles = new JQADM_Toggle(dialog, "Use existing folding angles", true);
    separator = new JQADM_Frame(dialog);
    problemIcon = new JQADM_PictureLabel(dialog, kProblemPictureID);
    problemText = new JQADM_Label(dialog, "", false);
    problemText->SetFont(kADMPaletteFont);
    continueButton = new JQADM_TextPushButton(dialog, "Continue");
    cancelButton = new JQADM_TextPushButton(dialog, "Cancel");
}

QX_FoldBasePanelPage::~QX_FoldBasePanelPage()
{}

void QX_FoldBasePanelPage::Layout()
{
    const ADMRect content = dialog->GetContentRect();
    const int32_t spacing = 8;
    auto width = [](JQADM_Item* item) {
        const ADMRect r = item->GetBoundsRect();
        return int32_t(r.right - r.left);
    };
    auto height = [](JQADM_Item* item) {
        const ADMRect r = item->GetBoundsRect();
        return int32_t(r.bottom - r.top);
    };

    instruction->MoveTo(content.left, content.top);

    // From the bottom up: buttons, the problem row, the separator, the rows
    // of the distances.
    const int32_t buttonTop = content.bottom - height(continueButton);
    continueButton->MoveTo(content.right - width(continueButton), buttonTop);
    cancelButton->MoveTo(content.right - width(continueButton) - spacing - width(cancelButton), buttonTop);

    const int32_t lineHeight = std::max(height(problemText), int32_t(16));
    problemText->SetSize(width(problemText), 2 * lineHeight);
    const int32_t problemHeight = std::max(height(problemIcon), height(problemText));
    const int32_t problemTop = buttonTop - spacing - problemHeight;
    problemIcon->MoveTo(content.left, problemTop);

    const int32_t separatorTop = problemTop - spacing - 1;
    separator->SetBoundsRect(
        {int16_t(separatorTop), int16_t(content.left), int16_t(separatorTop + 1), int16_t(content.right)});

    const int32_t rowHeight =
        std::max({height(closeGapsField), height(closeGapsLabel), height(useExistingAngles)});
    const int32_t closeTop = separatorTop - spacing - rowHeight;
    const int32_t showTop = closeTop - spacing - rowHeight;
    const int32_t labelColumn = std::max(width(showGapsLabel), width(closeGapsLabel)) + 10;
    const int32_t fieldLeft = content.left + labelColumn;
    auto placeRow = [&](JQADM_Label* label, JQADM_NumericEdit* field, int32_t left, int32_t labelWidth,
                        int32_t top) {
        label->MoveTo(left + labelWidth - 10 - width(label), top + (rowHeight - height(label)) / 2);
        field->MoveTo(left + labelWidth, top + (rowHeight - height(field)) / 2);
    };
    placeRow(showGapsLabel, showGapsField, content.left, labelColumn, showTop);
    placeRow(closeGapsLabel, closeGapsField, content.left, labelColumn, closeTop);

    const int32_t secondColumn = fieldLeft + width(showGapsField) + 30;
    useExistingAngles->MoveTo(secondColumn, closeTop + (rowHeight - height(useExistingAngles)) / 2);
    const int32_t extendLabelWidth = width(extendCreasesLabel) + 10;
    placeRow(extendCreasesLabel, extendCreasesField, secondColumn, extendLabelWidth, showTop);

    const ADMRect crease = extendCreasesField->GetBoundsRect();
    const int32_t textLeft = content.left + width(problemIcon) + spacing;
    problemText->SetBoundsRect({int16_t(problemTop), int16_t(textLeft), int16_t(problemTop + 2 * lineHeight),
                                int16_t(std::max<int32_t>(crease.right, textLeft + 1))});

    const ADMRect top = instruction->GetBoundsRect();
    const int32_t viewTop = top.bottom + spacing;
    view->SetBoundsRect({int16_t(viewTop), int16_t(content.left), int16_t(std::max(viewTop, crease.top - 20)),
                         int16_t(content.right)});
}

void QX_FoldBasePanelPage::Show(bool show)
{
    shown = show;
    JQADM_Item* always[] = {instruction,       view,           showGapsLabel,      showGapsField,
                            closeGapsLabel,    closeGapsField, extendCreasesLabel, extendCreasesField,
                            useExistingAngles, separator,      continueButton,     cancelButton};
    for (JQADM_Item* item : always)
        item->SetVisible(show);
    problemIcon->SetVisible(show && problemCode != 0);
    problemText->SetVisible(show && problemCode != 0);
}

bool QX_FoldBasePanelPage::IsShown() const
{
    return view->IsVisible();
}

void QX_FoldBasePanelPage::SetGapParameters(int mode)
{
    const double close = closeGapsField->GetValue() * kMillimetresPerPoint;
    const double show = showGapsField->GetValue() * kMillimetresPerPoint;
    const double extend = extendCreasesField->GetValue() * kMillimetresPerPoint;
    foldSetGapParameters(session, mode, float(close), float(show), float(extend));
}

void QX_FoldBasePanelPage::Init(D3_Texture* texture)
{
    view->SetTexture(texture);
    float close = 0, extend = 0;
    double closeGaps = 0, extendCreases = 0;
    if (foldReadGapSettings(session, &close, &extend)) {
        closeGaps = close;
        extendCreases = extend;
    } else {
        closeGaps = ReadCrevoPreference(kCloseGapsKey, kDefaultCloseGaps);
        extendCreases = ReadCrevoPreference(kExtendCreasesKey, kDefaultExtendCreases);
    }
    const double showGaps = ReadCrevoPreference(kCrevoShowGapsKey, kCrevoDefaultShowGaps);
    foldSetGapParameters(session, 1, float(closeGaps), float(showGaps), float(extendCreases));
    showGapsField->SetValue(float(showGaps / kMillimetresPerPoint));
    closeGapsField->SetValue(float(closeGaps / kMillimetresPerPoint));
    extendCreasesField->SetValue(float(extendCreases / kMillimetresPerPoint));

    const bool haveFoldCount = foldHasFoldCount(session) != 0;
    useExistingAngles->SetEnabled(true);
    useExistingAngles->SetChecked(haveFoldCount);
    useExistingAngles->SetEnabled(haveFoldCount);

    ComputeKeepingAngles();
    ShowProblem();
    view->ClearLists();
    AddElements(kEngineList);
    if (problemCode != 0)
        for (int list = 1; list <= 4; ++list)
            AddElements(list);
    baseChosen = foldBasePanel(session) > 0;
    if (baseChosen)
        AddElements(kBasePanelList);
    continueButton->SetEnabled(baseChosen);
    view->MarkDirty();
    view->Invalidate();
}

void QX_FoldBasePanelPage::ComputeKeepingAngles()
{
    const int base = foldBasePanel(session);
    if (base == 0) {
        problemCode = foldCompute(session);
        return;
    }
    struct KeptFold {
        FoldLineInfo line;
        float degrees;
        bool reversed;
    };
    std::vector<KeptFold> kept;
    const int foldCount = foldFoldCount(session);
    for (int n = 1; n <= foldCount; ++n) {
        KeptFold fold = {};
        if (!foldGetFoldLine(session, n, &fold.line))
            continue;
        if (!foldGetAngleOfLine(session, &fold.line, &fold.degrees))
            continue;
        const FoldLine* line = foldGetFold(session, n);
        fold.reversed = line && line->reversed;
        kept.push_back(fold);
    }
    problemCode = foldCompute(session);
    foldFromPanel(session, base);
    // A reversed fold reads back the angle it was handed negated: handed
    // back as read, it would fold the other way.
    for (KeptFold& fold : kept) {
        float degrees = FlatWhenNotFinite(fold.degrees);
        if (fold.reversed && std::isfinite(fold.degrees))
            degrees = -degrees;
        foldSetAngleOfLine(session, &fold.line, degrees);
    }
}

void QX_FoldBasePanelPage::FillView(bool markers)
{
    view->ClearLists();
    AddElements(kEngineList);
    if (markers)
        for (int list = 1; list <= 4; ++list)
            AddElements(list);
    if (baseChosen)
        AddElements(kBasePanelList);
    view->MarkDirty();
    view->Invalidate();
}

bool QX_FoldBasePanelPage::ItemChanged(JQADM_Item* item)
{
    if (!item)
        return false;
    if (item == showGapsField || item == closeGapsField || item == extendCreasesField) {
        if (closeGapsField->GetValue() > showGapsField->GetValue())
            showGapsField->SetValue(closeGapsField->GetValue());
        SetGapParameters(1);
        ComputeKeepingAngles();
        baseChosen = foldBasePanel(session) > 0;
        if (!baseChosen)
            continueButton->SetEnabled(false);
        ShowProblem();
        FillView(true);
        return true;
    }
    if (item == continueButton) {
        if (useExistingAngles->IsEnabled() && !useExistingAngles->IsChecked())
            foldSetAllAngles(session, 180);
        if (showAnglesPage)
            showAnglesPage();
        return true;
    }
    if (item == cancelButton) {
        dialog->EndModal(1, true);
        WriteCrevoPreference(kCrevoShowGapsKey, showGapsField->GetValue() * kMillimetresPerPoint);
        return true;
    }
    return false;
}

void QX_FoldBasePanelPage::PickBasePanel(float x, float y)
{
    if (problemCode != 0) {
        SetGapParameters(0);
        foldCompute(session);
    }
    const int panel = foldPanelAtPoint(session, x, y);
    if (panel < 1) {
        // After the tracking has ended: the message runs a dialog of its own.
        dialog->StartTimer(10, false);
        return;
    }
    baseChosen = true;
    continueButton->SetEnabled(true);
    foldFromPanel(session, panel);
    view->ClearList(kBasePanelList);
    AddElements(kBasePanelList);
    view->MarkDirty();
    view->Invalidate();
}

void QX_FoldBasePanelPage::SavePreferences()
{
    WriteCrevoPreference(kCrevoShowGapsKey, showGapsField->GetValue() * kMillimetresPerPoint);
    WriteCrevoPreference(kCloseGapsKey, closeGapsField->GetValue() * kMillimetresPerPoint);
    WriteCrevoPreference(kExtendCreasesKey, extendCreasesField->GetValue() * kMillimetresPerPoint);
}

bool QX_FoldBasePanelPage::ShowBaseFaceFailure()
{
    JQADM_MessageDialog message(
        "Failed to select the base panel", true,
        "Due to gaps, Kelvra Plyview 3D was unable to select a base face.  Please close the gaps first.",
        true, "OK", nullptr, true);
    return false;
}

const char* QX_FoldBasePanelPage::ProblemText(int code)
{
    switch (code) {
    case 0:
        return nullptr;
    case 1:
    case 10:
        return "Unable to find faces due to gaps.  This may lead into an incorrect or incomplete structural "
               "design.  Please correct.";
    case 6:
    case 11:
        return "Some cutting lines do not make an outline.  This may lead into an incorrect or incomplete "
               "structural design.  Please correct.";
    case 7:
        return "This file is a solid of revolution and cannot be folded.";
    case 8:
        return "Please split creases that cross more than one panel.  This may lead into an incorrect or "
               "incomplete structural design.  Please correct.";
    case 9:
        return "Cannot fold curved creases.";
    case 12:
        return "Design has more than one piece and cannot be folded.";
    case FOLD_EXPANDS_TOO_FAR:
        return "The special rules of this design expand too far and it cannot be folded.";
    case FOLD_WORK_BOUND:
        return "The design could not be folded: it needs more work than the fold allows.";
    default:
        return "An unknown error occurred.  This may lead into an incorrect or incomplete structural design. "
               " "
               "Please correct.";
    }
}

void QX_FoldBasePanelPage::ShowProblem()
{
    const char* text = ProblemText(problemCode);
    problemText->SetText(text ? text : "", text != nullptr);
    problemIcon->SetVisible(shown && problemCode != 0);
    problemText->SetVisible(shown && problemCode != 0);
}

void QX_FoldBasePanelPage::AddElements(int list)
{
    int started = 0;
    if (list == kEngineList) {
        started = foldStartEngineList(session);
    } else if (list >= 1 && list <= 4) {
        started = foldStartResultList(session, list);
    } else if (list == kBasePanelList) {
        const int base = foldBasePanel(session);
        if (base != 0)
            started = foldStartPanelOutline(session, base);
    }
    if (started == 0)
        return;
    for (int code = foldNextElement(session); code != FOLD_ELEMENT_NONE; code = foldNextElement(session)) {
        const int16_t lineType = list == kEngineList ? foldElementLineType(session) : 0;
        if (code == FOLD_ELEMENT_LINE) {
            Segment segment = {};
            if (foldGetLine(session, &segment))
                AddLineElement(segment, list, lineType);
        } else if (code == FOLD_ELEMENT_BEZIER) {
            float words[12] = {};
            if (foldGetBezier(session, words))
                AddBezierElement(words + 4, list, lineType);
        }
    }
}

void QX_FoldBasePanelPage::AddLineElement(const Segment& segment, int list, int16_t lineType)
{
    const double radius = segment.radius;
    if (!(radius > 0)) {
        AddSegment(segment.start.x, segment.start.y, segment.end.x, segment.end.y, list, lineType);
        return;
    }
    const double sweep = segment.sweep;
    const double fromFullTurn = sweep < 0 ? sweep + kFullTurn : kFullTurn - sweep;
    if (std::fabs(fromFullTurn) < 0.001) {
        for (int step = 0; step < 36; ++step) {
            const double a = step * M_PI / 18, b = (step + 1) * M_PI / 18;
            AddSegment(float(segment.centre.x + radius * std::cos(a)),
                       float(segment.centre.y + radius * std::sin(a)),
                       float(segment.centre.x + radius * std::cos(b)),
                       float(segment.centre.y + radius * std::sin(b)), list, lineType);
        }
        return;
    }
    auto angleOf = [&](Point2 p) {
        const double cosine = std::max(-1.0, std::min(1.0, (double(p.x) - segment.centre.x) / radius));
        double angle = std::acos(cosine);
        if ((double(p.y) - segment.centre.y) / radius < 0)
            angle = kFullTurn - angle;
        return angle;
    };
    double from = angleOf(segment.start), to = angleOf(segment.end);
    if (sweep < 0)
        std::swap(from, to);
    AddArc(segment.centre, radius, from, to, kArcTolerance, list, lineType);
}

void QX_FoldBasePanelPage::AddBezierElement(const float* p, int list, int16_t lineType)
{
    const AIRealBezierSuite* bezier = TableSuite<AIRealBezierSuite>(kAIRealBezierSuite);
    if (!bezier)
        return;
    const AIRealBezier curve = {{p[0], p[1]}, {p[2], p[3]}, {p[4], p[5]}, {p[6], p[7]}};
    AIRealPoint previous = {p[0], p[1]};
    bezier->AIRealBezierEvaluate(&curve, 0, &previous);
    for (int step = 1; step <= 10; ++step) {
        AIRealPoint next = {0, 0};
        bezier->AIRealBezierEvaluate(&curve, step / 10.0, &next);
        AddSegment(float(previous.h), float(previous.v), float(next.h), float(next.v), list, lineType);
        previous = next;
    }
}

void QX_FoldBasePanelPage::AddArc(Point2 centre, double radius, double a, double b, double tolerance,
                                  int list, int16_t lineType)
{
    for (;;) {
        const double half = (b < a ? kFullTurn - a + b : b - a) / 2;
        const double sagitta = radius - radius * std::cos(half);
        // Written so that a sagitta that is no number (an arc of no finite
        // size) ends the halving instead of running it for ever.
        if (!(sagitta >= tolerance)) {
            AddSegment(float(centre.x + radius * std::cos(a)), float(centre.y + radius * std::sin(a)),
                       float(centre.x + radius * std::cos(b)), float(centre.y + radius * std::sin(b)), list,
                       lineType);
            return;
        }
        double middle = a + half;
        if (middle > kFullTurn)
            middle -= kFullTurn;
        AddArc(centre, radius, a, middle, tolerance, list, lineType);
        a = middle;
    }
}

void QX_FoldBasePanelPage::AddSegment(float x1, float y1, float x2, float y2, int list, int16_t lineType)
{
    if (list == kEngineList)
        view->AddTypedLine(x1, y1, x2, y2, lineType);
    else
        view->AddLine(list, x1, y1, x2, y2);
}
