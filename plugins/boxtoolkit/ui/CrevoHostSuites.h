// Host suites the toolkit calls that the framework keeps in its suite table
// without a name of their own (hit test, undo, real Bezier, the dialog
// manager's drawer and basic suites). The table's slot follows every
// acquisition and release, so the answer is null whenever the suite is not
// held, as it is for the framework's named references.
#pragma once

#include <string.h>

#include "framework/plugin/QXW_AISuiteManager.h"

template <class Suite>
const Suite* CrevoSuite(const char* name)
{
    size_t count = 0;
    QXW_SuiteRow* rows = QXW_SuiteTable(&count);
    for (size_t i = 0; i < count; ++i)
        if (strcmp(rows[i].name, name) == 0)
            return rows[i].reference ? static_cast<const Suite*>(*rows[i].reference) : nullptr;
    return nullptr;
}
