// The 3D view palette as the person meets it in a stand-in host: found by
// its title among the host's dialogs, its flyout rows, its controls by
// type, the show/hide menu item, and a recording "Kelvra Fold Suite" that a
// test registers in place of the box toolkit.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialogs/dialogdriver.h"
#include "platform/host/admhost.h"
#include "plugins/shared/KelvraFoldSuite.h"
#include "support/carton_designs.h"
#include "viewer_fixture.h"

namespace palettetest {

constexpr const char* kPaletteTitle = "Plyview 3D View";

// Calls of the recording fold suite, by entry.
struct FoldSuiteCalls {
    int foldBoxFile = 0;
    int createBasicBox = 0;
};

inline FoldSuiteCalls& RecordedFoldCalls()
{
    static FoldSuiteCalls calls;
    return calls;
}

inline ASErr RecordFoldBoxFile()
{
    ++RecordedFoldCalls().foldBoxFile;
    return 0;
}

inline ASErr RecordCreateBasicBox()
{
    ++RecordedFoldCalls().createBasicBox;
    return 0;
}

inline const KelvraFoldSuite kRecordingFoldSuite = {RecordFoldBoxFile, RecordCreateBasicBox};

// The box toolkit's suite, before the viewer starts.
inline void InstallRecordingFoldSuite(standin::Host& host)
{
    RecordedFoldCalls() = FoldSuiteCalls();
    host.AddSuite(kKelvraFoldSuite, kKelvraFoldSuiteVersion, &kRecordingFoldSuite);
}

inline standin::AdmDialog* FindPalette(standin::Host& host)
{
    for (standin::AdmDialog* dialog : standin::Dialogs(host).Dialogs())
        if (!dialog->modal && dialog->TitleUtf8() == kPaletteTitle)
            return dialog;
    return nullptr;
}

inline standin::AdmItem* FlyoutItem(standin::AdmDialog* palette)
{
    for (const auto& item : palette->items)
        if (item->id == kADMMenuItemID)
            return item.get();
    return nullptr;
}

// The texts of the flyout rows ("" for a separator).
inline std::vector<std::string> FlyoutRows(standin::AdmDialog* palette)
{
    std::vector<std::string> rows;
    standin::AdmItem* menu = FlyoutItem(palette);
    if (menu && menu->list)
        for (const auto& entry : menu->list->entries)
            rows.push_back(entry->separator ? "" : entry->TextUtf8());
    return rows;
}

// The row showing that text, or -1.
inline int FlyoutRow(standin::AdmDialog* palette, const std::string& text)
{
    std::vector<std::string> rows = FlyoutRows(palette);
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == text)
            return static_cast<int>(i);
    return -1;
}

inline standin::AdmEntry* FlyoutEntry(standin::AdmDialog* palette, const std::string& text)
{
    int row = FlyoutRow(palette, text);
    return row < 0 ? nullptr : FlyoutItem(palette)->list->entries[size_t(row)].get();
}

// The person chooses the flyout row showing that text.
inline bool ChooseFlyout(standin::Host& host, standin::AdmDialog* palette, const std::string& text)
{
    int row = FlyoutRow(palette, text);
    EXPECT_GE(row, 0) << "no flyout row \"" << text << "\"";
    if (row < 0)
        return false;
    standin::DialogDriver driver(standin::Dialogs(host), palette);
    return driver.ChooseEntry(FlyoutItem(palette), size_t(row));
}

// The palette's items of that type, in creation order.
inline std::vector<standin::AdmItem*> ItemsOfType(standin::AdmDialog* palette, const std::string& type)
{
    std::vector<standin::AdmItem*> found;
    for (const auto& item : palette->items)
        if (item->type == type)
            found.push_back(item.get());
    return found;
}

// The first item of that type and text.
inline standin::AdmItem* ItemWithText(standin::AdmDialog* palette, const std::string& type,
                                      const std::string& text)
{
    for (standin::AdmItem* item : ItemsOfType(palette, type))
        if (item->TextUtf8() == text)
            return item;
    return nullptr;
}

inline int Width(const ADMRect& r)
{
    return r.right - r.left;
}

inline int Height(const ADMRect& r)
{
    return r.bottom - r.top;
}

// The person chooses the viewer's show/hide menu item (its name stays
// "Show Plyview 3D View" whatever it reads).
inline void ChooseShowHide(viewertest::ViewerWorld& w)
{
    AIMenuItemHandle item = w.host.FindMenuItem("Show Plyview 3D View", "Kelvra Plyview 3D RV");
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(0, w.host.ChooseMenu(item));
}

// A cube with its fold table, so that loading it tells the user nothing.
inline std::string WriteFoldedCube(viewertest::ViewerWorld& w, const std::string& name = "cube.box")
{
    cartons::CubeNetOptions options;
    options.foldTable.write = true;
    return w.WriteDesign(name, cartons::cubeNetDesign(options).bytes);
}

}  // namespace palettetest
