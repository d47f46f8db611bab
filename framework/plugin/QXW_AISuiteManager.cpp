// The suite table of each host generation and the manager that acquires and
// releases its needed rows around the outermost message.
#include "framework/plugin/QXW_AISuiteManager.h"

#include <string.h>

#include "framework/plugin/QXW_HostVersion.h"

QXW_SuiteRef<SPBasicSuite> sSPBasic;
QXW_SuiteRef<SPAccessSuite> sSPAccess;
QXW_SuiteRef<AIRuntimeSuite> sAIRuntime;
QXW_SuiteRef<AINotifierSuite> sAINotifier;
QXW_SuiteRef<AITimerSuite> sAITimer;
QXW_SuiteRef<AIMenuSuite> sAIMenu;
QXW_SuiteRef<AIURLSuite> sAIURL;
QXW_SuiteRef<AIToolSuite> sAITool;
QXW_SuiteRef<AIAnnotatorSuite> sAIAnnotator;
QXW_SuiteRef<AIFoldersSuite> sAIFolders;
QXW_SuiteRef<AIFilePathSuite> sAIFilePath;
QXW_SuiteRef<AIUnicodeStringSuite> sAIUnicodeString;
QXW_SuiteRef<AIUserSuite> sAIUser;
QXW_SuiteRef<AIDocumentSuite> sAIDocument;
QXW_SuiteRef<AIArtSuite> sAIArt;
QXW_SuiteRef<AILayerSuite> sAILayer;
QXW_SuiteRef<AIArtStyleSuite> sAIArtStyle;
QXW_SuiteRef<AIArtStyleParserSuite> sAIArtStyleParser;
QXW_SuiteRef<AIPathSuite> sAIPath;
QXW_SuiteRef<AIPathStyleSuite> sAIPathStyle;
QXW_SuiteRef<AIPatternSuite> sAIPattern;
QXW_SuiteRef<AIPlacedSuite> sAIPlaced;
QXW_SuiteRef<AIPluginGroupSuite> sAIPluginGroup;
QXW_SuiteRef<AISymbolSuite> sAISymbol;
QXW_SuiteRef<AIEnvelopeSuite> sAIEnvelope;
QXW_SuiteRef<AITagSuite> sAITag;
QXW_SuiteRef<AIArtSetSuite> sAIArtSet;
QXW_SuiteRef<AIRealMathSuite> sAIRealMath;
QXW_SuiteRef<AIDocumentViewSuite> sAIDocumentView;
QXW_SuiteRef<AIDictionarySuite> sAIDictionary;
QXW_SuiteRef<AIMaskSuite> sAIMask;
QXW_SuiteRef<AITransformArtSuite> sAITransformArt;
QXW_SuiteRef<AIPreferenceSuite> sAIPreference;
QXW_SuiteRef<AICustomColorSuite> sAICustomColor;
QXW_SuiteRef<AISwatchListSuite> sAISwatchList;
QXW_SuiteRef<AIColorConversionSuite> sAIColorConversion;
QXW_SuiteRef<SPBlocksSuite> sSPBlocks;
QXW_SuiteRef<SPSuitesSuite> sSPSuites;
QXW_SuiteRef<AITextFrameSuite> sAITextFrame;
QXW_SuiteRef<ATETextRangeSuite> sATETextRange;
QXW_SuiteRef<ATECharFeaturesSuite> sATECharFeatures;
QXW_SuiteRef<ATETextRunsIteratorSuite> sATETextRunsIterator;
QXW_SuiteRef<ATEApplicationPaintSuite> sATEApplicationPaint;
QXW_SuiteRef<AIATEPaintSuite> sAIATEPaint;
QXW_SuiteRef<AIFileFormatSuite> sAIFileFormat;
QXW_SuiteRef<AIActionManagerSuite> sAIActionManager;

namespace {

// Every row any host generation has, in table order, with its version in the
// tables of hosts 15, 14 and 13 (0: the row is not in that host's table).
// Host 14 puts a second annotator row where 15 has the annotator drawer and
// the crop area where 15 has the artboard (after "AI Context Suite"); host 13
// has neither extra annotator row nor the last eight text-array rows.
struct MasterRow {
    const char* name;
    int32_t version15, version14, version13;
};

const MasterRow kMasterTable[] = {
    {"AI Notifier Suite", 1002, 1002, 1002},
    {"ADM Basic Suite", 8, 8, 8},
    {"ADM Dialog Suite", 10, 10, 10},
    {"ADM Dialog Group Suite", 3, 3, 3},
    {"ADM Drawer Suite", 7, 7, 6},
    {"ADM Entry Suite", 6, 6, 6},
    {"ADM List Entry Suite", 4, 4, 4},
    {"ADM Host Suite", 1, 1, 1},
    {"ADM Icon Suite", 2, 2, 2},
    {"ADM Image Suite", 2, 2, 2},
    {"ADM Item Suite", 9, 9, 9},
    {"ADM List Suite", 4, 4, 4},
    {"ADM Notifier Suite", 2, 2, 2},
    {"ADM Tracker Suite", 2, 2, 2},
    {"ADM Hierarchy List Suite", 1, 1, 1},
    {"AI Action Manager Suite", 1003, 1003, 1003},
    {"AI Annotator Suite", 1004, 1004, 1004},
    {"AI Annotator Drawer Suite", 1001, 0, 0},
    {"AI Annotator Suite", 0, 1001, 0},
    {"AI Artboard Suite", 1001, 0, 0},
    {"AI Art Suite", 1015, 1014, 1013},
    {"AI Art Set Suite", 1006, 1006, 1006},
    {"AI Art Style Suite", 1005, 1005, 1004},
    {"AI Art Style Parser Suite", 1006, 1005, 1004},
    {"AI Blend Style Suite", 1001, 1001, 1001},
    {"AI Block Suite", 1001, 1001, 1001},
    {"AI Cursor Snap Suite", 1003, 1003, 1002},
    {"AI Color Conversion Suite", 1008, 1008, 1008},
    {"AI Context Suite", 1001, 1001, 1001},
    {"AI Crop Area Suite", 0, 1002, 1001},
    {"AI Custom Color Suite", 1006, 1006, 1006},
    {"AI Data Filter Suite", 1001, 1001, 1001},
    {"AI Document Suite", 1012, 1011, 1010},
    {"AI Document View Suite", 1010, 1010, 1009},
    {"AI Document List Suite", 1001, 1001, 1001},
    {"AI Draw Art Suite", 1009, 1008, 1007},
    {"AI Entry Suite", 1005, 1004, 1004},
    {"AI Expand Suite", 1001, 1001, 1001},
    {"AI File Format Suite", 1001, 1001, 1001},
    {"AI Filter Suite", 1001, 1001, 1001},
    {"AI Fixed Math Suite", 1001, 1001, 1001},
    {"AI Folders Suite", 1003, 1003, 1003},
    {"AI Gradient Suite", 1007, 1007, 1006},
    {"AI Group Suite", 1001, 1001, 1001},
    {"AI Hard Soft Suite", 1003, 1002, 1002},
    {"AI Hit Test Suite", 1004, 1003, 1003},
    {"AI Layer Suite", 1011, 1011, 1011},
    {"AI Mac File Format Suite", 1001, 1001, 1001},
    {"AI Mac User Suite", 1001, 1001, 1001},
    {"AI Mask Suite", 1003, 1003, 1003},
    {"AI Mask Flattener Suite", 1001, 1001, 1001},
    {"AI Matching Art Suite", 1001, 1001, 1001},
    {"AI MdMemory Suite", 1001, 1001, 1001},
    {"AI Menu Suite", 1009, 1009, 1008},
    {"AI Mesh Suite", 1001, 1001, 1001},
    {"AI Mesh Patch Suite", 1001, 1001, 1001},
    {"AI Mesh Segment Suite", 1001, 1001, 1001},
    {"AI Mesh Vertex Suite", 1001, 1001, 1001},
    {"AI Name Space Suite", 1001, 1001, 1001},
    {"Override AI Color Conversion Suite", 1001, 1001, 1001},
    {"AI Paint Style Suite", 1001, 1001, 1001},
    {"AI Path Suite", 1009, 1008, 1007},
    {"AI Path Style Suite", 1011, 1010, 1009},
    {"AI Pathfinder Suite", 1004, 1004, 1004},
    {"AI Pattern Suite", 1008, 1008, 1008},
    {"AI Placed Suite", 1006, 1006, 1006},
    {"AI Platform Memory Suite", 1001, 1001, 1001},
    {"AI Plugin Suite", 1003, 1003, 1003},
    {"AI Plugin Group Suite", 1004, 1004, 1004},
    {"AI Preference Suite", 1004, 1004, 1004},
    {"AI Random Suite", 1001, 1001, 1001},
    {"AI Random Bell Curve Suite", 1001, 1001, 1001},
    {"AI Raster Suite", 1008, 1008, 1008},
    {"AI Rasterize Suite", 1007, 1007, 1007},
    {"AI Real Math Suite", 1001, 1001, 1001},
    {"AI Real Bezier Suite", 1002, 1002, 1002},
    {"AI Runtime Suite", 1010, 1010, 1009},
    {"AI Shape Construction Suite", 1001, 1001, 1001},
    {"AI String Pool Suite", 1001, 1001, 1001},
    {"AI Swatch List Suite", 1005, 1005, 1005},
    {"AI Swatch Group Suite", 1001, 1001, 1001},
    {"AI Swatch Libraries Suite", 1001, 1001, 1001},
    {"AI Symbol Suite", 1005, 1004, 1004},
    {"AI Tag Suite", 1002, 1002, 1002},
    {"AI Text Frame Suite", 1002, 1001, 1001},
    {"AIATE Paint Suite", 1001, 1001, 1001},
    {"AI ATE Text Util Suite", 1001, 1001, 1001},
    {"AI Legacy Text Conversion Suite", 1001, 1001, 1001},
    {"AI Font Suite", 1001, 1001, 1001},
    {"ATE ApplicationPaint Suite", 1, 1, 1},
    {"ATE CompFont Suite", 1, 1, 1},
    {"ATE CompFontClass Suite", 1, 1, 1},
    {"ATE CompFontClassSet Suite", 1, 1, 1},
    {"ATE CompFontComponent Suite", 1, 1, 1},
    {"ATE CompFontSet Suite", 1, 1, 1},
    {"ATE GlyphRun Suite", 1, 1, 1},
    {"ATE GlyphRunsIterator Suite", 1, 1, 1},
    {"ATE MojiKumi Suite", 1, 1, 1},
    {"ATE MojiKumiSet Suite", 1, 1, 1},
    {"ATE TextFrame Suite", 101, 101, 1},
    {"ATE TextFramesIterator Suite", 1, 1, 1},
    {"ATE TextLine Suite", 1, 1, 1},
    {"ATE TextLinesIterator Suite", 1, 1, 1},
    {"ATE TextResources Suite", 1, 1, 1},
    {"ATE ApplicationTextResources Suite", 1, 1, 1},
    {"ATE DocumentTextResources Suite", 1, 1, 1},
    {"ATE VersionInfo Suite", 1, 1, 1},
    {"ATE ArrayApplicationPaintRef Suite", 1, 1, 1},
    {"ATE ArrayReal Suite", 1, 1, 1},
    {"ATE ArrayBool Suite", 1, 1, 1},
    {"ATE ArrayInteger Suite", 1, 1, 1},
    {"ATE ArrayLineCapType Suite", 1, 1, 1},
    {"ATE ArrayFigureStyle Suite", 1, 1, 1},
    {"ATE ArrayLineJoinType Suite", 1, 1, 1},
    {"ATE ArrayWariChuJustification Suite", 1, 1, 1},
    {"ATE ArrayStyleRunAlignment Suite", 1, 1, 1},
    {"ATE ArrayAutoKernType Suite", 1, 1, 1},
    {"ATE ArrayBaselineDirection Suite", 1, 1, 1},
    {"ATE ArrayLanguage Suite", 1, 1, 1},
    {"ATE ArrayFontCapsOption Suite", 1, 1, 1},
    {"ATE ArrayFontBaselineOption Suite", 1, 1, 1},
    {"ATE ArrayFontOpenTypePositionOption Suite", 1, 1, 1},
    {"ATE ArrayUnderlinePosition Suite", 1, 1, 1},
    {"ATE ArrayStrikethroughPosition Suite", 1, 1, 1},
    {"ATE ArrayParagraphJustification Suite", 1, 1, 1},
    {"ATE ArrayArrayReal Suite", 1, 1, 1},
    {"ATE ArrayBurasagariType Suite", 1, 1, 1},
    {"ATE ArrayPreferredKinsokuOrder Suite", 1, 1, 1},
    {"ATE ArrayKinsokuRef Suite", 1, 1, 1},
    {"ATE ArrayMojiKumiRef Suite", 1, 1, 1},
    {"ATE ArrayMojiKumiSetRef Suite", 1, 1, 1},
    {"ATE ArrayTabStopsRef Suite", 1, 1, 1},
    {"ATE ArrayLeadingType Suite", 1, 1, 1},
    {"ATE ArrayFontRef Suite", 1, 1, 1},
    {"ATE ArrayGlyphID Suite", 1, 1, 1},
    {"ATE ArrayRealPoint Suite", 1, 1, 1},
    {"ATE ArrayRealMatrix Suite", 1, 1, 1},
    {"ATE CharFeatures Suite", 101, 101, 1},
    {"ATE CharInspector Suite", 101, 101, 1},
    {"ATE CharStyle Suite", 1, 1, 1},
    {"ATE CharStyles Suite", 1, 1, 1},
    {"ATE CharStylesIterator Suite", 1, 1, 1},
    {"ATE Find Suite", 1, 1, 1},
    {"ATE Font Suite", 1, 1, 1},
    {"ATE Glyph Suite", 1, 1, 1},
    {"ATE Glyphs Suite", 1, 1, 1},
    {"ATE GlyphsIterator Suite", 1, 1, 1},
    {"ATE Kinsoku Suite", 1, 1, 1},
    {"ATE KinsokuSet Suite", 1, 1, 1},
    {"ATE ParaFeatures Suite", 1, 1, 1},
    {"ATE Paragraph Suite", 1, 1, 1},
    {"ATE ParagraphsIterator Suite", 1, 1, 1},
    {"ATE ParaInspector Suite", 1, 1, 1},
    {"ATE ParaStyle Suite", 1, 1, 1},
    {"ATE ParaStyles Suite", 1, 1, 1},
    {"ATE ParaStylesIterator Suite", 1, 1, 1},
    {"ATE Spell Suite", 1, 1, 1},
    {"ATE Stories Suite", 1, 1, 1},
    {"ATE Story Suite", 1, 1, 1},
    {"ATE TabStop Suite", 1, 1, 1},
    {"ATE TabStops Suite", 1, 1, 1},
    {"ATE TabStopsIterator Suite", 1, 1, 1},
    {"ATE TextRange Suite", 1, 1, 1},
    {"ATE TextRanges Suite", 1, 1, 1},
    {"ATE TextRangesIterator Suite", 1, 1, 1},
    {"ATE TextRunsIterator Suite", 1, 1, 1},
    {"ATE WordsIterator Suite", 1, 1, 1},
    {"AI Timer Suite", 1003, 1003, 1003},
    {"AI Tool Suite", 1011, 1010, 1010},
    {"AI Toolbox Suite", 1001, 1001, 1001},
    {"AI Transform Again Suite", 1001, 1001, 1001},
    {"AI Transform Art Suite", 1001, 1001, 1001},
    {"AI URL Suite", 1001, 1001, 1001},
    {"AI Undo Suite", 1001, 1001, 1001},
    {"AI User Suite", 1009, 1009, 1008},
    {"AI Array Suite", 1001, 1001, 1001},
    {"AI Dictionary Suite", 1006, 1006, 1006},
    {"AI Dictionary Iterator Suite", 1001, 1001, 1001},
    {"AS Help Suite", 1, 1, 1},
    {"AS Lib Suite", 1, 1, 1},
    {"AI UID Suite", 1001, 1001, 1001},
    {"AI UIDREF Suite", 1001, 1001, 1001},
    {"AI UID Utils Suite", 1001, 1001, 1001},
    {"SP Access Suite", 3, 3, 3},
    {"SP Adapters Suite", 1, 1, 1},
    {"SP Basic Suite", 4, 4, 4},
    {"SP Blocks Suite", 2, 2, 2},
    {"SP Block Debug Suite", 1, 1, 1},
    {"SP Caches Suite", 1, 1, 1},
    {"SP Files Suite", 1, 1, 1},
    {"SP Interface Suite", 1, 1, 1},
    {"SP Plug-ins Suite", 1, 1, 1},
    {"SP Properties Suite", 1, 1, 1},
    {"SP Runtime Suite", 1, 1, 1},
    {"SP Strings Suite", 1, 1, 1},
    {"SP Suites Suite", 2, 2, 2},
    {"AI FO Conversion Suite", 1001, 1001, 1001},
    {"AI Foreign Object Suite", 1001, 1001, 1001},
    {"AI Unicode String Suite", 1006, 1006, 1006},
    {"AI File Path Suite", 1002, 1002, 1002},
    {"AI Color Space Suite", 1001, 1001, 1001},
    {"AI Isolation Mode", 1001, 1001, 1001},
    {"ATE ArrayParagraphDirection Suite", 1, 1, 0},
    {"ATE ArrayJustificationMethod Suite", 1, 1, 0},
    {"ATE ArrayKashidas Suite", 1, 1, 0},
    {"ATE ArrayDirOverride Suite", 1, 1, 0},
    {"ATE ArrayDigitSet Suite", 1, 1, 0},
    {"ATE ArrayDiacVPos Suite", 1, 1, 0},
    {"ATE ArrayLine Suite", 1, 1, 0},
    {"ATE ArrayComposerEngine Suite", 1, 1, 0},
    {"AI Envelope Suite", 1001, 1001, 1001},
};

constexpr size_t kMasterRows = sizeof kMasterTable / sizeof kMasterTable[0];

// The rows whose references have a name in code; every other row keeps its
// reference in an anonymous slot. Only the first row of a name is named.
struct NamedReference {
    const char* name;
    const void** reference;
};

const NamedReference kNamedReferences[] = {
    {kSPBasicSuite, &sSPBasic.ptr},
    {kSPAccessSuite, &sSPAccess.ptr},
    {kAIRuntimeSuite, &sAIRuntime.ptr},
    {kAINotifierSuite, &sAINotifier.ptr},
    {kAIFileFormatSuite, &sAIFileFormat.ptr},
    {kAIActionManagerSuite, &sAIActionManager.ptr},
    {kAITimerSuite, &sAITimer.ptr},
    {kAIToolSuite, &sAITool.ptr},
    {kAIAnnotatorSuite, &sAIAnnotator.ptr},
    {kAIFoldersSuite, &sAIFolders.ptr},
    {kAIFilePathSuite, &sAIFilePath.ptr},
    {kAIUnicodeStringSuite, &sAIUnicodeString.ptr},
    {kAIUserSuite, &sAIUser.ptr},
    {kAIDocumentSuite, &sAIDocument.ptr},
    {kAIArtSuite, &sAIArt.ptr},
    {kAILayerSuite, &sAILayer.ptr},
    {kAIArtStyleSuite, &sAIArtStyle.ptr},
    {kAIArtStyleParserSuite, &sAIArtStyleParser.ptr},
    {kAIPathSuite, &sAIPath.ptr},
    {kAIPathStyleSuite, &sAIPathStyle.ptr},
    {kAIPatternSuite, &sAIPattern.ptr},
    {kAIPlacedSuite, &sAIPlaced.ptr},
    {kAIPluginGroupSuite, &sAIPluginGroup.ptr},
    {kAISymbolSuite, &sAISymbol.ptr},
    {kAIEnvelopeSuite, &sAIEnvelope.ptr},
    {kAITagSuite, &sAITag.ptr},
    {kAIArtSetSuite, &sAIArtSet.ptr},
    {kAIRealMathSuite, &sAIRealMath.ptr},
    {kAIDocumentViewSuite, &sAIDocumentView.ptr},
    {kAIDictionarySuite, &sAIDictionary.ptr},
    {kAIMaskSuite, &sAIMask.ptr},
    {kAITransformArtSuite, &sAITransformArt.ptr},
    {kAIMenuSuite, &sAIMenu.ptr},
    {kAIURLSuite, &sAIURL.ptr},
    {kAIPreferenceSuite, &sAIPreference.ptr},
    {kAICustomColorSuite, &sAICustomColor.ptr},
    {kAISwatchListSuite, &sAISwatchList.ptr},
    {kAIColorConversionSuite, &sAIColorConversion.ptr},
    {kSPBlocksSuite, &sSPBlocks.ptr},
    {kSPSuitesSuite, &sSPSuites.ptr},
    {kAITextFrameSuite, &sAITextFrame.ptr},
    {kATETextRangeSuite, &sATETextRange.ptr},
    {kATECharFeaturesSuite, &sATECharFeatures.ptr},
    {kATETextRunsIteratorSuite, &sATETextRunsIterator.ptr},
    {kATEApplicationPaintSuite, &sATEApplicationPaint.ptr},
    {kAIATEPaintSuite, &sAIATEPaint.ptr},
};

const void* sUnnamedReferences[kMasterRows];

int32_t VersionIn(const MasterRow& row, int hostVersion)
{
    switch (hostVersion) {
    case 15:
        return row.version15;
    case 14:
        return row.version14;
    case 13:
        return row.version13;
    default:
        return 0;
    }
}

std::vector<QXW_SuiteRow> BuildLiveTable()
{
    std::vector<QXW_SuiteRow> rows;
    size_t unnamed = 0;
    for (const QXW_SuiteRowEntry& entry : QXW_SuiteTableOf(KV_HOST_VERSION)) {
        const void** reference = nullptr;
        for (const NamedReference& named : kNamedReferences) {
            if (strcmp(named.name, entry.name) != 0)
                continue;
            bool taken = false;
            for (const QXW_SuiteRow& row : rows)
                taken = taken || row.reference == named.reference;
            if (!taken)
                reference = named.reference;
            break;
        }
        if (!reference)
            reference = &sUnnamedReferences[unnamed++];
        rows.push_back({entry.name, entry.version, reference, false});
    }
    return rows;
}

}  // namespace

std::vector<QXW_SuiteRowEntry> QXW_SuiteTableOf(int hostVersion)
{
    std::vector<QXW_SuiteRowEntry> rows;
    for (const MasterRow& row : kMasterTable) {
        int32_t version = VersionIn(row, hostVersion);
        if (version != 0)
            rows.push_back({row.name, version});
    }
    return rows;
}

QXW_SuiteRow* QXW_SuiteTable(size_t* count)
{
    static std::vector<QXW_SuiteRow> table = BuildLiveTable();
    if (count)
        *count = table.size();
    return table.data();
}

QXW_AISuiteManager& QXW_AISuiteManager::Instance()
{
    static QXW_AISuiteManager manager;
    return manager;
}

QXW_AISuiteManager::QXW_AISuiteManager() : fLevel(0), fBasic(nullptr)
{
    size_t count = 0;
    QXW_SuiteRow* rows = QXW_SuiteTable(&count);
    for (size_t i = 0; i < count; ++i) {
        *rows[i].reference = nullptr;
        rows[i].needed = false;
    }
}

QXW_AISuiteManager::~QXW_AISuiteManager()
{}

void QXW_AISuiteManager::Reset()
{
    fLevel = 0;
    fBasic = nullptr;
}

namespace {
uint32_t sGeneration = 0;
}  // namespace

void QXW_AISuiteManager::BeginGeneration()
{
    ++sGeneration;
    fLevel = 0;
    size_t count = 0;
    QXW_SuiteRow* rows = QXW_SuiteTable(&count);
    for (size_t i = 0; i < count; ++i) {
        rows[i].needed = false;
        if (rows[i].reference != &sSPBasic.ptr)
            *rows[i].reference = nullptr;
    }
}

uint32_t QXW_AISuiteManager::Generation()
{
    return sGeneration;
}

void QXW_AISuiteManager::SetBasicSuite(const SPBasicSuite* basic)
{
    fBasic = basic;
    sSPBasic = basic;
}

// Acquires one row through the manager's own basic suite (never through the
// shared current-basic variable, which the "SP Basic Suite" row itself may be
// changing). A missing basic suite is a failure, not a call through null.
ASErr QXW_AISuiteManager::Acquire(QXW_SuiteRow& row)
{
    if (!fBasic || !fBasic->AcquireSuite)
        return kSPBadParameterError;
    const void* suite = nullptr;
    ASErr error = fBasic->AcquireSuite(row.name, row.version, &suite);
    if (error)
        suite = nullptr;
    // A failed acquisition of the basic suite row must not take away the
    // current basic suite that every comparison goes through.
    if (suite || row.reference != &sSPBasic.ptr)
        *row.reference = suite;
    return error;
}

ASErr QXW_AISuiteManager::Require(const char* name, int32_t version)
{
    if (!name)
        return 1;
    size_t count = 0;
    QXW_SuiteRow* rows = QXW_SuiteTable(&count);
    for (size_t i = 0; i < count; ++i) {
        QXW_SuiteRow& row = rows[i];
        if (strcmp(row.name, name) != 0 || (version != -1 && row.version != version))
            continue;
        // A needed row whose acquisition failed earlier has a null reference;
        // since the level never returns to 0 in a plug-in's life, it is tried
        // again here rather than waiting for an AcquireAll that acquires nothing.
        bool acquired = row.needed && *row.reference != nullptr;
        row.needed = true;
        if (acquired || fLevel < 1)
            return 0;
        return Acquire(row);
    }
    return 1;
}

ASErr QXW_AISuiteManager::AcquireAll()
{
    ASErr result = 0;
    if (fLevel == 0) {
        size_t count = 0;
        QXW_SuiteRow* rows = QXW_SuiteTable(&count);
        for (size_t i = 0; i < count; ++i) {
            if (!rows[i].needed)
                continue;
            result = Acquire(rows[i]);
            if (result)
                break;
        }
    }
    ++fLevel;
    return result;
}

ASErr QXW_AISuiteManager::ReleaseAll()
{
    ASErr result = 0;
    if (fLevel == 1) {
        size_t count = 0;
        QXW_SuiteRow* rows = QXW_SuiteTable(&count);
        // Release first, clear afterwards: clearing while walking would take the
        // basic suite away from the releases of the rows that follow its row.
        for (size_t i = 0; i < count; ++i) {
            if (!rows[i].needed || !*rows[i].reference)
                continue;
            result = fBasic && fBasic->ReleaseSuite ? fBasic->ReleaseSuite(rows[i].name, rows[i].version)
                                                    : kSPBadParameterError;
        }
        // The current basic suite stays: every message sets it anew.
        for (size_t i = 0; i < count; ++i)
            if (rows[i].reference != &sSPBasic.ptr)
                *rows[i].reference = nullptr;
    }
    --fLevel;
    return result;
}
