// The side panel's captions in six languages and its hover hints.

#include "sidepanel/SidePanelFixtures.h"

#include "settings/GlobalSettings.h"
#include "settings/HintSystem.h"
#include "settings/LanguageManager.h"
#include "sidepanel/SidePanelTexts.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace side_panel_texts_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;
namespace sp = quillmarsh::sidepanel;

namespace
{
// Each captioned widget by its member name, and its current text.
std::map<juce::String, juce::Component*> captionedWidgets (SidePanelComponent& s)
{
    // The keys must match the member names in the caption table, because the lookups use them.
    // highBandSoloButton is not listed: it has a hint but no caption row.
    return {
        { "sourceLabel", &s.sourceLabel }, { "filterLabel", &s.filterLabel }, { "soloLabel", &s.soloLabel },
        { "filterTypeLabel", &s.filterTypeLabel }, { "gainLabel", &s.gainLabel }, { "hpfAltLabel", &s.hpfAltLabel },
        { "hpfLabel", &s.hpfLabel }, { "lpfLabel", &s.lpfLabel }, { "selfSourceButton", &s.selfSourceButton },
        { "extBusSourceButton", &s.extBusSourceButton }, { "filterBypassButton", &s.filterBypassButton },
        { "filterHpfButton", &s.filterHpfButton }, { "filterLpfButton", &s.filterLpfButton },
        { "filterBothButton", &s.filterBothButton }, { "hpfSoloButton", &s.hpfSoloButton },
        { "lpfSoloButton", &s.lpfSoloButton }, { "gainSoloButton", &s.gainSoloButton }, { "themeLabel", &s.themeLabel },
        { "densityLabel", &s.densityLabel }, { "opacityLabel", &s.opacityLabel }, { "bufferSizeLabel", &s.bufferSizeLabel },
        { "faderOpacityLabel", &s.faderOpacityLabel }, { "presetsLabel", &s.presetsLabel },
        { "loadPresetButton", &s.loadPresetButton }, { "savePresetButton", &s.savePresetButton },
        { "updatePresetButton", &s.updatePresetButton }, { "deletePresetButton", &s.deletePresetButton },
        { "manualButton", &s.manualButton }, { "youtubeButton", &s.youtubeButton }, { "forumButton", &s.forumButton },
        { "advancedOnlyToggle", &s.advancedOnlyToggle },
    };
}

// Expects a label or a button. Anything that is not a label is taken to be a button.
juce::String textOf (juce::Component* c)
{
    if (auto* l = dynamic_cast<juce::Label*> (c))
        return l->getText();
    return dynamic_cast<juce::Button*> (c)->getButtonText();
}

// Goes by table row and not by the map's sorted order, so index i means the same caption in two
// arrays and in the table itself. A row whose member is not in the map makes at() throw.
juce::StringArray allCaptions (SidePanelComponent& s)
{
    juce::StringArray texts;
    for (const auto& row : sp::captionRows())
        texts.add (textOf (captionedWidgets (s).at (row.member)));
    return texts;
}

// Looks for composed Hangul syllables, U+AC00 to U+D7A3, and one is enough. Mixed text with Latin
// letters or digits therefore still counts.
bool hasHangul (const juce::String& text)
{
    for (auto c : text)
        if (c >= 0xAC00 && c <= 0xD7A3)
            return true;
    return false;
}

// The harness comes first because the panel is built from its parameters and must be destroyed
// before it.
struct PanelWithoutProcessor
{
    ProcessorHarness harness;
    SidePanelComponent panel { harness.processor().apvts, nullptr };
};
} // namespace

TEST (SidePanelTexts, EveryRowReachesItsWidgetInEveryLanguage)
{
    PanelWithoutProcessor p;
    auto widgets = captionedWidgets (p.panel);
    // Equal counts here, together with the lookup of each row below, catch both a row without a
    // widget and a widget without a row.
    ASSERT_EQ ((int) widgets.size(), sp::numberOfCaptionRows);

    for (int language = 0; language < sp::numberOfLanguages; ++language)
    {
        p.panel.updateLanguage (language);
        for (int row = 0; row < sp::numberOfCaptionRows; ++row)
        {
            const auto& r = sp::captionRows()[(size_t) row];
            // Stops before the at() calls below, which would throw for an unknown name and hide
            // which row was wrong.
            ASSERT_EQ (widgets.count (r.member), 1u) << r.member;
            EXPECT_EQ (dynamic_cast<juce::Label*> (widgets.at (r.member)) != nullptr, r.isLabel) << r.member;
            EXPECT_EQ (textOf (widgets.at (r.member)), sp::captionFor (row, language)) << r.member << " in " << language;
            // Needed besides the comparison: an empty table entry would put an empty text on the
            // widget and the two would still match.
            EXPECT_TRUE (sp::captionFor (row, language).isNotEmpty());
        }
    }

    // A few texts as they read, one per kind of script.
    const struct
    {
        int language;
        juce::Component* widget;
        const char* text;
    } samples[] = {
        { 0, &p.panel.filterBothButton, "HPF+LPF" },
        { 1, &p.panel.sourceLabel, "\xec\x82\xac\xec\x9d\xb4\xeb\x93\x9c\xec\xb2\xb4\xec\x9d\xb8 \xec\x86\x8c\xec\x8a\xa4" },
        { 2, &p.panel.selfSourceButton, "\xe3\x82\xbb\xe3\x83\xab\xe3\x83\x95" },
        { 3, &p.panel.densityLabel, "\xe5\xaf\x86\xe5\xba\xa6" },
        { 2, &p.panel.densityLabel, "\xe5\xaf\x86\xe5\xba\xa6" },
        { 4, &p.panel.selfSourceButton, "Auto" },
        { 5, &p.panel.extBusSourceButton, "Ext/Bus" },
        { 5, &p.panel.themeLabel, "Th\xc3\xa8me" },
        { 5, &p.panel.updatePresetButton, "Mettre \xc3\xa0 jour" },
        { 5, &p.panel.advancedOnlyToggle, "Avanc\xc3\xa9 Uniquement" },
    };
    for (const auto& s : samples)
    {
        p.panel.updateLanguage (s.language);
        EXPECT_EQ (textOf (s.widget), juce::String::fromUTF8 (s.text)) << s.text;
    }
    p.panel.updateLanguage (5);
    // The text takes six bytes in UTF-8, so a length of 6 would mean that the bytes were read as
    // single characters.
    EXPECT_EQ (p.panel.themeLabel.getText().length(), 5) << "an accented letter is one character";
}

TEST (SidePanelTexts, OutOfRangeIndexesGiveEnglish)
{
    PanelWithoutProcessor english, other;
    english.panel.updateLanguage (0);
    // Valid languages are 0 to 5, so 6 is the first index past the end. The negative values check
    // the lower bound.
    for (int index : { 6, 100, -1, INT_MIN })
    {
        // Starts each round from a language other than English. If an invalid index were simply
        // ignored, these captions would stay and the comparison would fail.
        other.panel.updateLanguage (1);
        other.panel.updateLanguage (index);
        EXPECT_EQ (allCaptions (other.panel), allCaptions (english.panel)) << index;
    }
}

TEST (SidePanelTexts, FirstEnglishCallChangesExactlyTheFiveConstructionCaptions)
{
    PanelWithoutProcessor p;
    // The captions as the constructor left them, before any language call.
    const auto before = allCaptions (p.panel);
    p.panel.updateLanguage (0);
    const auto after = allCaptions (p.panel);

    juce::StringArray changed;
    for (int i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
            changed.add (juce::String (sp::captionRows()[(size_t) i].member) + ": " + before[i] + " -> " + after[i]);

    // The comparison covers the whole list in table order, so a sixth difference fails it as
    // surely as a missing one.
    EXPECT_EQ (changed, juce::StringArray ({ "filterBothButton: BOTH -> HPF+LPF", "hpfSoloButton: HPF SOLO -> HPF",
                                             "lpfSoloButton: LPF SOLO -> LPF", "gainSoloButton: LPF -> GAIN",
                                             "advancedOnlyToggle: ADVANCE -> ADVANCED ONLY" }));

    // A label listener hears nothing of a caption change.
    struct Heard : juce::Label::Listener
    {
        int count = 0;
        void labelTextChanged (juce::Label*) override { ++count; }
    } heard;
    p.panel.themeLabel.addListener (&heard);
    p.panel.updateLanguage (3);
    // The listener is declared after the panel and so is destroyed first. Unless it is removed,
    // the label would keep a pointer to it.
    p.panel.themeLabel.removeListener (&heard);
    EXPECT_EQ (heard.count, 0);
}

TEST (SidePanelTexts, SidechainLayoutPutsItsEnglishHeadersBack)
{
    ProcessorHarness h;
    SidePanelComponent s (h.processor().apvts, &h.processor());
    s.setBounds (0, 0, 400, 250);
    s.setMode (SidePanelMode::Sidechain);

    s.updateLanguage (1);
    EXPECT_EQ (s.sourceLabel.getText(), juce::String::fromUTF8 ("\xec\x82\xac\xec\x9d\xb4\xeb\x93\x9c\xec\xb2\xb4\xec\x9d\xb8 \xec\x86\x8c\xec\x8a\xa4"));
    EXPECT_EQ (s.filterLabel.getText(), juce::String::fromUTF8 ("\xed\x95\x84\xed\x84\xb0"));
    EXPECT_EQ (s.gainLabel.getText(), juce::String::fromUTF8 ("\xea\xb2\x8c\xec\x9d\xb8"));

    // Leaving the page and coming back runs its layout again, and the layout writes the four
    // headers in English whatever the language is.
    s.setMode (SidePanelMode::Utility);
    s.setMode (SidePanelMode::Sidechain);
    EXPECT_EQ (s.sourceLabel.getText(), "SIDECHAIN SOURCE");
    EXPECT_EQ (s.filterLabel.getText(), "SIDECHAIN FILTER SETTING");
    EXPECT_EQ (s.soloLabel.getText(), "FILTER SOLO");
    EXPECT_EQ (s.gainLabel.getText(), "GAIN");
    EXPECT_TRUE (hasHangul (s.filterBypassButton.getButtonText())) << "buttons keep their language";

    // The label now has its short English text from the caption table, FILTER, not the layout's
    // SIDECHAIN FILTER SETTING. Whichever of the two ran last decides what is shown.
    s.updateLanguage (0);
    EXPECT_EQ (s.filterLabel.getText(), "FILTER");
    EXPECT_EQ (s.soloLabel.getText(), "SOLO");
    for (const auto& text : allCaptions (s))
        EXPECT_FALSE (hasHangul (text)) << text;
}

TEST (SidePanelHints, RowsOneToSevenFollowTheStoredLanguageTheRestAreEnglish)
{
    auto& settings = GlobalSettings::getInstance();
    // The settings object is shared by the whole process, so the old language is kept and put back
    // at the end for the tests that follow.
    const int language = settings.globalLanguageIndex;
    ProcessorHarness h;

    // Language 1 has translated hints. 9 is outside the language range and must give the English
    // ones.
    for (int stored : { 1, 9 })
    {
        // Set before the panel is built, since no updateLanguage call follows and the panel has to
        // pick up the stored language by itself.
        settings.globalLanguageIndex = stored;
        SidePanelComponent s (h.processor().apvts, &h.processor());
        const auto texts = LanguageManager::getHintTexts (stored);
        auto& hints = HintSystem::getInstance();

        // A label carries the same hint as the control it belongs to, so hovering over either one
        // explains the same thing.
        const std::pair<juce::Component*, juce::String> translated[] = {
            { &s.advancedOnlyToggle, texts.advancedOnly }, { &s.faderOpacitySlider, texts.faderTrace },
            { &s.densityCombo, texts.fftDisplay },         { &s.bufferSizeCombo, texts.timespanControl },
            { &s.densityLabel, texts.fftDisplay },         { &s.bufferSizeLabel, texts.timespanControl },
            { &s.faderOpacityLabel, texts.faderTrace },
        };
        for (const auto& [widget, text] : translated)
            EXPECT_EQ (hints.getHintText (widget), text) << stored;
        if (stored == 1)
            EXPECT_TRUE (hasHangul (hints.getHintText (&s.densityCombo)));
        else
            EXPECT_TRUE (hints.getHintText (&s.densityCombo).startsWith ("FFT DISPLAY"));

        int registered = 0;
        for (auto* c : { (juce::Component*) &s.selfSourceButton, (juce::Component*) &s.extBusSourceButton, (juce::Component*) &s.filterBypassButton,
                         (juce::Component*) &s.filterHpfButton, (juce::Component*) &s.filterLpfButton, (juce::Component*) &s.filterBothButton,
                         (juce::Component*) &s.hpfSoloButton, (juce::Component*) &s.lpfSoloButton, (juce::Component*) &s.gainSoloButton,
                         (juce::Component*) &s.highBandSoloButton, (juce::Component*) &s.hpfFreqSlider, (juce::Component*) &s.lpfFreqSlider,
                         (juce::Component*) &s.sidechainGainSlider, (juce::Component*) &s.youtubeButton, (juce::Component*) &s.forumButton })
        {
            EXPECT_FALSE (hasHangul (hints.getHintText (c)));
            // Text without Hangul does not prove that a hint was registered, so registrations are
            // counted as well and all fifteen must be there.
            registered += hints.hasHint (c) ? 1 : 0;
        }
        EXPECT_EQ (registered, 15);
        EXPECT_EQ (hints.getHintText (&s.youtubeButton), "YouTube: Access Quillmarsh YouTube channel.");
    }
    settings.globalLanguageIndex = language;
}

TEST (SidePanelHints, RealPointerOverTheDensityComboShowsFftDisplay)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable()) << "needs an X display with XTest";

    ProcessorHarness h;
    auto& p = h.processor();
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    editor->setSize (1000, 600);
    placeOnScreen (*editor);
    editor->addToDesktop (0);
    editor->setVisible (true);

    SidePanelComponent s (p.apvts, &p);
    editor->addAndMakeVisible (s);
    // Places the panel at 580, 150, so it covers 580 to 980 by 150 to 400 and lies wholly inside
    // the 1000 by 600 editor.
    s.setBounds (1000 - 420, 600 - 450, 400, 250);
    s.setMode (SidePanelMode::Utility);
    pumpUntil ([&s] { return s.densityCombo.isShowing(); });

    auto& hints = HintSystem::getInstance();
    // The hint system is shared by all tests, so it is switched on here and off again at the end.
    hints.setEnabled (true);
    // Parks the pointer in the editor's corner first, so that the next move really enters the
    // combo wherever the pointer was before.
    input.moveTo (*editor, { 10, 10 });
    input.moveTo (s.densityCombo, s.densityCombo.getLocalBounds().getCentre());
    // The tooltip does not have to appear at once, so this waits for it instead of checking
    // straight after the move.
    pumpUntil ([&hints] { return hints.getCurrentTooltip() != nullptr; }, 2000);

    // Over the combo's own text, which lets the pointer through to the combo.
    EXPECT_EQ (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse(), &s.densityCombo);
    // Stops the test if there is no tooltip, because its text is read through this pointer below.
    ASSERT_NE (hints.getCurrentTooltip(), nullptr);
    EXPECT_EQ (hints.getCurrentComponent(), &s.densityCombo);
    EXPECT_TRUE (hints.getCurrentTooltip()->text.startsWith ("FFT DISPLAY")) << hints.getCurrentTooltip()->text;

    // The pointer leaves the combo before the tooltip is hidden, so it is no longer hovering there
    // to bring the hint back.
    input.moveTo (*editor, { 10, 10 });
    hints.hideCurrentTooltip();
    hints.setEnabled (false);
    // The panel is a local that outlives the editor, so it is detached before the editor is
    // closed.
    editor->removeChildComponent (&s);
    closeEditor (p, editor);
}

} // namespace side_panel_texts_tests
