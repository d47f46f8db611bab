// The reader of stored guide planes: the texts the guide tool writes
// ("%f, %f, %f" and "%f") come back as the numbers written, as 32-bit
// floats; texts that do not hold a usable plane are refused whole.
#include <gtest/gtest.h>

#include <cmath>

#include "plugins/viewer3d/ui/QX_GuideGroupReader.h"

namespace {

struct GuideNormalCase {
    const char* text;
    bool ok;
    double x, y, z;
};

const GuideNormalCase kGuideNormalCases[] = {
    {"0.000000, 1.000000, 0.000000", true, 0, 1, 0},
    {"0.707107, -0.707107, 0.000000", true, 0.707107f, -0.707107f, 0},
    {"1,2,3", true, 1, 2, 3},
    {"  -0.5,0.25,   2e1", true, -0.5, 0.25, 20},
    {"0.5 , 0, 1", false, 0, 0, 0},       // "%f," wants the comma right after the number
    {"0, 0, 1 and more", true, 0, 0, 1},  // three numbers read; the rest is not looked at
    {"", false, 0, 0, 0},
    {"1, 0", false, 0, 0, 0},
    {"1; 0; 0", false, 0, 0, 0},
    {"x, 0, 1", false, 0, 0, 0},
    {"0, 0, 0", false, 0, 0, 0},
    {"0.000000, -0.000000, 0.0", false, 0, 0, 0},
    {"nan, 0, 1", false, 0, 0, 0},
    {"0, inf, 1", false, 0, 0, 0},
    {"1e39, 0, 1", false, 0, 0, 0},  // beyond a 32-bit float
};

struct GuideDistanceCase {
    const char* text;
    bool ok;
    double value;
};

const GuideDistanceCase kGuideDistanceCases[] = {
    {"25.000000", true, 25}, {"-3.5", true, -3.5}, {"0", true, 0},     {"", false, 0},
    {"far", false, 0},       {"nan", false, 0},    {"-inf", false, 0}, {"1e40", false, 0},
};

TEST(GuideTags, StoredTextsGiveThePlaneOrNothing)
{
    for (const GuideNormalCase& c : kGuideNormalCases) {
        SCOPED_TRACE(c.text);
        D3_Vector normal(7, 7, 7);
        EXPECT_EQ(c.ok, QX_GuideGroupReader::ParseNormal(c.text, &normal));
        if (c.ok) {
            EXPECT_EQ(float(c.x), normal.x);
            EXPECT_EQ(float(c.y), normal.y);
            EXPECT_EQ(float(c.z), normal.z);
        } else {
            EXPECT_EQ(7, normal.x) << "untouched";
        }
    }
    for (const GuideDistanceCase& c : kGuideDistanceCases) {
        SCOPED_TRACE(c.text);
        double distance = 7;
        EXPECT_EQ(c.ok, QX_GuideGroupReader::ParseDistance(c.text, &distance));
        EXPECT_EQ(c.ok ? float(c.value) : 7.0, distance);
    }
    D3_Vector normal;
    double distance = 0;
    EXPECT_FALSE(QX_GuideGroupReader::ParseNormal(nullptr, &normal));
    EXPECT_FALSE(QX_GuideGroupReader::ParseDistance(nullptr, &distance));
}

}  // namespace
