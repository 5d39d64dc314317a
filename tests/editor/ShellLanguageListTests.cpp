// The language list on the real editor: it unfolds above its button, a row chosen with a
// real click switches every open editor's language, and the ambience and oversampling
// choices reach the processor.

#include "helpers/EditorHarness.h"
#include "helpers/PixelProbe.h"
#include "helpers/XTestInput.h"

#include "processor/PluginProcessor.h"
#include "settings/GlobalSettings.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace shell_language_list_tests
{

namespace
{
using quillmarsh::test::EditorHarness;
using quillmarsh::test::ProcessorHarness;
using quillmarsh::test::pumpMessages;
using quillmarsh::test::pumpUntil;
using quillmarsh::test::undoSettles;
using quillmarsh::test::renderComponent;
using quillmarsh::test::writePng;
using quillmarsh::test::XTestInput;

juce::Point<int> centreIn (juce::Component& top, juce::Component& c)
{
    return top.getLocalPoint (&c, c.getLocalBounds().getCentre());
}

// The centre of row i, in the list's own coordinates.
juce::Point<int> rowCentre (int row)
{
    return { 60, 5 + 25 * row + 10 };
}

TEST (ShellAccordion, LanguageListUnfoldsAboveItsButtonAndFoldsAgain)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    EditorHarness open;
    auto& e = open.editor();
    auto& list = *e.languageDropdown;

    for (int round = 0; round < 2; ++round)
    {
        input.click (e, centreIn (e, e.languageButton));
        ASSERT_TRUE (pumpUntil ([&] { return list.isOpen; }));
        // Its bottom edge touches the button's top; it is moved left only as far as the window's edge needs.
        EXPECT_EQ (list.getBounds(), juce::Rectangle<int> (juce::jmin (e.languageButton.getX(), e.getWidth() - 120),
                                                           e.languageButton.getY() - 160, 120, 160));
        EXPECT_TRUE (e.getLocalBounds().contains (list.getBounds()));
        EXPECT_EQ (list.getParentComponent(), &e);
        EXPECT_TRUE (list.isVisible());
        EXPECT_FALSE (list.hasKeyboardFocus (true));

        input.click (e, centreIn (e, e.languageButton));
        ASSERT_TRUE (pumpUntil ([&] { return ! list.isOpen; }));
        EXPECT_EQ (list.getParentComponent(), nullptr);
        EXPECT_FALSE (list.isVisible());
    }
}

TEST (ShellAccordion, ChoosingKoreanRelabelsEveryOpenEditor)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    auto& settings = GlobalSettings::getInstance();
    settings.setGlobalLanguageIndex (0);
    EditorHarness other;
    EditorHarness open;
    auto& e = open.editor();

    input.click (e, centreIn (e, e.languageButton));
    ASSERT_TRUE (pumpUntil ([&] { return e.languageDropdown->isOpen; }));
    input.moveTo (*e.languageDropdown, rowCentre (1));
    pumpMessages (50);
    EXPECT_TRUE (writePng (renderComponent (e), "shell-share/language-list-open.png"));

    input.click (*e.languageDropdown, rowCentre (1));
    ASSERT_TRUE (pumpUntil ([&] { return settings.globalLanguageIndex == 1; }));
    pumpMessages (50);
    EXPECT_FALSE (e.languageDropdown->isOpen);
    for (auto* editor : { &e, &other.editor() })
    {
        EXPECT_EQ (editor->languageIndex, 1);
        EXPECT_EQ (editor->languageButton.getButtonText(), "KR");
    }
    settings.setGlobalLanguageIndex (0);
    pumpMessages (20);
}

TEST (ShellAccordion, AmbienceAndOversamplingChoicesReachTheProcessor)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    EditorHarness open;
    auto& e = open.editor();
    auto& p = open.processor();
    // The ambience knob's wet level is replaced by the choice's.
    e.ambienceKnob.setValue (e.ambienceKnob.getMaximum(), juce::sendNotificationSync);
    ASSERT_TRUE (undoSettles (e));
    const auto stateBefore = p.apvts.copyState().toXmlString();
    const auto undoBefore = e.undoHistory.size();

    input.click (e, centreIn (e, e.oversamplingButton));
    ASSERT_TRUE (pumpUntil ([&] { return e.oversamplingDropdown->isOpen; }));
    input.click (*e.oversamplingDropdown, rowCentre (1));
    ASSERT_TRUE (pumpUntil ([&] { return p.oversamplingFactor == 2; }));
    EXPECT_TRUE (e.oversamplingButton.getButtonText().contains ("2")) << e.oversamplingButton.getButtonText();
    ASSERT_TRUE (undoSettles (e));
    EXPECT_EQ (p.apvts.copyState().toXmlString(), stateBefore) << "the factor changes only the caption";
    EXPECT_EQ (e.undoHistory.size(), undoBefore);

    input.click (e, centreIn (e, e.ambienceButton));
    ASSERT_TRUE (pumpUntil ([&] { return e.ambienceDropdown->isOpen; }));
    input.click (*e.ambienceDropdown, rowCentre (1));
    ASSERT_TRUE (pumpUntil ([&] { return p.ambienceMode.load() == 1; }));

    // The audio thread takes the settings at its next block.
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    const auto engine = p.ambienceReverb.getParameters();
    EXPECT_FLOAT_EQ (engine.roomSize, 0.001f);
    EXPECT_FLOAT_EQ (engine.wetLevel, 0.15f);
    EXPECT_FLOAT_EQ (engine.damping, 0.9f);
    // The framework's reverb doubles its dry level: half passes the dry signal at unity.
    EXPECT_FLOAT_EQ (engine.dryLevel, 0.5f);
    EXPECT_FLOAT_EQ (engine.width, 0.6f);
    EXPECT_FLOAT_EQ (engine.freezeMode, 0.0f);
}
} // namespace

} // namespace shell_language_list_tests
