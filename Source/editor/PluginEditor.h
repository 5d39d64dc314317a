#pragma once

#include "controls/ChangeGesture.h"
#include "controls/CustomButtonLookAndFeel.h"
#include "controls/CustomComboBoxLookAndFeel.h"
#include "controls/CustomKnobLookAndFeel.h"
#include "controls/FreshListComboBox.h"
#include "controls/InstalledFontLook.h"
#include "controls/LevelMeterSlider.h"
#include "controls/ModernMessageDialog.h"
#include "controls/ParameterLinks.h"
#include "controls/StrayKeys.h"
#include "controls/TypingFocus.h"
#include "editor/AccordionDropdown.h"
#include "editor/EditorLayout.h"
#include "editor/HostLanes.h"
#include "editor/LevelMeterComponent.h"
#include "editor/PresetLibraryIndex.h"
#include "editor/ReadOutBackdrop.h"
#include "editor/ScrollingMessageLabel.h"
#include "editor/SidePanelPopup.h"
#include "notices/NoticeFetch.h"
#include "platform/LinkOpener.h"
#include "platform/NewWindowPlacement.h"
#include "platform/X11QueueWake.h"
#include "settings/GlobalSettings.h"
#include "settings/ThemeTypes.h"
#include "sidepanel/SidePanelComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class PluginProcessor;
class WaveformComponent;
class FFTVisualizer;
class NoiseGateGraphComponent;
class NewPresetController;
class PresetUtilityComponent;

// The plug-in's editor window. It is built in two stages: the constructor makes every child
// with its first settings; the first timer tick (performDelayedInitialization) sets up the
// knobs, attachments and callbacks and links the displays to the processor. One class in
// several files by concern: construction and teardown here in PluginEditor.cpp, controls,
// layout, timer and sync, callbacks, and the seams of the preset bar, top bar and notices.
class PluginEditor : public juce::AudioProcessorEditor,
                     private juce::Timer,
                     public juce::ComboBox::Listener,
                     public juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int defaultWidth = 1000;
    static constexpr int defaultHeight = 600;
    static constexpr int miniHeight = quillmarsh::editorlayout::miniLayoutHeight;
    // The AMBIENCE knob reads the reverb's wet level (0 to 1) on a 0 to 10 scale.
    static constexpr float ambienceKnobPerWetLevel = 10.0f;

    explicit PluginEditor (PluginProcessor& processor);
    ~PluginEditor() override;

    //==============================================================================
    // Small components only the editor uses.
    using AccordionDropdown = ::AccordionDropdown;
    using ScrollingMessageLabel = ::ScrollingMessageLabel;

    // One undo snapshot: the parameter state and the editor's toggles beside it.
    struct UndoState
    {
        juce::ValueTree state;
        juce::String presetName;
        // The state was no preset's: an undo back to it names none.
        bool noPreset = false;
        juce::int64 timestamp = 0;
        bool bypassOn = false, reverseOn = false, focusOn = false, freezeOn = false;
        bool faderButtonState = false, faderIsAdvanced = false;
        int currentDetectionMode = 1;
        int aGainMode = 0;
        bool analyzerOn = false, sidechainOn = false;
    };

    // One notice of the maker's server.
    using ServerMessage = quillmarsh::notices::ServerMessage;

    // Takes the undo snapshot that a burst of changes has earned, 500 ms after the last.
    class UndoDebounceTimer : public juce::Timer
    {
    public:
        explicit UndoDebounceTimer (PluginEditor& owner) : editor (owner) {}
        void timerCallback() override;

    private:
        PluginEditor& editor;
        JUCE_DECLARE_NON_COPYABLE (UndoDebounceTimer)
    };

    // A drag of a focus-mode point on the waveform is one undo step, as a knob drag is: one
    // snapshot before it and one settled snapshot after it, none per move.
    class DisplayDragUndo final : public juce::MouseListener
    {
    public:
        explicit DisplayDragUndo (PluginEditor& owner) : editor (owner) {}
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

    private:
        PluginEditor& editor;
        bool dragging = false;
        JUCE_DECLARE_NON_COPYABLE (DisplayDragUndo)
    };

    // One row of the preset tree: a click previews the preset it names, a double click applies it.
    class PresetTreeItem : public juce::TreeViewItem
    {
    public:
        PresetTreeItem (const juce::String& name, const juce::String& type);
        ~PresetTreeItem() override;

        bool mightContainSubItems() override;
        void paintItem (juce::Graphics& g, int width, int height) override;
        void itemClicked (const juce::MouseEvent& e) override;
        void itemDoubleClicked (const juce::MouseEvent& e) override;

        juce::String itemName;
        juce::String itemType;

    private:
        [[nodiscard]] PluginEditor* findEditor() const;
        JUCE_DECLARE_NON_COPYABLE (PresetTreeItem)
    };

    // A look for the preset tree: open/close boxes and connecting lines. The editor keeps one
    // for its whole life; the tree draws with the editor's look.
    class CustomTreeViewLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        CustomTreeViewLookAndFeel() = default;
        void drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour background,
                                       bool isOpen, bool isMouseOver) override;
        bool areLinesDrawnForTreeView (juce::TreeView&) override;
    };

    // While one lives, values the editor writes itself (loads, undo, recall, repairs) record no
    // undo step and arm no debounce; the state watch takes the result as seen.
    class ScopedEditorWrite
    {
    public:
        explicit ScopedEditorWrite (PluginEditor& owner);
        ~ScopedEditorWrite();

    private:
        PluginEditor& editor;
        JUCE_DECLARE_NON_COPYABLE (ScopedEditorWrite)
    };

    //==============================================================================
    // Construction and teardown (PluginEditor.cpp).
    void performDelayedInitialization();

    // Component, timer and listener overrides.
    void paint (juce::Graphics& g) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    //==============================================================================
    // Controls set-up (PluginEditorControls.cpp).
    void setupKnob (KnobWithMeter& knob, juce::Label& label, const juce::String& name, float minimum, float maximum,
                    float interval, const juce::String& suffix);
    void setupLevelMeterSlider (LevelMeterSlider& meter, juce::Label& label, const juce::String& name, float, float,
                                float, const juce::String& suffix);
    void setupLevelDisplayLabels();
    void updateAllUITexts (int language);
    void updateHintSystemLanguage (int language);
    // The A-GAIN caption, range, suffix and knob type of an A-Gain mode; the amount stays.
    void updateActGainKnobForMode (int mode, juce::NotificationType notification = juce::sendNotificationAsync);
    // The A-Gain toggle's caption for an A-Gain mode: "L", "S" or "O".
    [[nodiscard]] static juce::String aGainModeCaption (int mode);
    void updateAmbienceButtonText();
    // Gives the waveform the density and fader opacity that the Utility page shows.
    void applyStoredDisplaySettings();
    void updateOversamplingButtonText();

    //==============================================================================
    // Layout (PluginEditorLayout.cpp).
    void updateMiniModeLayout();
    // The height the layout is drawn for: the mini layout keeps its own height at the top of
    // a taller window (a host that keeps the window's size when mini mode shrinks it).
    [[nodiscard]] int layoutHeight() const noexcept;
    void updateKnobVisibility (bool advanced);
    // The sizes the host and the corner resizer may give the window in the current layout;
    // set before a mode switch resizes the window, so the new height is within them.
    void applyResizeLimits();

    //==============================================================================
    // Timer loop and sync (PluginEditorTimer.cpp).
    void updateLevelDisplayValues();
    void updateUIFromParametersComplete();
    void updateReverseButtonColors (bool on);
    void syncReverseButtonWithDSP();
    void updateFaderGraphFromParameters();
    void updateGateGraphParameters();
    // Sets undoPending and restarts the 500 ms debounce.
    void armUndoDebounce();
    // Whether a change still waits for its debounced snapshot (armed, left for the tick to arm,
    // or not yet seen by the state watch), so callers can wait for the snapshot, not a time.
    [[nodiscard]] bool isUndoSnapshotPending();

    //==============================================================================
    // Callbacks (PluginEditorCallbacks.cpp).
    void handleAdvancedOnlyState (bool advancedOnly);
    void updateTheme (ThemeType theme = Theme0);
    void updateTimespanLabel();
    void handleWaveformTimeWindowChanged (int milliseconds);
    void handleSidePanelTimeWindowChanged (int milliseconds);
    void handleLanguageChanged (int language);
    void handleThemeSelected (int theme);
    void handleAGainModeClick();
    void handleDetectionSwitchChange();
    void handleAmbienceChange();
    // The AMBIENCE knob shows the wet level the processor runs, without running its handler.
    void showAmbienceWetLevel();
    // Shows the ambience and A-Gain settings the processor runs, after a restore.
    void showSoundSettings();

    //==============================================================================
    // Preset workflow seams (PluginEditorPresets.cpp).
    void setupPresetComponents();
    void initializeNewPresetSystem();
    void saveUndoState();
    void undoLastAction();
    void loadPreviousPreset();
    void loadNextPreset();
    void saveCurrentPresetToSlot();

    //==============================================================================
    // Top bar, side panel and mini mode seams (PluginEditorTopBar.cpp).
    void togglePanel (SidePanelMode mode);
    void setMiniModeFromParameter (bool mini);
    void handleBypassClick();
    void handleReverseClick();
    void handleFocusClick();
    // The transfer graph beside the waveform shows exactly while the display is in focus mode.
    void showGateGraph (bool focus);
    // Moves the focus-mode graph off the docked side panel and keeps it behind the panel.
    void keepGateGraphClearOfPanel();
    void followFocusModeWithGateGraph();
    void handleAdvancedClick();
    void handlePanelButtonClick (SidePanelMode mode);
    void handleLanguageButtonClick();
    void handlePresetMenuClick();
    // Mirrors the "bypass" parameter on the BYPASS button without running its click handler.
    void updateBypassButtonState (bool on);
    // Shows the "reverse" value on REVERSE and the fader trace; writes nothing.
    void showReverseFromParameter (bool on);
    // BYPASS dimmed, with a hint that says so, while the host has the plug-in switched off.
    void showHostSwitchOnBypass();
    // The BYPASS hint in a language, led by the host's switch while the host has it off.
    [[nodiscard]] juce::String bypassHintText (int language) const;
    [[nodiscard]] juce::TextButton& getBypassButton() noexcept { return bypassButton; }
    // The editor timer's period: 33 ms until the second stage has run, 50 ms after.
    [[nodiscard]] int getTickIntervalMs() const noexcept { return getTimerInterval(); }

    //==============================================================================
    // Notices seams (PluginEditorNotices.cpp).
    void initializeServerMessageSystem();
    void fetchMessagesFromServer();

    //==============================================================================
    // Members, in the order they are built.
    PluginProcessor& audioProcessor;

    // Displays: shared so the processor can keep a link it resets before the view goes.
    std::shared_ptr<WaveformComponent> waveform;
    SidePanelComponent sidePanel;
    std::unique_ptr<NoiseGateGraphComponent> gateGraph;
    std::unique_ptr<FFTVisualizer> spectrumView;

    // The mode buttons of the bottom row and of the mini-mode column.
    juce::TextButton fullAnalyzerButton { "Full Analyzer" };
    juce::TextButton analyzerButton { "ANALYZER" }, sidechainButton { "SIDECHAIN" }, bypassButton { "BYPASS" },
        reverseButton { "REVERSE" }, advancedButton { "BASIC" }, utilityButton { "UTILITY" }, focusButton { "FOCUS" },
        freezeButton { "FREEZE" };

    CustomComboBoxLookAndFeel comboBoxLookAndFeel;
    CustomButtonLookAndFeel buttonLookAndFeel;
    CustomTreeViewLookAndFeel treeViewLookAndFeel;
    // The framework's look with captions in installed faces, for the bar's plain buttons.
    quillmarsh::looks::InstalledFontLook defaultButtonLook;

    // Level bars that nothing places yet; the layouts hide them.
    LevelMeterComponent levelMeter1, levelMeter2;
    MiniLevelMeterComponent miniMeter1 { 0 }, miniMeter2 { 1 };
    juce::Label miniMeterLabel1, miniMeterLabel2, miniMeterLabel3;
    struct MiniThresholdMarker
    {
        int x = 0, y = 0, origin = 0, width = 500;
    } miniThresholdMarker;
    float cachedInputLevel = 0.0f, cachedOutputLevel = 0.0f;

    // The knob row and its captions.
    KnobWithMeter kneeKnob;
    juce::Label kneeLabel;
    KnobWithMeter thresholdKnob;
    juce::Label thresholdLabel;
    KnobWithMeter rangeKnob;
    juce::Label rangeLabel;
    KnobWithMeter attackKnob;
    juce::Label attackLabel;
    KnobWithMeter accentKnob;
    juce::Label accentLabel;
    KnobWithMeter holdKnob;
    juce::Label holdLabel;
    KnobWithMeter rel1Knob;
    juce::Label releaseLabel;
    KnobWithMeter curveKnob;
    juce::Label curveLabel;
    KnobWithMeter hysteresisKnob;
    juce::Label hysteresisLabel;
    KnobWithMeter actGainKnob;
    juce::Label actGainLabel;
    // A-GAIN values remembered per A-Gain mode (Saturation and Overdrive share one).
    float savedLinearActGain = 0.0f, savedShapedActGain = 0.0f;
    KnobWithMeter ambienceKnob;
    juce::Label ambienceLabel;
    KnobWithMeter inputGainKnob;
    juce::Label inputGainLabel;
    KnobWithMeter outputGainKnob;
    juce::Label outputGainLabel;
    juce::TextButton aGainModeButton;

    // Read-outs.
    juce::Label timeSpanLabel { "Time Span", {} };
    juce::Label peakHoldTitleLabel { "Peak Hold", {} }, peakHoldValueLabel { "Value", {} }, peakHoldUnitLabel { "Unit", {} };
    juce::Label signalTimeTitleLabel { "Signal Time", {} }, signalTimeValueLabel { "Value", {} },
        signalTimeUnitLabel { "Unit", {} };
    juce::Label thresholdTitleLabel { "Threshold", {} }, thresholdValueLabel { "Value", {} },
        thresholdUnitLabel { "Unit", {} };
    juce::Label detectionTitleLabel, detectionValueLabel, detectionUnitLabel;
    ReadOutBackdrop readOutBackdrop;

    // Preset bar and top bar (their use belongs to the preset workflow).
    juce::TextButton oversamplingButton, ambienceButton, slotBButton;
    juce::TextEditor presetNameEditor;
    // Declared after the box: it stops asking before the box goes.
    TypingFocus presetNameTyping;
    // Keys and clicks the framework's X connection has read while answering a question reach
    // their windows without waiting for the next event (one shared by all open editors).
    juce::SharedResourcePointer<quillmarsh::X11QueueWake> x11QueueWake;
    // Keys that reach the editor's window and that nothing uses: those typed at once after a
    // double-click can come before it, and a knob's box takes them when it opens.
    StrayKeys strayKeys { *this };
    // The window the editor is shown in, when it is one of this program's (the stand-alone app's).
    quillmarsh::FirstFrameWhenShown firstFrameOfItsWindow;
    juce::TextButton infoButton { "!" }, hintButton { "?" }, previousPresetButton { "<" }, nextPresetButton { ">" };
    // Its rows are brought up to date with the library on disk each time its list opens.
    FreshListComboBox presetDropdown;
    // The words before the current preset's name in the dropdown's first row.
    static inline const juce::String currentRowLeadIn { "Current: " };
    // The preset each user-preset row of the dropdown stands for, by row id: a row's text adds
    // marks and indents that a preset's own name may hold too.
    std::map<int, juce::String> presetDropdownRowNames;
    // The library as the dropdown and the previous/next steps read it, kept from the editor's
    // opening and read again only when the preset folders, the list file or the library change.
    PresetLibraryIndex presetLibraryIndex;
    // The index's reading the dropdown's rows were last built from (0: none yet): while it
    // holds, a rebuild only renames the first row.
    std::uint64_t presetDropdownBuiltFrom = 0;
    // The id of the dropdown's first top-folder row and how many such rows follow it, so that
    // a preset added to that folder takes its row without the whole list built again.
    int presetDropdownFirstTopRowId = 0, presetDropdownTopRows = 0;
    bool currentSlotIsA = true, slotAInitialised = false, slotBInitialised = false, isPreviewMode = false;
    juce::String previewPresetName;
    juce::ValueTree previewState;
    juce::String presetNameBeforePreview;
    juce::TextButton slotAButton { "A" }, copySlotButton { "->" };
    // The tree does not own its root row: the editor does, and declares it first so the
    // tree, which lets go of its root when it goes, is destroyed before the row.
    std::unique_ptr<PresetTreeItem> presetTreeRoot;
    juce::TreeView presetTree;
    juce::TextButton undoButton, savePresetButton, deletePresetButton;
    std::vector<UndoState> undoHistory;
    juce::ValueTree copiedParameters;
    bool hasCopiedParameters = false;
    std::unique_ptr<UndoDebounceTimer> undoDebounceTimer;
    // Written by the parameter listener on any thread.
    std::atomic<bool> undoPending { false }, knobDragging { false };
    DisplayDragUndo displayDragUndo { *this };
    juce::TextButton miniButton { "MINI" };
    bool isMiniMode = false;
    bool isInitialised = false;
    int previewBlinkCounter = 0;
    std::atomic<bool> isEditorClosing { false };
    bool reverseBlinkActive = false, reverseBlinkOn = false;
    // Lit at least once since the blink started: it ends only then.
    bool reverseBlinkShown = false;
    juce::int64 reverseBlinkStartMs = 0;
    // The clock the preview's blink and value texts time out by; tests hold it still to look at
    // a preview's start however slowly their machine gets there.
    std::function<juce::int64()> previewClock { [] { return juce::Time::currentTimeMillis(); } };
    bool previewTextActive = false;
    juce::int64 previewTextStartMs = 0;

    static constexpr int numSliderAttachments = 12;
    // Knob and BYPASS attachments; host automation on the audio thread reaches them without a post.
    std::unique_ptr<quillmarsh::SliderParameterLink> sliderAttachments[numSliderAttachments];
    std::unique_ptr<quillmarsh::ButtonParameterLink> bypassAttachment;
    // REVERSE follows "reverse" from any source; its click handler writes the user's choice.
    std::unique_ptr<quillmarsh::ParameterFollower> reverseFollower;

    juce::Label timeScrollHintLabel { "Time Scroll Hint", {} }, reverseModeLabel { "Reverse Mode", {} },
        creditLabel { "Credit", {} };
    juce::Label wordmarkLabel;
    juce::DrawableImage logoImage;

    LevelMeterSlider inputMeterSlider, outputMeterSlider, gainReductionMeterSlider;
    juce::Label inputMeterLabel, outputMeterLabel, gainReductionMeterLabel;

    KnobWithMeter detectionSwitch;
    juce::Label detectionSwitchLabel;
    juce::Label detectionStepLabel, detectionModeLabel;

    SidePanelMode currentPanelMode = SidePanelMode::Analyzer;
    std::vector<juce::String> buttonOrder;
    bool buttonOrderLoaded = false;
    std::unique_ptr<PresetUtilityComponent> presetUtility;

    // Notices.
    std::vector<ServerMessage> serverMessages;
    juce::String messageServerUrl;

    std::unique_ptr<ModernMessageDialog> activeDialog;
    // The file browser's opener started by "Open Presets Folder", watched until it ends.
    std::unique_ptr<quillmarsh::LinkOpener::Watch> presetsFolderOpening;
    std::unique_ptr<SidePanelPopup> analyzerPopup, sidechainPopup, utilityPopup;
    bool analyzerPopupOpen = false, sidechainPopupOpen = false, utilityPopupOpen = false;

    std::function<void (bool)> advancedOnlyCallback;
    std::function<void (int)> languageCallback;
    juce::Rectangle<float> logoBounds;
    int languageIndex = 0;
    bool hostSwitchShownOff = false; // BYPASS shows that the host has the plug-in switched off
    juce::TextButton languageButton;
    std::unique_ptr<NewPresetController> newPresetController;
    juce::TextButton presetMenuButton;
    std::unique_ptr<AccordionDropdown> languageDropdown, oversamplingDropdown, ambienceDropdown;
    juce::Label messageDisplayLabel, makerLabel, productNameLabel;
    ScrollingMessageLabel scrollingMessageLabel;

    //==============================================================================
    // Per-editor state of the timer loop: each editor watches its own rings and parameter state.
    struct TickCaches
    {
        float threshold = 0.0f, hysteresis = 0.0f, input = 0.0f, output = 0.0f, actGainOutput = 0.0f;
        int detectionStep = 0;
        juce::ValueTree parametersState;
    } tickCaches;

    // Left by the parameter listener when it runs off the message thread, taken by the tick.
    std::atomic<bool> pendingUndoArm { false }, pendingFaderGraphRefresh { false };

    // Depth of ScopedEditorWrite; message thread only.
    int editorWritingValues = 0;
    // The detection switch's writes of "detect": one host gesture per user action on it.
    std::unique_ptr<quillmarsh::ChangeGesture> detectGesture;

    // Entries this editor added to the settings store's lists.
    SettingsCallbackList<bool>::Id advancedOnlyCallbackId = 0;
    SettingsCallbackList<int>::Id languageCallbackId = 0;

    // The parameter IDs the editor listens to, in registration order.
    static const juce::StringArray& listenedParameterIds();

    // One steady tick of the timer loop (the timer runs it every 50 ms once initialised).
    void runTick();
    //==============================================================================
    // Editor surface: dialogs (PluginEditorDialogs.cpp), painting and input (PluginEditorInput.cpp), top bar (PluginEditorTopBar.cpp).
    // Both may be called from any thread; the dialog shows on the message thread while the editor lives.
    // "Visit Link" opens linkAddress (default: the link text).
    void showModernMessageDialog (const juce::String& title, const juce::String& message, const juce::String& link,
                                  std::optional<juce::String> linkAddress = std::nullopt);
    void showModernConfirmDialog (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                                  const juce::String& cancelText, std::function<void (bool)> onResult);
    void showSidePanelInfo();
    void showCopyrightPopup();
    // The framework's message box with one "OK", owned by this editor: centred on it (kept on
    // its screen), not on the screen, and closed with it. Message thread only.
    void showAlertBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message);
    // The dialogs' close callback: deletes the dialog shown now.
    void closeActiveDialog();
    // Before a window that holds the editor's input (a box, the name window, the info window)
    // opens: the dialog shown now stands above every window, and would cover it.
    void makeWayForModalWindow();

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    // The window hands the keys back here when it is active again, even with a box open.
    void focusGained (FocusChangeType cause) override;
    void parentHierarchyChanged() override;

    // The info button's window, and the handlers of the hint, MINI, oversampling and ambience buttons.
    void showPluginInfo();
    void handleHintButtonClick();
    void handleMiniButtonClick();
    void handleOptionListButtonClick (AccordionDropdown* list, juce::Button& button);
    // Open lists belong to the layout they were placed in: a new layout folds them away.
    void closeOptionList (AccordionDropdown& list);
    void closeOptionLists();
    juce::Rectangle<int> optionListsPlacedIn;
    // The info button's place in the top bar of either layout.
    void placeInfoButton();
    [[nodiscard]] static juce::String pluginInfoText();

    // Closes the info window it holds when the editor goes, so no window of the plug-in outlives it.
    struct InfoWindowHolder
    {
        InfoWindowHolder() = default;
        ~InfoWindowHolder() { delete window.getComponent(); }
        juce::Component::SafePointer<juce::DialogWindow> window;
        JUCE_DECLARE_NON_COPYABLE (InfoWindowHolder)
    } infoWindow;

    // Closes, unanswered, the message boxes this editor opened when it goes.
    struct OwnedBoxesCloser
    {
        explicit OwnedBoxesCloser (juce::Component& c) : owner (c) {}
        ~OwnedBoxesCloser();
        juce::Component& owner;
        JUCE_DECLARE_NON_COPYABLE (OwnedBoxesCloser)
    } ownedBoxesCloser { *this };
    //==============================================================================
    // Preset workflow: dropdown, loads, save, save as, delete, A/B slots, stepping, dialogs
    // (PluginEditorPresets*.cpp).
    void setupPresetDropdown();
    // Gives the one top-folder preset the index took in since the rows were built its row, in
    // its place; false, with nothing changed, when anything else changed as well.
    [[nodiscard]] bool addNewTopFolderRow();
    void handlePresetDropdownSelection();
    // A user preset listed in the dropdown that another program deleted or renamed since the
    // list was built: no file and no list entry store it now. The list is built again and the
    // user told, in a message of that title.
    [[nodiscard]] bool dropVanishedPreset (const juce::String& name, const juce::String& title = "Load Failed",
                                           const juce::String& message = {});
    [[nodiscard]] float presetValueToFloat (const juce::var& value, float defaultValue) const;
    void applyPresetValue (const juce::String& parameterID, const juce::var& value, float defaultValue);
    [[nodiscard]] bool presetValueToBool (const juce::var& value, bool defaultValue) const;
    void loadFactoryPreset (const juce::String& name);
    void handlePresetSelection (const juce::String& presetName);
    void loadUserPreset (const juce::String& presetName);
    void loadPresetFromValueTree (const juce::String& presetName, const juce::ValueTree& values);
    void loadDefaultPreset();
    void savePreset();
    void savePresetWithName (const juce::String& name);
    void savePresetAs();
    void savePresetAsWithName (const juce::String& name, bool exists);
    void deletePreset();
    void updateABButtons();
    void handleSlotAClick();
    void handleSlotBClick();
    void handleCopySlotClick();

    //==============================================================================
    // Preset tree and preview (PluginEditorPreview.cpp): a preset shown on the controls
    // without touching a parameter, its fader trace and the knobs' ghost ticks.
    void enterPreviewMode (const juce::String& presetName);
    void applyPreviewToKnobs();
    void exitPreviewMode();
    void updateKnobsPreviewMode (bool enabled);
    void updateFaderGraphFromPreviewParameters();
    // The double click on a tree row: the previewed values become the settings in force.
    void applyPreviewAsPreset();

    //==============================================================================
    // Preset bar and the second preset store (PluginEditorPresetBar.cpp).
    void finishPresetNameEdit();
    void hidePresetNameEditor();
    // Called by the second store each time it has applied a preset.
    void handleNewPresetLoaded (const juce::String& presetName);
    // The twelve knobs, the detection switch and the fader trace follow the parameters.
    void refreshKnobsFromParameters();
    void installSidePanelPresetHandlers();
    // An undo snapshot of the settings as they stand, and keeping one (at most ten are kept).
    [[nodiscard]] UndoState captureUndoState (const juce::ValueTree& parameters = {});
    // False when the newest snapshot already holds the same.
    bool recordUndoState (UndoState snapshot);
    // Every state the user saw stays one undo step, whatever changes it (the host included):
    // the state shown before a change is kept when the change starts. True when the state
    // shown was known and is now the newest snapshot.
    bool noteChangeStarting();
    void noteStateSeen (UndoState shown);
    UndoState seenUndoState;
    bool seenUndoStateIsShown = false, seenUndoStateKeptForChange = false;
    // The values (0 to 1), from before the last UNDO, of the parameters it moved. A host that
    // holds one of them (an automation lane in Play) writes it back at once: that write puts
    // back no change of the user's, and the state the UNDO brought is then no step to keep, or
    // the next UNDO would only undo the host's write.
    std::map<juce::String, float> valuesBeforeUndo;
    void rememberValuesBeforeUndo (const juce::ValueTree& before);
    enum class ChangeSinceShown
    {
        none,
        hostPutBack,
        other
    };
    [[nodiscard]] ChangeSinceShown changeSinceShown (const juce::ValueTree& live) const;
    // Takes the host's writing back as shown: true when that (or nothing) is what changed.
    bool followHostPutBack();
    // What the host's lanes hold: their playback is no change of the user's, and an undo step
    // that would bring back nothing else is passed.
    quillmarsh::HostLanes hostLanes;
    // True when the parameters differ from the state given only where the host holds them (and
    // differ there), or not at all with orNothing.
    [[nodiscard]] bool lanesAloneChanged (const juce::ValueTree& other, bool orNothing = false) const;
    // Takes the lanes' moves as shown and arms nothing for them: true when they are all that changed.
    bool followHostLanes();
    // The state when the debounce was last armed: the lanes' moves since then do not arm it again.
    juce::ValueTree stateWhenArmed;

    // The name of the preset that runs, read from and written to the instance, which alone
    // keeps it (so a reopened editor, a restored session and a host's program change name it
    // too): the editor keeps no copy that could go stale.
    class InstancePresetName
    {
    public:
        explicit InstancePresetName (PluginProcessor& p) : processor (p) {}
        InstancePresetName& operator= (const juce::String& name);
        [[nodiscard]] juce::String get() const;
        [[nodiscard]] juce::String trim() const { return get().trim(); }
        [[nodiscard]] bool isEmpty() const { return get().isEmpty(); }
        [[nodiscard]] bool isNotEmpty() const { return get().isNotEmpty(); }
        void setNoPreset();
        [[nodiscard]] bool namesNoPreset() const;
        friend bool operator== (const InstancePresetName& a, const juce::String& b) { return a.get() == b; }
        friend bool operator== (const InstancePresetName& a, const char* b) { return a.get() == b; }
        friend bool operator!= (const InstancePresetName& a, const juce::String& b) { return a.get() != b; }
        friend bool operator!= (const InstancePresetName& a, const char* b) { return a.get() != b; }

    private:
        PluginProcessor& processor;
        JUCE_DECLARE_NON_COPYABLE (InstancePresetName)
    };
    InstancePresetName currentLoadedPresetName { audioProcessor };
    // Names what runs without writing a value (a save under a name, a delete): the state shown
    // goes by the new name from now on, so an undo step kept from it brings the name back too.
    void nameWhatRuns (const juce::String& name);
    // What runs is no preset's state any more (its preset is gone): the dropdown names none,
    // and an undo step kept from the state shown names none either.
    void nameNoPresetRuns();
    // The name the dropdown's first row shows after "Current: ".
    [[nodiscard]] juce::String nameShownAsCurrent() const;
    // Whether the library still lists a preset of that name (factory, user file or list entry).
    [[nodiscard]] bool libraryListsPreset (const juce::String& name);
    // The dropdown's first row follows a name the instance took while no editor wrote it (a
    // restored session, a host's program change).
    void followInstancePresetName();
    // Where in the step list the last step landed: a name listed twice, or once as a factory
    // and once as a user preset, is stepped on from the row the step reached, not from its
    // first row. Only used while that row still holds the current name.
    int presetStepIndex = -1;
    //==============================================================================
    // Mini mode, floating panels, switches, sync and option-list choices (PluginEditorMiniMode.cpp,
    // PluginEditorSwitches.cpp, PluginEditorOptionLists.cpp).
    // Moves the detection switch to the "detect" parameter without running its handler.
    void syncDetectionSwitchFromParameter();
    void chooseLanguage (int row);
    void chooseOversampling (int row);
    void chooseAmbience (int row);
    // A panel page's floating window, its open flag, its button and its title.
    struct FloatingPanel
    {
        std::unique_ptr<SidePanelPopup>& window;
        bool& open;
        juce::TextButton& button;
        const char* title;
    };
    [[nodiscard]] FloatingPanel floatingPanelFor (SidePanelMode mode);
    void hideFloatingPanel (SidePanelMode mode);
    // Moves the mode's window off every other floating window that is open, on the screen.
    void placeClearOfOpenFloatingPanels (SidePanelMode mode);
    void applyMiniModeFreezeRule();
    // What leaving mini mode shows again, whether the MINI button or the host ended it.
    void showFullLayoutControls();
    // Opens the utility page 10 ms after construction when the editor's timer is not running.
    void postUtilityPageCall();
    static constexpr int deferredCallDelayMs = 10;
    //==============================================================================
    // Notices (PluginEditorNotices.cpp): the state the editor shares with its fetches, the
    // delivery of a reply on the message thread, the ticker text and the notice dialogs.
    void receiveNotices (quillmarsh::notices::NoticeDelivery delivery);
    void updateMessageDisplay();
    // The editor timer's share of the periodic start (one counter for all editors).
    void countTickForNoticeFetch();
    std::shared_ptr<quillmarsh::notices::NoticeChannel> noticeChannel =
        std::make_shared<quillmarsh::notices::NoticeChannel> (messageServerUrl,
                                                              quillmarsh::notices::postingTo (*this, &PluginEditor::receiveNotices));
    std::atomic<bool>& isMessageThreadRunning = noticeChannel->isMessageThreadRunning;
    std::atomic<bool>& isFetchingMessages = noticeChannel->isFetchingMessages;

private:
    // The knobs and their captions in the layout's slot order, for both layouts.
    using KnobSlotRow = std::array<std::pair<KnobWithMeter*, juce::Label*>, quillmarsh::editorlayout::numKnobSlots>;
    [[nodiscard]] KnobSlotRow knobSlotsInOrder();
    // The knobs, their captions and the A-Gain toggle in the full or the mini layout.
    void placeKnobRow (bool mini);

    void timerCallback() override;
    void updateKnobRings (bool playing);
    void updateLevelMeters (bool playing);
    void followDetectionMode();
    // The switch step that "detect" names, when it is a parameter with a finite value: the mode
    // the next block runs, which the processor publishes only once a block has run.
    [[nodiscard]] std::optional<int> detectionStepFromParameter() const;
    void watchParameterState();
    void followProcessorSampleRate();
    void scrollTicker();
    void runPreviewTimeouts();

    void setupKnobsAndAttachments();
    void setupDetectionAndMeterCaptions();
    void registerHints();
    void installKnobCallbacks (KnobWithMeter& knob, std::function<void()> beforeUndoStep);
    void knobValueUndoStep (bool pressedOnKnob);
    void installSidePanelCallbacks();
    void installSettingsCallbacks();
    void withdrawEverything();
    // A host may close the editor while a button is held on it (a knob being dragged): the
    // release then goes to a window that is gone, and the framework's pointer would stay
    // pressed, so that the next editor's first click counted as a move of that old drag. The
    // closing editor lets go of such a pointer as the release would have.
    void letGoOfPointerHeldHere();
    void applyModeButtonLook (juce::TextButton& button);
    void setupTopBar();
    void postDeferredSteps();
    void applyMiniModeAtStart();

    // Writes a parameter as a host would (one whole gesture), only when its value differs.
    bool writeParameterIfChanged (const juce::String& id, float value);
    // One complete host gesture around a single write of a normalised value.
    static void writeAsOneGesture (juce::AudioProcessorParameter& parameter, float normalised);

    // Editor surface: showing one dialog in place of the one before; the copy buffer's two ends.
    void presentDialog (std::unique_ptr<ModernMessageDialog> dialog);
    void copyParameters();
    void pasteParameters();
    // Preset workflow internals: each load reports whether it took effect.
    [[nodiscard]] bool tryLoadFactoryPreset (const juce::String& name);
    [[nodiscard]] bool tryHandlePresetSelection (const juce::String& presetName);
    [[nodiscard]] bool tryLoadUserPreset (const juce::String& presetName);
    void writePresetValues (const juce::ValueTree& values, float thresholdDefault, float rangeDefault, float releaseDefault);
    void refreshAfterPresetWrite();
    void stepPreset (bool forward);
    // The user preset file that a load of this name reads (a category folder first, then the
    // user presets folder), or none.
    [[nodiscard]] juce::File findUserPresetFile (const juce::String& name) const;
    // Loads the user preset from the file that a load of its name reads (none: from the second
    // store or the library's list), as a choice of its row does.
    [[nodiscard]] bool tryLoadUserPresetFrom (const juce::String& presetName, const juce::File& file);
    // Whether a user preset of that name can be loaded, decided without loading it, from the
    // editor's index of the library.
    [[nodiscard]] bool canLoadUserPreset (const juce::String& name) const;
    // Why "Save as..." cannot use the name (empty when it can), as the name window says it.
    [[nodiscard]] static juce::String problemWithNewPresetName (const juce::String& name);
    void refreshAfterSlotLoad();
    [[nodiscard]] juce::ValueTree buildCoreParameters (bool saveAsOrder) const;
    [[nodiscard]] bool writeUserPresetFile (const juce::String& name, const juce::ValueTree& tree);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
