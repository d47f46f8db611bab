// The placement of a structural design in the current document: the typed
// design layers, the die art, the values the design import wrote on the
// data layer (file, angle, origin) and those the 3D viewer keeps there (up
// vector, fold-90 flag, panel priorities), and the mapping between design
// millimetres and artwork points. Everything is read from and written to
// the document; the object keeps no state of its own.
//
// Turning the whole document for the 3D preview is QX_CadDocumentRotation
// (framework/dialogs), which shows a message when that fails.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "framework/plugin/HandleListPair.h"
#include "platform/hostapi/aicustomcolor.h"
#include "platform/hostapi/aigeometry.h"
#include "platform/hostapi/handles.h"
#include "platform/hostapi/aipathstyle.h"
#include "platform/hostapi/sptypes.h"
#include "platform/system/encoding.h"

// No data layer in the document.
constexpr ASErr kQX_NoCadError = 0x21434144;         // '!CAD'
constexpr ASErr kQX_NoDocumentError = 0x4E4F4621;    // 'NOF!'
constexpr ASErr kQX_NoDictionaryError = 0x4E4F4449;  // 'NODI'

struct BoxWriter;

// Layer types and tags of a placed design.
#define kQX_DataLayerType "MorvexCAD"
#define kQX_StructureLayerType "CAD Structure"
#define kQX_ManufacturingLayerType "Manufacturing"
#define kQX_WindowsLayerType "Windows and cutouts"
#define kQX_VarnishLayerType "Varnish"
#define kQX_BleedLayerType "CAD Bleed"
#define kQX_BleedArtType "bleed"
#define kQX_GuideLayerType "QX_3DGuideLayer"
#define kQX_ArtTypeTag "QPF_CG_MvdType"
#define kQX_DieArtType "die"
#define kQX_SpecKey "QPF_CG_MvdSpec"
#define kQX_AngleKey "QPF_CG_MvdAngle"
#define kQX_OriginXKey "QPF_CG_MvdOriginX"
#define kQX_OriginYKey "QPF_CG_MvdOriginY"
#define kQX_UpVectorKey "QPF_CG_UpVector"
#define kQX_Fold90Key "QPF_CG_Fold90"
#define kQX_PriorityKey "QPF_CG_Priority"
#define kQX_PreviewRotateKey "QX_PREVIEW_ROTATE"
#define kQX_CodePageKey "QPF_CG_CodePage"
// Preferences that choose the encoding of design texts (written by no
// plug-in; a user sets them).
#define kQX_MvdPreferences "QX_MvdPreferences"
#define kQX_EncodingMethodKey "ENCODING_METHOD"
#define kQX_EncodingCodePageKey "ENCODING_CODEPAGE"

class QX_CadDocument {
public:
    QX_CadDocument();
    virtual ~QX_CadDocument();
    QX_CadDocument(const QX_CadDocument&) = delete;
    QX_CadDocument& operator=(const QX_CadDocument&) = delete;

    HandleListPair& Lists() { return fLists; }

    // The design angle: 0, 90, 180 or 270 degrees counter-clockwise; a stored
    // value other than these reads as 0. No data layer: 0, nothing written.
    ASErr GetAngle(int32_t* angle);
    ASErr SetAngle(int32_t angle);
    // Offset in points from the die bounds' reference corner to the design
    // origin, as stored.
    ASErr GetOrigin(double* x, double* y);
    ASErr GetUpVector(float* x, float* y, float* z);
    ASErr SetUpVector(float x, float y, float z);
    ASErr GetFold90(bool* fold90);
    ASErr SetFold90(bool fold90);
    ASErr GetPriority(int32_t panel, int32_t* value);
    ASErr SetPriority(int32_t panel, int32_t value);

    // Bounds (y up) of the layer's art tagged with that art type; 1 for no
    // layer; all zero without such art.
    ASErr GetTaggedArtBounds(AILayerHandle layer, double* left, double* bottom, double* right, double* top,
                             const char* artType);
    // The die art's bounds in the layer and its sublayers; all zero: none.
    ASErr GetLayerDieBounds(AILayerHandle layer, double* left, double* bottom, double* right, double* top);
    ASErr GetDieBounds(double* left, double* bottom, double* right, double* top);
    // The design origin in artwork points.
    ASErr GetOriginInArtwork(double* x, double* y);

    // Design millimetres to artwork points and back. The vector form turns
    // only: it neither scales nor moves.
    ASErr CadToArtwork(double u, double v, double* x, double* y, bool vector = false);
    ASErr ArtworkToCad(double x, double y, double* u, double* v);
    ASErr GetCadToArtworkMatrix(AIRealMatrix* matrix);
    ASErr GetArtworkToCadMatrix(AIRealMatrix* matrix);

    // Whether the layer (or a sublayer) of a design holds design art, and
    // whether any layer does.
    bool LayerHasCadArt(AILayerHandle layer);
    bool HasCadArt();
    // The layer art of every visible layer that is not a design layer, and
    // with `withStructure` the structure layer's as well (last).
    ASErr CollectLayerArt(AIArtSet set, bool withStructure);

protected:
    // The data layer's art; null (and 0) without data layer.
    ASErr DataArt(AIArtHandle* art);
    // The key's text; the host's tag error when missing.
    static ASErr ReadKey(AIArtHandle art, const char* key, char* out, size_t size);
    static ASErr WriteKey(AIArtHandle art, const char* key, const char* value);

private:
    HandleListPair& fLists;
};

// Whether the layer is typed and is not the 3D guide layer. The tag read's
// error is answered (the flag is then false); an untyped layer is one.
ASErr IsTypedNonGuideLayer(AILayerHandle layer, bool* flag);
