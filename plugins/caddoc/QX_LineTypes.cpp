// The structural line types of a design: their names both ways and how
// each is drawn. The table order matters: a code with a long and a short
// name answers the long one, and a name look-up takes the first match.
#include "plugins/caddoc/QX_CadDocumentToolkit.h"

#include <ctype.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "designlib/runtime/sys.h"
#include "framework/plugin/QX_CadDocument.h"

namespace {

struct LineTypeRow {
    int32_t code;
    const char* name;
};

const LineTypeRow kLineTypes[] = {
    {0, "Annotation"},
    {1, "Cut"},
    {2, "Crease"},
    {3, "Generic perf"},
    {4, "Partial cut"},
    {5, "Generic cut and crease"},
    {6, "Generic perf in channel"},
    {7, "Glue assist"},
    {8, "Reverse crease"},
    {9, "Reverse partial cut"},
    {10, "Print registration"},
    {11, "Outside Bleed"},
    {12, "Unknifed diecut"},
    {13, "Generic special rule"},
    {14, "Print images"},
    {15, "Partial cut and crease"},
    {16, "Half crease"},
    {17, "Nick"},
    {18, "Die etch"},
    {19, "Side bevel"},
    {20, "Dimensions and text"},
    {23, "Form lines 1"},
    {24, "Form lines 2"},
    {31, "Axes"},
    {32, "Construction line 3"},
    {33, "Construction line 2"},
    {34, "Construction line 1"},
    {85, "Outside Coating"},
    {92, "Upper stripping board"},
    {93, "Stripping rule"},
    {94, "Carrier rule"},
    {95, "Lower stripping board"},
    {96, "Scrap knife"},
    {97, "Usable limit of sheet"},
    {98, "Edge of sheet"},
    {100, "With grain crease"},
    {101, "Cross grain crease"},
    {102, "Crease end tool"},
    {103, "Periphery tool"},
    {104, "Chamfer tool"},
    {105, "With grain slot tool"},
    {106, "Cross grain slot tool"},
    {107, "Name tool"},
    {108, "Positioning hole tool"},
    {109, "Milling tool"},
    {110, "Counter mill outline"},
    {111, "Position holes tool 2"},
    {120, "Sample knife"},
    {121, "Sample partial cut knife"},
    {122, "Sample crease with grain"},
    {123, "Sample crease cross grain"},
    {124, "Sample pen 1"},
    {125, "Sample pen 2"},
    {126, "Sample pen 3"},
    {127, "Sample pen 4"},
    {128, "Sample reverse partial cut"},
    {129, "Sample reverse crease"},
    {130, "Sample reverse crease cross grain"},
    {130, "Sample rev crease cross"},
    {131, "Sample counter knife"},
    {132, "Sample counter router with grain"},
    {132, "Sample counter rout w grain"},
    {133, "Sample counter router cross grain"},
    {133, "Sample counter rout c grain"},
    {134, "Sample counter pen"},
    {140, "Tool 1"},
    {141, "Tool 2"},
    {142, "Tool 3"},
    {143, "Tool 4"},
    {144, "Tool 5"},
    {145, "Tool 6"},
    {146, "Tool 7"},
    {147, "Tool 8"},
    {148, "Tool 9"},
    {149, "Tool 10"},
    {150, "Tool 11"},
    {151, "Tool 12"},
    {152, "Tool 13"},
    {153, "Tool 14"},
    {154, "Tool 15"},
    {155, "Tool 16"},
    {156, "Tool 17"},
    {157, "Tool 18"},
    {158, "Tool 19"},
    {159, "Tool 20"},
    {160, "Tool 21"},
    {161, "Tool 22"},
    {162, "Tool 23"},
    {163, "Tool 24"},
    {164, "Tool 25"},
    {165, "Tool 26"},
    {166, "Tool 27"},
    {167, "Tool 28"},
    {168, "Tool 29"},
    {169, "Tool 30"},
    {170, "Die board edge"},
    {171, "Die registration hole"},
    {172, "Lead hole"},
    {173, "Unknifed lead in"},
    {174, "Die split"},
    {175, "Lower board edge"},
    {176, "Lower stripping hole"},
    {177, "Lower registration hole"},
    {178, "Lower etch"},
    {179, "Unknifed lower"},
    {180, "Hole inside modifier"},
    {181, "Hole outside modifier"},
    {182, "Hole interference"},
    {183, "Upper board edge"},
    {184, "Stripping block"},
    {185, "Block support pin"},
    {186, "Upper stripping rule"},
    {187, "Pusher base"},
    {188, "Pusher active part"},
    {189, "Pusher shoulder"},
    {190, "Pusher clearance"},
    {191, "Upper air hole"},
    {192, "Upper registration hole"},
    {193, "Upper etch"},
    {194, "Unknifed upper"},
    {195, "Front waste edge"},
    {196, "Front waste registration hole"},
    {197, "Front waste etch"},
    {198, "Blanker board edge"},
    {199, "Blanker pusher"},
    {200, "Blanker registration hole"},
    {201, "Blanker etch"},
    {202, "Unknifed blanker"},
    {203, "Stripping component alignment"},
    {203, "Strip comp align"},
    {204, "Stripping component carrier alignment"},
    {204, "Strip comp carrier align"},
    {205, "Tear"},
    {206, "Bend"},
    {207, "Annotation2"},
    {208, "Annotation3"},
    {209, "Annotation4"},
    {210, "Annotation5"},
    {211, "Glue"},
    {212, "Inside bleed"},
    {213, "Inside coating"},
    {214, "Delete under"},
    {215, "Size only"},
    {216, "Laser position holes"},
    {217, "Die bolt holes"},
    {218, "Balance knife"},
    {219, "Gripper fingers"},
    {220, "Ejection rubber profile"},
    {221, "Machined lines for rubber"},
    {222, "Rubber name"},
    {223, "Second height crease"},
    {224, "Matrix crease"},
    {225, "Sample 2nd height crease with grain"},
    {225, "Sample 2nd crease w grain"},
    {226, "Sample 2nd height crease cross grain"},
    {226, "Sample 2nd crease c grain"},
};

// Codes between these name special rules, which the table does not hold.
constexpr int32_t kFirstSpecialRule = 41;
constexpr int32_t kLastSpecialRule = 79;
constexpr int32_t kGenericSpecialRule = 13;
constexpr int32_t kUnknownLineType = 1;

struct LineTypeStyle {
    float red, green, blue;
    int32_t dashCount;
    float dash[6];
};

const LineTypeStyle kRed = {1, 0, 0, 0, {}};

// The style of each code that is not drawn red and solid.
const LineTypeStyle* StyleOf(int32_t code)
{
    static const LineTypeStyle green = {0, 1, 0, 0, {}};
    static const LineTypeStyle black = {0, 0, 0, 0, {}};
    static const LineTypeStyle perf = {0, 0, 1, 6, {50, 5, 5, 5, 5, 5}};
    static const LineTypeStyle partialCut = {0.59f, 0.24f, 0.64f, 0, {}};
    static const LineTypeStyle cutAndCrease = {1, 0, 0, 6, {70, 7, 7, 7, 7, 7}};
    static const LineTypeStyle perfInChannel = {0.91f, 0.47f, 0, 6, {50, 5, 5, 5, 5, 5}};
    static const LineTypeStyle glueAssist = {0.46f, 0.49f, 0.29f, 0, {}};
    static const LineTypeStyle registration = {0.4f, 0.57f, 0.59f, 0, {}};
    static const LineTypeStyle specialRule = {0, 0, 0, 6, {50, 5, 5, 5, 5, 5}};
    static const LineTypeStyle printImages = {0, 0.98f, 1, 0, {}};
    static const LineTypeStyle partialCutAndCrease = {0.46f, 0.61f, 0.57f, 0, {}};
    static const LineTypeStyle halfCrease = {1, 0, 0, 2, {5, 5}};
    static const LineTypeStyle sideBevel = {1, 0.18f, 0.44f, 0, {}};
    static const LineTypeStyle blue = {0, 0, 1, 0, {}};
    static const LineTypeStyle magenta = {1, 0, 1, 0, {}};
    static const LineTypeStyle cyan = {0, 1, 1, 0, {}};
    static const LineTypeStyle glue = {0.94f, 0.51f, 0.11f, 0, {}};
    static const LineTypeStyle insideBleed = {0, 1, 0, 4, {20, 3, 3, 3}};
    static const LineTypeStyle insideCoating = {1, 0, 1, 4, {20, 3, 3, 3}};
    switch (code) {
    case 0:
    case 11:
        return &green;
    case 1:
    case 17:
    case 207:
        return &black;
    case 3:
        return &perf;
    case 4:
    case 9:
        return &partialCut;
    case 5:
        return &cutAndCrease;
    case 6:
        return &perfInChannel;
    case 7:
        return &glueAssist;
    case 10:
        return &registration;
    case 13:
        return &specialRule;
    case 14:
        return &printImages;
    case 15:
        return &partialCutAndCrease;
    case 16:
        return &halfCrease;
    case 19:
        return &sideBevel;
    case 20:
    case 209:
        return &blue;
    case 85:
        return &magenta;
    case 210:
        return &cyan;
    case 211:
        return &glue;
    case 212:
        return &insideBleed;
    case 213:
        return &insideCoating;
    default:
        return &kRed;
    }
}

std::string Lower(const char* text)
{
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return out;
}

// The byte length of the UTF-8 character that starts with `lead`; 1 for a
// byte that starts none, so that a stray byte is skipped on its own.
size_t CharacterLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2)
        return 2;
    return 1;
}

}  // namespace

void QX_CadDocumentToolkit::GetLineTypeName(int32_t code, char* out, size_t size)
{
    const char* name = "Unknown";
    if (code >= kFirstSpecialRule && code <= kLastSpecialRule) {
        name = "Special Rule";
    } else {
        for (const LineTypeRow& row : kLineTypes) {
            if (row.code == code) {
                name = row.name;
                break;
            }
        }
    }
    sysUtf8CopyCut(out, size, name);
}

bool QX_CadDocumentToolkit::GetLineTypeCode(const char* name, int32_t* code)
{
    *code = kUnknownLineType;
    if (!name)
        return false;
    std::string rest = Lower(name);
    // A colour named after an imported line reads "<prefix>morvex<sep><name>".
    size_t mark = rest.find("morvex");
    if (mark != std::string::npos) {
        size_t after = mark + strlen("morvex");
        // Nothing after the mark names nothing; the separator is one whole
        // character, however many bytes it takes.
        if (after >= rest.size())
            return false;
        after += CharacterLength(static_cast<unsigned char>(rest[after]));
        rest = after < rest.size() ? rest.substr(after) : std::string();
    }
    if (rest == "special rule") {
        *code = kGenericSpecialRule;
        return true;
    }
    for (const LineTypeRow& row : kLineTypes) {
        if (Lower(row.name) == rest) {
            *code = row.code;
            return true;
        }
    }
    return false;
}

void QX_CadDocumentToolkit::GetLineTypeStyle(int32_t code, float* red, float* green, float* blue, float** dash,
                                      int32_t* dashCount, float* width)
{
    const LineTypeStyle* style = StyleOf(code);
    *red = style->red;
    *green = style->green;
    *blue = style->blue;
    *width = 1.0f;
    *dashCount = style->dashCount;
    *dash = nullptr;
    if (style->dashCount > 0) {
        *dash = new float[style->dashCount];
        memcpy(*dash, style->dash, sizeof(float) * style->dashCount);
    }
}
