// Editors that come and go: each withdraws exactly what it gave out, in whichever order they
// close, also while an audio thread processes, and calls it left queued find nothing.

#include "helpers/DisplayLock.h"
#include "helpers/MessagePump.h"
#include "helpers/ProcessorHarness.h"

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "settings/GlobalSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace editor_lifetime_tests
{

namespace
{
using quillmarsh::test::ProcessorHarness;
using quillmarsh::test::pumpMessages;
using quillmarsh::test::pumpUntil;

std::unique_ptr<juce::AudioProcessorEditor> openEditor (PluginProcessor& p)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    auto* e = dynamic_cast<PluginEditor*> (editor.get());
    EXPECT_NE (e, nullptr);
    EXPECT_TRUE (pumpUntil ([e] { return e->isInitialised; }));
    return editor;
}

PluginEditor& asEditor (std::unique_ptr<juce::AudioProcessorEditor>& e) { return *dynamic_cast<PluginEditor*> (e.get()); }

bool linksAreEmpty (PluginProcessor& p)
{
    return ! p.waveformComponent.isLinked() && ! p.analyzerFFT.isLinked() && ! p.sidechainFFT.isLinked()
           && ! p.popupAnalyzerFFT.isLinked() && ! p.popupSidechainFFT.isLinked();
}

TEST (EditorLifetime, TwoEditorsClosedInEitherOrder)
{
    auto& settings = GlobalSettings::getInstance();
    for (const bool firstClosesFirst : { true, false })
    {
        ProcessorHarness a, b;
        a.prepare (48000.0, 512);
        b.prepare (48000.0, 512);
        const int languages = settings.languageCallbacks.size();
        const int advanced = settings.advancedOnlyCallbacks.size();

        auto first = openEditor (a.processor());
        auto second = openEditor (b.processor());
        EXPECT_EQ (settings.languageCallbacks.size(), languages + 2);

        auto& closing = firstClosesFirst ? first : second;
        auto& staying = firstClosesFirst ? second : first;
        auto& closingProcessor = firstClosesFirst ? a.processor() : b.processor();
        auto& stayingProcessor = firstClosesFirst ? b.processor() : a.processor();
        closing.reset();
        pumpMessages (20);

        EXPECT_EQ (settings.languageCallbacks.size(), languages + 1);
        EXPECT_EQ (settings.advancedOnlyCallbacks.size(), advanced + 1);
        EXPECT_FALSE ((bool) settings.onThemeChanged);
        EXPECT_FALSE ((bool) settings.onAdvancedOnlyChanged);
        EXPECT_FALSE ((bool) settings.onDensityChanged);
        EXPECT_FALSE ((bool) settings.onFaderOpacityChanged);
        EXPECT_FALSE ((bool) closingProcessor.themeManager.onThemeChanged);
        EXPECT_TRUE (linksAreEmpty (closingProcessor));
        EXPECT_TRUE ((bool) stayingProcessor.themeManager.onThemeChanged);
        EXPECT_TRUE (stayingProcessor.waveformComponent.isLinked());

        // The remaining editor still follows the settings; the closed one is not reached.
        settings.setGlobalLanguageIndex (4);
        EXPECT_EQ (asEditor (staying).languageIndex, 4);
        EXPECT_EQ (asEditor (staying).languageButton.getButtonText(), "ES");
        settings.setGlobalAdvancedOnly (true);
        EXPECT_TRUE (asEditor (staying).advancedButton.getToggleState());
        settings.setGlobalAdvancedOnly (false);
        settings.setGlobalLanguageIndex (0);

        // A state restore after the close finds no callback of the closed editor.
        juce::MemoryBlock state;
        closingProcessor.getStateInformation (state);
        closingProcessor.setStateInformation (state.getData(), (int) state.getSize());

        staying.reset();
        pumpMessages (20);
        EXPECT_EQ (settings.languageCallbacks.size(), languages);
        EXPECT_EQ (settings.advancedOnlyCallbacks.size(), advanced);
        EXPECT_TRUE (linksAreEmpty (stayingProcessor));
    }
}

TEST (EditorLifetime, ClosingFiftyTimesWhileAudioPlays)
{
    const quillmarsh::test::DisplayLock turn; // its floating windows go on the shared display
    ProcessorHarness h;
    h.prepare (48000.0, 256);
    auto& p = h.processor();

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        float phase = 0.0f;
        while (running.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, 0.5f * std::sin (phase + 0.05f * (float) i));
            phase += 12.8f;
            p.processBlock (buffer, midi);
            ++blocks;
        }
    });

    for (int i = 0; i < 50; ++i)
    {
        auto editor = openEditor (p);
        if (i % 2 == 0)
        {
            // With a floating analyzer window the feed of its view goes with it too.
            asEditor (editor).setMiniModeFromParameter (true);
            asEditor (editor).handlePanelButtonClick (SidePanelMode::Analyzer);
            EXPECT_TRUE (p.popupAnalyzerFFT.isLinked());
        }
        pumpMessages (5);
        editor.reset();
        EXPECT_TRUE (linksAreEmpty (p)) << i;
    }

    running = false;
    audio.join();
    EXPECT_GT (blocks.load(), 50);
    EXPECT_TRUE (linksAreEmpty (p));
}

TEST (EditorLifetime, CallsLeftQueuedAfterTheCloseDoNothing)
{
    ProcessorHarness h;
    h.prepare (48000.0, 512);
    for (int i = 0; i < 5; ++i)
    {
        // Closed before the four deferred steps (10 ms) and before the second stage.
        std::unique_ptr<juce::AudioProcessorEditor> editor (h.processor().createEditorIfNeeded());
        editor.reset();
        pumpMessages (60);

        // Closed right after the second stage: its delayed reveal is still queued.
        auto opened = openEditor (h.processor());
        asEditor (opened).updateFaderGraphFromParameters(); // posts a repaint
        opened.reset();
        pumpMessages (150);
    }
    EXPECT_TRUE (linksAreEmpty (h.processor()));
    EXPECT_FALSE ((bool) h.processor().themeManager.onThemeChanged);
}
} // namespace

} // namespace editor_lifetime_tests
