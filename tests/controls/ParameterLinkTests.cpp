// Links between controls and parameters: a value the host sets on another thread reaches the
// control through the links' shared timer, and is not written back; a link that goes while a
// value waits for it is left out, and the others still show theirs.

#include "controls/ParameterLinks.h"
#include "helpers/MessagePump.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace parameter_link_tests
{

using namespace quillmarsh::test;

namespace
{
struct LinkedControls
{
    explicit LinkedControls (PluginProcessor& p)
    {
        for (auto* id : sliderIds)
        {
            sliders.push_back (std::make_unique<juce::Slider>());
            sliderLinks.push_back (std::make_unique<quillmarsh::SliderParameterLink> (p.apvts, id, *sliders.back()));
        }
        buttonLink = std::make_unique<quillmarsh::ButtonParameterLink> (p.apvts, "reverse", button);
    }

    static constexpr const char* sliderIds[] = { "threshold", "range", "release" };
    std::vector<std::unique_ptr<juce::Slider>> sliders;
    std::vector<std::unique_ptr<quillmarsh::SliderParameterLink>> sliderLinks;
    juce::ToggleButton button;
    std::unique_ptr<quillmarsh::ButtonParameterLink> buttonLink;
};

// Sets plain values as the host's automation does, on a thread of its own.
void setFromAnotherThread (PluginProcessor& p, std::vector<std::pair<const char*, float>> values)
{
    std::thread host ([&] {
        for (auto& [id, value] : values)
        {
            auto* parameter = p.apvts.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }
    });
    host.join();
}
} // namespace

TEST (ParameterLinks, ValuesSetOnAnotherThreadReachEveryControlAndAreNotWrittenBack)
{
    PluginProcessor p;
    LinkedControls controls (p);

    setFromAnotherThread (p, { { "threshold", -31.0f }, { "range", -55.0f }, { "release", 420.0f }, { "reverse", 1.0f } });
    // Nothing shows before the timer on the message thread has run.
    EXPECT_NE (controls.sliders[0]->getValue(), -31.0);

    EXPECT_TRUE (pumpUntil ([&] { return controls.button.getToggleState() && controls.sliders[2]->getValue() > 400.0; }));
    EXPECT_NEAR (controls.sliders[0]->getValue(), -31.0, 0.05);
    EXPECT_NEAR (controls.sliders[1]->getValue(), -55.0, 0.05);
    EXPECT_NEAR (controls.sliders[2]->getValue(), 420.0, 0.5);
    // Shown, not written back: the parameter keeps the host's value.
    EXPECT_NEAR (p.apvts.getParameter ("threshold")->convertFrom0to1 (p.apvts.getParameter ("threshold")->getValue()), -31.0f, 0.05f);
}

TEST (ParameterLinks, ALinkGoneWhileItsValueWaitsIsLeftOut)
{
    PluginProcessor p;
    LinkedControls controls (p);

    setFromAnotherThread (p, { { "threshold", -22.0f }, { "range", -48.0f } });
    controls.sliderLinks[0].reset();
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (controls.sliders[1]->getValue() + 48.0) < 0.05; }));
    // The slider whose link went keeps what it showed.
    EXPECT_NE (controls.sliders[0]->getValue(), -22.0);

    // Links made later still follow the host.
    auto later = std::make_unique<juce::Slider>();
    quillmarsh::SliderParameterLink link (p.apvts, "threshold", *later);
    setFromAnotherThread (p, { { "threshold", -12.0f } });
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (later->getValue() + 12.0) < 0.05; }));
}

} // namespace parameter_link_tests
