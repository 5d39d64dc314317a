// The top bar under real clicks and keys: the info window and its lifetime, the hint
// switch, MINI in both directions with the host-visible "miniMode", and the oversampling
// and ambience lists.

#include "helpers/BuildPaths.h"
#include "helpers/EditorHarness.h"
#include "helpers/GlyphRecorder.h"
#include "helpers/PixelProbe.h"
#include "helpers/ScreenPlacement.h"
#include "helpers/XTestInput.h"

#include "displays/WaveformComponent.h"
#include "editor/EditorLayout.h"
#include "platform/FontPicker.h"
#include "processor/PluginProcessor.h"
#include "settings/GlobalSettings.h"
#include "settings/HintSystem.h"
#include "util/ProductInfo.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace editor_top_bar_tests
{

namespace
{
using quillmarsh::test::EditorHarness;
using quillmarsh::test::ParameterRecorder;
using quillmarsh::test::pumpMessages;
using quillmarsh::test::pumpUntil;
using quillmarsh::test::XTestInput;

// The control's centre in the editor's own coordinates, as clicks aimed at the editor need.
// getLocalPoint converts through whatever parents lie between the two. A button placed directly in
// the editor at (100, 4), sized 60 by 22, gives (130, 15).
juce::Point<int> centreOf (juce::Component& c, juce::Component& editor)
{
    return editor.getLocalPoint (&c, c.getLocalBounds().getCentre());
}

// Opens the window with a real click, so the button's own wiring is exercised too. The result of
// the wait is not looked at here: a window that was not created comes back as null, and the
// callers assert on that. The pointer is good only until the window closes.
juce::DialogWindow* openInfoWindow (XTestInput& input, PluginEditor& e)
{
    input.click (e, centreOf (e.infoButton, e));
    pumpUntil ([&] { return e.infoWindow.window != nullptr && e.infoWindow.window->isShowing(); });
    pumpMessages (30);
    return e.infoWindow.window.getComponent();
}

// The saved session's value of a parameter, as the host stores it.
float savedValue (PluginProcessor& p, const juce::String& id)
{
    // Goes the whole way through the session format, binary block to XML to ValueTree, so a value
    // that changed live but did not reach the saved state is noticed.
    juce::MemoryBlock block;
    p.getStateInformation (block);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    // -1 stands for "no readable state" here and for "no such entry" below. The tests compare with
    // 0 and 1, so either failure shows as a mismatch.
    if (xml == nullptr)
        return -1.0f;
    const auto state = juce::ValueTree::fromXml (*xml);
    // Only direct children of the state are searched, so this relies on parameters being stored
    // one level down, with their "id" and "value" as properties.
    const auto entry = state.getChildWithProperty ("id", id);
    return entry.isValid() ? (float) entry.getProperty ("value") : -1.0f;
}

// What the info window draws, read back glyph by glyph: every line starts with a letter or
// a pictograph its face draws as itself, never with a box.
TEST (EditorTopBar, InfoWindowLinesStartWithWhatTheFacesDraw)
{
    EditorHarness open;
    auto& e = open.editor();
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    auto* window = openInfoWindow (input, e);
    ASSERT_NE (window, nullptr);
    juce::TextEditor* text = nullptr;
    for (auto* c : window->getContentComponent()->getChildren())
        if (auto* t = dynamic_cast<juce::TextEditor*> (c))
            text = t;
    ASSERT_NE (text, nullptr);

    juce::Image image;
    const auto drawn = quillmarsh::test::paintNotingGlyphs (*text, image);
    const auto read = drawn.lines (PluginEditor::pluginInfoText());
    const auto symbola = juce::String (quillmarsh::FontPicker::pictographFace);
    // Checked first, because the comparisons with this face's name below mean nothing on a machine
    // that lacks it.
    ASSERT_TRUE (quillmarsh::FontPicker::isInstalled (symbola));

    struct Case
    {
        int line; // among the lines that draw anything
        const char* starts;
        bool pictograph; // the first glyph is one, drawn in the pictograph face
    };
    const Case cases[] = {
        { 0, "QUILLMARSHPLUGIN", false },        { 1, "\xf0\x9f\x93\x8a" "Version:", true },
        { 2, "\xf0\x9f\x8e\xaf" "Type:", true },     { 3, "\xf0\x9f\x94\xa7" "Platform:", true },
        { 4, "MainFeatures:", false },           { 11, "\xf0\x9f\x8e\xa8" "VisualFeatures:", true },
        { 16, "\xf0\x9f\x92\xa1" "Tips:", true },
    };
    // The last case reads index 16, so at least 17 lines must have been read. On failure the
    // message shows them all, joined.
    ASSERT_GT (read.size(), 16) << read.joinIntoString ("|");
    // Where each line's first glyph is in the drawing order.
    std::vector<size_t> firstGlyph { 0 };
    // A new line starts where the baseline moves by more than half a pixel, so a tiny shift
    // between two faces does not split a line. Baselines 20, 20, 35 give line starts 0 and 2. This
    // relies on the glyphs being noted line by line.
    for (size_t i = 1; i < drawn.glyphs.size(); ++i)
        if (std::abs (drawn.glyphs[i].baseline - drawn.glyphs[i - 1].baseline) > 0.5f)
            firstGlyph.push_back (i);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.starts);
        EXPECT_TRUE (read[c.line].startsWith (juce::String::fromUTF8 (c.starts))) << read[c.line];
        // The same number indexes the text lines and the line starts, so both lists must count
        // lines alike.
        const auto& glyph = drawn.glyphs[firstGlyph[(size_t) c.line]];
        // Glyph 0 is a font's "missing character" glyph, the one usually seen as a box.
        EXPECT_GT (glyph.number, 0) << "a missing glyph";
        // Works in both directions: a pictograph must come from the pictograph face, and an
        // ordinary letter must not.
        EXPECT_EQ (glyph.font.getTypefaceName() == symbola, c.pictograph) << glyph.font.getTypefaceName();
    }
    for (const auto& glyph : drawn.glyphs)
        EXPECT_GT (glyph.number, 0) << glyph.font.getTypefaceName();

    juce::File (quillmarsh::test::build_paths::binaryDir()).getChildFile ("looks/real-use-4").createDirectory();
    EXPECT_TRUE (quillmarsh::test::writePng (quillmarsh::test::renderComponent (*window->getContentComponent()),
                                             "real-use-4/info-window.png"));
    // The window goes away through the message loop, hence the wait. The raw pointer must not be
    // used after this.
    window->exitModalState (0);
    EXPECT_TRUE (pumpUntil ([&] { return e.infoWindow.window == nullptr; }));
}

TEST (EditorTopBar, InfoButtonSitsInTheTopBarOfBothLayoutsClearOfTheOthers)
{
    EditorHarness open;
    auto& e = open.editor();
    for (int pass = 0; pass < 2; ++pass)
    {
        EXPECT_TRUE (e.infoButton.isVisible());
        const auto r = e.infoButton.getBounds();
        EXPECT_TRUE (e.getLocalBounds().contains (r));
        EXPECT_LT (r.getBottom(), 30);
        for (auto* other : e.getChildren())
        {
            // Hidden components are passed over, since their bounds cover nothing on the screen.
            if (other != &e.infoButton && other->isVisible() && other != e.waveform.get())
            {
                EXPECT_FALSE (other->getBounds().intersects (r)) << other->getName() << " " << other->getBounds().toString();
            }
        }
        // The first pass looks at the full layout, and this call switches to MINI for the second.
        e.handleMiniButtonClick();
    }
}

TEST (EditorTopBar, InfoWindowTextPlaceAndItsThreeWaysOut)
{
    EditorHarness open;
    auto& e = open.editor();
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());

    auto* window = openInfoWindow (input, e);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Quillmarsh Plugin Info");
    EXPECT_FALSE (window->isResizable());
    EXPECT_TRUE (window->isCurrentlyModal());
    // Over the editor, centred on it.
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (400, 500).withCentre (e.getScreenBounds().getCentre()));

    auto* content = window->getContentComponent();
    ASSERT_NE (content, nullptr);
    juce::TextEditor* text = nullptr;
    juce::TextButton* close = nullptr;
    // Found by type, so these checks do not depend on the order of the children.
    for (auto* c : content->getChildren())
    {
        if (auto* t = dynamic_cast<juce::TextEditor*> (c))
            text = t;
        if (auto* b = dynamic_cast<juce::TextButton*> (c))
            close = b;
    }
    ASSERT_NE (text, nullptr);
    ASSERT_NE (close, nullptr);
    EXPECT_TRUE (text->isReadOnly());
    EXPECT_TRUE (text->isMultiLine());
    // The box ends at x 390 and y 450. The Close button below also ends at x 390 and starts at y
    // 460, which leaves a 10 pixel gap.
    EXPECT_EQ (text->getBounds(), juce::Rectangle<int> (10, 10, 380, 440));
    EXPECT_EQ (close->getButtonText(), "Close");
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (320, 460, 70, 30));
    const auto lines = juce::StringArray::fromLines (text->getText());
    // The line numbers used below are fixed, so a line added to or taken from the text must be
    // followed up here.
    ASSERT_EQ (lines.size(), 28);
    // The control knobs are left out with their emoji variation selector: the installed
    // pictograph face draws them as a narrow frame, a box to the eye.
    EXPECT_EQ (lines[0], "QUILLMARSH PLUGIN");
    // One version everywhere: the build's, which the settings file stores too.
    EXPECT_EQ (lines[2], juce::String::fromUTF8 ("\xf0\x9f\x93\x8a Version: ") + GlobalSettings::pluginVersion);
    // Wrapped in a juce::String so that the characters are compared, not two addresses.
    EXPECT_EQ (juce::String (GlobalSettings::pluginVersion), JucePlugin_VersionString);
    // The formats this build makes: the shipped build makes all three, the sanitizer build
    // only the shared code's VST3.
   #if JucePlugin_Build_LV2 && JucePlugin_Build_Standalone
    EXPECT_EQ (quillmarsh::builtFormatNames(), "VST3, LV2, Standalone");
   #endif
    // Compared with the function's result and not a literal, so it holds whichever formats are
    // built.
    EXPECT_EQ (lines[4], juce::String::fromUTF8 ("\xf0\x9f\x94\xa7 Platform: ") + quillmarsh::builtFormatNames());
    EXPECT_EQ (lines[24], juce::String::fromUTF8 ("\xe2\x80\xa2 Save presets for quick recall"));
    EXPECT_TRUE (lines[25].isEmpty());
    EXPECT_TRUE (lines[26].containsIgnoreCase ("Tarnwick Lab"));
    EXPECT_TRUE (quillmarsh::test::writePng (quillmarsh::test::renderComponent (*content), "editor/info-window.png"));
    juce::File (quillmarsh::test::build_paths::binaryDir()).getChildFile ("looks/real-use").createDirectory();
    EXPECT_TRUE (quillmarsh::test::writePng (quillmarsh::test::renderComponent (*content), "real-use/info-window.png"));

    // Escape.
    input.focus (*window);
    // A key press goes to the window with the keyboard focus, so the focus call has to come first.
    input.key (XK_Escape);
    EXPECT_TRUE (pumpUntil ([&] { return e.infoWindow.window == nullptr; }));

    // Close, with the window moved fully onto a screen narrower than editor and window side by side.
    window = openInfoWindow (input, e);
    ASSERT_NE (window, nullptr);
    window->setTopLeftPosition (quillmarsh::test::placedOnScreen (400, 500).getTopLeft());
    // Lets the move take effect before a real click is aimed at the new position.
    pumpMessages (30);
    // Fetched again because the earlier button went with the first window. Index 1 relies on the
    // text box being added before the button; if that order changes, the cast gives null and the
    // assertion below reports it.
    auto* closeButton = dynamic_cast<juce::TextButton*> (window->getContentComponent()->getChildComponent (1));
    ASSERT_NE (closeButton, nullptr);
    input.click (*closeButton, closeButton->getLocalBounds().getCentre());
    EXPECT_TRUE (pumpUntil ([&] { return e.infoWindow.window == nullptr; }));

    // Closing the editor takes the window with it.
    window = openInfoWindow (input, e);
    ASSERT_NE (window, nullptr);
    // A SafePointer turns null when its component is deleted, so it can still be asked once the
    // raw pointer and the editor reference are no longer valid.
    const juce::Component::SafePointer<juce::DialogWindow> watch (window);
    open.close();
    EXPECT_EQ (watch.getComponent(), nullptr);
    // A modal component left behind would go on blocking input to other components.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

// The editor inside a window of the host's, as every host holds it, at its top left or further
// in: the info window opens over the editor where the editor is on the screen, not where the
// editor is inside the host's window.
TEST (EditorTopBar, InfoWindowOpensOverTheEditorWhereverTheHostsWindowIs)
{
    EditorHarness open;
    auto& e = open.editor();
    juce::Component hostWindow;
    // The extra 40 by 30 equals the largest inner offset tried below, so the editor still fits
    // inside the host's window.
    hostWindow.setSize (e.getWidth() + 40, e.getHeight() + 30);
    e.removeFromDesktop();
    hostWindow.addAndMakeVisible (e);
    hostWindow.addToDesktop (0);
    hostWindow.setVisible (true);

    const auto area = quillmarsh::test::testScreenArea();
    struct Case { juce::Point<int> window, editorInside; };
    // The third case tells the two coordinate systems apart: the editor is at (40, 30) inside its
    // parent but at (130, 90) from the screen area's corner.
    for (const auto c : { Case { { 0, 0 }, { 0, 0 } }, Case { { 150, 80 }, { 0, 0 } }, Case { { 90, 60 }, { 40, 30 } } })
    {
        hostWindow.setTopLeftPosition (area.getTopLeft() + c.window);
        e.setTopLeftPosition (c.editorInside);
        pumpMessages (20);
        e.showPluginInfo();
        ASSERT_TRUE (pumpUntil ([&] { return e.infoWindow.window != nullptr; }));
        const auto editorOnScreen = e.getScreenBounds();
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (editorOnScreen);
        ASSERT_NE (display, nullptr);
        const auto bounds = e.infoWindow.window->getBounds();
        EXPECT_EQ (bounds, quillmarsh::editorlayout::infoWindowBounds (editorOnScreen, 400, 500, display->userArea))
            << c.window.toString();
        // Independent of the layout function used for the expected bounds, so a mistake shared
        // with that function can still show here.
        EXPECT_TRUE (editorOnScreen.contains (bounds)) << bounds.toString() << " over " << editorOnScreen.toString();
        e.infoWindow.window->exitModalState (0);
        EXPECT_TRUE (pumpUntil ([&] { return e.infoWindow.window == nullptr; }));
    }
    // The editor belongs to the harness, so it is taken out before this local window is destroyed.
    hostWindow.removeChildComponent (&e);
}

TEST (EditorTopBar, HintsOnThenOffRemoveTheShownHint)
{
    EditorHarness open;
    auto& e = open.editor();
    auto& hints = HintSystem::getInstance();
    // The hint system is one shared instance, and the click below toggles it, so the test has to
    // start with hints off.
    ASSERT_FALSE (hints.isEnabled());
    XTestInput input;

    input.click (e, centreOf (e.hintButton, e));
    EXPECT_TRUE (hints.isEnabled());
    // Two moves, so that the pointer travels over the knob wherever it was before.
    input.moveTo (e, centreOf (e.thresholdKnob, e) + juce::Point<int> (3, 0));
    input.moveTo (e, centreOf (e.thresholdKnob, e));
    ASSERT_TRUE (pumpUntil ([&] { return hints.getCurrentTooltip() != nullptr; }));

    input.click (e, centreOf (e.hintButton, e));
    EXPECT_FALSE (hints.isEnabled());
    EXPECT_EQ (hints.getCurrentTooltip(), nullptr);
    EXPECT_EQ (hints.getCurrentComponent(), nullptr);
    // Catches a hint that the hint system has let go of but that still sits in the editor.
    for (auto* c : e.getChildren())
        EXPECT_EQ (dynamic_cast<CustomTooltipComponent*> (c), nullptr);
}

TEST (EditorTopBar, MiniTwiceRestoresTheFullLayoutAndTheHostSeesEachMode)
{
    EditorHarness open;
    auto& e = open.editor();
    auto& p = open.processor();
    XTestInput input;
    ParameterRecorder recorder (*p.apvts.getParameter ("miniMode"));

    // FOCUS and the analyzer are switched on first, so that MINI has something to turn off.
    input.click (e, centreOf (e.focusButton, e));
    ASSERT_TRUE (e.waveform->focusMode.load());
    input.click (e, centreOf (e.analyzerButton, e));
    ASSERT_TRUE (e.analyzerButton.getToggleState());

    input.click (e, centreOf (e.miniButton, e));
    EXPECT_TRUE (e.isMiniMode);
    EXPECT_EQ (e.getHeight(), 180);
    EXPECT_TRUE (e.miniButton.getToggleState());
    EXPECT_FALSE (e.focusButton.getToggleState());
    EXPECT_FALSE (e.waveform->focusMode.load());
    EXPECT_FALSE (e.waveform->isVisible());
    EXPECT_TRUE (e.waveform->suspended.load());
    EXPECT_FALSE (e.sidePanel.isVisible());
    EXPECT_FALSE (e.analyzerButton.getToggleState());
    EXPECT_FALSE (e.freezeButton.isVisible());
    // One click must reach the host as a single gesture with one value inside it.
    EXPECT_EQ (recorder.summary(), "begin value end");
    EXPECT_EQ (open.harness.get ("miniMode"), 1.0f);
    EXPECT_EQ (savedValue (p, "miniMode"), 1.0f);

    // Cleared so that the next summary covers only the way back.
    recorder.events.clear();
    input.click (e, centreOf (e.miniButton, e));
    EXPECT_FALSE (e.isMiniMode);
    EXPECT_EQ (e.getHeight(), 600);
    EXPECT_FALSE (e.miniButton.getToggleState());
    EXPECT_TRUE (e.waveform->isVisible());
    EXPECT_FALSE (e.waveform->suspended.load());
    // Index 0 is the rearmost child, so the other controls are painted over the waveform and get
    // the clicks first.
    EXPECT_EQ (e.getIndexOfChildComponent (e.waveform.get()), 0);
    // Leaving MINI brings the buttons back but not their earlier state: FOCUS and the analyzer, on
    // before, are now off.
    for (auto* b : { &e.focusButton, &e.analyzerButton, &e.sidechainButton, &e.utilityButton })
    {
        EXPECT_FALSE (b->getToggleState()) << b->getButtonText();
        EXPECT_TRUE (b->isVisible()) << b->getButtonText();
    }
    EXPECT_FALSE (e.waveform->focusMode.load());
    // Full width, starting right under the 30 pixel top bar and ending at y 471 of 600.
    EXPECT_EQ (e.waveform->getBounds(), juce::Rectangle<int> (0, 30, 1000, 441));
    EXPECT_EQ (recorder.summary(), "begin value end");
    EXPECT_EQ (open.harness.get ("miniMode"), 0.0f);
    EXPECT_EQ (savedValue (p, "miniMode"), 0.0f);
}

TEST (EditorTopBar, OptionListsOpenUpwardAtTheirButtonAndCloseOnASecondClick)
{
    EditorHarness open;
    auto& e = open.editor();
    XTestInput input;

    struct Case
    {
        juce::TextButton* button;
        PluginEditor::AccordionDropdown* list;
        const char* picture;
    };
    for (const auto c : { Case { &e.oversamplingButton, e.oversamplingDropdown.get(), nullptr },
                          Case { &e.ambienceButton, e.ambienceDropdown.get(), "editor/ambience-list-in-editor.png" } })
    {
        // The second round also shows that a closed list can be opened again.
        for (int round = 0; round < 2; ++round)
        {
            if (round == 1)
                c.button->setTopLeftPosition (c.button->getX() - 30, c.button->getY()); // it follows the button
            input.click (e, centreOf (*c.button, e));
            ASSERT_TRUE (c.list->isOpen);
            EXPECT_EQ (c.list->getParentComponent(), &e);
            EXPECT_TRUE (c.list->isShowing());
            // The list's bottom edge meets the button's top: for a button at (200, 560) it spans y
            // 475 to 560.
            EXPECT_EQ (c.list->getBounds(), juce::Rectangle<int> (c.button->getX(), c.button->getY() - 85, 120, 85));
            // Nothing shown lies over it.
            for (int i = e.getIndexOfChildComponent (c.list) + 1; i < e.getNumChildComponents(); ++i)
            {
                if (auto* above = e.getChildComponent (i); above->isVisible())
                {
                    EXPECT_FALSE (above->getBounds().intersects (c.list->getBounds())) << above->getName();
                }
            }
            if (c.picture != nullptr && round == 0)
            {
                pumpMessages (30);
                // y comes to 65 of the list's 85 pixels, so the pointer rests on the list while
                // the picture is taken.
                input.moveTo (*c.list, { 40, 5 + 25 * 2 + 10 });
                const auto image = quillmarsh::test::renderComponent (e);
                const auto area = c.list->getBounds().getUnion (c.button->getBounds()).expanded (20);
                EXPECT_TRUE (quillmarsh::test::writePng (image.getClippedImage (area), c.picture));
            }
            input.click (e, centreOf (*c.button, e));
            EXPECT_FALSE (c.list->isOpen);
            // Closing detaches the list from the editor and does not just hide it.
            EXPECT_EQ (c.list->getParentComponent(), nullptr);
        }
        // Lays the editor out afresh, as the second round moved the button by hand.
        e.resized();
    }
}
} // namespace

} // namespace editor_top_bar_tests
