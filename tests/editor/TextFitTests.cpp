// Every text of the read-out block and the knob row, in all six languages and both layouts, at
// the design size and the smallest the window can be given, drawn whole and clear of every
// other text, with pictures of each for people to look at: build/looks/real-use/.

#include "helpers/BuildPaths.h"
#include "helpers/EditorHarness.h"
#include "helpers/GlyphRecorder.h"
#include "helpers/PixelProbe.h"

#include "displays/WaveformComponent.h"
#include "platform/FontPicker.h"
#include "processor/PluginProcessor.h"
#include "settings/GlobalSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace text_fit_tests
{

namespace
{
using quillmarsh::test::EditorHarness;
using quillmarsh::test::pumpMessages;

const char* const languageCodes[] = { "en", "ko", "ja", "zh", "es", "fr" };

// Leaves the shared language as English whatever a test did.
struct EnglishAfterwards
{
    ~EnglishAfterwards() { GlobalSettings::getInstance().setGlobalLanguageIndex (0); }
};

// Where a label's text lands, in the editor's coordinates, as the label draws it.
struct DrawnText
{
    juce::String name, text, drawn;
    juce::Rectangle<float> extent;
};

DrawnText drawnTextOf (juce::Label& label, juce::Component& editor, const juce::String& name)
{
    const auto font = label.getLookAndFeel().getLabelFont (label);
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds()).toFloat();
    const int lines = juce::jmax (1, (int) (area.getHeight() / font.getHeight()));
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, label.getText(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          label.getJustificationType(), lines, label.getMinimumHorizontalScale());

    DrawnText d { name, label.getText(), {}, {} };
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        if (! glyphs.getGlyph (i).isWhitespace())
            d.drawn += juce::String::charToString (glyphs.getGlyph (i).getCharacter());
    d.extent = editor.getLocalArea (&label, glyphs.getBoundingBox (0, -1, true).toNearestInt()).toFloat();
    return d;
}

// A text is whole when every one of its characters is drawn and no ellipsis was added.
bool isWhole (const DrawnText& d)
{
    return d.drawn == d.text.removeCharacters (" \t\n");
}

// The visible texts of the read-out block (full layout) and of the knob row.
std::vector<DrawnText> visibleTexts (PluginEditor& e)
{
    std::vector<DrawnText> texts;
    const auto add = [&] (juce::Label& l, const char* name) {
        if (l.isVisible() && l.getText().isNotEmpty())
            texts.push_back (drawnTextOf (l, e, name));
    };
    add (e.peakHoldValueLabel, "peak value");
    add (e.peakHoldUnitLabel, "peak unit");
    add (e.peakHoldTitleLabel, "peak title");
    add (e.signalTimeValueLabel, "time value");
    add (e.signalTimeUnitLabel, "time unit");
    add (e.signalTimeTitleLabel, "time title");
    add (e.detectionValueLabel, "detection value");
    add (e.detectionUnitLabel, "detection unit");
    add (e.detectionTitleLabel, "detection title");
    juce::Label* captions[] = { &e.detectionModeLabel, &e.kneeLabel,   &e.thresholdLabel, &e.rangeLabel,  &e.attackLabel,
                                &e.accentLabel,        &e.hysteresisLabel, &e.holdLabel,  &e.releaseLabel, &e.curveLabel,
                                &e.actGainLabel,       &e.ambienceLabel, &e.inputGainLabel, &e.outputGainLabel };
    for (auto* caption : captions)
        add (*caption, "knob caption");
    return texts;
}

// The waveform's own labels left of its trigger marker: the level scale and, at whatever
// height the knee puts it, the widest knee caption.
std::vector<juce::Rectangle<float>> waveformLabelAreas (PluginEditor& e)
{
    const auto bounds = e.waveform->getBounds().toFloat();
    const float marker = bounds.getX() + 0.3f * bounds.getWidth();
    const auto levelFont = quillmarsh::makeFont (quillmarsh::FontOptions (10.0f));
    const auto kneeFont = quillmarsh::makeFont (quillmarsh::FontOptions (12.0f));
    const float levelWidth = levelFont.getStringWidthFloat ("-60dB");
    const float kneeWidth = kneeFont.getStringWidthFloat ("KNEE: -20.0dB");
    return { { marker - 20.0f - levelWidth, bounds.getY(), levelWidth, bounds.getHeight() },
             { marker - 10.0f - kneeWidth, bounds.getY(), kneeWidth, bounds.getHeight() } };
}

// Fills the read-outs with the widest texts they show while audio plays.
void showWidestReadOuts (PluginEditor& e)
{
    e.peakHoldValueLabel.setText ("-78.9", juce::dontSendNotification);
    e.peakHoldUnitLabel.setText ("dBFS", juce::dontSendNotification);
    e.signalTimeValueLabel.setText ("2999.9", juce::dontSendNotification);
    e.signalTimeUnitLabel.setText ("ms", juce::dontSendNotification);
    e.detectionValueLabel.setText ("40", juce::dontSendNotification);
    e.detectionUnitLabel.setText ("Sample", juce::dontSendNotification);
}

void writePicture (const juce::Image& image, const juce::String& name)
{
    juce::File (quillmarsh::test::build_paths::binaryDir()).getChildFile ("looks/real-use").createDirectory();
    EXPECT_TRUE (quillmarsh::test::writePng (image, "real-use/" + name));
}
} // namespace

TEST (TextFit, ReadOutsAndKnobCaptionsWholeAndApartInEveryLanguageAndLayout)
{
    const EnglishAfterwards english;
    for (const bool mini : { false, true })
    {
        EditorHarness open ({ true, 48000.0, [mini] (auto& h) {
                                 h.set ("miniMode", mini ? 1.0f : 0.0f);
                                 h.set ("knee", -20.0f);
                             } });
        auto& e = open.editor();
        e.handleAdvancedOnlyState (true); // every knob caption at full strength in the pictures
        // Six languages at the design size, then six at the smallest size a host can ask for.
        for (int pass = 0; pass < 12; ++pass)
        {
            const int language = pass % 6;
            const bool smallest = pass >= 6;
            if (pass == 6)
                e.setBoundsConstrained (e.getBounds().withSize (1, 1));
            GlobalSettings::getInstance().setGlobalLanguageIndex (language);
            pumpMessages (60);
            ASSERT_EQ (e.languageIndex, language);
            showWidestReadOuts (e);
            const auto where = juce::String (languageCodes[language]) + (mini ? " mini" : " full") + (smallest ? " smallest" : "");

            const auto texts = visibleTexts (e);
            EXPECT_EQ ((int) texts.size(), mini ? 14 : 23) << where;
            for (const auto& t : texts)
                EXPECT_TRUE (isWhole (t)) << where << ", " << t.name << ": \"" << t.text << "\" is drawn as \"" << t.drawn << "\"";
            for (size_t a = 0; a < texts.size(); ++a)
                for (size_t b = a + 1; b < texts.size(); ++b)
                    EXPECT_FALSE (texts[a].extent.intersects (texts[b].extent))
                        << where << ": \"" << texts[a].text << "\" over \"" << texts[b].text << "\"";
            std::vector<DrawnText> readOuts;
            std::copy_if (texts.begin(), texts.end(), std::back_inserter (readOuts),
                          [] (const DrawnText& t) { return t.name != "knob caption"; });
            for (const auto& t : readOuts)
                for (const auto& area : waveformLabelAreas (e))
                    EXPECT_FALSE (t.extent.intersects (area)) << where << ": \"" << t.text << "\" crosses the waveform's labels";

            // The read-outs lie on their dark plate, which goes with them in the mini layout.
            EXPECT_EQ (e.readOutBackdrop.isVisible(), ! mini) << where;
            for (const auto& t : readOuts)
                EXPECT_TRUE (e.readOutBackdrop.getBounds().toFloat().contains (t.extent)) << where << ": " << t.text;

            const auto image = quillmarsh::test::renderComponent (e);
            const auto knobRow = mini ? juce::Rectangle<int> (0, 40, e.getWidth(), 100)
                                      : juce::Rectangle<int> (0, e.getHeight() - 125, e.getWidth(), 100);
            const juce::String suffix (smallest ? "-smallest" : "");
            writePicture (image.getClippedImage (knobRow), juce::String ("knobs-") + languageCodes[language] + (mini ? "-mini" : "-full") + suffix + ".png");
            if (! mini)
                writePicture (image.getClippedImage ({ 0, 30, 340, 150 }), juce::String ("readouts-") + languageCodes[language] + suffix + ".png");
        }
    }
}

// The captions of the bottom button row in Korean, Japanese and Chinese, at the design size and
// the smallest: each sign tall enough to read, and inside its button from top to bottom.
TEST (TextFit, BottomRowCaptionsInKoreanJapaneseAndChineseAreReadableWithinTheirButtons)
{
    constexpr float readableInk = 8.0f; // the signs' ink was under 6 pixels high
    const EnglishAfterwards english;
    EditorHarness open;
    auto& e = open.editor();
    for (const bool smallest : { false, true })
    {
        if (smallest)
            e.setBoundsConstrained (e.getBounds().withSize (1, 1));
        for (const int language : { 1, 2, 3 })
        {
            GlobalSettings::getInstance().setGlobalLanguageIndex (language);
            pumpMessages (60);
            const auto where = juce::String (languageCodes[language]) + (smallest ? " smallest" : " default");
            juce::TextButton* row[] = { &e.bypassButton,  &e.advancedButton,     &e.reverseButton,   &e.focusButton,   &e.utilityButton,
                                        &e.ambienceButton, &e.oversamplingButton, &e.sidechainButton, &e.analyzerButton };
            int signCaptions = 0;
            for (auto* button : row)
            {
                const auto text = button->getButtonText();
                // Captions that stay in Latin letters are drawn as in English.
                constexpr juce::juce_wchar firstSign = 0x1100;
                bool signs = false;
                for (auto c : text)
                    signs = signs || c >= firstSign;
                if (! button->isVisible() || ! signs)
                    continue;
                ++signCaptions;
                juce::Image image;
                const auto drawn = quillmarsh::test::paintNotingGlyphs (*button, image);
                float tallest = 0.0f;
                for (const auto& glyph : drawn.glyphs)
                {
                    juce::Path outline;
                    glyph.font.getTypefacePtr()->getOutlineForGlyph (glyph.number, outline);
                    const auto ink = outline.getBounds();
                    tallest = juce::jmax (tallest, ink.getHeight() * glyph.font.getHeight());
                    EXPECT_GE (glyph.baseline + ink.getY() * glyph.font.getHeight(), 0.0f) << where << ": " << text;
                    EXPECT_LE (glyph.baseline + ink.getBottom() * glyph.font.getHeight(), (float) button->getHeight()) << where << ": " << text;
                }
                EXPECT_GE (tallest, readableInk) << where << ": " << text;
            }
            EXPECT_GT (signCaptions, 0) << where;

            const auto image = quillmarsh::test::renderComponent (e);
            writePicture (image.getClippedImage ({ 0, e.getHeight() - 36, e.getWidth(), 36 }),
                          juce::String ("bottom-row-") + languageCodes[language] + (smallest ? "-smallest" : "") + ".png");
        }
    }
}

} // namespace text_fit_tests
