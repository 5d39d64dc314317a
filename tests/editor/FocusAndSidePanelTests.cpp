// FOCUS with the docked side panel open: the gate graph and the panel share the space, so a
// real click on each control of the sidechain and utility pages reaches that control, at the
// default size and at the smallest, whichever of the two was opened first.

#include "helpers/BuildPaths.h"
#include "helpers/EditorHarness.h"
#include "helpers/LaunchRecorder.h"
#include "helpers/PixelProbe.h"
#include "helpers/XTestInput.h"

#include "displays/NoiseGateGraphComponent.h"
#include "displays/WaveformComponent.h"
#include "editor/EditorLayout.h"
#include "settings/GlobalSettings.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace focus_and_side_panel_tests
{

namespace
{
using namespace quillmarsh::test;
namespace layout = quillmarsh::editorlayout;

constexpr int pageSettleMs = 120; // a page just opened lays out and paints

// Closes what a click opened (a list's pop-up) and waits until it is gone, so the next click
// lands on the panel and not on a window on its way out.
void letPopUpsGo()
{
    EXPECT_TRUE (pumpUntil ([] { return ! juce::PopupMenu::dismissAllActiveMenus()
                                        && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    pumpMessages (20);
}

// Records which component each press landed on.
struct PressRecorder : juce::MouseListener
{
    void mouseDown (const juce::MouseEvent& e) override { landedOn = e.eventComponent; }
    juce::Component* landedOn = nullptr;
};

// Puts back what a click on the utility page changes in the shared settings store.
struct SettingsGuard
{
    SettingsGuard() : theme (GlobalSettings::getInstance().globalTheme), advanced (GlobalSettings::getInstance().advancedOnly) {}
    ~SettingsGuard()
    {
        auto& s = GlobalSettings::getInstance();
        s.setGlobalTheme ((ThemeType) theme);
        s.setGlobalAdvancedOnly (advanced);
    }
    int theme;
    bool advanced;
};

bool reaches (juce::Component& control, juce::Component* landedOn)
{
    if (landedOn == &control || control.isParentOf (landedOn))
        return true;
    // A child that lets clicks through hands them to the panel under it.
    bool self = true, children = true;
    control.getInterceptsMouseClicks (self, children);
    return ! self && landedOn == control.getParentComponent();
}

void clickEachControl (XTestInput& input, PluginEditor& e, const juce::String& where)
{
    auto& panel = e.sidePanel;
    PressRecorder presses;
    panel.addMouseListener (&presses, true);
    for (auto* control : panel.getChildren())
    {
        if (! control->isVisible() || control->getBounds().isEmpty())
            continue;
        SCOPED_TRACE ((where + " " + control->getName() + " " + control->getComponentID() + " at "
                       + control->getBounds().toString()).toStdString());
        presses.landedOn = nullptr;
        // A point of the control that the panel's frame leaves in view.
        const auto area = control->getBounds().getIntersection (panel.getLocalBounds());
        input.click (panel, area.getCentre());
        EXPECT_TRUE (reaches (*control, presses.landedOn))
            << "landed on " << (presses.landedOn != nullptr ? presses.landedOn->getName() + " "
                                                                  + juce::String (typeid (*presses.landedOn).name())
                                                            : juce::String ("nothing"));
        letPopUpsGo();
    }
    panel.removeMouseListener (&presses);
}
} // namespace

TEST (FocusAndSidePanel, EveryPanelControlTakesARealClickInFocusMode)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable()) << "needs an X display with XTest";
    LaunchRecorder links;

    struct Case
    {
        const char* name;
        int width, height;
        bool focusFirst;
    };
    for (const auto& c : { Case { "default", 1000, 600, true }, Case { "default-panel-first", 1000, 600, false },
                           Case { "smallest", layout::smallestFullWidth, layout::smallestFullHeight, true } })
    {
        SCOPED_TRACE (c.name);
        SettingsGuard settings;
        EditorHarness open;
        auto& e = open.editor();
        e.setSize (c.width, c.height);
        pumpMessages (100);

        const auto pressFocus = [&] {
            input.click (e, e.focusButton.getBounds().getCentre());
            ASSERT_TRUE (pumpUntil ([&] { return e.gateGraph->isVisible(); }));
        };
        const auto openPage = [&] (juce::TextButton& button, SidePanelMode mode) {
            input.click (e, button.getBounds().getCentre());
            ASSERT_TRUE (pumpUntil ([&] { return e.sidePanel.isVisible() && e.sidePanel.currentMode == mode; }));
            pumpMessages (pageSettleMs);
        };

        if (c.focusFirst)
            pressFocus();
        openPage (e.utilityButton, SidePanelMode::Utility);
        if (! c.focusFirst)
            pressFocus();
        ASSERT_TRUE (e.waveform->focusMode.load());
        EXPECT_FALSE (e.gateGraph->getBounds().intersects (e.sidePanel.getBounds()))
            << e.gateGraph->getBounds().toString() << " over " << e.sidePanel.getBounds().toString();

        const auto image = renderComponent (e);
        EXPECT_TRUE (writePng (image, juce::String ("real-use-4/focus-with-utility-page-") + c.name + ".png"));

        clickEachControl (input, e, "utility");
        openPage (e.sidechainButton, SidePanelMode::Sidechain);
        clickEachControl (input, e, "sidechain");
        EXPECT_TRUE (e.waveform->focusMode.load()) << "the clicks left focus mode";
    }
}

} // namespace focus_and_side_panel_tests
