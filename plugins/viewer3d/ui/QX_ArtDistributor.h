// The art distribution manager of the 3D viewer. Panels that lie in one
// plane of the folded box show the same face of it, so artwork drawn on one
// of them must appear, turned and moved, on the others: "Distribute
// Selection" copies the selected objects from the selected panel onto every
// other panel of its plane, and tags each object (the master) and its
// copies as one distribution. "Update Copies" rebuilds the copies from an
// edited master, "Undistribute" keeps the selected objects as plain art and
// deletes the other copies, "Expand" makes the selected objects plain art.
//
// All distribution state lives in the art's tags (QX_DistributionTags.h);
// the manager keeps none between commands but the first number of the last
// run. Within one command it keeps an index from distribution number to
// art, built by one walk of the document when first needed and kept
// current as the command tags, untags and deletes, so that a command costs
// one walk however many distributions it touches.
//
// Made by the plug-in object at construction and deleted at destruction;
// the menu items and the palette's flyout run its commands on the current
// document and the plug-in's current model.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/hostapi/aigeometry.h"
#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

class D3X_Solid;
class D3_Flap;
class D3_Rect2D;
class HandleListPair;
class QX_3DMvdPlugin;
class QX_CadDocument;

// Distributing would need a number past the largest int32.
constexpr ASErr kQX3DNumbersExhausted = 0x444E5221;  // 'DNR!'

class QX_ArtDistributor {
public:
    explicit QX_ArtDistributor(QX_3DMvdPlugin* plugin);
    virtual ~QX_ArtDistributor();
    QX_ArtDistributor(const QX_ArtDistributor&) = delete;
    QX_ArtDistributor& operator=(const QX_ArtDistributor&) = delete;

    // Whether some art of the host's selection (the selected art itself, not
    // whole objects) carries a distribution number; host errors answer the
    // error with the flag false.
    ASErr SelectionHasDistribution(bool* flag);

    // The commands. Each answers 0, 1 (the user was told why nothing
    // happened) or a host error.
    ASErr Distribute();
    ASErr UpdateCopies();
    ASErr Undistribute();
    ASErr Expand();

    bool HasDistributionTag(AIArtHandle art);
    // The art's number; the host's tag error (number unchanged) when it has
    // none, 1 when the text is no int32.
    ASErr GetDistributionNumber(AIArtHandle art, int32_t* number);
    // One more than the largest number in the document (0 without any);
    // false on a host failure or when the largest is INT32_MAX.
    bool FindNextNumber(int32_t* number);
    // Adds every art of the document with that number, in document order;
    // false on a host failure.
    bool CollectCopies(int32_t number, AIArtSet set);
    // The distributed art of the source's objects: each object that carries
    // a number, else its nearest distributed ancestor, else the distributed
    // art inside it. The first host error ends it.
    ASErr CollectDistributedArt(AIArtSet source, AIArtSet target);
    // The nearest enclosing art that carries a number; null when none.
    AIArtHandle FindDistributedAncestor(AIArtHandle art);
    // Tags the art as a member of distribution `number` serving the panels,
    // stores its name and renames it "Distribution". The result is that of
    // storing the former name.
    ASErr AddDistributionTags(AIArtHandle art, int32_t number, const int32_t* panels, int32_t count);
    // Untags the art and gives it back its former name (the translation of
    // "distribution_expanded" when none is stored). The result is that of
    // reading the former name.
    ASErr RemoveDistributionTags(AIArtHandle art);
    // The art's panel list: 0, 1 for an unreadable list, or the tag error.
    ASErr GetPanelList(AIArtHandle art, std::vector<int32_t>* panels);
    // The last number of the art's list is one of `panels`; false for an
    // unreadable or empty list.
    bool PanelListMatches(AIArtHandle art, const int32_t* panels, int32_t count);
    // Whether the union of the set's bounds overlaps the panel's flat bounds
    // in artwork (touching counts). 0 without a model (flag untouched), 1
    // for a panel the model lacks, or the host error.
    ASErr OverlapsPanel(AIArtSet set, int32_t panel, bool* flag);
    // Transforms the art, taking along the opacity masks in it that are not
    // linked to their art; they are unlinked again on every path.
    ASErr TransformWithMasks(AIArtHandle art, const AIRealMatrix& matrix);

    // Two objects of the art's distribution claim one panel (a copy the user
    // duplicated): both are left selected and `found` is set.
    ASErr FindConflictingCopies(AIArtHandle art, bool* found);
    bool ArtSetContains(AIArtSet set, AIArtHandle art);
    ASErr DeselectAll();
    // Selects the art, asking the user to unlock or show its layers or the
    // art itself when they keep it from being selected.
    ASErr SelectArt(AIArtHandle art);
    ASErr MakeArtAccessible(AIArtHandle art);
    // The layer and every parent layer up to the top are editable (visible);
    // stops at the first that is not.
    ASErr IsLayerEditable(AILayerHandle layer, bool* flag);
    ASErr IsLayerVisible(AILayerHandle layer, bool* flag);
    // Every parent of the layer (not the layer itself), nearest first.
    ASErr UnlockParentLayers(AILayerHandle layer);
    ASErr ShowParentLayers(AILayerHandle layer);

    int32_t GetBaseNumber() const { return baseNumber; }

protected:
    // The solid of the plug-in's current model; null without one.
    virtual D3X_Solid* CurrentSolid() const;
    // The 3D view shows the model's changed selected panel.
    virtual void RedrawView();

private:
    struct NumberIndex;
    // Keeps the index for the outermost operation that needs it.
    class IndexScope {
    public:
        explicit IndexScope(QX_ArtDistributor* owner);
        ~IndexScope();
        IndexScope(const IndexScope&) = delete;
        IndexScope& operator=(const IndexScope&) = delete;

    private:
        QX_ArtDistributor* distributor;
    };
    friend class IndexScope;

    ASErr NextNumber(int32_t* number);
    // The art with that number now, in index order.
    ASErr Copies(int32_t number, std::vector<AIArtHandle>* copies);

    // The command's index, built on first use; null when the walk failed
    // (`error` then holds why).
    NumberIndex* Index(ASErr* error);
    void IndexForget(AIArtHandle art);
    void IndexAdd(AIArtHandle art, int32_t number);
    // Disposes of the art and drops it from the index.
    ASErr DisposeTracked(AIArtHandle art);

    // The placement of a group as an artwork matrix.
    void PlacementMatrix(const AIRealMatrix& toCad, const AIRealMatrix& toArtwork, double angle, double dx,
                         double dy, AIRealMatrix* matrix);
    // Flat bounds in artwork: xmin, ymin, xmax, ymax.
    ASErr FlatBoundsInArtwork(const D3_Rect2D& flat, double out[4]);
    // Clears the selected bit of the art and everything inside it.
    void DeselectObject(AIArtHandle art);
    // Sets the selected bit; whether the host took it.
    bool TrySelect(AIArtHandle art);
    ASErr ReadName(AIArtHandle art, std::string* utf8);
    ASErr WriteName(AIArtHandle art, const char* utf8);
    ASErr ParentLayer(AILayerHandle layer, AILayerHandle* parent);
    ASErr EveryLayerUp(AILayerHandle layer, ASErr (*get)(AILayerHandle, ASBoolean*), bool* flag);
    ASErr SetEveryParentLayer(AILayerHandle layer, ASErr (*set)(AILayerHandle, ASBoolean));
    // The distributed art of the selected whole objects.
    ASErr SelectedDistributedArt(std::vector<AIArtHandle>* distributed);
    // Rebuilds the copies of one master: 0, 1 (told), or a host error with
    // the master's new copies removed.
    ASErr UpdateMaster(AIArtHandle master, const AIRealMatrix& toCad, const AIRealMatrix& toArtwork,
                       bool* stop);

    QX_3DMvdPlugin* plugin;        // not owned
    HandleListPair* layerUtility;  // owned
    QX_CadDocument* cadDocument;   // owned
    int32_t baseNumber;
    std::unique_ptr<NumberIndex> index;
    int indexDepth;
};
