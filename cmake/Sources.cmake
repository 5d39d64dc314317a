# The product's sources, one list per subsystem folder under Source/.

# processor/: the processor: parameters, engine, listener, state, programs, presets
set(QUILLMARSH_PROCESSOR_SOURCES
    Source/processor/PluginProcessor.cpp
    Source/processor/PluginProcessor.h
    Source/processor/PluginProcessorEngine.cpp
    Source/processor/PluginProcessorEngine.h
    Source/processor/PluginProcessorFactory.cpp
    Source/processor/PluginProcessorHosts.cpp
    Source/processor/PluginProcessorListener.cpp
    Source/processor/PluginProcessorParameters.cpp
    Source/processor/PluginProcessorPresets.cpp
    Source/processor/PluginProcessorPresets.h
    Source/processor/PluginProcessorPrograms.cpp
    Source/processor/PluginProcessorState.cpp
)

# engine/: the gate's arithmetic and the real-time hand-over helpers
set(QUILLMARSH_ENGINE_SOURCES
    Source/engine/AmbienceSettings.h
    Source/engine/AudioThreadLog.cpp
    Source/engine/AudioThreadLog.h
    Source/engine/GateMath.h
    Source/engine/KeyFilterDesign.h
    Source/engine/LevelCompare.h
    Source/engine/RealtimeMailbox.h
    Source/engine/RealtimeViewLink.h
    Source/engine/TransportState.h
)

# presets/: preset library, preset files, A/B slots, factory presets, both preset panels
set(QUILLMARSH_PRESETS_SOURCES
    Source/presets/ABSlotStore.cpp
    Source/presets/ABSlotStore.h
    Source/presets/FactoryPresetTable.h
    Source/presets/NewPresetController.cpp
    Source/presets/NewPresetController.h
    Source/presets/NewPresetManager.cpp
    Source/presets/NewPresetManager.h
    Source/presets/NewPresetManagerFormat.cpp
    Source/presets/NewPresetManagerFormat.h
    Source/presets/NewPresetUI.cpp
    Source/presets/NewPresetUI.h
    Source/presets/PresetManager.cpp
    Source/presets/PresetManager.h
    Source/presets/PresetManagerFactory.cpp
    Source/presets/PresetManagerListFile.cpp
    Source/presets/PresetManagerUserFiles.cpp
    Source/presets/PresetUtilityComponent.cpp
    Source/presets/PresetUtilityComponent.h
    Source/presets/PresetValues.cpp
    Source/presets/PresetValues.h
)

# settings/: shared settings, texts in six languages, hover hints, themes
set(QUILLMARSH_SETTINGS_SOURCES
    Source/settings/GlobalSettings.cpp
    Source/settings/GlobalSettings.h
    Source/settings/GlobalSettingsFile.cpp
    Source/settings/GlobalSettingsFile.h
    Source/settings/HintSystem.cpp
    Source/settings/HintSystem.h
    Source/settings/LanguageManager.cpp
    Source/settings/LanguageManager.h
    Source/settings/LanguageManagerFileMessages.cpp
    Source/settings/LanguageManagerHintTables.h
    Source/settings/LanguageManagerHintTextsChinese.cpp
    Source/settings/LanguageManagerHintTextsEnglish.cpp
    Source/settings/LanguageManagerHintTextsFrench.cpp
    Source/settings/LanguageManagerHintTextsJapanese.cpp
    Source/settings/LanguageManagerHintTextsKorean.cpp
    Source/settings/LanguageManagerHintTextsSpanish.cpp
    Source/settings/LanguageManagerUITexts.cpp
    Source/settings/ThemeManager.h
    Source/settings/ThemeTypes.h
)

# controls/: knobs, meters, buttons, combo boxes, dialogs and their looks
set(QUILLMARSH_CONTROLS_SOURCES
    Source/controls/Cursors.cpp
    Source/controls/Cursors.h
    Source/controls/CustomButtonLookAndFeel.cpp
    Source/controls/CustomButtonLookAndFeel.h
    Source/controls/CustomComboBoxLookAndFeel.cpp
    Source/controls/CustomComboBoxLookAndFeel.h
    Source/controls/CustomKnobLookAndFeel.cpp
    Source/controls/CustomKnobLookAndFeel.h
    Source/controls/CustomKnobLookAndFeelSlider.cpp
    Source/controls/CustomSliderLookAndFeel.cpp
    Source/controls/CustomSliderLookAndFeel.h
    Source/controls/DialogLayout.cpp
    Source/controls/DialogLayout.h
    Source/controls/InstalledFontLook.cpp
    Source/controls/InstalledFontLook.h
    Source/controls/KnobFace.cpp
    Source/controls/KnobFace.h
    Source/controls/KnobPainting.cpp
    Source/controls/KnobPainting.h
    Source/controls/KnobType.h
    Source/controls/KnobWithMeter.cpp
    Source/controls/LevelMeterFace.cpp
    Source/controls/LevelMeterFace.h
    Source/controls/LevelMeterSlider.cpp
    Source/controls/LevelMeterSlider.h
    Source/controls/LookRules.cpp
    Source/controls/LookRules.h
    Source/controls/ModernMessageDialog.cpp
    Source/controls/ModernMessageDialog.h
    Source/controls/ParameterLinks.cpp
    Source/controls/ParameterLinks.h
    Source/controls/TextMatching.h
)

# displays/: waveform display and spectrum views
set(QUILLMARSH_DISPLAYS_SOURCES
    Source/displays/AxisLabels.h
    Source/displays/FFTVisualizer.cpp
    Source/displays/FFTVisualizer.h
    Source/displays/ImageStretch.cpp
    Source/displays/ImageStretch.h
    Source/displays/NoiseGateGraphComponent.cpp
    Source/displays/NoiseGateGraphComponent.h
    Source/displays/ShowingState.h
    Source/displays/SpectrumMath.h
    Source/displays/WaveformComponent.cpp
    Source/displays/WaveformComponent.h
    Source/displays/WaveformComponentDrawing.cpp
    Source/displays/WaveformComponentFeeds.cpp
    Source/displays/WaveformComponentInput.cpp
    Source/displays/WaveformLayer.cpp
    Source/displays/WaveformLayer.h
    Source/displays/WaveformComponentTrace.cpp
    Source/displays/WaveformMath.h
    Source/displays/WaveformTraceBuffer.h
)

# editor/: the editor window and the small components only it uses
set(QUILLMARSH_EDITOR_SOURCES
    Source/editor/AccordionDropdown.cpp
    Source/editor/AccordionDropdown.h
    Source/editor/EditorAlerts.cpp
    Source/editor/EditorAlerts.h
    Source/editor/EditorLayout.h
    Source/editor/EditorMeters.h
    Source/editor/FaderTrace.h
    Source/editor/LevelMeterComponent.cpp
    Source/editor/LevelMeterComponent.h
    Source/editor/PluginEditor.cpp
    Source/editor/PluginEditor.h
    Source/editor/PluginEditorCallbacks.cpp
    Source/editor/PluginEditorControls.cpp
    Source/editor/PluginEditorDialogs.cpp
    Source/editor/PluginEditorFactory.cpp
    Source/editor/PluginEditorInput.cpp
    Source/editor/PluginEditorLanguage.cpp
    Source/editor/PluginEditorLayout.cpp
    Source/editor/PluginEditorMiniMode.cpp
    Source/editor/PluginEditorNotices.cpp
    Source/editor/PluginEditorOptionLists.cpp
    Source/editor/PluginEditorPresetBar.cpp
    Source/editor/PluginEditorPresetLoading.cpp
    Source/editor/PluginEditorPresetSaving.cpp
    Source/editor/PluginEditorPresetSlots.cpp
    Source/editor/PluginEditorPresets.cpp
    Source/editor/PluginEditorPreview.cpp
    Source/editor/PluginEditorSwitches.cpp
    Source/editor/PluginEditorTimer.cpp
    Source/editor/PluginEditorTopBar.cpp
    Source/editor/PresetLibraryIndex.cpp
    Source/editor/PresetLibraryIndex.h
    Source/editor/ReadOutBackdrop.h
    Source/editor/ScrollingMessageLabel.cpp
    Source/editor/ScrollingMessageLabel.h
    Source/editor/SidePanelPopup.cpp
    Source/editor/SidePanelPopup.h
)

# sidepanel/: the side panel and its pages
set(QUILLMARSH_SIDEPANEL_SOURCES
    Source/sidepanel/SidePanelComponent.cpp
    Source/sidepanel/SidePanelComponent.h
    Source/sidepanel/SidePanelComponentLayout.cpp
    Source/sidepanel/SidePanelLanguage.cpp
    Source/sidepanel/SidePanelLayout.cpp
    Source/sidepanel/SidePanelLayout.h
    Source/sidepanel/SidePanelMessageWindow.cpp
    Source/sidepanel/SidePanelNews.cpp
    Source/sidepanel/SidePanelSidechain.cpp
    Source/sidepanel/SidePanelTexts.cpp
    Source/sidepanel/SidePanelTexts.h
    Source/sidepanel/SidePanelUtility.cpp
    Source/sidepanel/SidePanelUtilityRules.h
)

# notices/: notice fetch and news feed
set(QUILLMARSH_NOTICES_SOURCES
    Source/notices/NewsFeedManager.cpp
    Source/notices/NewsFeedManager.h
    Source/notices/NewsPanel.cpp
    Source/notices/NewsPanel.h
    Source/notices/NoticeFetch.cpp
    Source/notices/NoticeFetch.h
    Source/notices/NoticePopups.cpp
    Source/notices/NoticePopups.h
    Source/notices/NoticeReply.cpp
    Source/notices/NoticeReply.h
    Source/notices/NoticeTicker.cpp
    Source/notices/NoticeTicker.h
    Source/notices/Rfc822Date.cpp
    Source/notices/Rfc822Date.h
)

# platform/: fonts, folders, link opener
set(QUILLMARSH_PLATFORM_SOURCES
    Source/platform/CollectionTypeface.cpp
    Source/platform/CollectionTypeface.h
    Source/platform/FontPicker.cpp
    Source/platform/FontPicker.h
    Source/platform/HttpFetch.cpp
    Source/platform/HttpFetch.h
    Source/platform/LinkOpener.cpp
    Source/platform/LinkOpener.h
    Source/platform/ShortcutKeys.h
    Source/platform/UserFolders.cpp
    Source/platform/UserFolders.h
    Source/platform/WebAddresses.h
)

# util/: whole-file writes, safe XML reader, the members of shared timers
set(QUILLMARSH_UTIL_SOURCES
    Source/util/AtomicFile.cpp
    Source/util/AtomicFile.h
    Source/util/ProcessLock.cpp
    Source/util/ProcessLock.h
    Source/util/ProductInfo.cpp
    Source/util/ProductInfo.h
    Source/util/SafeXml.cpp
    Source/util/SafeXml.h
    Source/util/TickedSet.h
    Source/util/UnreadableFile.cpp
    Source/util/UnreadableFile.h
)

set(QUILLMARSH_SOURCES
    ${QUILLMARSH_PROCESSOR_SOURCES}
    ${QUILLMARSH_ENGINE_SOURCES}
    ${QUILLMARSH_PRESETS_SOURCES}
    ${QUILLMARSH_SETTINGS_SOURCES}
    ${QUILLMARSH_CONTROLS_SOURCES}
    ${QUILLMARSH_DISPLAYS_SOURCES}
    ${QUILLMARSH_EDITOR_SOURCES}
    ${QUILLMARSH_SIDEPANEL_SOURCES}
    ${QUILLMARSH_NOTICES_SOURCES}
    ${QUILLMARSH_PLATFORM_SOURCES}
    ${QUILLMARSH_UTIL_SOURCES}
)
list(TRANSFORM QUILLMARSH_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/../")
