// Line types of a design: the 156 rows of names both ways, the special
// rules, names read off colour names, and how each type is drawn.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "plugins/caddoc/QX_CadDocumentToolkit.h"

namespace {

// The rows as the design lists them, code then quoted name.
const char kRows[] =
    "0 \"Annotation\", 1 \"Cut\", 2 \"Crease\", 3 \"Generic perf\", 4 \"Partial cut\", 5 \"Generic cut and "
    "crease\", "
    "6 \"Generic perf in channel\", 7 \"Glue assist\", 8 \"Reverse crease\", 9 \"Reverse partial cut\", "
    "10 \"Print registration\", 11 \"Outside Bleed\", 12 \"Unknifed diecut\", 13 \"Generic special rule\", "
    "14 \"Print images\", 15 \"Partial cut and crease\", 16 \"Half crease\", 17 \"Nick\", 18 \"Die etch\", "
    "19 \"Side bevel\", 20 \"Dimensions and text\", 23 \"Form lines 1\", 24 \"Form lines 2\", 31 \"Axes\", "
    "32 \"Construction line 3\", 33 \"Construction line 2\", 34 \"Construction line 1\", 85 \"Outside "
    "Coating\", "
    "92 \"Upper stripping board\", 93 \"Stripping rule\", 94 \"Carrier rule\", 95 \"Lower stripping board\", "
    "96 \"Scrap knife\", 97 \"Usable limit of sheet\", 98 \"Edge of sheet\", 100 \"With grain crease\", "
    "101 \"Cross grain crease\", 102 \"Crease end tool\", 103 \"Periphery tool\", 104 \"Chamfer tool\", "
    "105 \"With grain slot tool\", 106 \"Cross grain slot tool\", 107 \"Name tool\", "
    "108 \"Positioning hole tool\", 109 \"Milling tool\", 110 \"Counter mill outline\", "
    "111 \"Position holes tool 2\", 120 \"Sample knife\", 121 \"Sample partial cut knife\", "
    "122 \"Sample crease with grain\", 123 \"Sample crease cross grain\", 124 \"Sample pen 1\", "
    "125 \"Sample pen 2\", 126 \"Sample pen 3\", 127 \"Sample pen 4\", 128 \"Sample reverse partial cut\", "
    "129 \"Sample reverse crease\", 130 \"Sample reverse crease cross grain\", "
    "130 \"Sample rev crease cross\", 131 \"Sample counter knife\", 132 \"Sample counter router with "
    "grain\", "
    "132 \"Sample counter rout w grain\", 133 \"Sample counter router cross grain\", "
    "133 \"Sample counter rout c grain\", 134 \"Sample counter pen\", 140 \"Tool 1\", 141 \"Tool 2\", "
    "142 \"Tool 3\", 143 \"Tool 4\", 144 \"Tool 5\", 145 \"Tool 6\", 146 \"Tool 7\", 147 \"Tool 8\", 148 "
    "\"Tool 9\", "
    "149 \"Tool 10\", 150 \"Tool 11\", 151 \"Tool 12\", 152 \"Tool 13\", 153 \"Tool 14\", 154 \"Tool 15\", "
    "155 \"Tool 16\", 156 \"Tool 17\", 157 \"Tool 18\", 158 \"Tool 19\", 159 \"Tool 20\", 160 \"Tool 21\", "
    "161 \"Tool 22\", 162 \"Tool 23\", 163 \"Tool 24\", 164 \"Tool 25\", 165 \"Tool 26\", 166 \"Tool 27\", "
    "167 \"Tool 28\", 168 \"Tool 29\", 169 \"Tool 30\", 170 \"Die board edge\", 171 \"Die registration "
    "hole\", "
    "172 \"Lead hole\", 173 \"Unknifed lead in\", 174 \"Die split\", 175 \"Lower board edge\", "
    "176 \"Lower stripping hole\", 177 \"Lower registration hole\", 178 \"Lower etch\", 179 \"Unknifed "
    "lower\", "
    "180 \"Hole inside modifier\", 181 \"Hole outside modifier\", 182 \"Hole interference\", "
    "183 \"Upper board edge\", 184 \"Stripping block\", 185 \"Block support pin\", 186 \"Upper stripping "
    "rule\", "
    "187 \"Pusher base\", 188 \"Pusher active part\", 189 \"Pusher shoulder\", 190 \"Pusher clearance\", "
    "191 \"Upper air hole\", 192 \"Upper registration hole\", 193 \"Upper etch\", 194 \"Unknifed upper\", "
    "195 \"Front waste edge\", 196 \"Front waste registration hole\", 197 \"Front waste etch\", "
    "198 \"Blanker board edge\", 199 \"Blanker pusher\", 200 \"Blanker registration hole\", "
    "201 \"Blanker etch\", 202 \"Unknifed blanker\", 203 \"Stripping component alignment\", "
    "203 \"Strip comp align\", 204 \"Stripping component carrier alignment\", "
    "204 \"Strip comp carrier align\", 205 \"Tear\", 206 \"Bend\", 207 \"Annotation2\", 208 \"Annotation3\", "
    "209 \"Annotation4\", 210 \"Annotation5\", 211 \"Glue\", 212 \"Inside bleed\", 213 \"Inside coating\", "
    "214 \"Delete under\", 215 \"Size only\", 216 \"Laser position holes\", 217 \"Die bolt holes\", "
    "218 \"Balance knife\", 219 \"Gripper fingers\", 220 \"Ejection rubber profile\", "
    "221 \"Machined lines for rubber\", 222 \"Rubber name\", 223 \"Second height crease\", "
    "224 \"Matrix crease\", 225 \"Sample 2nd height crease with grain\", 225 \"Sample 2nd crease w grain\", "
    "226 \"Sample 2nd height crease cross grain\", 226 \"Sample 2nd crease c grain\"";

std::vector<std::pair<int, std::string>> Rows()
{
    std::vector<std::pair<int, std::string>> rows;
    std::string text = kRows;
    size_t at = 0;
    while (at < text.size()) {
        size_t open = text.find('"', at);
        size_t close = text.find('"', open + 1);
        if (open == std::string::npos || close == std::string::npos)
            break;
        size_t digits = text.find_first_of("0123456789", at);
        rows.emplace_back(std::stoi(text.substr(digits, open - digits)), text.substr(open + 1, close - open - 1));
        at = close + 1;
    }
    return rows;
}

std::string NameOf(int code)
{
    char name[64];
    QX_CadDocumentToolkit::GetLineTypeName(code, name, sizeof name);
    return name;
}

TEST(LineTypes, EveryRowBothWays)
{
    auto rows = Rows();
    ASSERT_EQ(156u, rows.size());
    std::map<int, std::string> firstName;
    for (const auto& [code, name] : rows) {
        firstName.emplace(code, name);
        int32_t found = -1;
        EXPECT_TRUE(QX_CadDocumentToolkit::GetLineTypeCode(name.c_str(), &found)) << name;
        EXPECT_EQ(code, found) << name;
    }
    for (const auto& [code, name] : firstName)
        EXPECT_EQ(name, NameOf(code)) << code;
}

TEST(LineTypes, NamesOfCodesOutsideTheTable)
{
    for (int code = 41; code <= 79; ++code)
        EXPECT_EQ("Special Rule", NameOf(code)) << code;
    for (int code : {21, 22, 40, 80, 99, 227, -1})
        EXPECT_EQ("Unknown", NameOf(code)) << code;
    // A short buffer holds the start of the name.
    char cut[5];
    QX_CadDocumentToolkit::GetLineTypeName(130, cut, sizeof cut);
    EXPECT_STREQ("Samp", cut);
}

TEST(LineTypes, CodesOfNames)
{
    struct Case {
        const char* name;
        bool known;
        int32_t code;
    };
    const Case cases[] = {
        {"SAMPLE REV CREASE CROSS", true, 130},
        {"Sample reverse crease cross grain", true, 130},
        {"Special Rule", true, 13},
        {"special rule", true, 13},
        {"Generic special rule", true, 13},
        {"Cut Locked", false, 1},  // the colour suffix is the caller's to drop
        {"No such rule", false, 1},
        {"", false, 1},
        // A colour name: what follows "morvex" and one separator.
        {"MorvexCAD_Cut", false, 1},
        {"xmorvex_cut", true, 1},
        {"Zmorvex Crease", true, 2},
        {"morvex-special rule", true, 13},
        {"morvex_Tool 30", true, 169},
        {"morvex\xC2\xA0" "Crease", true, 2},  // a two-byte separator
        {"morvex\xE2\x80\x94Nick", true, 17},
        // Nothing after the mark, or only the separator: nothing named.
        {"Crease morvex", false, 1},
        {"morvex", false, 1},
        {"morvex_", false, 1},
        {"morvex\xC2", false, 1},  // a separator cut inside its bytes
        {"morvex\xE2\x80", false, 1},
    };
    for (const Case& c : cases) {
        int32_t code = -1;
        EXPECT_EQ(c.known, QX_CadDocumentToolkit::GetLineTypeCode(c.name, &code)) << c.name;
        EXPECT_EQ(c.code, code) << c.name;
    }
}

TEST(LineTypes, DrawingStyles)
{
    struct Case {
        std::vector<int> codes;
        float red, green, blue;
        std::vector<float> dash;
    };
    const Case cases[] = {
        {{0, 11}, 0, 1, 0, {}},
        {{1, 17, 207}, 0, 0, 0, {}},
        {{3}, 0, 0, 1, {50, 5, 5, 5, 5, 5}},
        {{4, 9}, 0.59f, 0.24f, 0.64f, {}},
        {{5}, 1, 0, 0, {70, 7, 7, 7, 7, 7}},
        {{6}, 0.91f, 0.47f, 0, {50, 5, 5, 5, 5, 5}},
        {{7}, 0.46f, 0.49f, 0.29f, {}},
        {{10}, 0.4f, 0.57f, 0.59f, {}},
        {{13}, 0, 0, 0, {50, 5, 5, 5, 5, 5}},
        {{14}, 0, 0.98f, 1, {}},
        {{15}, 0.46f, 0.61f, 0.57f, {}},
        {{16}, 1, 0, 0, {5, 5}},
        {{19}, 1, 0.18f, 0.44f, {}},
        {{20, 209}, 0, 0, 1, {}},
        {{85}, 1, 0, 1, {}},
        {{210}, 0, 1, 1, {}},
        {{211}, 0.94f, 0.51f, 0.11f, {}},
        {{212}, 0, 1, 0, {20, 3, 3, 3}},
        {{213}, 1, 0, 1, {20, 3, 3, 3}},
        {{2, 8, 12, 18, 45, 130, 208, 999}, 1, 0, 0, {}},
    };
    for (const Case& c : cases) {
        for (int code : c.codes) {
            SCOPED_TRACE(code);
            float red = -1, green = -1, blue = -1, width = -1;
            float* dash = reinterpret_cast<float*>(1);
            int32_t count = -1;
            QX_CadDocumentToolkit::GetLineTypeStyle(code, &red, &green, &blue, &dash, &count, &width);
            EXPECT_FLOAT_EQ(c.red, red);
            EXPECT_FLOAT_EQ(c.green, green);
            EXPECT_FLOAT_EQ(c.blue, blue);
            EXPECT_FLOAT_EQ(1.0f, width);
            ASSERT_EQ(static_cast<int32_t>(c.dash.size()), count);
            if (c.dash.empty())
                EXPECT_EQ(nullptr, dash);
            else
                EXPECT_EQ(c.dash, std::vector<float>(dash, dash + count));
            delete[] dash;
        }
    }
}

}  // namespace
