// Language switching in the real editor: every caption and hover hint follows the shared
// language in every open editor, chosen through the language list with real clicks; a switch
// only relabels the A-Gain knob.

#include "helpers/EditorHarness.h"
#include "helpers/PixelProbe.h"
#include "helpers/XTestInput.h"

#include "displays/WaveformComponent.h"
#include "platform/FontPicker.h"
#include "processor/PluginProcessor.h"
#include "settings/GlobalSettings.h"
#include "settings/HintSystem.h"
#include "settings/LanguageManager.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace editor_language_tests
{

namespace
{
using quillmarsh::test::EditorHarness;
using quillmarsh::test::pumpMessages;
using quillmarsh::test::pumpUntil;
using quillmarsh::test::XTestInput;

// Converts the control's own centre into the editor's coordinates, so a click aimed at the editor
// lands on the control even if it sits inside a nested parent.
juce::Point<int> centreOf (juce::Component& c, juce::Component& editor)
{
    return editor.getLocalPoint (&c, c.getLocalBounds().getCentre());
}

// Leaves the shared language as English whatever a test did.
struct EnglishAfterwards
{
    // Each test declares this object first, so it is destroyed last, after the harness, and also
    // when a failed ASSERT leaves the test early. The language lives in a process-wide singleton
    // and would otherwise carry over into the next test.
    ~EnglishAfterwards() { GlobalSettings::getInstance().setGlobalLanguageIndex (0); }
};

// Chooses a language as a person does: the language button, then the row of the list.
void chooseLanguageByClicks (XTestInput& input, PluginEditor& e, int language)
{
    input.click (e, centreOf (e.languageButton, e));
    // A failed ASSERT returns from this helper only; the calling test carries on and reports its
    // own mismatches.
    ASSERT_TRUE (pumpUntil ([&] { return e.languageDropdown->isOpen && e.languageDropdown->isShowing(); }));
    // Rows are 25 pixels apart below a 5 pixel margin, and the extra 10 aims inside the row:
    // language 2 is clicked at y = 5 + 50 + 10 = 65.
    input.click (*e.languageDropdown, { 30, 5 + 25 * language + 10 });
    ASSERT_TRUE (pumpUntil ([&] { return e.languageIndex == language; }));
    // The index can change before the messages it caused have run, so these are pumped before a
    // caller reads captions or the list's state.
    pumpMessages (20);
}

juce::String hintOf (juce::Component& c)
{
    return HintSystem::getInstance().getHintText (&c);
}

// The glyph indices the installed face of a family gives each character (0: no glyph).
std::vector<unsigned int> glyphIndices (const juce::String& family, const juce::String& text)
{
    // Stays empty when FreeType cannot start or no installed face matches. The caller compares its
    // size with the text length, so a missing font shows up as a failure there.
    std::vector<unsigned int> indices;
    FT_Library library = nullptr;
    if (FT_Init_FreeType (&library) != 0)
        return indices;
    // Only a cheap filter on file names, which seldom contain the spaces of a family name: "DejaVu
    // Sans" gives "DejaVu", which matches DejaVuSans.ttf. The exact family is compared once the
    // face is open.
    const auto firstWord = family.upToFirstOccurrenceOf (" ", false, false);
    for (const auto& file : juce::File ("/usr/share/fonts").findChildFiles (juce::File::findFiles, true, "*.ttf;*.ttc;*.otf"))
    {
        // Once one face has supplied the indices, the remaining files are skipped, so glyphs of
        // two faces are never mixed in one result.
        if (! file.getFileName().startsWithIgnoreCase (firstWord) || ! indices.empty())
            continue;
        // A .ttc collection holds several faces in one file, so faces are tried by index. The loop
        // has no condition of its own: it ends on a failed open, on a match or after the last
        // face.
        for (FT_Long faceIndex = 0;; ++faceIndex)
        {
            FT_Face face = nullptr;
            if (FT_New_Face (library, file.getFullPathName().toRawUTF8(), faceIndex, &face) != 0)
                break;
            // Copied out because FT_Done_Face frees the face before the loop's end test needs the
            // count.
            const auto faceCount = face->num_faces;
            const juce::String style (face->style_name);
            // The file name matched on the first word only, so the full family name is required
            // here, and bold or italic faces are passed over. The characters are read as whole
            // code points, giving one index each.
            if (family == face->family_name && (style == "Regular" || style == "Book"))
                for (auto p = text.getCharPointer(); ! p.isEmpty();)
                    indices.push_back (FT_Get_Char_Index (face, (FT_ULong) p.getAndAdvance()));
            FT_Done_Face (face);
            if (! indices.empty() || faceIndex + 1 >= faceCount)
                break;
        }
    }
    FT_Done_FreeType (library);
    return indices;
}

TEST (EditorLanguage, CaptionsAndHintsOfEveryControlFollowEachLanguage)
{
    EnglishAfterwards english;
    EditorHarness open;
    auto& e = open.editor();
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());

    // English comes last, so index 0 is also reached by a switch from another language and not
    // just found as the starting state.
    for (int language : { 1, 2, 3, 4, 5, 0 })
    {
        chooseLanguageByClicks (input, e, language);
        const auto t = LanguageManager::getUITexts (language);
        const auto h = LanguageManager::getHintTexts (language);
        EXPECT_EQ (e.languageButton.getButtonText(), LanguageManager::languageNames[(size_t) language]);
        EXPECT_FALSE (e.languageDropdown->isOpen);

        // Each pair holds the live text and the table's entry. Captions that depend on a state are
        // expected in the state of an untouched editor: "basic" for the advanced button, ambience
        // off, oversampling 0x.
        const std::pair<juce::String, juce::String> captions[] = {
            { e.kneeLabel.getText(), t.knee },           { e.thresholdLabel.getText(), t.threshold },
            { e.holdLabel.getText(), t.hold },           { e.releaseLabel.getText(), t.release },
            { e.curveLabel.getText(), t.sCurve },        { e.ambienceLabel.getText(), t.ambience },
            { e.detectionModeLabel.getText(), t.detect }, { e.detectionSwitchLabel.getText(), t.detectHold },
            { e.outputMeterLabel.getText(), t.outputMeter },
            { e.miniButton.getButtonText(), t.mini },    { e.creditLabel.getText(), t.credit },
            { e.hintButton.getButtonText(), t.hint },    { e.freezeButton.getButtonText(), t.freeze },
            { e.advancedButton.getButtonText(), t.basic }, { e.analyzerButton.getButtonText(), t.analyzer },
            { e.utilityButton.getButtonText(), t.utility }, { e.bypassButton.getButtonText(), t.bypass },
            { e.reverseButton.getButtonText(), t.reverse }, { e.undoButton.getButtonText(), t.undo },
            { e.deletePresetButton.getButtonText(), t.deletePreset }, { e.slotBButton.getButtonText(), t.slotB },
            { e.ambienceButton.getButtonText(), t.ambienceOff }, { e.oversamplingButton.getButtonText(), t.oversample0x },
            { e.peakHoldTitleLabel.getText(), t.peakLevelOnHold }, { e.detectionTitleLabel.getText(), t.detectionAndProcessUnit },
        };
        for (size_t i = 0; i < std::size (captions); ++i)
            EXPECT_EQ (captions[i].first, captions[i].second) << "language " << language << ", caption " << i;

        const std::pair<juce::Component*, juce::String> hints[] = {
            { &e.languageButton, h.language },      { &e.oversamplingButton, h.oversampling },
            { e.waveform.get(), h.faderTrace },     { &e.kneeLabel, h.knee },
            { &e.actGainLabel, h.aGain },           { &e.holdLabel, h.holdLabel },
            { &e.holdKnob, h.hold },                { &e.actGainKnob, h.aGainAdjust },
            { &e.detectionSwitchLabel, h.detectionModeLabel }, { &e.detectionSwitch, h.detectionMode },
            { &e.makerLabel, h.makerLogo },         { &e.wordmarkLabel, h.secondaryLogo },
            { &e.reverseButton, h.reverseMode },    { &e.fullAnalyzerButton, h.analyzer },
            { &e.presetNameEditor, h.presetManager }, { &e.infoButton, h.info },
            { &e.hintButton, h.presetHint },        { &e.slotAButton, h.slotA },
            { &e.nextPresetButton, h.next },        { e.ambienceDropdown.get(), h.ambience },
            { &e.scrollingMessageLabel, h.systemMessages },
        };
        for (size_t i = 0; i < std::size (hints); ++i)
        {
            // The waveform and the ambience list are held by pointer, so an entry may be null and
            // is then skipped.
            if (hints[i].first != nullptr)
            {
                EXPECT_EQ (hintOf (*hints[i].first), hints[i].second) << "language " << language << ", hint " << i;
            }
        }
    }
}

TEST (EditorLanguage, AGainCaptionFollowsLanguageAndMode)
{
    EnglishAfterwards english;
    EditorHarness open;
    auto& e = open.editor();
    auto& p = open.processor();

    // Rows are language indices and columns are modes 0 to 2, the same order in which the loops
    // below count.
    const char* const table[6][3] = {
        { "A-GAIN", "SATURA", "OVERDRV" },
        { "A-게인", "새츄레이션", "오버드라이브" },
        { "A-ゲイン", "サチュレーション", "オーバードライブ" },
        { "A增益", "饱和", "过载" },
        { "A-Ganancia", "Saturación", "Sobrecarga" },
        { "A-Gain", "Saturation", "Surcharge" },
    };
    for (int language = 0; language < 6; ++language)
    {
        for (int mode = 0; mode < 3; ++mode)
        {
            p.aGainMode = mode;
            // The mode is written straight to the processor, so a real language switch is needed
            // to refresh the caption. Going through another language first makes the second call a
            // change in each pass: row 0 goes by way of 5, the others by way of 0.
            GlobalSettings::getInstance().setGlobalLanguageIndex (language == 0 ? 5 : 0);
            GlobalSettings::getInstance().setGlobalLanguageIndex (language);
            // The literals hold UTF-8 bytes, which a plain juce::String constructor would not
            // decode, as it expects ASCII.
            EXPECT_EQ (e.actGainLabel.getText(), juce::String::fromUTF8 (table[language][mode])) << language << "/" << mode;
            EXPECT_EQ (e.aGainModeButton.getButtonText(), juce::String (mode == 0 ? "L" : mode == 1 ? "S" : "O"));
        }
    }
    p.aGainMode = 0;

    // A language index out of the table reads the English row; an unknown mode the Linear column.
    e.languageIndex = 9;
    // The mode is passed as an argument here, so the processor's own mode stays at 0; index 9 lies
    // past the six rows.
    e.updateActGainKnobForMode (1);
    EXPECT_EQ (e.actGainLabel.getText(), "SATURA");
    e.languageIndex = 0;
    // Mode 7 has no column, so both the caption and the unit fall back to those of mode 0.
    e.updateActGainKnobForMode (7);
    EXPECT_EQ (e.actGainLabel.getText(), "A-GAIN");
    EXPECT_EQ (e.actGainKnob.getTextValueSuffix(), " dB");
}

TEST (EditorLanguage, SwitchKeepsAGainAmountAndShowsItsMode)
{
    EnglishAfterwards english;
    EditorHarness open;
    auto& e = open.editor();
    auto& p = open.processor();

    // Saturation at 4.0, as the A-Gain toggle leaves it.
    p.aGainMode = AGainSaturation;
    // No toggle is clicked in this test, so the button text and the knob's setup are put in place
    // by hand to agree with the processor's mode.
    e.aGainModeButton.setButtonText ("S");
    e.updateActGainKnobForMode (AGainSaturation);
    open.harness.set ("actGain", 4.0f);
    // The knob follows the parameter with a delay; without this wait the loop could compare
    // against the value from before the change.
    ASSERT_TRUE (pumpUntil ([&] { return std::abs (e.actGainKnob.getValue() - 4.0) < 1.0e-6; }));

    for (int language : { 2, 4, 0 })
    {
        GlobalSettings::getInstance().setGlobalLanguageIndex (language);
        pumpMessages (30);
        EXPECT_NEAR (e.actGainKnob.getValue(), 4.0, 1.0e-6) << language;
        // The parameter is checked besides the knob, since setting up a knob's range again could
        // clamp its value or write it back to the parameter.
        EXPECT_NEAR (open.harness.get ("actGain"), 4.0f, 1.0e-4f) << language;
        EXPECT_EQ (e.aGainModeButton.getButtonText(), "S") << language;
        EXPECT_EQ (e.actGainKnob.getTextValueSuffix(), " %");
        EXPECT_EQ (e.actGainKnob.getMaximum(), 10.0);
        EXPECT_EQ (e.actGainKnob.knobType, KnobType::Plain);
    }
    // The loop ended on language 0, so the English caption of the saturation mode is expected.
    EXPECT_EQ (e.actGainLabel.getText(), "SATURA");
}

TEST (EditorLanguage, OptionCaptionsAndBasicAdvancedState)
{
    EnglishAfterwards english;
    EditorHarness open;
    auto& e = open.editor();
    auto& p = open.processor();
    XTestInput input;

    p.ambienceMode = AmbienceMedium;
    p.oversamplingFactor = 3; // no choice of the list gives it
    // Clicked before the first switch, so the checks below show that relabelling keeps the toggle
    // on and picks the "advanced" caption, where an untoggled button reads "basic".
    input.click (e, centreOf (e.advancedButton, e));
    ASSERT_TRUE (e.advancedButton.getToggleState());

    GlobalSettings::getInstance().setGlobalLanguageIndex (4);
    const auto spanish = LanguageManager::getUITexts (4);
    EXPECT_EQ (e.ambienceButton.getButtonText(), spanish.ambienceM);
    // Factor 3 matches no caption, so the 0x text is expected; factor 4 further down has its own.
    EXPECT_EQ (e.oversamplingButton.getButtonText(), spanish.oversample0x);
    EXPECT_TRUE (e.advancedButton.getToggleState());
    EXPECT_EQ (e.advancedButton.getButtonText(), spanish.advanced);

    p.oversamplingFactor = 4;
    p.ambienceMode = 5; // out of range: the "off" caption
    GlobalSettings::getInstance().setGlobalLanguageIndex (1);
    const auto korean = LanguageManager::getUITexts (1);
    EXPECT_EQ (e.oversamplingButton.getButtonText(), korean.oversample4x);
    EXPECT_EQ (e.ambienceButton.getButtonText(), korean.ambienceOff);
    EXPECT_EQ (e.advancedButton.getButtonText(), korean.advanced);
    p.ambienceMode = AmbienceOff;
}

TEST (EditorLanguage, EveryOpenEditorRelabelsAndAClosedOneIsForgotten)
{
    EnglishAfterwards english;
    auto& settings = GlobalSettings::getInstance();
    // The callback list belongs to the shared settings and may already hold entries, so the counts
    // are compared with this starting value and not with zero.
    const int entriesBefore = settings.languageCallbacks.size();
    EditorHarness first, second;
    EXPECT_EQ (settings.languageCallbacks.size(), entriesBefore + 2);

    settings.setGlobalLanguageIndex (3);
    for (auto* e : { &first.editor(), &second.editor() })
    {
        EXPECT_EQ (e->languageIndex, 3);
        EXPECT_EQ (e->thresholdLabel.getText(), LanguageManager::getUITexts (3).threshold);
    }

    // Closing must remove the editor's callback: the next switch runs through the list again, and
    // an entry left behind would call into an editor that no longer exists.
    first.close();
    EXPECT_EQ (settings.languageCallbacks.size(), entriesBefore + 1);
    settings.setGlobalLanguageIndex (5);
    EXPECT_EQ (second.editor().languageIndex, 5);
    EXPECT_EQ (second.editor().thresholdLabel.getText(), LanguageManager::getUITexts (5).threshold);
}

TEST (EditorLanguage, PicturesOfTheEditorInEachScript)
{
    EnglishAfterwards english;
    EditorHarness open;
    auto& e = open.editor();
    struct Case
    {
        int language;
        const char* name;
    };
    for (const auto c : { Case { 1, "korean" }, Case { 2, "japanese" }, Case { 3, "chinese" }, Case { 5, "french" } })
    {
        GlobalSettings::getInstance().setGlobalLanguageIndex (c.language);
        // Lets pending updates finish, so that the picture shows the new captions.
        pumpMessages (60);
        const auto image = quillmarsh::test::renderComponent (e);
        EXPECT_TRUE (quillmarsh::test::writePng (image, juce::String ("editor/") + c.name + ".png"));

        // The captions are drawn in a face that has a glyph for each character.
        const auto caption = e.thresholdLabel.getText() + e.releaseLabel.getText() + e.curveLabel.getText();
        const auto family = e.thresholdLabel.getFont().getTypefaceName();
        if (c.language >= 1 && c.language <= 3)
        {
            // The three CJK languages must use the family the font picker names for them; French
            // skips this comparison but still has its glyphs checked below.
            EXPECT_EQ (family, quillmarsh::FontPicker::cjkFamilyForLanguage (c.language));
        }
        const auto indices = glyphIndices (family, caption.removeCharacters (" "));
        // Also guards the loop below: with no matching font the list is empty, and the loop would
        // pass without checking a single character. Spaces are removed on both sides, so the
        // counts agree.
        ASSERT_EQ ((int) indices.size(), caption.removeCharacters (" ").length()) << family;
        for (size_t i = 0; i < indices.size(); ++i)
            EXPECT_NE (indices[i], 0u) << c.name << ": no glyph for character " << i;
    }
}
} // namespace

} // namespace editor_language_tests
