// The "Export" dialog driven as the person drives it, in process on the
// palette's folded cube: each control's effect on the settings and on the
// other controls, one step after another in one run; what "Save As..." and
// "Cancel" store; a stored U3D choice; turning the preview by hand; and the
// TIFF and U3D layouts and the transparent preview against reference PNGs.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "carton3d/D3_Camera.h"
#include "platform/host/preferences.h"
#include "plugins/viewer3d/ui/JQADM_3DCartonViewer.h"
#include "plugins/viewer3d/ui/QX_ExportDialog.h"
#include "plugins/viewer3d/core/QX_ExportSettings.h"
#include "support/image_compare.h"
#include "support/temp_dir.h"
#include "export_fixture.h"

namespace {

using exporttest::ChooseListEntry;
using exporttest::EntryEnabled;
using exporttest::ExportWorld;
using exporttest::Field;
using exporttest::ListWithEntry;
using exporttest::SelectedEntry;
using viewertest::Mode;

// Builds the path from __FILE__, so the reference folder is looked for beside this source:
// "a/b/export_dialog_test.cpp" and the name "export_dialog_tiff" give
// "a/b/reference/export_dialog_tiff.png". The + 1 keeps the slash. With no slash in __FILE__, npos
// + 1 wraps to 0 and the path becomes relative to the working directory.
std::string ExportDialogReference(const std::string& name)
{
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/') + 1) + "reference/" + name + ".png";
}

// Finds a check box by its caption, so a changed caption in the dialog has to be changed in these
// tests too.
standin::AdmItem* Toggle(standin::DialogDriver& d, const char* text)
{
    return d.Find(kADMTextCheckBoxType, text);
}

// The settings and the dialog on the palette's model and view camera.
struct DialogRun {
    // The settings get the address of the palette's own view camera, not of a copy, and world is a
    // reference, so the ExportWorld has to outlive this object.
    explicit DialogRun(ExportWorld& e)
        : world(e), settings(e.Model(), &e.w.Viewer()->GetPalette()->GetCartonView()->camera)
    {}
    // Runs the dialog with the script; its result.
    int32_t Run(const std::function<void(standin::DialogDriver&)>& script)
    {
        // The script is queued before the dialog runs because Run returns only when the dialog has
        // ended; the script therefore has to finish by clicking a button that closes it.
        world.Dialogs().QueueModalScript(script);
        // The dialog lives only for this call while the settings belong to DialogRun, so tests can
        // read the settings afterwards but must copy what they want from dialog items inside the
        // script.
        QX_ExportDialog dialog(&settings);
        const int32_t result = dialog.Run(kQX_ExportDialogTitle);
        // A script still pending was never played, and the expectations inside it would be skipped
        // without a failure. EXPECT is used since an ASSERT cannot return from a function with a
        // result.
        EXPECT_EQ(0u, world.w.PendingScripts());
        return result;
    }
    ExportWorld& world;
    QX_ExportSettings settings;
};

// One row of the long run: act works a control, check looks at the settings and the other controls
// straight afterwards, and name marks the row in a failure message.
struct DialogStep {
    const char* name;
    std::function<void(standin::DialogDriver&)> act;
    std::function<void(const QX_ExportSettings&, standin::DialogDriver&)> check;
};

// All steps share one open dialog and one settings object, so each starts from what the earlier
// ones left. Moving, removing or inserting a step can change the numbers expected further down.
TEST(ExportDialog, EachControlChangesTheSettingsAndTheOthersFollow)
{
    ExportWorld e(Mode::kInProcess);
    ASSERT_TRUE(e.placed);
    DialogRun run(e);
    // Asked before the dialog opens and captured by the U3D step, because whether "Avoid
    // Artifacts" is offered there depends on the model.
    const bool canAvoid = e.Model()->CanMakeArtifactFreeCopy();

    const DialogStep steps[] = {
        {"as the dialog opens", [](standin::DialogDriver&) {},
         [](const QX_ExportSettings&, standin::DialogDriver& d) {
             EXPECT_EQ("Export", d.Title());
             // The lists have no caption to search by and are told apart by an entry they hold:
             // "mm" finds the size units, "pixels/mm" the resolution units, "Black" the
             // backgrounds and "Manual" the views.
             EXPECT_EQ("TIFF Image", SelectedEntry(ListWithEntry(d, "TIFF Image")));
             EXPECT_EQ("pixels", SelectedEntry(ListWithEntry(d, "mm")));
             EXPECT_FLOAT_EQ(900, float(Field(d, exporttest::kSizeField)->value));
             EXPECT_FLOAT_EQ(300, float(Field(d, exporttest::kResolutionField)->value));
             EXPECT_EQ("pixels/inch", SelectedEntry(ListWithEntry(d, "pixels/mm")));
             ASSERT_NE(nullptr, Toggle(d, "Include Graphics"));
             EXPECT_NE(0, Toggle(d, "Include Graphics")->value);
             EXPECT_NE(0, Toggle(d, "Include Shading")->value);
             EXPECT_EQ("White", SelectedEntry(ListWithEntry(d, "Black")));
             EXPECT_EQ("From Plyview 3D View Window", SelectedEntry(ListWithEntry(d, "Manual")));
             // The angles come from the palette's window at first, so the manual fields are locked
             // until "Manual" is chosen in a later step.
             EXPECT_FALSE(Field(d, exporttest::kYawField)->enabled);
             EXPECT_FALSE(Field(d, exporttest::kPerspectiveField)->enabled);
             EXPECT_EQ(7, Field(d, exporttest::kYawField)->units) << "degrees";
             // Items of the other layout exist but are hidden, so the test looks at visible and
             // not at whether the item is found.
             EXPECT_FALSE(Toggle(d, "Avoid Artifacts")->visible);
             EXPECT_TRUE(d.Find(kADMFrameType, "Snapshot")->visible);
             EXPECT_TRUE(d.Find(kADMFrameType, "Size")->visible);
             EXPECT_FALSE(Field(d, exporttest::kWidthField)->visible);
             standin::AdmItem* preview = exporttest::Preview(d);
             EXPECT_EQ(180, preview->bounds.right - preview->bounds.left);
             EXPECT_EQ(180, preview->bounds.bottom - preview->bounds.top);
         }},
        {"unit inch", [](standin::DialogDriver& d) { ChooseListEntry(d, "inch"); },
         [](const QX_ExportSettings& s, standin::DialogDriver& d) {
             EXPECT_EQ(kQX_UnitInch, s.sizeUnit);
             EXPECT_NEAR(3.0, Field(d, exporttest::kSizeField)->value, 1e-3) << "900 pixels at 300 ppi";
         }},
        {"3.5 inch", [](standin::DialogDriver& d) { d.EnterText(Field(d, exporttest::kSizeField), "3.5"); },
         [](const QX_ExportSettings& s, standin::DialogDriver&) {
             // 3.5 inch at the 300 pixels per inch still set gives 1050 pixels. The one size field
             // sets width and height alike.
             EXPECT_EQ(1050, s.imageWidth);
             EXPECT_EQ(1050, s.imageHeight);
         }},
        {"150 ppi",
         [](standin::DialogDriver& d) { d.EnterText(Field(d, exporttest::kResolutionField), "150"); },
         [](const QX_ExportSettings& s, standin::DialogDriver& d) {
             // The resolution is stored per millimetre whatever unit is shown: 150 / 25.4 =
             // 5.905511811.
             EXPECT_NEAR(5.905511811, s.imageResolution, 1e-9);
             EXPECT_EQ(1050, s.imageWidth) << "the pixels stay";
             // With the pixels fixed, the shown length has to grow as the resolution falls: 1050 /
             // 150 = 7 inch.
             EXPECT_NEAR(7.0, Field(d, exporttest::kSizeField)->value, 1e-3);
         }},
        {"pixels/mm", [](standin::DialogDriver& d) { ChooseListEntry(d, "pixels/mm"); },
         [](const QX_ExportSettings& s, standin::DialogDriver& d) {
             EXPECT_EQ(kQX_PixelsPerMillimetre, s.resolutionUnit);
             // The same stored 5.9055 is now shown without conversion; the tolerance leaves room
             // for a field rounded to three decimals.
             EXPECT_NEAR(5.906, Field(d, exporttest::kResolutionField)->value, 1e-3);
         }},
        {"artwork off", [](standin::DialogDriver& d) { d.MouseClick(Toggle(d, "Include Graphics")); },
         [](const QX_ExportSettings& s, standin::DialogDriver& d) {
             EXPECT_FALSE(s.includeArtwork);
             EXPECT_TRUE(Field(d, exporttest::kResolutionField)->enabled) << "a TIFF keeps its resolution";
         }},
        {"shading off", [](standin::DialogDriver& d) { d.MouseClick(Toggle(d, "Include Shading")); },
         [](const QX_ExportSettings& s, standin::DialogDriver& d) {
             // Shading is a number behind a check box: off stores 0, and the next step expects 0.3
             // when it is switched on again.
             EXPECT_EQ(0.0, s.shading);
             EXPECT_EQ(0, Toggle(d, "Include Shading")->value);
         }},
        {"shading on", [](standin::DialogDriver& d) { d.MouseClick(Toggle(d, "Include Shading")); },
         [](const QX_ExportSettings& s, standin::DialogDriver&) { EXPECT_EQ(0.3, s.shading); }},
        {"black", [](standin::DialogDriver& d) { ChooseListEntry(d, "Black"); },
         [](const QX_ExportSettings& s, standin::DialogDriver&) {
             EXPECT_EQ(kQX_BackgroundBlack, s.background);
         }},
        {"transparent", [](standin::DialogDriver& d) { ChooseListEntry(d, "Transparent"); },
         [](const QX_ExportSettings& s, standin::DialogDriver&) {
             EXPECT_EQ(kQX_BackgroundTransparent, s.background);
         }},
        {"manual view", [](standin::DialogDriver& d) { ChooseListEntry(d, "Manual"); },
         [](const QX_ExportSettings& s, standin::DialogDriver& d) {
             EXPECT_FALSE(s.viewFromWindow);
             EXPECT_TRUE(Field(d, exporttest::kYawField)->enabled);
             EXPECT_TRUE(Field(d, exporttest::kPitchField)->enabled);
             EXPECT_TRUE(Field(d, exporttest::kPerspectiveField)->enabled);
         }},
        {"yaw 30", [](standin::DialogDriver& d) { d.EnterText(Field(d, exporttest::kYawField), "30"); },
         [](const QX_ExportSettings& s, standin::DialogDriver& d) {
             EXPECT_EQ(30.0, s.yaw);
             // Only the yaw was typed, yet pitch and perspective in the settings must agree with
             // what their fields show, so entering one angle leaves no mismatch in the others.
             EXPECT_FLOAT_EQ(float(Field(d, exporttest::kPitchField)->value), float(s.pitch));
             EXPECT_FLOAT_EQ(float(Field(d, exporttest::kPerspectiveField)->value), float(s.fieldOfView));
         }},
        {"perspective 20",
         [](standin::DialogDriver& d) { d.EnterText(Field(d, exporttest::kPerspectiveField), "20"); },
         [](const QX_ExportSettings& s, standin::DialogDriver&) {
             // The yaw from the step before must survive an entry in another field.
             EXPECT_EQ(30.0, s.yaw);
             EXPECT_EQ(20.0, s.fieldOfView);
         }},
        {"U3D", [](standin::DialogDriver& d) { ChooseListEntry(d, "U3D File"); },
         [canAvoid](const QX_ExportSettings& s, standin::DialogDriver& d) {
             EXPECT_EQ(kQX_ExportU3D, s.fileType);
             // The unit is still inch from the second step, so this shows that the switch leaves a
             // length unit alone.
             EXPECT_EQ(kQX_UnitInch, s.sizeUnit) << "only pixels become millimetres";
             // The background was transparent until now. U3D does not offer that entry, so the
             // switch has to replace the choice as well as disable the entry.
             EXPECT_EQ(kQX_BackgroundWhite, s.background);
             EXPECT_FALSE(EntryEnabled(ListWithEntry(d, "mm"), "pixels"));
             EXPECT_FALSE(EntryEnabled(ListWithEntry(d, "White"), "Transparent"));
             EXPECT_TRUE(d.Find(kADMFrameType, "3D Presentation")->visible);
             EXPECT_FALSE(d.Find(kADMFrameType, "Size")->visible);
             EXPECT_FALSE(Field(d, exporttest::kSizeField)->visible);
             EXPECT_FALSE(Toggle(d, "Include Shading")->visible);
             EXPECT_EQ(canAvoid, Toggle(d, "Avoid Artifacts")->visible);
         }},
        {"TIFF again", [](standin::DialogDriver& d) { ChooseListEntry(d, "TIFF Image"); },
         [](const QX_ExportSettings& s, standin::DialogDriver& d) {
             EXPECT_EQ(kQX_ExportTIFF, s.fileType);
             // The entry locked by U3D is usable again, which the next step needs in order to
             // choose it.
             EXPECT_TRUE(EntryEnabled(ListWithEntry(d, "mm"), "pixels"));
             EXPECT_TRUE(d.Find(kADMFrameType, "Snapshot")->visible);
             EXPECT_TRUE(Field(d, exporttest::kSizeField)->visible);
         }},
        {"pixels", [](standin::DialogDriver& d) { ChooseListEntry(d, "pixels"); },
         [](const QX_ExportSettings& s, standin::DialogDriver& d) {
             EXPECT_EQ(kQX_UnitPixels, s.sizeUnit);
             // The 1050 pixels set by the 3.5 inch entry have come through the unit changes, the
             // new resolution and the detour to U3D.
             EXPECT_FLOAT_EQ(1050, float(Field(d, exporttest::kSizeField)->value));
         }},
        {"view from the window",
         [](standin::DialogDriver& d) { ChooseListEntry(d, "From Plyview 3D View Window"); },
         [](const QX_ExportSettings& s, standin::DialogDriver& d) {
             EXPECT_TRUE(s.viewFromWindow);
             EXPECT_FALSE(Field(d, exporttest::kYawField)->enabled);
             EXPECT_EQ(30.0, s.yaw) << "the manual values are kept";
         }},
    };

    // The checks read run.settings while the dialog is open, which shows that a control writes its
    // value at once and not when the dialog closes.
    const int32_t result = run.Run([&](standin::DialogDriver& d) {
        for (const DialogStep& step : steps) {
            SCOPED_TRACE(step.name);
            step.act(d);
            // A failed ASSERT in a check leaves that check alone; the loop goes on, so the script
            // still reaches the Cancel click below.
            step.check(run.settings, d);
        }
        d.Click(d.Find(kADMTextPushButtonType, "Cancel"));
    });
    // Cancel ends the dialog with 0, "Save As..." with 1.
    EXPECT_EQ(0, result);
    standin::PreferenceValue stored;
    EXPECT_FALSE(standin::FindPreference(e.w.host, kQX_ExportSection, kQX_ExportKey, &stored))
        << "cancel stores nothing";
    EXPECT_EQ(1050, run.settings.imageWidth) << "the settings keep the changes in memory";
}

TEST(ExportDialog, AvoidArtifactsFollowsItsCheckBox)
{
    ExportWorld e(Mode::kInProcess);
    ASSERT_TRUE(e.placed);
    if (!e.Model()->CanMakeArtifactFreeCopy())
        GTEST_SKIP() << "the cube cannot make an artifact-free copy";
    DialogRun run(e);
    // The check box is hidden for a TIFF, so the file type is switched before the dialog is built.
    run.settings.SwitchToU3D();
    run.Run([&](standin::DialogDriver& d) {
        standin::AdmItem* box = Toggle(d, "Avoid Artifacts");
        ASSERT_TRUE(box && box->visible);
        // The box starts out ticked, so the first click turns the option off and the second turns
        // it on again.
        EXPECT_NE(0, box->value);
        d.MouseClick(box);
        EXPECT_FALSE(run.settings.avoidArtifacts);
        d.MouseClick(box);
        EXPECT_TRUE(run.settings.avoidArtifacts);
        // After switching back on, the settings must hold a copy again and not just the flag.
        EXPECT_NE(nullptr, run.settings.artifactFreeCopy);
        d.Click(d.Find(kADMTextPushButtonType, "Cancel"));
    });
}

TEST(ExportDialog, SaveAsStoresTheSettingsAndEndsWithOne)
{
    ExportWorld e(Mode::kInProcess);
    ASSERT_TRUE(e.placed);
    DialogRun run(e);
    const int32_t result = run.Run([](standin::DialogDriver& d) {
        // Black differs from the White the dialog opens with, so the stored byte checked below can
        // only come from this choice.
        ChooseListEntry(d, "Black");
        d.Click(d.Find(kADMTextPushButtonType, "Save As..."));
    });
    EXPECT_EQ(1, result);
    standin::PreferenceValue stored;
    ASSERT_TRUE(standin::FindPreference(e.w.host, kQX_ExportSection, kQX_ExportKey, &stored));
    // The block has the same size and first byte as the one the next test builds by hand; a change
    // to the stored layout has to be made in both.
    ASSERT_EQ(140u, stored.bytes.size());
    EXPECT_EQ(104, uint8_t(stored.bytes[0]));
    EXPECT_EQ(1, uint8_t(stored.bytes[56])) << "black";
}

TEST(ExportDialog, AStoredU3DChoiceOpensWithU3DSelected)
{
    ExportWorld e(Mode::kInProcess);
    ASSERT_TRUE(e.placed);
    // Starting from zeros means that just the bytes set below differ from 0.
    std::string block(140, '\0');
    block[0] = 104;
    // 300 pixels per inch as pixels per millimetre, about 11.811, the unit the settings use for
    // imageResolution.
    const double resolution = 300 / 25.4;
    // Copied bytewise because offset 4 in a character buffer need not be aligned for a double.
    memcpy(&block[4], &resolution, 8);  // the machine is little-endian, as the block
    block[12] = block[16] = 100;
    block[136] = 2;
    standin::PreferenceValue value;
    value.kind = standin::PreferenceValue::kBlock;
    value.bytes = block;
    standin::SetPreference(e.w.host, kQX_ExportSection, kQX_ExportKey, value);

    DialogRun run(e);
    // Loading is a separate call, and it has to come after the preference is set and before the
    // dialog opens, since the dialog shows what the settings hold.
    ASSERT_TRUE(run.settings.Load());
    // Filled in by the script, because the dialog and its items are gone once Run returns.
    std::string selected;
    bool presentation = false;
    run.Run([&](standin::DialogDriver& d) {
        selected = SelectedEntry(ListWithEntry(d, "U3D File"));
        presentation = d.Find(kADMFrameType, "3D Presentation")->visible;
        d.Click(d.Find(kADMTextPushButtonType, "Cancel"));
    });
    EXPECT_EQ("U3D File", selected);
    EXPECT_TRUE(presentation);
}

TEST(ExportDialog, TurningThePreviewMakesTheViewManualInWholeDegrees)
{
    ExportWorld e(Mode::kInProcess);
    ASSERT_TRUE(e.placed);
    DialogRun run(e);
    std::string angleChoice;
    bool yawEnabled = false;
    double shownYaw = -1;
    run.Run([&](standin::DialogDriver& d) {
        standin::AdmItem* preview = exporttest::Preview(d);
        // 0.25 degrees a pixel: 41 and 7 pixels are not whole degrees.
        d.Drag(preview, {{90, 90}, {110, 95}, {131, 97}});
        // Read before Cancel, while the fields still exist; the drag alone must have moved the
        // list to "Manual" and unlocked the yaw field.
        angleChoice = SelectedEntry(ListWithEntry(d, "Manual"));
        yawEnabled = Field(d, exporttest::kYawField)->enabled;
        shownYaw = Field(d, exporttest::kYawField)->value;
        d.Click(d.Find(kADMTextPushButtonType, "Cancel"));
    });
    EXPECT_EQ("Manual", angleChoice);
    EXPECT_TRUE(yawEnabled);
    const QX_ExportSettings& s = run.settings;
    EXPECT_FALSE(s.viewFromWindow);
    // A value equals its trunc only when it is whole. The drag moves 131 - 90 = 41 pixels across
    // and 97 - 90 = 7 down, which is 10.25 and 1.75 degrees, so the fractions have to be dropped
    // somewhere on the way to the settings.
    EXPECT_EQ(trunc(s.yaw), s.yaw);
    EXPECT_EQ(trunc(s.pitch), s.pitch);
    EXPECT_EQ(trunc(s.fieldOfView), s.fieldOfView);
    const D3_EulerCamera& window = e.w.Viewer()->GetPalette()->GetCartonView()->camera;
    // Compared with the truncated window yaw, since dropping the fraction alone could make the two
    // differ without any turning.
    EXPECT_NE(trunc(window.yaw), s.yaw) << "the preview was turned away from the window's view";
    double yaw, pitch, fieldOfView;
    s.GetViewAngles(yaw, pitch, fieldOfView);
    // The field must show the angle that GetViewAngles reports, within the rounding of the shown
    // number.
    EXPECT_NEAR(yaw, shownYaw, 1e-3);
}

// --- Pictures ---------------------------------------------------------------------------

TEST(ExportDialogPictures, TiffAndU3DLayoutsAndTheTransparentPreview)
{
    // reference names the picture to compare with, the temporary file and the failure trace; setUp
    // changes the settings before the dialog opens.
    struct PictureCase {
        const char* reference;
        std::function<void(QX_ExportSettings&)> setUp;
    };
    const PictureCase cases[] = {
        {"export_dialog_tiff", [](QX_ExportSettings&) {}},
        {"export_dialog_u3d", [](QX_ExportSettings& s) { s.SwitchToU3D(); }},
        {"export_dialog_transparent", [](QX_ExportSettings& s) { s.background = kQX_BackgroundTransparent; }},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.reference);
        // A new world for each picture keeps the settings and preferences of one case out of the
        // next.
        ExportWorld e(Mode::kInProcess);
        ASSERT_TRUE(e.placed);
        DialogRun run(e);
        // A fixed manual view makes the yaw and pitch in the picture independent of the palette's
        // camera.
        run.settings.viewFromWindow = false;
        run.settings.yaw = 30;
        run.settings.pitch = 20;
        // Runs after the common values, so a case can override them.
        c.setUp(run.settings);
        // Declared in the loop body so that the folder is still there for the comparison after the
        // dialog has closed.
        testsupport::TempDir folder;
        const std::string png = folder.file(std::string(c.reference) + ".png");
        run.Run([&](standin::DialogDriver& d) {
            d.Settle();
            std::string error;
            // Drawn from inside the script, as the dialog exists only while Run is going on.
            EXPECT_TRUE(e.Dialogs().DrawToPng(d.Dialog(), png, &error)) << error;
            d.Click(d.Find(kADMTextPushButtonType, "Cancel"));
        });
        const testsupport::ImageCheck check =
            testsupport::CompareWithReference(png, ExportDialogReference(c.reference));
        // An EXPECT lets the remaining pictures be compared after one differs.
        EXPECT_TRUE(check.ok) << check.message;
    }
}

}  // namespace
