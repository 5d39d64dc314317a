// One tick of the notice ticker: the editor's scroll step plus the repaint it asks for, with a
// realistic list (10 notices) and with the longest text the reply limits allow.

#include "editor/ScrollingMessageLabel.h"
#include "notices/NoticeTicker.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
// Each benchmark builds a notice list, and tickerTick joins it into one line with buildTickerText,
// sets up a single label and times only the scroll step and the paint into an image. The label and
// its text stay the same across passes, so the cost of building them is left out. main starts JUCE
// before the benchmarks run, since the labels need the framework alive.
constexpr int tickerWidth = 400;
constexpr int tickerHeight = 20;

using quillmarsh::notices::ServerMessage;

std::vector<ServerMessage> realisticList()
{
    std::vector<ServerMessage> list;
    for (int i = 0; i < 10; ++i)
    {
        ServerMessage m;
        m.title = "Notice " + juce::String (i + 1) + ": Quillmarsh news";
        m.content = "A short text of the kind the maker posts, about updates, presets and tutorials.";
        list.push_back (m);
    }
    return list;
}

std::vector<ServerMessage> longestList()
{
    namespace limits = quillmarsh::notices::limits;
    std::vector<ServerMessage> list;
    for (int i = 0; i < limits::maxNotices; ++i)
    {
        ServerMessage m;
        // The index fills the last three characters, so titles differ yet keep exactly
        // maxTitleLength characters while i is below 1000: i = 7 ends in "007".
        m.title = juce::String::repeatedString ("T", limits::maxTitleLength - 3) + juce::String (i).paddedLeft ('0', 3);
        // Each repeat is eight characters, so the integer division never exceeds the limit and
        // falls at most seven short: a limit of 100 would give 12 repeats, 96 characters.
        m.content = juce::String::repeatedString ("content ", limits::maxContentLength / 8);
        list.push_back (m);
    }
    return list;
}

void tickerTick (benchmark::State& state, const std::vector<ServerMessage>& list)
{
    ScrollingMessageLabel ticker;
    ticker.setColour (juce::Label::backgroundColourId, juce::Colour (0xff2a2a2a));
    ticker.setColour (juce::Label::textColourId, juce::Colours::white);
    ticker.setFont (juce::Font (10.0f, juce::Font::bold));
    ticker.setJustificationType (juce::Justification::centredLeft);
    ticker.setSize (tickerWidth, tickerHeight);
    ticker.showMessageText (quillmarsh::notices::buildTickerText (list));
    // Set after the text, because the offset depends on its measured width: 3000 pixels give
    // -1500.
    ticker.scrollOffset = -0.5f * (float) ticker.getMessageTextWidth(); // mid-way through the line

    juce::Image image (juce::Image::ARGB, tickerWidth, tickerHeight, true);
    for (auto _ : state)
    {
        ticker.advanceScroll();
        juce::Graphics g (image);
        ticker.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
    state.counters["textPixels"] = ticker.getMessageTextWidth();
}

void tickerTickTenNotices (benchmark::State& state) { tickerTick (state, realisticList()); }
void tickerTickLongestText (benchmark::State& state) { tickerTick (state, longestList()); }
} // namespace

BENCHMARK (tickerTickTenNotices)->Unit (benchmark::kMicrosecond);
BENCHMARK (tickerTickLongestText)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    // A benchmark never asks a server off this machine.
    ::setenv ("QUILLMARSH_MESSAGE_SERVER", "off", 1);
    juce::ScopedJuceInitialiser_GUI framework;

    benchmark::Initialize (&argc, argv);
    // A mistyped flag ends the run with status 1 before anything is measured.
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
