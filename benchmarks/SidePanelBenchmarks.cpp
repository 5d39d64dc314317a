// The side panel's one-second repaint: the docked Sidechain page (400 x 250) with all its
// children, painted by the software renderer as a repaint of the whole panel would.

#include "processor/PluginProcessor.h"
#include "sidepanel/SidePanelComponent.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
constexpr int panelWidth = 400;
constexpr int panelHeight = 250;

struct PanelBench
{
    PanelBench()
    {
        processor = std::make_unique<PluginProcessor>();
        panel = std::make_unique<SidePanelComponent> (processor->apvts, processor.get());
        panel->setBounds (0, 0, panelWidth, panelHeight);
        panel->setMode (SidePanelMode::Sidechain);
        panel->setVisible (true);
    }

    void paint()
    {
        juce::Graphics g (image);
        panel->paintEntireComponent (g, true);
    }

    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<PluginProcessor> processor;
    std::unique_ptr<SidePanelComponent> panel;
    juce::Image image { juce::Image::ARGB, panelWidth, panelHeight, true };
};

void sidechainPageRepaint (benchmark::State& state)
{
    PanelBench bench;
    bench.paint(); // glyphs and images cached, as after the panel's first second
    for (auto _ : state)
    {
        bench.paint();
        benchmark::DoNotOptimize (bench.image.getPixelAt (200, 125));
    }
}
} // namespace

BENCHMARK (sidechainPageRepaint)->Unit (benchmark::kMicrosecond);
