// Every side panel of an open editor, docked or floating, shows what runs: a session restored
// into the processor, a host's write of a shown parameter from the audio thread (which the
// editor's display then draws with), and a key filter chosen on another panel of the same editor.

#include "sidepanel/SidePanelFixtures.h"

#include "helpers/EditorHarness.h"

#include <gtest/gtest.h>

#include <thread>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace side_panel_follows_session_tests
{

using namespace quillmarsh::test;

namespace
{
constexpr double savedHpfHz = 906.0;
constexpr float savedOpacity = 4.0f;
constexpr float lightestTrace = 0.2f; // the fader trace's opacity at setting 4

// A state saved with the key on EXT/BUS, the key filter on HPF at 906 Hz and FADER OPACITY at 4.
juce::MemoryBlock savedSession()
{
    ProcessorHarness h;
    auto& p = h.processor();
    h.set ("sidechainSource", 1.0f);
    h.set ("faderOpacity", savedOpacity);
    p.sidechainFilterOff = false;
    p.sidechainHpfOnly = true;
    p.sidechainHpfCutoff = (float) savedHpfHz;
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void expectSaved (const SidePanelComponent& s)
{
    EXPECT_TRUE (s.extBusSourceButton.getToggleState());
    EXPECT_FALSE (s.selfSourceButton.getToggleState());
    EXPECT_TRUE (s.filterHpfButton.getToggleState());
    EXPECT_FALSE (s.filterBypassButton.getToggleState());
    EXPECT_TRUE (s.hpfSoloButton.getToggleState());
    EXPECT_DOUBLE_EQ (s.hpfFreqSlider.getValue(), savedHpfHz);
    EXPECT_DOUBLE_EQ (s.faderOpacitySlider.getValue(), (double) savedOpacity);
}

SidePanelComponent& floatingPanel (PluginEditor& e)
{
    return *dynamic_cast<SidePanelComponent*> (e.sidechainPopup->getContentComponent());
}
} // namespace

TEST (SidePanelFollowsSession, DockedAndFloatingPanelsShowARestoredSession)
{
    const auto session = savedSession();
    for (const bool mini : { false, true })
    {
        SCOPED_TRACE (mini ? "floating" : "docked");
        EditorHarness open;
        auto& e = open.editor();
        if (mini)
            e.setMiniModeFromParameter (true);
        e.handlePanelButtonClick (SidePanelMode::Sidechain);
        auto& shown = mini ? floatingPanel (e) : e.sidePanel;
        ASSERT_FALSE (shown.extBusSourceButton.getToggleState());

        open.processor().setStateInformation (session.getData(), (int) session.getSize());
        pumpMessages (50);
        expectSaved (shown);
    }
}

TEST (SidePanelFollowsSession, HostWritesFromTheAudioThreadShowWithoutAnyWriteBack)
{
    EditorHarness open;
    auto& e = open.editor();
    e.handlePanelButtonClick (SidePanelMode::Utility);
    auto& p = open.processor();
    HostRecorder host (p);

    struct Case
    {
        const char* id;
        float value;
        std::function<bool (const PluginEditor&)> shows;
    };
    const Case cases[] = {
        { "faderOpacity", 4.0f, [] (const auto& e) {
             return e.sidePanel.faderOpacitySlider.getValue() == 4.0
                    && std::abs (e.waveform->traceOpacity.load() - lightestTrace) < 1.0e-6f;
         } },
        { "vertexDensity", 2.0f, [] (const auto& e) {
             return e.sidePanel.densityCombo.getText() == "Low" && e.waveform->vertexDensityMode == VertexDensityLow;
         } },
        { "bufferSize", 2048.0f, [] (const auto& e) { return e.sidePanel.bufferSizeCombo.getText() == "2048"; } },
        { "sidechainSource", 2.0f, [] (const auto& e) { return e.sidePanel.extBusSourceButton.getToggleState(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* parameter = p.apvts.getParameter (c.id);
        ASSERT_NE (parameter, nullptr);
        ASSERT_FALSE (c.shows (e));
        // As a host's automation: the parameter's own value, set on another thread.
        std::thread ([parameter, normalised = parameter->convertTo0to1 (c.value)] {
            parameter->setValue (normalised);
            parameter->sendValueChangedMessageToListeners (normalised);
        }).join();
        EXPECT_TRUE (pumpUntil ([&] { return c.shows (e); }));
        pumpMessages (50);
        // The host hears its own write (the framework tells every listener) and nothing more.
        EXPECT_EQ (host.events, juce::StringArray ("value " + juce::String (host.indexOf (c.id)) + " "
                                                   + juce::String (parameter->convertTo0to1 (c.value))));
        host.events.clear();
    }
}

TEST (SidePanelFollowsSession, AKeyFilterChosenOnTheFloatingPanelShowsOnTheDockedOne)
{
    EditorHarness open;
    auto& e = open.editor();
    e.setMiniModeFromParameter (true);
    e.handlePanelButtonClick (SidePanelMode::Sidechain);
    auto& floating = floatingPanel (e);
    floating.filterLpfButton.triggerClick();
    pumpMessages (50);
    ASSERT_TRUE (open.processor().sidechainLpfOnly.load());

    e.setMiniModeFromParameter (false);
    e.handlePanelButtonClick (SidePanelMode::Sidechain);
    EXPECT_TRUE (e.sidePanel.filterLpfButton.getToggleState());
    EXPECT_TRUE (e.sidePanel.lpfSoloButton.getToggleState());
    EXPECT_FALSE (e.sidePanel.filterBypassButton.getToggleState());
}

} // namespace side_panel_follows_session_tests
