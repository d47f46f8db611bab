// The 3D model of one placed design file. The holder folds a box design file
// through the fold interface into a D3_Carton (one panel per fold panel, the
// folded points giving the shape and the flat points the texture
// coordinates); a file the fold interface cannot open is read as a
// bag-model file into a D3_Bag. Failure is reported by throwing one of the
// load codes below, an int32_t by value, that the viewer turns into a
// message. A holder whose constructor threw owns nothing.
#pragma once

#include "carton3d/QX_FoldCalls.h"

#include <cstdint>
#include <string>

class D3X_Solid;
class D3_Bag;
class D3_Carton;

class QX_LoadedModel {
public:
    char* path = nullptr;        // owned; set only when loading succeeded
    D3X_Solid* model = nullptr;  // owned
    bool fold90 = false;         // no base panel: every crease folded 90 degrees

    // The load codes. Their numbers are what callers that catch them have
    // always been given; 6, 9, 13 and 14 are the fold check's own codes.
    // The fold interface could not open the file, and it is no bag-model
    // file with a surface either.
    static constexpr int32_t kUnreadable = 1;
    // The design opened but no carton could be made of it: a fold check
    // code other than the two below, or panel geometry that does not fit.
    static constexpr int32_t kNoCarton = 2;
    static constexpr int32_t kOpenCuts = 6;       // the cut lines form no closed outline
    static constexpr int32_t kCurvedCreases = 9;  // the design has curved creases
    // Its special rules expand to more pieces than a design may.
    static constexpr int32_t kExpandsTooFar = 14;
    // The fold build reached one of its work bounds and refused the design.
    static constexpr int32_t kWorkBound = 13;

    // Through the fold engine.
    explicit QX_LoadedModel(const char* filePath);
    // Through the given fold-interface table.
    QX_LoadedModel(const char* filePath, const QX_FoldCalls& calls);
    ~QX_LoadedModel();

    // The folder of the reflection maps' images for the bag models loaded
    // from now on (the viewer's resources' "Textures"); empty: none.
    static void SetTexturesFolder(const std::string& folder);
    static const std::string& GetTexturesFolder();
    QX_LoadedModel(const QX_LoadedModel&) = delete;
    QX_LoadedModel& operator=(const QX_LoadedModel&) = delete;
};

// Folds the box design file into a new carton. Null with openedAsDesign
// false: the fold interface did not open the file. Null with openedAsDesign
// true: no carton could be made; checkCode holds the fold check's code when
// that failed, else 0. hasBasePanel is written only when the check passed.
// The session is cleaned up on every path.
D3_Carton* BuildCartonFromBoxFile(const char* path, bool& hasBasePanel, bool& openedAsDesign,
                                  int32_t& checkCode, const QX_FoldCalls& calls);

// Adds panels 1 .. panelCount of a folded session to the carton, in order
// (panel i becomes surface i - 1 with id i); the first triangle of
// basePanel sets the up vector. Stops at the first panel whose placed and
// flat geometry do not fit together (different triangle or point counts, a
// negative count, an index outside the points) and returns false; the
// panels made before it stay. Every geometry fetched is freed.
bool QX_AddFoldedPanels(D3_Carton* carton, FoldSession* session, const QX_FoldCalls& calls,
                        int32_t panelCount, int32_t basePanel);

// Reads a bag-model file (appearance only, no CAD part) into a new bag with
// smooth shading, finished (glue visibility) when it got a surface. Null
// when it got none; ok tells whether the whole file was read.
// Its reflection map takes its images from `texturesFolder`.
D3_Bag* BuildBagFromBagFile(const char* path, bool& ok, const std::string& texturesFolder);
