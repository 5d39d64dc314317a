#pragma once

#include "notices/NewsPanel.h"

#include "controls/ChangeGesture.h"
#include "controls/CustomSliderLookAndFeel.h"
#include "controls/InstalledFontLook.h"
#include "controls/ParameterLinks.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class PluginProcessor;
class PresetManager;
class FFTVisualizer;
class WaveformComponent;

// The side panel's pages. Presets is laid out but selected by no caller.
enum class SidePanelMode : int
{
    Analyzer = 0,
    Presets = 1,
    Sidechain = 2,
    Utility = 3
};

// The side panel: docked in the editor, or built again for each floating mini-mode window.
// One component owns the widgets of every page and shows one page at a time. Its files:
// construction and page selection here, layout and painting, the Sidechain page, the Utility
// page, texts and hints, and the message window each in a file of their own.
class SidePanelComponent : public juce::Component,
                           private juce::Timer
{
public:
    SidePanelComponent (juce::AudioProcessorValueTreeState& parameterTree, PluginProcessor* processorToUse);
    ~SidePanelComponent() override;

    // Selects the page; any value is accepted, and one without a page shows nothing.
    void setMode (SidePanelMode mode);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Shows on every page what runs: the parameters and the processor's key filter. Called
    // after the processor has restored a session; writes nothing to the host.
    void showRunningSettings();

    // Captions for a language index (0 English .. 5 French; others English).
    void updateLanguage (int languageIndex);

    // The news title and text from the news feed; built with the news feed.
    void updateNewsDisplay();

    // The panel's own small modal message window; a detail text adds the Visit Forum button.
    void showWelcomePopup (const juce::String& title, const juce::String& message, const juce::String& detail);
    void closeWelcomePopup();

    //==============================================================================
    // Slots the editor fills on its docked panel; the panel never calls the first four.
    std::function<void (const juce::String&)> onLoadPreset;
    std::function<void (const juce::String&)> onSavePreset;
    std::function<void (const juce::String&)> onDeletePreset;
    std::function<juce::StringArray()> onGetPresetNames;
    // Called with a time window of 100 to 10000 ms forwarded from either spectrum view.
    std::function<void (int)> onTimeWindowChanged;
    std::function<void (bool)> onAdvancedOnlyToggled;
    std::function<void (int, bool)> onDensityModeChanged;
    std::function<void (int, bool)> onBufferModeChanged;
    std::function<void (int)> onThemeSelected;
    // Called, when set, by the buffer-size and density choices.
    std::function<void (int)> onBufferSizeChanged;
    std::function<void (int)> onVertexDensityChanged;

    // Hooks into the editor that holds the panel. Unset, the panel falls back: the theme
    // refresh repaints the processor's active editor, and the agreement page opens directly.
    std::function<void (int theme)> onThemeRefresh;
    std::function<void()> onShowCopyrightPopup;

    //==============================================================================
    // Links and panel state.
    juce::AudioProcessorValueTreeState& apvts;
    PluginProcessor* processor = nullptr;
    SidePanelMode currentMode = SidePanelMode::Analyzer;
    juce::Point<int> mouseDownPosition;
    juce::Point<int> lastScreenPosition;

    // Looks, declared ahead of every widget that uses them so they outlive those widgets.
    quillmarsh::looks::InstalledFontLook installedFontLook;
    CustomSliderLookAndFeel customSliderLookAndFeel;

    // The Analyzer page's spectrum view, a second view the editor feeds, and a waveform view
    // that is built with a processor and never shown.
    std::unique_ptr<FFTVisualizer> fftVisualizer;
    std::unique_ptr<FFTVisualizer> fftVisualizer2;
    std::unique_ptr<WaveformComponent> panelWaveform;
    PresetManager* presetManager = nullptr;
    // The editor's main waveform; only the docked panel gets it.
    WaveformComponent* editorWaveform = nullptr;

    //==============================================================================
    // Sidechain page.
    juce::Label hpfLabel, lpfLabel, filterTypeLabel, sourceLabel, filterLabel, soloLabel;
    juce::TextButton selfSourceButton, extBusSourceButton;
    juce::Label gainLabel, hpfAltLabel;
    juce::TextButton highBandSoloButton, hpfSoloButton, lpfSoloButton, gainSoloButton;
    juce::Component sidechainDivider;
    juce::Slider hpfFreqSlider, lpfFreqSlider, sidechainGainSlider;
    juce::TextButton filterBypassButton, filterHpfButton, filterLpfButton, filterBothButton;
    std::function<void (int)> onSidechainSourceSelected;

    // Presets page: members only, never children of the panel.
    juce::TreeView presetTree;
    std::unique_ptr<juce::TreeViewItem> presetTreeRoot;
    juce::TextButton loadPresetButton { "LOAD" };
    juce::TextButton savePresetButton { "SAVE" };
    juce::TextButton updatePresetButton { "UPDATE" };
    juce::TextButton deletePresetButton { "DELETE" };
    juce::Label presetsLabel { {}, "PRESETS" };
    juce::TextEditor presetNameEditor;
    juce::Label presetSpacerLabel;

    // Utility page.
    juce::TextButton manualButton, youtubeButton, forumButton;
    juce::Label themeLabel;
    juce::Slider themeSlider;
    juce::Label densityLabel;
    juce::ComboBox densityCombo;
    juce::Label opacityLabel, bufferSizeLabel;
    juce::ComboBox bufferSizeCombo;
    juce::Label faderOpacityLabel;
    juce::Slider faderOpacitySlider;
    juce::TextButton advancedOnlyToggle;
    juce::TextButton copyrightButton;
    juce::Label aboutLabel;

    // Sidechain page labels set up after the others.
    juce::Label sidechainHelpLabel, freqSectionLabel, gainSectionLabel;

    // The open message window, if any.
    std::unique_ptr<juce::DialogWindow> welcomePopup;
    bool isWelcomePopupOpen = false;

    // News feed and news panel: the feed and the four news widgets live in the news block,
    // which the Presets page's layout places.
    NewsPanel newsPanel;

    // Sliders' values at construction and on a double-click reset.
    static constexpr double hpfResetHz = 20.0;
    static constexpr double lpfResetHz = 20000.0;
    static constexpr double keyGainResetDb = 0.0;
    static constexpr int repaintIntervalMs = 1000;

private:
    // Lets the pointer through a combo box's text to the combo, so the combo's hint also
    // shows over its text (clicks still open the list). The combo builds its text label again
    // whenever its look or parent changes, so each new label is let through as it comes.
    class ComboTextPassThrough : private juce::ComponentListener
    {
    public:
        ComboTextPassThrough() = default;
        ~ComboTextPassThrough() override;
        void attach (juce::ComboBox& combo);

    private:
        void componentChildrenChanged (juce::Component& combo) override;
        static void letThrough (juce::Component& combo);

        std::vector<juce::Component::SafePointer<juce::ComboBox>> combos;
        JUCE_DECLARE_NON_COPYABLE (ComboTextPassThrough)
    };

    void timerCallback() override;

    // Analyzer page.
    void buildViews();
    void forwardTimeWindow (int milliseconds);

    // Sidechain page.
    void setupSidechainUI();
    void setSidechainUIVisibility (bool visible);
    void showProcessorKeySettings();
    void showKeySource (int source);
    void selectKeySource (int source);
    void selectFilterMode (juce::TextButton& clicked);
    void toggleSolo (bool highPass);
    void applySliderValue (juce::Slider& slider);

    // Utility page.
    void setupUtilityControls();
    void showUtilitySettings();
    void themeChanged();
    void showCopyright();
    void openManual();
    void advancedOnlyClicked();
    void densityChanged();
    void bufferSizeChanged();
    void faderOpacityChanged();
    // The editor's display draws with the density and fader opacity the page shows.
    void drawEditorWaveformAsShown();

    // Hints.
    void registerHints();

    // Widget groups that are shown or hidden together.
    [[nodiscard]] std::array<juce::Component*, 19> sidechainSet() noexcept;
    [[nodiscard]] std::array<juce::Component*, 3> views() noexcept;
    template <typename Group>
    static void setVisibleAll (const Group& group, bool visible)
    {
        for (auto* c : group)
            if (c != nullptr)
                c->setVisible (visible);
    }

    // Layout.
    void layOutSidechainPage();
    void layOutUtilityPage();
    void layOutPresetsPage();
    void hideSidechainExtras (bool divider);

    // Declared after the combo boxes, so it lets go of them first.
    ComboTextPassThrough comboTextPassThrough;

    // One FADER OPACITY action (a drag, a wheel step, a reset) is one host gesture.
    std::unique_ptr<quillmarsh::ChangeGesture> faderOpacityGesture;

    // The parameters the pages show, followed as the main knobs follow theirs: a host's write
    // or a restored session shows at once. Declared last, so they stop before any widget goes.
    void followShownParameters();
    std::vector<std::unique_ptr<quillmarsh::ParameterFollower>> shownParameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidePanelComponent)
};
