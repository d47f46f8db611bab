// The texts of the distribution tags that art carries: the distribution
// number and the list of panels an art serves ("count:n1,n2,..."). Both are
// outside data (any document may carry any text), so the readers check
// every number and never allocate from a stated count. No host calls: the
// distribution manager reads and writes the tags, these only the texts.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#define kQX3DDistributionNumberKey "QPF_CG_DISTRIBUTION_NR"
#define kQX3DDistributionPanelsKey "QPF_CG_DistFlapNrs"
#define kQX3DOriginalNameKey "QPF_CG_ORIGINAL_NAME"

// Reads a panel list. 0 and the numbers the text actually holds, in order
// and at most as many as its count says; reading stops quietly where no
// number follows the ':' or a ','. 1 and an empty list when the count is
// missing, negative or unreadable, when there is no ':', or when a number
// lies outside int32.
int QX_ParsePanelList(const char* text, std::vector<int32_t>* panels);
// The stored form of a list: "3:4,7,9"; "0:" for none.
std::string QX_FormatPanelList(const int32_t* panels, int32_t count);
// A distribution number: an optionally signed decimal at the start of the
// text (blanks before it skipped, anything after it ignored) within int32.
bool QX_ParseDistributionNumber(const char* text, int32_t* number);
