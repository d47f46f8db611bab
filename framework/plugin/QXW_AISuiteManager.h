// The suite table and its manager. Every suite the framework and the plug-ins
// may use has one row in a fixed table (the host generation's own table); code
// marks the rows it needs, the manager acquires them when the outermost
// message starts and releases them when it ends. Each row owns one
// process-wide reference through which all code calls that suite.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "platform/hostapi/aiactionmanager.h"
#include "platform/hostapi/aiannotator.h"
#include "platform/hostapi/aiart.h"
#include "platform/hostapi/aiartset.h"
#include "platform/hostapi/aiartstyle.h"
#include "platform/hostapi/aiartstyleparser.h"
#include "platform/hostapi/aicolorconversion.h"
#include "platform/hostapi/aicustomcolor.h"
#include "platform/hostapi/aidictionary.h"
#include "platform/hostapi/aidocument.h"
#include "platform/hostapi/aidocumentview.h"
#include "platform/hostapi/aienvelope.h"
#include "platform/hostapi/aifileformat.h"
#include "platform/hostapi/aifilepath.h"
#include "platform/hostapi/aifolders.h"
#include "platform/hostapi/ailayer.h"
#include "platform/hostapi/aimask.h"
#include "platform/hostapi/aimenu.h"
#include "platform/hostapi/ainotifier.h"
#include "platform/hostapi/aipath.h"
#include "platform/hostapi/aipathstyle.h"
#include "platform/hostapi/aipattern.h"
#include "platform/hostapi/aiplaced.h"
#include "platform/hostapi/aiplugingroup.h"
#include "platform/hostapi/aipreference.h"
#include "platform/hostapi/airealmath.h"
#include "platform/hostapi/airuntime.h"
#include "platform/hostapi/aiswatchlist.h"
#include "platform/hostapi/aisymbol.h"
#include "platform/hostapi/aitag.h"
#include "platform/hostapi/aitextframe.h"
#include "platform/hostapi/aitimer.h"
#include "platform/hostapi/aitool.h"
#include "platform/hostapi/aitransformart.h"
#include "platform/hostapi/aiunicodestring.h"
#include "platform/hostapi/aiurl.h"
#include "platform/hostapi/aiuser.h"
#include "platform/hostapi/spaccess.h"
#include "platform/hostapi/spbasic.h"
#include "platform/hostapi/spblocks.h"
#include "platform/hostapi/spsuites.h"

// A process-wide suite reference: null whenever the suite is not acquired.
// Plain aggregate so that it is zero before any constructor runs.
template <class Suite>
struct QXW_SuiteRef {
    const void* ptr;

    const Suite* operator->() const { return static_cast<const Suite*>(ptr); }
    const Suite* get() const { return static_cast<const Suite*>(ptr); }
    explicit operator bool() const { return ptr != nullptr; }
    QXW_SuiteRef& operator=(const Suite* suite)
    {
        ptr = suite;
        return *this;
    }
};

// The references of the rows the framework calls. sSPBasic is also the
// current basic suite: every message makes its own basic suite current.
extern QXW_SuiteRef<SPBasicSuite> sSPBasic;
extern QXW_SuiteRef<SPAccessSuite> sSPAccess;
extern QXW_SuiteRef<AIRuntimeSuite> sAIRuntime;
extern QXW_SuiteRef<AINotifierSuite> sAINotifier;
extern QXW_SuiteRef<AITimerSuite> sAITimer;
extern QXW_SuiteRef<AIToolSuite> sAITool;
extern QXW_SuiteRef<AIAnnotatorSuite> sAIAnnotator;
extern QXW_SuiteRef<AIFoldersSuite> sAIFolders;
extern QXW_SuiteRef<AIFilePathSuite> sAIFilePath;
extern QXW_SuiteRef<AIUnicodeStringSuite> sAIUnicodeString;
extern QXW_SuiteRef<AIUserSuite> sAIUser;
extern QXW_SuiteRef<AIDocumentSuite> sAIDocument;
extern QXW_SuiteRef<AIArtSuite> sAIArt;
extern QXW_SuiteRef<AILayerSuite> sAILayer;
extern QXW_SuiteRef<AIArtStyleSuite> sAIArtStyle;
extern QXW_SuiteRef<AIArtStyleParserSuite> sAIArtStyleParser;
extern QXW_SuiteRef<AIPathSuite> sAIPath;
extern QXW_SuiteRef<AIPathStyleSuite> sAIPathStyle;
extern QXW_SuiteRef<AIPatternSuite> sAIPattern;
extern QXW_SuiteRef<AIPlacedSuite> sAIPlaced;
extern QXW_SuiteRef<AIPluginGroupSuite> sAIPluginGroup;
extern QXW_SuiteRef<AISymbolSuite> sAISymbol;
extern QXW_SuiteRef<AIEnvelopeSuite> sAIEnvelope;
extern QXW_SuiteRef<AITagSuite> sAITag;
extern QXW_SuiteRef<AIArtSetSuite> sAIArtSet;
extern QXW_SuiteRef<AIRealMathSuite> sAIRealMath;
extern QXW_SuiteRef<AIDocumentViewSuite> sAIDocumentView;
extern QXW_SuiteRef<AIDictionarySuite> sAIDictionary;
extern QXW_SuiteRef<AIMaskSuite> sAIMask;
extern QXW_SuiteRef<AITransformArtSuite> sAITransformArt;
extern QXW_SuiteRef<AIMenuSuite> sAIMenu;
extern QXW_SuiteRef<AIURLSuite> sAIURL;
extern QXW_SuiteRef<AIPreferenceSuite> sAIPreference;
extern QXW_SuiteRef<AICustomColorSuite> sAICustomColor;
extern QXW_SuiteRef<AISwatchListSuite> sAISwatchList;
extern QXW_SuiteRef<AIColorConversionSuite> sAIColorConversion;
extern QXW_SuiteRef<SPBlocksSuite> sSPBlocks;
extern QXW_SuiteRef<SPSuitesSuite> sSPSuites;
extern QXW_SuiteRef<AITextFrameSuite> sAITextFrame;
extern QXW_SuiteRef<ATETextRangeSuite> sATETextRange;
extern QXW_SuiteRef<ATECharFeaturesSuite> sATECharFeatures;
extern QXW_SuiteRef<ATETextRunsIteratorSuite> sATETextRunsIterator;
extern QXW_SuiteRef<ATEApplicationPaintSuite> sATEApplicationPaint;
extern QXW_SuiteRef<AIATEPaintSuite> sAIATEPaint;
extern QXW_SuiteRef<AIFileFormatSuite> sAIFileFormat;
extern QXW_SuiteRef<AIActionManagerSuite> sAIActionManager;

// One row of the live table.
struct QXW_SuiteRow {
    const char* name;
    int32_t version;
    const void** reference;
    bool needed;
};

// Name and version of one row, as a host generation's table lists them.
struct QXW_SuiteRowEntry {
    const char* name;
    int32_t version;
};

// The table of host generation 13, 14 or 15 (empty for any other).
std::vector<QXW_SuiteRowEntry> QXW_SuiteTableOf(int hostVersion);

// The live table of this build; `count` receives its number of rows.
QXW_SuiteRow* QXW_SuiteTable(size_t* count);

class QXW_AISuiteManager {
public:
    // The single manager, made on first use and destroyed at process exit.
    static QXW_AISuiteManager& Instance();

    // Level 0, no basic suite; clears the reference and the needed flag of
    // every row. Constructing a second manager therefore resets the table.
    QXW_AISuiteManager();
    virtual ~QXW_AISuiteManager();
    QXW_AISuiteManager(const QXW_AISuiteManager&) = delete;
    QXW_AISuiteManager& operator=(const QXW_AISuiteManager&) = delete;

    // Level 0, no basic suite; the rows stay as they are.
    void Reset();
    // A new generation of the plug-in: the host unloaded it and loads it
    // again, and in the same process the statics of the load before may
    // still hold what it needed and acquired. Every row forgets that (the
    // current basic suite excepted), as in a fresh load, and the level goes
    // back to 0. The plug-in object's construction starts each generation.
    void BeginGeneration();
    // The number of generations begun in this process.
    static uint32_t Generation();
    // Stores the basic suite for the manager's own calls and makes it the
    // current basic suite.
    void SetBasicSuite(const SPBasicSuite* basic);

    // Marks the first row of that name (and version, unless -1) as needed.
    // 1 when there is no such row. While a message is active (level >= 1) a row
    // that is not yet acquired is acquired at once and that result returned.
    ASErr Require(const char* name, int32_t version);
    // At level 0 acquires every needed row in table order, stopping at the
    // first failure; raises the level in every case. The last result.
    ASErr AcquireAll();
    // At level 1 releases every needed, acquired row and then clears the
    // references (the current basic suite excepted); lowers the level in every
    // case. The last release's result.
    ASErr ReleaseAll();

    int32_t Level() const { return fLevel; }
    const SPBasicSuite* BasicSuite() const { return fBasic; }

private:
    ASErr Acquire(QXW_SuiteRow& row);

    int32_t fLevel;
    const SPBasicSuite* fBasic;
};
