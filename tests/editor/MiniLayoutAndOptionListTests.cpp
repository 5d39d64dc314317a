// Mini mode ended by the host against the MINI click, and the option lists across layout
// changes: where they unfold, and that a new layout folds them away.

#include "editor/AccordionDropdown.h"
#include "editor/EditorLayout.h"
#include "helpers/EditorHarness.h"
#include "helpers/PixelProbe.h"
#include "helpers/XTestInput.h"

#include "displays/WaveformComponent.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <thread>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace mini_layout_and_option_list_tests
{

namespace
{
using quillmarsh::test::EditorHarness;
using quillmarsh::test::pumpMessages;
using quillmarsh::test::pumpUntil;
using quillmarsh::test::renderComponent;
using quillmarsh::test::writePng;
using quillmarsh::test::XTestInput;
namespace layout = quillmarsh::editorlayout;

constexpr int settleMs = 80;

void clickOn (XTestInput& input, juce::Component& c)
{
    input.click (c, c.getLocalBounds().getCentre());
    pumpMessages (settleMs);
}

// Visibility, place and stacking of every child: what a person sees of a layout.
juce::StringArray layoutOf (PluginEditor& e)
{
    juce::StringArray rows;
    for (int i = 0; i < e.getNumChildComponents(); ++i)
    {
        auto* c = e.getChildComponent (i);
        rows.add (juce::String (i) + " " + c->getName() + " " + c->getBounds().toString() + (c->isVisible() ? " shown" : " hidden"));
    }
    return rows;
}

// The editor on the screen under real input.
class OnScreenEditor : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (input.isAvailable()); }

    // A loaded machine (a sanitized build on two busy cores) can take longer than any fixed wait
    // to handle a click: these wait for what the click leads to.

    // A click on MINI and the layout it leads to.
    [[nodiscard]] bool clickMini()
    {
        const bool toMini = ! e.isMiniMode;
        clickOn (input, e.miniButton);
        return pumpUntil ([&] { return e.getHeight() == (toMini ? PluginEditor::miniHeight : PluginEditor::defaultHeight); });
    }

    // A click on a list's button, and whether the list then stands open or folded as asked.
    [[nodiscard]] bool clickLeavesList (juce::Button& button, const AccordionDropdown& list, bool standsOpen)
    {
        clickOn (input, button);
        return pumpUntil ([&] { return list.isOpen == standsOpen; });
    }

    XTestInput input;
    EditorHarness open;
    PluginEditor& e = open.editor();
};

using MiniModeByHost = OnScreenEditor;
using OptionListsInMiniMode = OnScreenEditor;
using OptionListsAcrossLayouts = OnScreenEditor;

//==============================================================================
TEST_F (MiniModeByHost, EndingItShowsWhatTheMiniClickShows)
{
    // A person's way in and out.
    ASSERT_TRUE (clickMini());
    ASSERT_TRUE (clickMini());
    pumpMessages (settleMs);
    const auto byClick = layoutOf (e);

    // The host's way: automation from its own thread, in and out.
    for (const float mini : { 1.0f, 0.0f })
    {
        std::thread host ([&] { open.harness.set ("miniMode", mini); });
        host.join();
        ASSERT_TRUE (pumpUntil ([&] { return e.isMiniMode == (mini > 0.5f); }));
        pumpMessages (settleMs);
    }
    EXPECT_EQ (layoutOf (e).joinIntoString ("\n"), byClick.joinIntoString ("\n"));

    // The read-outs are drawn, above the waveform.
    const auto waveformIndex = e.getIndexOfChildComponent (e.waveform.get());
    for (auto* l : { &e.peakHoldTitleLabel, &e.signalTimeValueLabel, &e.detectionTitleLabel })
    {
        EXPECT_TRUE (l->isShowing());
        EXPECT_GT (e.getIndexOfChildComponent (l), waveformIndex);
    }
    EXPECT_EQ (e.getIndexOfChildComponent (e.waveform.get()), 0) << "the waveform lies behind everything";
}

//==============================================================================
TEST (OptionListPlace, UnfoldsAboveItsButtonAndNeverLeavesTheWindow)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<int> button;
        int windowHeight;
        juce::Rectangle<int> expected;
    };
    constexpr int w = 1000, listW = 120, listH = 160;
    const Case cases[] = {
        { "full layout, room above", { 925, 570, 25, 20 }, 600, { 880, 410, listW, listH } },
        { "left part of the window", { 100, 570, 80, 20 }, 600, { 100, 410, listW, listH } },
        { "mini layout: beside the button", { 925, 150, 25, 20 }, 180, { 805, 10, listW, listH } },
        { "mini layout, left edge: to its right", { 0, 150, 25, 20 }, 180, { 25, 10, listW, listH } },
        { "short list in mini mode fits above", { 590, 150, 80, 20 }, 180, { 590, 65, listW, 85 } },
        { "no room at all: held at the top", { 925, 150, 25, 20 }, 100, { 805, 0, listW, listH } },
    };
    for (const auto& c : cases)
    {
        const auto r = layout::optionListBounds (c.button, listW, c.expected.getHeight(), w, c.windowHeight);
        EXPECT_EQ (r, c.expected) << c.what;
        EXPECT_GE (r.getX(), 0) << c.what;
        EXPECT_LE (r.getRight(), w) << c.what;
        if (c.windowHeight >= c.expected.getHeight())
        {
            EXPECT_GE (r.getY(), 0) << c.what;
            EXPECT_LE (r.getBottom(), c.windowHeight) << c.what;
            EXPECT_FALSE (r.intersects (c.button)) << c.what;
        }
    }
}

TEST_F (OptionListsInMiniMode, TheLanguageListStaysInsideTheWindow)
{
    ASSERT_TRUE (clickMini());

    auto& list = *e.languageDropdown;
    ASSERT_TRUE (clickLeavesList (e.languageButton, list, true));
    EXPECT_TRUE (e.getLocalBounds().contains (list.getBounds())) << list.getBounds().toString();
    EXPECT_FALSE (list.getBounds().intersects (e.languageButton.getBounds()));
    EXPECT_TRUE (writePng (renderComponent (e), "real-use/mini-language-list.png"));

    // Every row is there to click: "EN" at the top too.
    input.click (list, { 20, 5 + 10 });
    EXPECT_TRUE (pumpUntil ([&] { return ! list.isOpen; }));
    EXPECT_EQ (e.languageButton.getButtonText(), "EN");
}

TEST_F (OptionListsAcrossLayouts, ANewLayoutFoldsOpenListsAway)
{
    struct Case
    {
        const char* what;
        std::function<std::pair<AccordionDropdown*, juce::Button*> (PluginEditor&)> list;
    };
    const Case cases[] = {
        { "language", [] (PluginEditor& ed) { return std::make_pair (ed.languageDropdown.get(), (juce::Button*) &ed.languageButton); } },
        { "oversampling", [] (PluginEditor& ed) { return std::make_pair (ed.oversamplingDropdown.get(), (juce::Button*) &ed.oversamplingButton); } },
        { "ambience", [] (PluginEditor& ed) { return std::make_pair (ed.ambienceDropdown.get(), (juce::Button*) &ed.ambienceButton); } },
    };
    for (const auto& c : cases)
    {
        for (const bool toMini : { true, false })
        {
            auto [list, button] = c.list (e);
            ASSERT_TRUE (clickLeavesList (*button, *list, true)) << c.what;

            ASSERT_TRUE (clickMini());
            ASSERT_EQ (e.isMiniMode, toMini);
            EXPECT_FALSE (list->isOpen) << c.what << (toMini ? " into mini" : " out of mini");
            EXPECT_EQ (list->getParentComponent(), nullptr) << c.what;

            // The next click on its button opens it again, in the new layout.
            ASSERT_TRUE (clickLeavesList (*button, *list, true)) << c.what;
            EXPECT_TRUE (e.getLocalBounds().contains (list->getBounds())) << c.what;
            ASSERT_TRUE (clickLeavesList (*button, *list, false)) << c.what;
        }
    }

    // A host that resizes the window folds an open list too.
    ASSERT_TRUE (clickLeavesList (e.languageButton, *e.languageDropdown, true));
    e.setSize (e.getWidth() + 40, e.getHeight());
    EXPECT_FALSE (e.languageDropdown->isOpen);
}
} // namespace

} // namespace mini_layout_and_option_list_tests
