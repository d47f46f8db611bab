// "ADM List Suite": the entries of a list or menu item.
#pragma once

#include "platform/hostapi/admtypes.h"

#define kADMListSuite "ADM List Suite"
constexpr int32_t kADMListSuiteVersion = 4;

struct ADMListSuite {
    // Fills the list from the plug-in's menu resource; kADMNoSuchResourceError
    // (the list unchanged) when there is none.
    ASErr (*SetMenuID)(ADMListRef list, SPPluginRef plugin, int32_t menuID);
    int32_t (*NumberOfEntries)(ADMListRef list);
    // A new entry at the index (clamped to the list); null for an unknown list.
    ADMEntryRef (*InsertEntry)(ADMListRef list, int32_t index);
    ADMEntryRef (*GetEntry)(ADMListRef list, int32_t index);
    // The list or menu item the list belongs to.
    ADMItemRef (*GetItem)(ADMListRef list);
    // The entry the user (or Select) made current last; null when none.
    ADMEntryRef (*GetActiveEntry)(ADMListRef list);
    int32_t (*NumberOfSelectedEntries)(ADMListRef list);
    // The n-th selected entry in list order, n counting from 0; null past the
    // last.
    ADMEntryRef (*IndexSelectedEntry)(ADMListRef list, int32_t n);

    // How a list box lays out its rows: the entries start `margin` pixels
    // inside the item on every side, each `entryHeight` high (0: the item
    // font's line height); mode 1 shows each entry's text unless the entry
    // draws itself, mode 2 leaves every row to its entry's draw procedure.
    void (*SetLayout)(ADMListRef list, int32_t margin, int32_t entryHeight, int32_t mode);
    void (*SetEntryHeight)(ADMListRef list, int32_t entryHeight);
    int32_t (*GetEntryHeight)(ADMListRef list);
    // Entry style bits: kADMEntryHilite marks selected rows, kADMEntryDivider
    // draws a line under each row.
    void (*SetEntryStyle)(ADMListRef list, int32_t style);
    int32_t (*GetEntryStyle)(ADMListRef list);
};

constexpr int32_t kADMEntryHilite = 0x1;
constexpr int32_t kADMEntryDivider = 0x4;
