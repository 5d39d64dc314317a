// The editor's surface under real pointer and key events: the painted wordmark and its
// links, the ten shortcut rows with their modifier variants, and copy and paste of the
// parameters.

#include "helpers/AlertResponder.h"
#include "helpers/EditorHarness.h"
#include "helpers/LaunchRecorder.h"
#include "helpers/LogCapture.h"
#include "helpers/PixelProbe.h"
#include "helpers/ScreenPlacement.h"
#include "helpers/XTestInput.h"

#include "displays/WaveformComponent.h"
#include "platform/WebAddresses.h"
#include "presets/PresetManager.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <memory>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace editor_input_tests
{

namespace
{
using quillmarsh::test::AlertResponder;
using quillmarsh::test::EditorHarness;
using quillmarsh::test::LaunchRecorder;
using quillmarsh::test::LogCapture;
using quillmarsh::test::ParameterRecorder;
using quillmarsh::test::pumpMessages;
using quillmarsh::test::pumpUntil;
using quillmarsh::test::undoSettles;
using quillmarsh::test::XTestInput;

// A spot of the editor's own background, clear of every child in the full layout.
const juce::Point<int> backgroundSpot { 500, 588 };

void paintOnce (PluginEditor& e)
{
    [[maybe_unused]] const auto image = quillmarsh::test::renderComponent (e);
}

TEST (EditorPaint, WordmarkBoundsBackgroundAndWaveformFrame)
{
    EditorHarness open;
    auto& e = open.editor();
    const auto image = quillmarsh::test::renderComponent (e);

    EXPECT_FLOAT_EQ (e.logoBounds.getX(), 10.0f);
    EXPECT_FLOAT_EQ (e.logoBounds.getBottom(), 589.0f);
    EXPECT_FLOAT_EQ (e.logoBounds.getHeight(), 18.0f);
    EXPECT_GT (e.logoBounds.getWidth(), 80.0f);
    EXPECT_LT (e.logoBounds.getRight(), 140.0f); // clear of BYPASS

    EXPECT_EQ (quillmarsh::test::argbAt (image, 470, 585), 0xFF2C2C2Cu);
    // Grey letters inside the hit area.
    int grey = 0;
    for (int y = (int) e.logoBounds.getY(); y < (int) e.logoBounds.getBottom(); ++y)
        for (int x = (int) e.logoBounds.getX(); x < (int) e.logoBounds.getRight(); ++x)
            grey += quillmarsh::test::argbAt (image, x, y) == 0xFF808080u ? 1 : 0;
    EXPECT_GT (grey, 100);

    // The accent frame's outer half shows just above the waveform.
    const auto accent = getThemeAccentColour (GlobalSettings::getInstance().globalTheme).getARGB();
    EXPECT_EQ (quillmarsh::test::argbAt (image, 300, e.waveform->getY() - 1), accent);

    const auto area = juce::Rectangle<int> (0, 560, 260, 40);
    EXPECT_TRUE (quillmarsh::test::writePng (image.getClippedImage (area), "editor/wordmark.png"));
}

TEST (EditorPointer, WordmarkAndMakerLabelOpenTheHomePageTheCreditOnlyTheAgreement)
{
    EditorHarness open;
    auto& e = open.editor();
    paintOnce (e);
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    LaunchRecorder launches;
    const juce::StringArray home ("xdg-open", quillmarsh::web::homePage);
    const juce::StringArray agreement ("xdg-open", quillmarsh::web::agreementPage);

    // Entering the editor on the wordmark shows the pointing hand; leaving restores the arrow.
    input.moveTo (e, { 400, -40 });
    input.moveTo (e, e.logoBounds.getCentre().toInt());
    EXPECT_EQ (e.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    input.moveTo (e, { 400, -40 });
    EXPECT_EQ (e.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    input.click (e, e.logoBounds.getCentre().toInt());
    ASSERT_EQ (launches.commands.size(), 1u);
    EXPECT_EQ (launches.commands[0], home);

    // The labels lie outside the layout; put them where a click can reach them.
    e.makerLabel.setBounds (600, 475, 120, 12);
    e.makerLabel.setVisible (true);
    e.addAndMakeVisible (e.creditLabel);
    e.creditLabel.setBounds (740, 475, 120, 12);
    e.creditLabel.setText ("credit", juce::dontSendNotification);

    input.click (e, e.makerLabel.getBounds().getCentre());
    ASSERT_EQ (launches.commands.size(), 2u);
    EXPECT_EQ (launches.commands[1], home);

    e.presetNameEditor.setBounds (600, 5, 150, 20);
    input.click (e, e.creditLabel.getBounds().getCentre());
    ASSERT_EQ (launches.commands.size(), 3u);
    EXPECT_EQ (launches.commands[2], agreement);
    EXPECT_FALSE (e.presetNameEditor.isVisible());
    EXPECT_NE (e.presetNameEditor.getText(), "Default preset");
}

// What a key press did, read from the editor and the recorders.
struct Observer
{
    explicit Observer (PluginEditor& editor) : e (editor) {}

    PluginEditor& e;
    AlertResponder alerts;
    LaunchRecorder launches;
    LogCapture log;
    size_t historyBefore = 0;
    juce::String presetBefore;
    int alertsBefore = 0;

    void reset()
    {
        if (e.undoHistory.empty())
            e.saveUndoState();
        historyBefore = e.undoHistory.size();
        e.currentLoadedPresetName = PresetManager::getInstance().getPresetNames()[1];
        presetBefore = e.currentLoadedPresetName.get();
        alertsBefore = alerts.titles.size();
        launches.commands.clear();
        log.clear();
    }

    juce::String what()
    {
        pumpMessages (40);
        juce::StringArray seen;
        for (int i = alertsBefore; i < alerts.titles.size(); ++i)
            seen.add (alerts.titles[i]);
        if (! launches.commands.empty())
            seen.add ("agreement");
        if (log.contains ("Redo requested (not fully implemented yet)"))
            seen.add ("redo");
        if (log.contains ("Parameters pasted successfully"))
            seen.add ("paste");
        const auto names = PresetManager::getInstance().getPresetNames();
        if (e.currentLoadedPresetName == names[0])
            seen.add ("previous");
        else if (e.currentLoadedPresetName == names[2])
            seen.add ("next");
        else if (e.undoHistory.size() < historyBefore)
            seen.add ("undo");
        return seen.isEmpty() ? "nothing" : seen.joinIntoString (", ");
    }
};

TEST (EditorKeys, TheTenRowsWithTheirModifierVariants)
{
    EditorHarness open;
    auto& e = open.editor();
    ASSERT_GE (PresetManager::getInstance().getPresetNames().size(), 3);
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    input.focus (e);
    // A click on the background keeps the keyboard with the editor.
    input.click (e, backgroundSpot);
    ASSERT_TRUE (e.hasKeyboardFocus (false));
    EXPECT_FALSE (e.presetNameEditor.isVisible());

    Observer seen (e);
    struct Case
    {
        unsigned long key;
        std::vector<unsigned long> held;
        const char* expected;
    };
    const Case cases[] = {
        { XK_v, { XK_Control_L }, "No Parameters" },
        { XK_c, { XK_Control_L }, "Parameters Copied" },
        { XK_v, { XK_Control_L }, "paste" },
        // The paste brought back what ran already: the undo finds no change to take back.
        { XK_z, { XK_Control_L }, "Undo, undo" },
        { XK_z, { XK_Control_L, XK_Shift_L }, "redo" },
        { XK_r, {}, "Reset Parameter" },
        { XK_r, { XK_Alt_L }, "Reset Parameter" },
        { XK_r, { XK_Shift_L }, "nothing" },
        { XK_r, { XK_Control_L }, "nothing" },
        { XK_Left, {}, "previous" },
        { XK_Left, { XK_Shift_L }, "previous" },
        { XK_Left, { XK_Control_L }, "nothing" },
        { XK_Right, {}, "next" },
        { XK_Right, { XK_Alt_L }, "next" },
        { XK_Right, { XK_Control_L }, "nothing" },
        { XK_i, { XK_Control_L, XK_Shift_L }, "SidePanel Debug Info" },
        { XK_c, { XK_Control_L, XK_Shift_L }, "agreement" },
        { XK_v, { XK_Control_L, XK_Shift_L }, "nothing" },
        { XK_i, { XK_Shift_L }, "nothing" },
        { XK_q, {}, "nothing" },
    };
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        seen.reset();
        switch (c.held.size())
        {
            case 0: input.key (c.key); break;
            case 1: input.key (c.key, { c.held[0] }); break;
            default: input.key (c.key, { c.held[0], c.held[1] }); break;
        }
        EXPECT_EQ (seen.what(), juce::String (c.expected)) << "case " << i;
        // Each shortcut still reaches the editor after a click on its background.
        input.click (e, backgroundSpot);
    }
}

TEST (EditorKeys, ANameEditorWithAnAreaGivesTheKeyboardBack)
{
    EditorHarness open;
    auto& e = open.editor();
    XTestInput input;
    input.focus (e);
    e.presetNameEditor.setBounds (600, 5, 150, 20);

    for (const unsigned long key : { (unsigned long) XK_Escape, (unsigned long) XK_Return })
    {
        input.click (e, backgroundSpot);
        ASSERT_TRUE (pumpUntil ([&] { return e.presetNameEditor.hasKeyboardFocus (false); }));
        EXPECT_TRUE (e.presetNameEditor.isVisible());
        EXPECT_EQ (e.presetNameEditor.getText(), "Default preset");
        EXPECT_EQ (e.presetNameEditor.getHighlightedText(), "Default preset");
        input.key (key);
        EXPECT_TRUE (pumpUntil ([&] { return e.hasKeyboardFocus (false); })) << key;
    }
}

// A window manager takes the X focus away on a click and gives it back a moment later; the
// framework then gives the keys to whatever had them when they went. A knob's value box opened
// in between must have them again before the next key arrives, for each knob. The editor sits in
// a host's window, as in every host and the stand-alone app.
TEST (EditorKeys, AValueBoxOpenedWhileTheWindowManagerHeldTheFocusHasTheKeysWhenItComesBack)
{
    juce::Component hostWindow;
    hostWindow.setSize (PluginEditor::defaultWidth, PluginEditor::defaultHeight);
    hostWindow.addToDesktop (0);
    quillmarsh::test::placeOnScreen (hostWindow);
    hostWindow.setVisible (true);
    EditorHarness open;
    auto& e = open.editor();
    hostWindow.addAndMakeVisible (e);
    e.setTopLeftPosition (0, 0);
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    input.focus (hostWindow);
    auto* peer = hostWindow.getPeer();
    ASSERT_NE (peer, nullptr);

    for (auto* knob : { &e.thresholdKnob, &e.rangeKnob, &e.attackKnob, &e.rel1Knob })
    {
        SCOPED_TRACE (knob->getName().toStdString());
        ASSERT_TRUE (knob->isShowing());
        const auto centre = knob->getLocalBounds().getCentre();
        input.click (*knob, centre);
        peer->handleFocusLoss();
        input.doubleClick (*knob, centre);
        ASSERT_TRUE (pumpUntil ([&] { return knob->isEditingValue(); }));
        peer->handleFocusGain();
        // At once, not on a later message: a key already on its way would go elsewhere.
        EXPECT_TRUE (knob->getValueEditor().hasKeyboardFocus (false));

        const auto typed = juce::String (knob->getMinimum() + 1.0);
        for (const auto c : typed)
            input.key (c == '-' ? (unsigned long) XK_minus : c == '.' ? (unsigned long) XK_period : (unsigned long) c);
        input.key (XK_Return);
        EXPECT_TRUE (pumpUntil ([&] { return ! knob->isEditingValue(); }));
        EXPECT_NEAR (knob->getValue(), typed.getDoubleValue(), 1.0e-4);
        // The keys are left with the editor, never with a control nobody can see.
        EXPECT_TRUE (e.hasKeyboardFocus (false));
    }
}

TEST (EditorKeys, CopyPasteRestoresTheValuesThroughGesturesAfterOneSnapshot)
{
    EditorHarness open;
    auto& e = open.editor();
    auto& h = open.harness;
    XTestInput input;
    input.focus (e);
    input.click (e, backgroundSpot);
    AlertResponder alerts;

    const std::pair<const char*, float> changes[] = {
        { "threshold", -31.0f }, { "attack", 12.0f }, { "hold", 80.0f }, { "release", 250.0f }, { "range", -40.0f },
    };
    std::map<juce::String, float> original;
    for (auto [id, value] : changes)
        original[id] = h.get (id);

    input.key (XK_c, { XK_Control_L });
    for (auto [id, value] : changes)
        h.set (id, value);
    ASSERT_TRUE (undoSettles (e)); // the changes have their snapshot before the paste

    std::vector<std::unique_ptr<ParameterRecorder>> recorders;
    for (auto [id, value] : changes)
        recorders.push_back (std::make_unique<ParameterRecorder> (*e.audioProcessor.apvts.getParameter (id)));
    const auto history = e.undoHistory.size();

    input.key (XK_v, { XK_Control_L });
    ASSERT_TRUE (pumpUntil ([&] { return recorders.back()->summary() == "begin value end"; }));
    ASSERT_TRUE (undoSettles (e));
    for (size_t i = 0; i < std::size (changes); ++i)
    {
        const auto* id = changes[i].first;
        EXPECT_NEAR (h.get (id), original[id], 1.0e-3f) << id;
        EXPECT_EQ (recorders[i]->summary(), "begin value end") << id;
    }
    // The values before the paste are the newest step, kept once (the debounce's snapshot may
    // hold them already); none from the debounce afterwards.
    ASSERT_FALSE (e.undoHistory.empty());
    ASSERT_LE (e.undoHistory.size(), juce::jmin (history + 1, (size_t) 10));
    const auto& before = e.undoHistory.back().state;
    EXPECT_NEAR ((float) before.getChildWithProperty ("id", "threshold").getProperty ("value"), -31.0f, 1.0e-3f);
}

TEST (EditorKeys, CopyRightAfterAChangeHoldsTheNewValue)
{
    EditorHarness open;
    auto& e = open.editor();
    AlertResponder alerts;
    open.harness.set ("threshold", -27.0f);
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('C', juce::ModifierKeys::commandModifier, 0)));
    ASSERT_TRUE (e.hasCopiedParameters);
    EXPECT_NEAR ((float) e.copiedParameters.getChildWithProperty ("id", "threshold").getProperty ("value"), -27.0f, 1.0e-3f);
}
} // namespace

TEST (EditorSidePanel, DockedPanelReachesTheEditorForTheAgreementPageAndTheTheme)
{
    EditorHarness open;
    auto& e = open.editor();
    LaunchRecorder launches;

    // The Utility page's copyright button goes through the editor's agreement-page operation.
    e.sidePanel.copyrightButton.triggerClick();
    pumpMessages (30);
    ASSERT_EQ (launches.commands.size(), 1u);
    EXPECT_EQ (launches.commands[0], juce::StringArray ("xdg-open", quillmarsh::web::agreementPage));

    // A theme refresh from the panel repaints the editor's own frame in the new accent colour.
    ASSERT_TRUE (e.sidePanel.onThemeRefresh != nullptr);
    const int before = GlobalSettings::getInstance().globalTheme;
    const int other = (before + 3) % 10;
    GlobalSettings::getInstance().globalTheme = other;
    e.sidePanel.onThemeRefresh (other);
    const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (quillmarsh::test::argbAt (image, 300, e.waveform->getY() - 1), getThemeAccentColour (other).getARGB());
    GlobalSettings::getInstance().globalTheme = before;
}

} // namespace editor_input_tests
