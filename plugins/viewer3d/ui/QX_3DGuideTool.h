// The host tool "Create 3D Guide": pressing on a panel of the die layout in
// the document window and dragging makes a 3D guide (a plane through the
// folded carton) that follows the cursor; the guide annotator shows it over
// the artwork and the carton view in 3D; on release it is stored in the
// document as a tagged group of guide lines on the 3D guide layer. Pressing
// on a stored guide line and dragging moves that guide, Option switches the
// panel axis the guide runs along, and a double click on the tool's icon
// opens the "3D Guide" palette, which moves or copies the selected guide by
// a typed distance.
//
// The guide being made (the pending guide) is the tool's own until it is
// stored; a grabbed guide belongs to its carton. The tool remembers which,
// and for which carton, so that a carton going away (a reload, another
// document) never leaves the tool with a freed guide: the tool forgets a
// pending guide whenever it is handed another model. Every operation reads
// the carton from the plug-in's current model when it runs.
#pragma once

#include "framework/plugin/QXW_AITool.h"
#include "platform/hostapi/handles.h"
#include "platform/hostapi/messages.h"

class D3X_Solid;
class QXW_AITimer;
class D3_Carton;
class D3_CartonFlap;
class D3_Guide;
class D3_VertexList;
class HandleListPair;
class QX_3DGuideDlg;
class QX_CadDocument;

#define kQX3DGuideToolName "Create 3D Guide"
constexpr int32_t kQX3DGuideToolIconID = 16004;
// The tool receives cursor tracking.
constexpr int32_t kQX3DGuideToolOptions = 1;

#define kQX3DGuideLayerTitle "3D Guides"
#define kQX3DBoxFilesOnlyText "This tool can only be used with Plyview 3D box files."
#define kQX3DNoCurrentLayerText "Failed to get Current Layer"
#define kQX3DNoGuideSelectedText "No guide is selected."
#define kQX3DNotAGuideGroupText "Selected art is not part of a guide group"
#define kQX3DImpossibleGuidesText "Impossible to Create 3D Guides"
#define kQX3DImpossibleGuidesDetail                                                                          \
    "When the box is completely folded out, it is impossible to create 3D Guides."
#define kQX3DNoCrossingText "Strange.  Point is in surface, but there are no intersections with edges"

// A press within this many points of a stored guide line takes that line.
constexpr double kQX3DGuidePickDistance = 5;

class QX_3DGuideTool : public QXW_AITool {
public:
    QX_3DGuideTool(QXW_AIPlugin* plugin, const AIAddToolData* data);
    // Forgets the pending guide, then deletes the layer utility and the CAD
    // document; the palette stays with the host until it closes.
    ~QX_3DGuideTool() override;

    ASErr EditOptions(AIToolMessage* message) override;
    ASErr TrackCursor(AIToolMessage* message) override;
    ASErr MouseDown(AIToolMessage* message) override;
    ASErr MouseDrag(AIToolMessage* message) override;
    ASErr MouseUp(AIToolMessage* message) override;
    ASErr Select(AIToolMessage* message) override;
    ASErr Deselect(AIToolMessage* message) override;

    // The model shown now: kept when it is a carton, else none. A pending
    // guide of another carton is forgotten first. The host's current layer
    // becomes the remembered layer.
    void SetModel(D3X_Solid* solid);
    // The plug-in's current model when it is a carton, else null.
    D3_Carton* GetCarton() const;
    QX_3DGuideDlg* GetPalette() const { return palette; }

    // --- Guides ---------------------------------------------------------------

    // A new guide through the panel under the artwork point (the caller owns
    // it), or null: no carton, no panel there, a panel without flat axes
    // (told), a line that crosses no border (told).
    D3_Guide* MakeGuideAt(float x, float y);
    // Finds or creates the guide layer, makes a new guide group in it and
    // writes the guide there. 0 without a guide; a guide whose plane is not
    // finite (or has no normal) is refused before anything is written.
    ASErr StoreGuide(D3_Guide* guide, AIRealPoint point);
    // Writes the guide's plane and lines into the tool's guide group and
    // hands the guide to the carton (deleted when there is none), then
    // selects the line at the point.
    ASErr WriteGuideGroup(D3_Guide* guide, AIRealPoint point);
    // Selects the line of the tool's guide group within 5 points of p.
    bool SelectGuideLineAt(AIRealPoint p);
    // The stored guide line within 5 points of p on the panel under p: its
    // group and the carton's guide of its plane (made when missing).
    bool GrabGuideAt(AIRealPoint p, AIArtHandle* group, D3_Guide** guide);
    // The first selected path of the guide layer: its direction (unit, x not
    // negative), its middle, the tool's horizontal flag and its panel (null
    // when none is found). False without one, or for a line of no length.
    bool GetSelectedGuideLine(AIArtHandle* path, float direction[2], float middle[2], bool* horizontalFlag,
                              D3_CartonFlap** panel);
    // 0 and the panel of the section the line shows; 1 when not found.
    int GetPanelOfGuideLine(AIArtHandle path, D3_CartonFlap** panel);
    // Draws the guide being dragged, if any (inside the carton view's scene).
    void DrawPendingGuide();
    ASErr InvalidateAnnotation();

    // The palette's Move and Copy: a guide through the point at `value`
    // across the selected guide's frame (c1, c2 along U and V).
    void MoveOrCopyGuide(float value, bool copy, bool flag, float c1, float c2, const float U[2],
                         const float V[2]);

    // --- Pieces of the guide making, open for their tests ---------------------

    // The panel direction a guide runs along: H or V by which runs more
    // across (horizontal) or up (not horizontal) the flat layout, H or V on
    // a tie of less than 0.1 in |dy|.
    static void ChooseDirection(const double H[2], const double V[2], bool horizontal, double D[2]);
    // The border crossings of the line v = c (compareV) or u = c, appended
    // to the list and sorted along it; how many were appended.
    static int IntersectAxisLineWithBorder(D3_VertexList& list, D3_CartonFlap* panel, double c,
                                           bool compareV);
    // The border crossings of the line through (p, q) with the slope s.
    static int IntersectLineWithBorder(D3_VertexList& list, D3_CartonFlap* panel, double p, double q,
                                       double s);

    bool IsHorizontal() const { return horizontal; }
    D3_Guide* GetPendingGuide() const { return pendingGuide; }
    AIArtHandle GetGuideGroup() const { return guideGroup; }

private:
    // Tool-owned: taken off the annotator and deleted; carton-owned: only
    // let go. Pending guide null afterwards.
    void ForgetPendingGuide();
    // Tool-owned: as ForgetPendingGuide; carton-owned: the carton removes
    // and deletes it (when it is still the current carton).
    void DropPendingGuide();
    void RebuildPendingGuide(float x, float y);
    AIRealPoint GetCursorPoint(AIToolMessage* message);
    void TrackOptionKey(AIToolMessage* message);
    // True when the document is placed a quarter turn round.
    bool IsQuarterTurned();
    // The section of the group's plane whose ends are the line's ends in
    // artwork (within 0.01), on `onPanel` when given; its guide too.
    bool FindSectionOfLine(D3_Carton* model, AIArtHandle group, const AIRealPoint ends[2],
                           D3_CartonFlap* onPanel, bool create, D3_Guide** guide, D3_VertexList** section);
    // The axis flag of a section: its panel's more-horizontal answer,
    // inverted a quarter turn round.
    bool SectionIsHorizontal(D3_VertexList* section);
    static bool ReadLineEnds(AIArtHandle path, AIRealPoint ends[2]);
    // Hands the text to the deferred-message service and keeps the timer
    // the service made for it.
    enum {
        kBoxFilesOnlyMessage,
        kNoCurrentLayerMessage,
        kMessageTimerCount
    };
    void TellLater(int which);

    AIArtHandle guideGroup;
    AILayerHandle rememberedLayer;
    D3_Guide* pendingGuide;
    // Who owns the pending guide, and the carton it was made on.
    bool pendingOwnedByCarton;
    D3_Carton* pendingCarton;
    bool horizontal;
    D3_Carton* carton;
    HandleListPair* layerLists;
    QX_CadDocument* cadDocument;
    bool optionNoted;
    QX_3DGuideDlg* palette;
    bool pressed;
    float pressX, pressY;
    QXW_AITimer* messageTimers[kMessageTimerCount];
};
