// The host suites the plug-ins ask for at start-up, as named sets. Each
// plug-in asks for its sets in the order its list below gives them, and its
// code calls no suite outside them (the start-up tests hold every plug-in to
// that through the stand-in host's record of the suites it acquires).
#pragma once

#include <stddef.h>

struct HostSuiteSet {
    const char* name;
    const char* const* suites;
    size_t count;
};

template <size_t N>
constexpr HostSuiteSet MakeHostSuiteSet(const char* name, const char* const (&suites)[N])
{
    return {name, suites, N};
}

// What all three plug-ins call: art, layers, paths, menus, tools, notifiers,
// the dialog manager, documents and their views, and the text model the
// designs' texts are read through.
inline constexpr const char* kCommonSuites[] = {
    "AI Art Suite",
    "AI Menu Suite",
    "AI Layer Suite",
    "AI Path Suite",
    "AI Path Style Suite",
    "AI Runtime Suite",
    "AI User Suite",
    "SP Basic Suite",
    "AI Custom Color Suite",
    "AI Tag Suite",
    "AI Real Math Suite",
    "AI Real Bezier Suite",
    "AI Transform Art Suite",
    "AI Preference Suite",
    "AI Notifier Suite",
    "ADM Basic Suite",
    "ADM List Suite",
    "ADM Dialog Suite",
    "ADM Dialog Group Suite",
    "ADM Drawer Suite",
    "ADM Entry Suite",
    "ADM List Entry Suite",
    "ADM Icon Suite",
    "ADM Item Suite",
    "ADM Notifier Suite",
    "ADM Tracker Suite",
    "AI Tool Suite",
    "AI Art Set Suite",
    "AI Cursor Snap Suite",
    "AI Document View Suite",
    "AI Document Suite",
    "AI Pathfinder Suite",
    "AI Annotator Suite",
    "AI Swatch List Suite",
    "AI Folders Suite",
    "AI Color Conversion Suite",
    "AI Dictionary Suite",
    "AI Plugin Group Suite",
    "AI Action Manager Suite",
    "AI URL Suite",
    "AIATE Paint Suite",
    "AI Text Frame Suite",
    "ATE ApplicationPaint Suite",
    "ATE ArrayApplicationPaintRef Suite",
    "ATE CharFeatures Suite",
    "ATE TextFrame Suite",
    "ATE TextRange Suite",
    "ATE Story Suite",
    "ATE TextRunsIterator Suite",
    "SP Suites Suite",
};

// Artwork rasterised into textures, placed files, patterns and symbols,
// masks, gradients and the drawing of art: the 3D viewer's and the box
// toolkit's.
inline constexpr const char* kArtRasterSuites[] = {
    "AI Art Style Suite",
    "AI Art Style Parser Suite",
    "ADM Image Suite",
    "AI Raster Suite",
    "AI Rasterize Suite",
    "SP Blocks Suite",
    "AI Pattern Suite",
    "AI Placed Suite",
    "AI Hit Test Suite",
    "AI Hard Soft Suite",
    "AI Plugin Suite",
    "AI Timer Suite",
    "AI Mask Suite",
    "AI Entry Suite",
    "AI Gradient Suite",
    "AI Draw Art Suite",
    "AI Symbol Suite",
    "ATE CharInspector Suite",
    "AI Legacy Text Conversion Suite",
};

// Fonts, paragraphs and text lines: what the import needs of the texts it
// places.
inline constexpr const char* kTextSuites[] = {
    "AI Font Suite",
    "ATE DocumentTextResources Suite",
    "ATE Font Suite",
    "ATE ParaFeatures Suite",
    "ATE TextFramesIterator Suite",
    "ATE TextRanges Suite",
    "ATE TextRangesIterator Suite",
    "ATE TextLine Suite",
    "ATE TextLinesIterator Suite",
    "ATE Paragraph Suite",
    "ATE ParagraphsIterator Suite",
};

// The toolkit's own undo entries.
inline constexpr const char* kUndoSuite[] = {
    "AI Undo Suite",
};

// The import asks for the dialog group suite a second time, as it always
// did (the framework acquires a suite once however often it is asked for).
inline constexpr const char* kImportRepeatedSuites[] = {
    "ADM Dialog Group Suite",
};

// What the framework compiled into each plug-in acquires for itself,
// whatever the plug-in asks for: the entry's host check (runtime), the
// plug-in base's access check and start-up set, the dialog kit's suites, and
// the file format suite its format wrapper asks for when a plug-in adds a
// format. Each may be acquired once more than a plug-in's own ask.
inline constexpr const char* kFrameworkOwnSuites[] = {
    "AI Runtime Suite",
    "SP Access Suite",
    "AI Notifier Suite",
    "ADM Basic Suite",
    "ADM Dialog Suite",
    "ADM Item Suite",
    "AI Folders Suite",
    "AI File Path Suite",
    "AI Unicode String Suite",
    "SP Blocks Suite",
    "AI File Format Suite",
};

inline constexpr HostSuiteSet kViewerSuiteSets[] = {
    MakeHostSuiteSet("common", kCommonSuites),
    MakeHostSuiteSet("art and raster", kArtRasterSuites),
};

inline constexpr HostSuiteSet kToolkitSuiteSets[] = {
    MakeHostSuiteSet("common", kCommonSuites),
    MakeHostSuiteSet("art and raster", kArtRasterSuites),
    MakeHostSuiteSet("undo", kUndoSuite),
};

inline constexpr HostSuiteSet kImportSuiteSets[] = {
    MakeHostSuiteSet("common", kCommonSuites),
    MakeHostSuiteSet("text", kTextSuites),
    MakeHostSuiteSet("import repeat", kImportRepeatedSuites),
};
