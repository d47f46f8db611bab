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

    // --- The box toolkit's extensions (plugins/caddoc) -----------------------
    // Compiled once for every host generation; they reach the host only
    // through the framework.

    // The name of a line-type code: "Special Rule" for 41 to 79, the first
    // table row with the code, else "Unknown"; cut to `size` bytes.
    static void GetLineTypeName(int32_t code, char* out, size_t size);
    // The code of a line-type name (letter case ignored; a name holding
    // "morvex" is read after it and one separator); false and code 1 when
    // the name is not known.
    static bool GetLineTypeCode(const char* name, int32_t* code);
    // How a line type is drawn: RGB from 0 to 1, the width, and a new dash
    // array (delete[] by the caller; null and count 0 for a solid line).
    static void GetLineTypeStyle(int32_t code, float* red, float* green, float* blue, float** dash,
                                 int32_t* dashCount, float* width);
    // The document's custom colour of that name, or a new one of that RGB
    // colour (made in CMYK, with a swatch at the end of the swatch list).
    // 0 or a host error; 1 when the colour cannot be made. A failed colour
    // conversion makes nothing.
    ASErr GetOrCreateCustomColor(float red, float green, float blue, const char* name,
                                 AICustomColorHandle* color);
    // Strokes the art (none: nobody) in the line type's custom colour, width
    // and dashes, unfilled, and makes sure a swatch of the line type's name
    // exists. True when that succeeded.
    bool CreateLineTypeSwatch(AIArtHandle art, int32_t code);
    bool EnsureLineTypeSwatch(int32_t code) { return CreateLineTypeSwatch(nullptr, code); }

    // The structural line type of the art, read from the name of the swatch
    // of its stroke colour (" Locked" and what follows it ignored): true and
    // the code, or false and `defaultType` when the art is not stroked with a
    // line-type swatch's colour. A path is classified by its stroke; any
    // other art answers the default.
    static bool GetArtLineType(AIArtHandle art, int32_t* lineType, int32_t defaultType);
    // The line type named by the document's first swatch of exactly that
    // colour; false and `defaultType` without such a swatch or when the name
    // is no line type.
    static bool ClassifyColor(const AIColor& color, int32_t* lineType, int32_t defaultType);

    // The encoding design texts are read in, chosen by the preferences.
    TextEncoding GetCodePageEncoding();
    // The encoding of the system's script: the row of the locale's language.
    static TextEncoding SystemEncoding();
    // The language SystemEncoding reads ("ru", "zh_TW", ...); null goes back
    // to the process locale (LC_ALL, LC_MESSAGES, LANG).
    static void SetSystemLanguage(const char* language);
    // The encoding of a Windows code page of the table; false when the table
    // does not hold it.
    static bool EncodingOfCodePage(int32_t codePage, TextEncoding* encoding);
    // The design text as UTF-8, cut at a character boundary to `size` bytes
    // with its NUL: 0. A text that cannot be converted leaves the buffer
    // empty and answers the converter's error.
    int ToUTF8(const char* text, char* out, size_t size);

    // The placed design file's path: 0 and the text, or the error ('!CAD'
    // without data layer) and an empty text.
    ASErr GetDesignPath(char* out, size_t size);
    // Clears the selected attribute of every selected art, with
    // `withChildren` also of everything inside each (a group selected as a
    // whole leaves nothing selected inside it). The first host error stops it.
    static ASErr DeselectAll(bool withChildren = false);
    // Deletes every selected whole object without a design art type.
    ASErr DeleteSelectedUntaggedArt();

    // --- Design layers of the import plug-in ---------------------------------------
    // Compiled into the import plug-in only (plugins/designimport/host). A
    // layer is typed when its layer art carries a layer type; CAD art carries
    // an art type. The guide layer is never locked, unlocked, selected or
    // moved by these. Each answers the first host error it meets, 0 else.

    // Typed other than as the guide layer, or a sublayer (at any depth) is.
    bool IsCadLayer(AILayerHandle layer);
    // The editable state of the layer when it is typed, not the guide layer
    // and holds CAD art; then of each sublayer alike.
    ASErr SetLayerCadEditable(AILayerHandle layer, bool editable);
    ASErr SetCadLayersEditable(bool editable);
    // Locks the layer again when it is typed, neither "Varnish" nor the guide
    // layer, holds CAD art and is editable, clearing `found`; then each
    // sublayer alike.
    ASErr RelockLayer(AILayerHandle layer, bool* found);
    // Sets `found`, then relocks every top-level layer; the caller tells the
    // user when `found` came back false.
    ASErr RelockCadLayers(bool* found);
    // Selects or deselects the CAD art of the layer (and what its groups
    // hold); of typed non-guide layers and their sublayers; of the document
    // after deselecting everything.
    ASErr SelectLayerCadArt(AILayerHandle layer, bool selected);
    ASErr SelectCadArtUnder(AILayerHandle layer, bool selected);
    ASErr SelectCadArt(bool selected);
    // Transforms the CAD art of the layer; of every typed non-guide top-level
    // layer; moves it by (dx, dy) artwork points.
    ASErr TransformLayerCadArt(AILayerHandle layer, const AIRealMatrix& matrix);
    ASErr TransformCadArt(const AIRealMatrix& matrix);
    ASErr MoveCadArt(double dx, double dy);
    // The union of the bounds (y up) of the bleed art of "CAD Bleed" layers
    // at or below the layer; of the whole document. All zero: none.
    ASErr GetBleedBounds(AILayerHandle layer, double* left, double* bottom, double* right, double* top);
    ASErr GetAllBleedBounds(double* left, double* bottom, double* right, double* top);
    // How imported lines of a line type are stroked while they are locked.
    struct LockedLineStyle {
        float red, green, blue;  // 0 to 1
        float dash[2];
        int32_t dashCount;  // 0: solid
        float width;
    };
    static LockedLineStyle GetLockedLineStyle(int32_t lineType);
    // The first top-level layer, or direct sublayer of one (a layer before
    // its sublayers), with that title and layer type; null (and 0) when none.
    ASErr FindTypedLayer(const char* title, const char* type, AILayerHandle* layer);

    // --- Document art written into a box design file (the box toolkit) --------
    // Compiled into the box toolkit only (plugins/boxtoolkit/ui/QX_CadExport.cpp).

    // True: the exports write design coordinates (through ArtworkToCad, when
    // the document holds a placed design); false: artwork points as
    // millimetres.
    void SetDesignCoordinates(bool design) { fDesignCoordinates = design; }
    bool GetDesignCoordinates() const { return fDesignCoordinates; }
    // Writes the art and everything in it: groups and compound paths as
    // groups, paths as lines and Beziers, texts as their outlines. `depth`
    // counts the groups met; `options` are the art iterator's walk options
    // for the art's contents. 0 or the first host error.
    ASErr ExportArt(BoxWriter* writer, AIArtHandle art, int32_t pointage, int32_t* depth, uint32_t options,
                    int32_t defaultType);
    // Writes one path in its line type (`defaultType` when its colour names
    // none): straight stretches as lines (none of zero length), curved ones
    // as Beziers, a closed path's closing stretch too. 0 or the host error.
    ASErr ExportPath(BoxWriter* writer, AIArtHandle path, int32_t pointage, int32_t defaultType);

private:
    // The data layer's art; null (and 0) without data layer.
    ASErr DataArt(AIArtHandle* art);
    // The key's text; the host's tag error when missing.
    static ASErr ReadKey(AIArtHandle art, const char* key, char* out, size_t size);
    static ASErr WriteKey(AIArtHandle art, const char* key, const char* value);

    HandleListPair& fLists;
    bool fDesignCoordinates = false;
};

// Whether the layer is typed and is not the 3D guide layer. The tag read's
// error is answered (the flag is then false); an untyped layer is one.
ASErr IsTypedNonGuideLayer(AILayerHandle layer, bool* flag);
