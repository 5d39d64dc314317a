// What the open editor shows right after a change that did not come through the control that
// shows it: the AMBIENCE knob after a choice in the ambience list, and the detection read-out
// after the host moves "detect" before any audio has run.

#include "helpers/EditorHarness.h"
#include "helpers/PixelProbe.h"
#include "helpers/XTestInput.h"

#include "processor/PluginProcessor.h"
#include "settings/GlobalSettings.h"
#include "settings/LanguageManager.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace shown_values_tests
{

namespace
{
using quillmarsh::test::EditorHarness;
using quillmarsh::test::pumpMessages;
using quillmarsh::test::pumpUntil;
using quillmarsh::test::writePng;
using quillmarsh::test::XTestInput;

constexpr int severalTicksMs = 300;
const char* const languageCodes[] = { "EN", "KR", "JP", "CN", "ES", "FR" };

juce::Point<int> centreIn (juce::Component& top, juce::Component& c)
{
    return top.getLocalPoint (&c, c.getLocalBounds().getCentre());
}

// The centre of row i of an option list, in the list's own coordinates.
juce::Point<int> rowCentre (int row)
{
    return { 60, 5 + 25 * row + 10 };
}

// A picture of the part of the editor that holds these controls, as a person sees it.
juce::Image pictureAround (PluginEditor& e, std::initializer_list<juce::Component*> parts)
{
    constexpr int margin = 12;
    juce::Rectangle<int> area;
    for (auto* c : parts)
        area = area.isEmpty() ? e.getLocalArea (c, c->getLocalBounds()) : area.getUnion (e.getLocalArea (c, c->getLocalBounds()));
    return e.createComponentSnapshot (area.expanded (margin).getIntersection (e.getLocalBounds()), true);
}

// Each of the editor's six languages in turn; English again at the end.
template <typename Visit>
void inEveryLanguage (Visit&& visit)
{
    auto& settings = GlobalSettings::getInstance();
    for (int language = 0; language < 6; ++language)
    {
        settings.setGlobalLanguageIndex (language);
        pumpMessages (60);
        visit (juce::String (languageCodes[language]));
    }
    settings.setGlobalLanguageIndex (0);
    pumpMessages (30);
}

// A choice in the list sets the reverb's wet level; the open knob shows it at once.
TEST (ShownValues, AnAmbienceChoiceShowsItsWetLevelOnTheKnobAtOnce)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    EditorHarness open;
    auto& e = open.editor();
    auto& p = open.processor();

    struct Case
    {
        int row;
        const char* name;
        int mode;
    };
    for (const auto c : { Case { 2, "M", AmbienceMedium }, Case { 1, "S", AmbienceSmall }, Case { 0, "OFF", AmbienceOff } })
    {
        // The knob turned to +3.3 first, as a person leaves it.
        e.ambienceKnob.setValue (3.3, juce::sendNotificationSync);
        ASSERT_NEAR (p.getAmbienceParameters().wetLevel, 0.33f, 1e-5f);

        input.click (e, centreIn (e, e.ambienceButton));
        ASSERT_TRUE (pumpUntil ([&] { return e.ambienceDropdown->isOpen; })) << c.name;
        input.click (*e.ambienceDropdown, rowCentre (c.row));
        ASSERT_TRUE (pumpUntil ([&] { return ! e.ambienceDropdown->isOpen; })) << c.name;
        EXPECT_EQ (p.ambienceMode.load(), c.mode) << c.name;

        EXPECT_FLOAT_EQ (p.getAmbienceParameters().wetLevel, 0.15f) << c.name;
        EXPECT_NEAR (e.ambienceKnob.getValue(), 1.5, 1e-6) << c.name << ": the knob shows the wet level that runs";
        EXPECT_EQ (e.ambienceKnob.getTextFromValue (e.ambienceKnob.getValue()), e.ambienceKnob.getTextFromValue (1.5)) << c.name;
        if (c.row == 2)
        {
            input.moveTo (e, centreIn (e, e.ambienceKnob) + juce::Point<int> (0, 60)); // the pointer off the knob
            pumpMessages (60);
            inEveryLanguage ([&] (const juce::String& code) {
                EXPECT_TRUE (writePng (pictureAround (e, { &e.ambienceKnob, &e.ambienceLabel, &e.ambienceButton }),
                                       "real-use-2/ambience-chose-M-" + code + ".png"));
            });
        }
    }

    // The wet level stays the choice's until the knob is turned; the view shows no other.
    pumpMessages (severalTicksMs);
    EXPECT_NEAR (e.ambienceKnob.getValue(), 1.5, 1e-6);
    EXPECT_FLOAT_EQ (p.getAmbienceParameters().wetLevel, 0.15f);
}

// A new instance's editor shows the wet level a choice of "S" or "M" runs with; a session
// restored while the editor is open shows its ambience and A-Gain mode at once, and opening or
// closing the editor leaves them as they are.
TEST (ShownValues, TheEditorShowsTheAmbienceAndAGainModeItRuns)
{
    juce::MemoryBlock session;
    {
        PluginProcessor saved;
        saved.setAmbienceMode (AmbienceMedium);
        saved.aGainMode = AGainSaturation;
        saved.getStateInformation (session);
    }

    EditorHarness open;
    auto& e = open.editor();
    auto& p = open.processor();
    EXPECT_NEAR (e.ambienceKnob.getValue(), 1.5, 1e-6);
    EXPECT_EQ (e.ambienceButton.getButtonText(), LanguageManager::getUITexts (0).ambienceOff);

    p.setStateInformation (session.getData(), (int) session.getSize());
    pumpMessages (severalTicksMs);
    EXPECT_EQ (e.ambienceButton.getButtonText(), LanguageManager::getUITexts (0).ambienceM);
    EXPECT_EQ (e.aGainModeButton.getButtonText(), PluginEditor::aGainModeCaption (AGainSaturation));
    EXPECT_NEAR (e.ambienceKnob.getValue(), 1.5, 1e-6);
    EXPECT_EQ (e.actGainKnob.getMinimum(), 0.0) << "the A-GAIN knob's range of the saturation mode";

    open.close();
    EXPECT_EQ (p.ambienceMode.load(), AmbienceMedium);
    EXPECT_EQ (p.aGainMode.load(), AGainSaturation);
    EXPECT_FLOAT_EQ (p.getAmbienceParameters().wetLevel, 0.15f);
}

// The host sets "detect" while no block has run: the switch shows the step, and the read-out
// beside it names the same step, not the code of the last block.
TEST (ShownValues, TheDetectionReadOutNamesTheSwitchStepBeforeAnyAudio)
{
    EditorHarness open ({ true, 48000.0, [] (auto& h) { h.set ("detect", 3.0f); } });
    auto& e = open.editor();
    auto& p = open.processor();
    ASSERT_EQ (p.currentDetectionMode.load(), 1) << "no block has run";

    struct Case
    {
        float detect;
        const char *value, *unit;
    };
    const Case cases[] = { { 3.0f, "5", "ms" },  { 2.0f, "40", "Sample" }, { 5.0f, "30", "ms" },
                           { 4.0f, "10", "ms" }, { 1.0f, "1", "Sample" },  { 3.0f, "5", "ms" } };
    bool first = true;
    for (const auto& c : cases)
    {
        // The first case is the value the host restored before the view opened.
        if (! std::exchange (first, false))
            open.harness.set ("detect", c.detect);
        EXPECT_TRUE (pumpUntil ([&] { return e.detectionSwitch.getValue() == c.detect && e.detectionValueLabel.getText() == c.value; }))
            << c.detect << ": switch " << e.detectionSwitch.getValue() << ", read-out " << e.detectionValueLabel.getText();
        pumpMessages (severalTicksMs);
        EXPECT_EQ (e.detectionSwitch.getValue(), c.detect);
        EXPECT_EQ (e.detectionValueLabel.getText(), c.value) << c.detect;
        EXPECT_EQ (e.detectionUnitLabel.getText(), c.unit) << c.detect;
        EXPECT_EQ (p.currentDetectionMode.load(), 1) << "still no block";
    }

    e.handleAdvancedOnlyState (true); // the switch drawn at full strength, as the advanced set shows it
    pumpMessages (60);
    inEveryLanguage ([&] (const juce::String& code) {
        EXPECT_TRUE (writePng (pictureAround (e, { &e.detectionSwitch, &e.detectionModeLabel, &e.detectionTitleLabel,
                                                   &e.detectionValueLabel, &e.detectionUnitLabel }),
                               "real-use-2/detection-read-out-before-audio-" + code + ".png"));
    });
}
} // namespace

} // namespace shown_values_tests
