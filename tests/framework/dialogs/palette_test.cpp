// Palettes: creation with the palette table, size limits from the host's
// palette area, icons, the flyout menu, layout only on the user's resize,
// and saving when destroyed.
#include "dialog_fixture.h"
#include "framework/dialogs/JQADM_Menu.h"
#include "probe_dialogs.h"

namespace {

using dlgtest::Box;
using dlgtest::BoxOf;
using dlgtest::DeletedControls;
using dlgtest::ProbePalette;
using standin::DialogDriver;

class Palette : public dlgtest::DialogTest {};

int LayoutCount(const ProbePalette& palette)
{
    return static_cast<int>(std::count(palette.calls.begin(), palette.calls.end(), "Layout"));
}

TEST_F(Palette, ProgramResizeRunsNoLayoutUserResizeRunsItOnce)
{
    ProbePalette palette;
    ADMDialogRef ref = palette.Create("3D View", 5);
    ASSERT_NE(nullptr, ref);
    standin::AdmDialog* dialog = Manager().DialogOf(ref);
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(1, LayoutCount(palette));
    EXPECT_EQ(u"3D View", dialog->title);
    EXPECT_EQ(206, dialog->Width());
    palette.SetSize(300, 200);
    palette.MoveTo(50, 60);
    EXPECT_EQ(1, LayoutCount(palette));
    DialogDriver driver(Manager(), dialog);
    driver.ResizeAsUser(320, 240);
    EXPECT_EQ(2, LayoutCount(palette));
    driver.ResizeAsUser(330, 250);
    EXPECT_EQ(3, LayoutCount(palette));
    EXPECT_EQ(8, palette.GetContentRect().top) << "palette margins";
    EXPECT_EQ(kADMPaletteFont, palette.GetDefaultFont());
    EXPECT_EQ(kADMPaletteFont, Manager().ItemOf(palette.label->GetItemRef())->font);
    palette.Destroy();
}

TEST_F(Palette, SizeLimitsComeFromThePaletteArea)
{
    ADMRect area = *Manager().PaletteArea();
    int areaWidth = area.right - area.left, areaHeight = area.bottom - area.top;
    struct Case {
        int32_t style;
        bool hasArea;
        int width, height;
    } cases[] = {
        {5, true, areaWidth - 1, areaHeight - 1},
        {3, true, 5000, 5000},
        {5, false, 5000, 5000},
    };
    for (const Case& c : cases) {
        Manager().SetPaletteArea(c.hasArea ? std::optional<ADMRect>(area) : std::nullopt);
        ProbePalette palette;
        ADMDialogRef ref = palette.Create("Guides", c.style);
        DialogDriver driver(Manager(), Manager().DialogOf(ref));
        driver.ResizeAsUser(5000, 5000);
        EXPECT_EQ(c.width, driver.Dialog()->Width()) << "style " << c.style;
        EXPECT_EQ(c.height, driver.Dialog()->Height()) << "style " << c.style;
        palette.Destroy();
    }
}

TEST_F(Palette, IconsThatDoNotLoadAreSkipped)
{
    struct Case {
        int32_t removed;
        int32_t icon0, icon1;
    } cases[] = {{0, 16110, 16111}, {16110, 0, 16111}, {16111, 16110, 0}};
    for (const Case& c : cases) {
        if (c.removed)
            Manager().RemoveResource(c.removed);
        ProbePalette palette;
        standin::AdmDialog* dialog = Manager().DialogOf(palette.Create("Icons", 3));
        ASSERT_NE(nullptr, dialog);
        EXPECT_EQ(c.icon0, dialog->icons[0]) << "without " << c.removed;
        EXPECT_EQ(c.icon1, dialog->icons[1]) << "without " << c.removed;
        palette.Destroy();
        Manager().RestoreResources();
    }
}

TEST_F(Palette, FlyoutMenuWrapsTheMenuItemWithItsResource)
{
    ProbePalette palette;
    standin::AdmDialog* dialog = Manager().DialogOf(palette.Create("Menu", 3));
    ASSERT_NE(nullptr, dialog);
    JQADM_Menu* menu = palette.GetMenu();
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ(&palette, menu->GetDialog());
    EXPECT_EQ(0, menu->GetEntryCount());
    standin::AdmItem* item = Manager().FindItem(dialog, kADMMenuItemID);
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(menu->GetItemRef(), standin::DialogManager::RefOf(item));
    ASSERT_NE(nullptr, item->list);
    EXPECT_EQ(kJQADM_FlyoutMenuID, item->list->menuID);
    EXPECT_EQ(1u, item->list->entries.size());
    palette.ClearDefaultItem();
    EXPECT_EQ(0x7FFFFFFF, dialog->defaultItemID);
    palette.Destroy();
}

TEST_F(Palette, DestroySavesBeforeTheControlsGo)
{
    int before = DeletedControls();
    ProbePalette palette;
    ADMDialogRef ref = palette.Create("Save", 3);
    palette.Destroy();
    EXPECT_EQ(before, palette.deletedAtSave) << "SaveValues ran while the controls were there";
    EXPECT_EQ(before + 1, DeletedControls());
    EXPECT_EQ("SaveValues", palette.calls.back());
    EXPECT_EQ(nullptr, Manager().DialogOf(ref));
    EXPECT_EQ(nullptr, palette.GetDialogRef());
    EXPECT_EQ(nullptr, palette.GetMenu());
}

// Whoever closes the palette, the palette itself or the host (when it
// quits), its values are saved exactly once, before any control goes.
TEST_F(Palette, ClosedByItselfOrByTheHostItSavesOnceWhileTheControlsStand)
{
    for (bool byHost : {false, true}) {
        SCOPED_TRACE(byHost ? "closed by the host" : "closed by the palette");
        int before = DeletedControls();
        ProbePalette palette;
        ADMDialogRef ref = palette.Create("Save", 3);
        if (byHost)
            Manager().DestroyPalettes();
        else
            palette.Destroy();
        EXPECT_EQ(1, std::count(palette.calls.begin(), palette.calls.end(), "SaveValues"));
        EXPECT_EQ(before, palette.deletedAtSave);
        EXPECT_EQ(before + 1, DeletedControls());
        EXPECT_EQ(nullptr, Manager().DialogOf(ref));
        EXPECT_EQ(nullptr, palette.GetDialogRef());
        EXPECT_EQ(nullptr, palette.GetMenu());
    }
}

TEST_F(Palette, DeletingAnOpenPaletteClosesIt)
{
    int before = DeletedControls();
    ADMDialogRef ref;
    {
        ProbePalette palette;
        ref = palette.Create("Gone", 3);
    }
    EXPECT_EQ(nullptr, Manager().DialogOf(ref));
    EXPECT_EQ(before + 1, DeletedControls());
}

}  // namespace
