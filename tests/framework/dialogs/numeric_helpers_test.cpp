// The numeric controls' range helpers and pixel positions (the fold
// wizard's scale draws its marks with them), and enabling a control that
// holds a state set while it was disabled.
#include <math.h>

#include "control_dialogs.h"
#include "dialog_fixture.h"
#include "framework/dialogs/JQADM_NumericEdit.h"
#include "framework/dialogs/JQADM_Slider.h"
#include "framework/dialogs/JQADM_TextPushButton.h"
#include "framework/dialogs/JQADM_Toggle.h"

namespace {

using dlgtest::BuiltPalette;
using standin::AdmItem;
using standin::DialogDriver;

class NumericHelpers : public dlgtest::DialogTest {
protected:
    void Open(std::function<void(BuiltPalette&)> build)
    {
        palette.build = std::move(build);
        dialog = Manager().DialogOf(palette.Create("Numbers", 3));
        ASSERT_NE(nullptr, dialog);
        driver = std::make_unique<DialogDriver>(Manager(), dialog);
    }
    void TearDown() override
    {
        if (palette.GetDialogRef())
            palette.Destroy();
        dlgtest::DialogTest::TearDown();
    }
    AdmItem* ItemOf(JQADM_Item* control) { return Manager().ItemOf(control->GetItemRef()); }

    BuiltPalette palette;
    standin::AdmDialog* dialog = nullptr;
    std::unique_ptr<DialogDriver> driver;
};

TEST_F(NumericHelpers, MinimumAndMaximumFollowTheStepGrid)
{
    struct Case {
        const char* name;
        bool slider;
        float minimum, maximum, step;
        float expectedMaximum;
    };
    const Case cases[] = {
        {"zoom slider", true, 0.5f, 3, 0.05f, 3},
        {"angle slider", true, -180, 180, 30, 180},
        {"slider whose range is no whole number of steps", true, 0, 1, 0.3f, 0.9f},
        {"slider whose last step lies past the maximum", true, 0, 1, 0.4f, 1.2f},
        {"gap field", false, 0, 1000, 0.01f, 1000},
        {"field snapping its maximum", false, 0, 10.1f, 0.25f, 10},
        {"field without a step", false, -8000, 8000, 0, 8000},
    };
    std::vector<JQADM_NumericBase*> controls;
    Open([&](BuiltPalette& p) {
        for (const Case& c : cases)
            controls.push_back(c.slider ? static_cast<JQADM_NumericBase*>(new JQADM_Slider(
                                              &p, c.minimum, c.maximum, c.step, false, false))
                                        : new JQADM_NumericEdit(&p, c.minimum, c.maximum, c.step, false, -1));
    });
    for (size_t i = 0; i < controls.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(cases[i].minimum, controls[i]->GetMinimum());
        EXPECT_NEAR(cases[i].expectedMaximum, controls[i]->GetMaximum(), 1e-5);
    }
}

TEST_F(NumericHelpers, ValueToPixelPlacesValuesOnTheTrack)
{
    JQADM_Slider* angle = nullptr;
    JQADM_NumericEdit* field = nullptr;
    Open([&](BuiltPalette& p) {
        angle = new JQADM_Slider(&p, -180, 180, 30, false, false);
        angle->MoveTo(50, 40);
        field = new JQADM_NumericEdit(&p, 0, 100, 1, false, -1);
        field->SetSize(80, 20);
        field->MoveTo(10, 10);
    });
    // 13 positions get the default 101-pixel track inside a 5-pixel margin.
    ASSERT_EQ(111, angle->GetBoundsRect().right - angle->GetBoundsRect().left);
    EXPECT_EQ(5, angle->GetMargin());
    struct Case {
        JQADM_NumericBase* control;
        float value;
        int32_t x;
    };
    const Case cases[] = {
        {angle, -180, 55},  // left + margin
        {angle, -150, 63},  // 101 / 12 = 8.42
        {angle, 0, 106},    // 50.5 rounds up
        {angle, 180, 156},  // left + margin + the whole track
        {field, 0, 10},    {field, 25, 30}, {field, 100, 90},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.x, c.control->ValueToPixel(c.value)) << "value " << c.value;

    // The marks are where the slider is: a click at the pixel of each of
    // the 13 values sets that value.
    AdmItem* item = ItemOf(angle);
    for (int k = 0; k <= 12; ++k) {
        float value = -180.0f + 30.0f * k;
        int16_t x = static_cast<int16_t>(angle->ValueToPixel(value) - angle->GetBoundsRect().left);
        ASSERT_TRUE(driver->Track(item, kADMButtonDownAction, {x, 4}));
        EXPECT_FLOAT_EQ(value, angle->GetValue()) << "a click at x " << x;
    }
}

TEST_F(NumericHelpers, ValueToPixelOfASingleValueRangeIsLeftPlusMargin)
{
    JQADM_Slider* fixedSlider = nullptr;
    JQADM_Slider* stepPastRange = nullptr;
    JQADM_NumericEdit* fixedField = nullptr;
    Open([&](BuiltPalette& p) {
        fixedSlider = new JQADM_Slider(&p, 5, 5, 1, false, false);
        fixedSlider->MoveTo(20, 0);
        stepPastRange = new JQADM_Slider(&p, 0, 0.4f, 1, false, false);
        stepPastRange->MoveTo(40, 30);
        fixedField = new JQADM_NumericEdit(&p, 2, 2, 0, false, -1);
        fixedField->MoveTo(7, 60);
    });
    struct Case {
        JQADM_NumericBase* control;
        int32_t x;
    };
    const Case cases[] = {{fixedSlider, 25}, {stepPastRange, 45}, {fixedField, 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.control->GetMinimum(), c.control->GetMaximum());
        for (float value : {c.control->GetMinimum(), -1000.0f, 1000.0f, NAN})
            EXPECT_EQ(c.x, c.control->ValueToPixel(value)) << "value " << value;
    }
}

TEST_F(NumericHelpers, EnablingHandsBackTheStateSetWhileDisabled)
{
    JQADM_Toggle* toggle = nullptr;
    JQADM_TextPushButton* button = nullptr;
    Open([&](BuiltPalette& p) {
        toggle = new JQADM_Toggle(&p, "Show markers", false);
        button = new JQADM_TextPushButton(&p, "Next");
    });
    AdmItem* box = ItemOf(toggle);

    toggle->SetEnabled(false);
    EXPECT_FALSE(box->enabled);
    toggle->SetChecked(true);
    EXPECT_EQ(0, box->value) << "a disabled box keeps showing what it showed";
    EXPECT_TRUE(toggle->IsChecked()) << "it answers the pending state";
    toggle->SetEnabled(true);
    EXPECT_TRUE(box->enabled);
    EXPECT_EQ(1, box->value) << "enabling hands the pending state to the box";
    EXPECT_TRUE(toggle->IsChecked());

    // Handed back once: the user's later change survives disabling and
    // enabling again.
    ASSERT_TRUE(driver->MouseClick(box));
    EXPECT_FALSE(toggle->IsChecked());
    toggle->SetEnabled(false);
    toggle->SetEnabled(true);
    EXPECT_FALSE(toggle->IsChecked());
    EXPECT_EQ(0, box->value);

    // Without a pending state enabling is only enabling.
    for (bool enable : {false, true, false}) {
        button->SetEnabled(enable);
        EXPECT_EQ(enable, ItemOf(button)->enabled);
    }
}

}  // namespace
