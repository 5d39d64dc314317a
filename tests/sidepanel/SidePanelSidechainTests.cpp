// The Sidechain page: real clicks against lit buttons, processor flags and what the host
// hears; opening views leaves a session's key settings alone; and the key path the page
// drives, rendered through the processor with the sidechain bus connected.

#include "sidepanel/SidePanelFixtures.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace side_panel_sidechain_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace
{
// The filter state as the processor holds it. It does not fully determine which buttons are lit:
// all three false goes with BOTH lit, but also with HPF lit after its solo has been switched off.
struct KeyFlags
{
    bool off, hpfOnly, lpfOnly;
    bool operator== (const KeyFlags& o) const { return off == o.off && hpfOnly == o.hpfOnly && lpfOnly == o.lpfOnly; }
};

// Three separate atomic reads, not one snapshot. Call it once clicks have been delivered, when the
// flags are no longer changing.
KeyFlags flagsOf (const PluginProcessor& p)
{
    return { p.sidechainFilterOff.load(), p.sidechainHpfOnly.load(), p.sidechainLpfOnly.load() };
}

// Which of the eight buttons are lit, as a string in page order: SELF EXT BYP HPF LPF BOTH HS LS.
juce::String litButtons (SidePanelComponent& s)
{
    juce::String lit;
    // The order of this list is the order of digits in every expected string, so changing it means
    // changing them all. A fresh panel gives "10100000": SELF and BYPASS lit.
    for (auto* b : { &s.selfSourceButton, &s.extBusSourceButton, &s.filterBypassButton, &s.filterHpfButton,
                     &s.filterLpfButton, &s.filterBothButton, &s.hpfSoloButton, &s.lpfSoloButton })
        lit << (b->getToggleState() ? "1" : "0");
    return lit;
}

// Clicks a button as the message loop would deliver a click, for tests that need no display.
void clickNow (juce::Button& b)
{
    // triggerClick only posts a message, and the button reacts when that message is handled.
    // Without the pumping below, the caller would check the state from before the click.
    b.triggerClick();
    pumpMessages (10);
}
} // namespace

TEST (SidePanelSidechain, RealClicksLightButtonsSetFlagsAndTellTheHost)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable()) << "needs an X display with XTest";

    // The values index the buttons array below, so both must keep the same order.
    enum Btn { self, ext, bypass, hpf, lpf, both, hpfSolo, lpfSolo };
    const struct
    {
        const char* name;
        std::vector<Btn> clicks;
        // The filter buttons follow the last click while the solos add up. HPF SOLO then LPF SOLO
        // ends with LPF lit and both solos lit, "10001011". Clicking BOTH or BYPASS darkens the
        // solos.
        const char* lit; // SELF EXT BYP HPF LPF BOTH HS LS
        // Clicking a lit BYPASS darkens the button but leaves the off flag true, so what is lit
        // and what the processor does are checked separately.
        KeyFlags flags;
        int source;
        // Counts begin and end pairs, not changes of value: clicking the lit SELF makes one
        // gesture though the source stays 0, and EXT/BUS then SELF makes two.
        int sourceGestures;
    } cases[] = {
        { "EXT/BUS", { ext }, "01100000", { true, false, false }, 1, 1 },
        { "lit SELF again", { self }, "10100000", { true, false, false }, 0, 1 },
        { "EXT/BUS then SELF", { ext, self }, "10100000", { true, false, false }, 0, 2 },
        { "lit BYPASS turns dark only", { bypass }, "10000000", { true, false, false }, 0, 0 },
        { "HPF", { hpf }, "10010010", { false, true, false }, 0, 0 },
        { "LPF", { lpf }, "10001001", { false, false, true }, 0, 0 },
        { "BOTH", { both }, "10000100", { false, false, false }, 0, 0 },
        { "HPF then HPF SOLO off", { hpf, hpfSolo }, "10010000", { false, false, false }, 0, 0 },
        { "HPF SOLO then LPF SOLO", { hpfSolo, lpfSolo }, "10001011", { false, true, true }, 0, 0 },
        { "LPF then BOTH darkens the solos", { lpf, both }, "10000100", { false, false, false }, 0, 0 },
        { "HPF then BYPASS", { hpf, bypass }, "10100000", { true, false, false }, 0, 0 },
    };

    for (const auto& c : cases)
    {
        // A new processor for each case, so each click list starts from SELF and BYPASS and no
        // case depends on the one before.
        ProcessorHarness h { 2, 2 };
        auto& p = h.processor();
        // Listens before the panel is built, so a gesture made by merely opening the page would be
        // counted too.
        HostRecorder host (p);
        PanelOnScreen screen (p.apvts, &p, SidePanelMode::Sidechain);
        auto& s = screen.panel;
        juce::TextButton* buttons[] = { &s.selfSourceButton, &s.extBusSourceButton, &s.filterBypassButton, &s.filterHpfButton,
                                        &s.filterLpfButton, &s.filterBothButton, &s.hpfSoloButton, &s.lpfSoloButton };

        for (auto b : c.clicks)
            screen.click (input, *buttons[b]);

        EXPECT_EQ (litButtons (s), c.lit) << c.name;
        EXPECT_TRUE (flagsOf (p) == c.flags) << c.name;
        EXPECT_EQ (p.currentSidechainSource.load(), c.source) << c.name;
        EXPECT_FLOAT_EQ (h.get ("sidechainSource"), (float) c.source) << c.name;
        // Recorded events carry the parameter's index, which is looked up at run time so that
        // adding or reordering parameters does not break the test.
        const auto index = juce::String (host.indexOf ("sidechainSource"));
        EXPECT_EQ (host.count ("begin " + index), c.sourceGestures) << c.name;
        EXPECT_EQ (host.count ("end " + index), c.sourceGestures) << c.name;
        // The bare word matches begins for every parameter. If the total equals the source's own
        // count, the filter and solo clicks began no gesture at all.
        EXPECT_EQ (host.count ("begin"), c.sourceGestures) << c.name << ": no other parameter is touched";
    }
}

TEST (SidePanelSidechain, WithoutAProcessorButtonsStillSetEachOther)
{
    ProcessorHarness h;
    // With no processor to hold the flags, the buttons can only act on each other.
    SidePanelComponent s (h.processor().apvts, nullptr);
    EXPECT_EQ (litButtons (s), "10100000");
    clickNow (s.extBusSourceButton);
    clickNow (s.filterHpfButton);
    // EXT/BUS replaces SELF, and HPF replaces BYPASS and also lights its own solo.
    EXPECT_EQ (litButtons (s), "01010010");
    clickNow (s.lpfSoloButton); // flips itself only
    // HPF stays lit here. With a processor, LPF SOLO would also move the filter choice to LPF, as
    // the click cases above show.
    EXPECT_EQ (litButtons (s), "01010011");
    EXPECT_DOUBLE_EQ (s.hpfFreqSlider.getValue(), 20.0);
    EXPECT_DOUBLE_EQ (s.lpfFreqSlider.getValue(), 20000.0);
    EXPECT_DOUBLE_EQ (s.sidechainGainSlider.getValue(), 0.0);
}

TEST (SidePanelSidechain, PageShowsWhatTheProcessorHolds)
{
    const struct
    {
        // Sources 1 and 2 both light EXT/BUS, so the page does not tell them apart.
        int source;
        // The off flag wins over the solo flags: off with hpfOnly shows only BYPASS and no solo.
        // With both solo flags set the page shows HPF plus both solos, although the same flags
        // reached by clicking HPF SOLO then LPF SOLO leave LPF lit.
        KeyFlags flags;
        float hpfHz, lpfHz, gainDb;
        const char* lit;
        // These differ from the stored values only where a slider's range cuts them. In the last
        // case 5000 Hz shows as the high-pass maximum of 2000, 100 Hz as the low-pass minimum of
        // 2000, and 40 dB as 24.
        double hpfShown, lpfShown, gainShown;
    } cases[] = {
        { 0, { true, false, false }, 20.0f, 20000.0f, 0.0f, "10100000", 20.0, 20000.0, 0.0 },
        { 1, { false, true, false }, 500.0f, 20000.0f, 6.0f, "01010010", 500.0, 20000.0, 6.0 },
        { 2, { false, false, true }, 20.0f, 5000.0f, -3.5f, "01001001", 20.0, 5000.0, -3.5 },
        { 1, { false, false, false }, 300.0f, 9000.0f, 0.0f, "01000100", 300.0, 9000.0, 0.0 },
        { 0, { false, true, true }, 20.0f, 20000.0f, 0.0f, "10010011", 20.0, 20000.0, 0.0 },
        { 0, { true, true, false }, 5000.0f, 100.0f, 40.0f, "10100000", 2000.0, 2000.0, 24.0 },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h { 2, 2 };
        auto& p = h.processor();
        // All of the state is set before the panel exists, because the case is about a page that
        // opens on values already there.
        p.applySidechainSelection (c.source);
        p.sidechainFilterOff = c.flags.off;
        p.sidechainHpfOnly = c.flags.hpfOnly;
        p.sidechainLpfOnly = c.flags.lpfOnly;
        p.setSidechainHpfFreq (c.hpfHz);
        p.setSidechainLpfFreq (c.lpfHz);
        p.sidechainLevelDb = c.gainDb;

        SidePanelComponent s (p.apvts, &p);
        pumpMessages (20);
        EXPECT_EQ (litButtons (s), c.lit) << c.source << " " << c.lit;
        EXPECT_DOUBLE_EQ (s.hpfFreqSlider.getValue(), c.hpfShown);
        EXPECT_DOUBLE_EQ (s.lpfFreqSlider.getValue(), c.lpfShown);
        EXPECT_DOUBLE_EQ (s.sidechainGainSlider.getValue(), c.gainShown);
        // Shown, never written back, even where the sliders' ranges clip what they show.
        EXPECT_FLOAT_EQ (p.sidechainHpfCutoff.load(), c.hpfHz);
        EXPECT_FLOAT_EQ (p.sidechainLpfCutoff.load(), c.lpfHz);
        EXPECT_FLOAT_EQ (p.sidechainLevelDb.load(), c.gainDb);
    }
}

TEST (SidePanelSidechain, OpeningTheEditorAndAFloatingPanelKeepsTheSession)
{
    // Taken first and so released last, after the editor and the floating window have gone.
    DisplayLock displayLock;
    ProcessorHarness h { 2, 2 };
    auto& p = h.processor();
    h.set ("sidechainSource", 1.0f);
    p.sidechainFilterOff = false;
    p.sidechainHpfOnly = true;
    p.setSidechainHpfFreq (500.0f);
    p.setSidechainLpfFreq (5000.0f);
    p.sidechainLevelDb = 6.0f;

    // Taken after the settings are made and before any view opens, so the views are the only thing
    // between the two states.
    juce::MemoryBlock before;
    p.getStateInformation (before);
    // Created after the setup, whose own parameter change would otherwise be recorded and break
    // the check for no events.
    HostRecorder host (p);

    {
        // The caller owns the editor that createEditorIfNeeded returns, hence the unique_ptr.
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);

        // The docked panel inside the editor, and one floating Sidechain window.
        SidePanelComponent docked (p.apvts, &p);
        editor->addChildComponent (docked);
        docked.setBounds (560, 150, 400, 250);
        docked.setMode (SidePanelMode::Sidechain);
        docked.setVisible (true);

        PanelOnScreen floating (p.apvts, &p, SidePanelMode::Sidechain);
        // Gives both views time to run their timers and queued messages, so a late write to the
        // session would still be caught.
        pumpMessages (300);

        for (auto* s : { &docked, &floating.panel })
        {
            // Source 1 lights EXT/BUS, and hpfOnly without the off flag lights HPF and its solo.
            // Both views must agree.
            EXPECT_EQ (litButtons (*s), "01010010");
            EXPECT_DOUBLE_EQ (s->hpfFreqSlider.getValue(), 500.0);
            EXPECT_DOUBLE_EQ (s->lpfFreqSlider.getValue(), 5000.0);
            EXPECT_DOUBLE_EQ (s->sidechainGainSlider.getValue(), 6.0);
        }
        // The docked panel lives on the stack and outlasts the editor, so it is detached before
        // the editor is closed.
        editor->removeChildComponent (&docked);
        closeEditor (p, editor);
    }
    // Lets messages posted while the views closed arrive before the second state is taken.
    pumpMessages (50);

    juce::MemoryBlock after;
    p.getStateInformation (after);
    EXPECT_EQ (before, after);
    EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");
    // The state comparison covers only what the state stores, so these values are also read
    // straight from the processor.
    EXPECT_TRUE (p.extKeySolo.load());
    EXPECT_EQ (p.currentSidechainSource.load(), 1);
    EXPECT_FLOAT_EQ (p.sidechainLevelDb.load(), 6.0f);
    EXPECT_FLOAT_EQ (p.sidechainLpfCutoff.load(), 5000.0f);
}

TEST (SidePanelSidechain, SlidersResetOnTheirOwnDoubleClick)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable()) << "needs an X display with XTest";

    ProcessorHarness h { 2, 2 };
    auto& p = h.processor();
    PanelOnScreen screen (p.apvts, &p, SidePanelMode::Sidechain);
    auto& s = screen.panel;

    // Each slider is moved off its reset value, or the waits below would succeed without any
    // double-click. Synchronous notification runs the listeners before returning, so the processor
    // can be checked at once.
    s.hpfFreqSlider.setValue (800.0, juce::sendNotificationSync);
    s.lpfFreqSlider.setValue (4000.0, juce::sendNotificationSync);
    s.sidechainGainSlider.setValue (-6.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (p.sidechainHpfCutoff.load(), 800.0f);
    EXPECT_FLOAT_EQ (p.sidechainLpfCutoff.load(), 4000.0f);
    EXPECT_FLOAT_EQ (p.sidechainLevelDb.load(), -6.0f);

    const struct
    {
        juce::Slider* slider;
        double reset;
    } resets[] = { { &s.hpfFreqSlider, 20.0 }, { &s.lpfFreqSlider, 20000.0 }, { &s.sidechainGainSlider, 0.0 } };
    for (const auto& r : resets)
    {
        auto* slider = r.slider;
        input.doubleClick (*slider, { slider->getWidth() / 2, 30 });
        // An exact comparison works because the reset assigns the value itself instead of stepping
        // towards it.
        EXPECT_TRUE (pumpUntil ([&] { return slider->getValue() == r.reset; })) << slider->getName() << " " << slider->getValue();
        // The next slider's clicks are not taken for a third click of these.
        pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 20);
    }

    // Checked again after all three resets: a double-click on one slider must not have moved
    // another.
    EXPECT_DOUBLE_EQ (s.hpfFreqSlider.getValue(), 20.0);
    EXPECT_DOUBLE_EQ (s.lpfFreqSlider.getValue(), 20000.0);
    EXPECT_DOUBLE_EQ (s.sidechainGainSlider.getValue(), 0.0);
    EXPECT_FLOAT_EQ (p.sidechainHpfCutoff.load(), 20.0f);
    EXPECT_FLOAT_EQ (p.sidechainLpfCutoff.load(), 20000.0f);
    EXPECT_FLOAT_EQ (p.sidechainLevelDb.load(), 0.0f);
}

TEST (SidePanelSidechain, KeyPathFollowsThePageThroughTheProcessor)
{
    constexpr double rate = 48000.0;
    // 0.2 seconds at 48 kHz. The first 150 ms let the gate settle and the last 50 ms are measured.
    constexpr int samples = 9600;
    constexpr float mainLevel = 0.05f; // -26 dB: below the threshold by itself

    // Indexes the modes array below, so both must keep the same order.
    enum Mode { bypass, hpf, lpf, both };
    const struct
    {
        const char* name;
        int source;
        Mode mode;
        double hpfHz, lpfHz, gainDb;
        double keyHz;
        // The threshold of -20 dB is an amplitude of 0.1. A quiet key of 0.05 raised by 12 dB is
        // about 0.2 and opens the gate, while a loud key of 0.5 lowered by 24 dB is about 0.03 and
        // does not. The low-pass make-up turns 0.075 into 0.12, just over the threshold.
        float keyLevel;
        bool opens;
    } cases[] = {
        { "unfiltered loud key", 1, bypass, 20, 20000, 0, 100, 0.5f, true },
        { "unfiltered quiet key", 1, bypass, 20, 20000, 0, 100, 0.05f, false },
        { "key gain lifts a quiet key", 2, bypass, 20, 20000, 12, 100, 0.05f, true },
        { "key gain lowers a loud key", 2, bypass, 20, 20000, -24, 100, 0.5f, false },
        { "high-pass removes a low key", 1, hpf, 2000, 20000, 0, 100, 0.5f, false },
        { "high-pass passes a high key", 1, hpf, 2000, 20000, 0, 3000, 0.5f, true },
        { "high-pass on the bus", 2, hpf, 500, 20000, 0, 3000, 0.5f, true },
        { "low-pass make-up 1.6 lifts a key just under", 1, lpf, 20, 20000, 0, 100, 0.075f, true },
        { "the same key unfiltered stays under", 1, bypass, 20, 20000, 0, 100, 0.075f, false },
        { "band removes a low key", 1, both, 2000, 20000, 0, 100, 0.5f, false },
        { "band make-up 2.5 opens", 1, both, 20, 20000, 0, 100, 0.2f, true },
        { "band too quiet even with make-up", 1, both, 20, 20000, 0, 100, 0.08f, false },
        { "band on the bus passes a high key", 2, both, 500, 20000, 0, 3000, 0.5f, true },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h { 2, 2 };
        auto& p = h.processor();
        h.set ("threshold", -20.0f);
        h.set ("range", -60.0f);
        h.prepare (rate, 480);
        h.set ("sidechainSource", (float) c.source);

        SidePanelComponent s (p.apvts, &p);
        pumpMessages (5);
        juce::Button* modes[] = { &s.filterBypassButton, &s.filterHpfButton, &s.filterLpfButton, &s.filterBothButton };
        // BYPASS is lit on a fresh page, and clicking it again would only darken it, so that mode
        // needs no click.
        if (c.mode != bypass)
            clickNow (*modes[c.mode]);
        s.hpfFreqSlider.setValue (c.hpfHz, juce::sendNotificationSync);
        s.lpfFreqSlider.setValue (c.lpfHz, juce::sendNotificationSync);
        s.sidechainGainSlider.setValue (c.gainDb, juce::sendNotificationSync);
        // Stops the case if building the page or using its controls changed the source. The audio
        // result would then say nothing about the intended path.
        ASSERT_EQ (p.currentSidechainSource.load(), c.source) << c.name;
        ASSERT_FLOAT_EQ (p.sidechainLevelDb.load(), (float) c.gainDb) << c.name;

        // A constant input makes the output level a direct reading of the gate's gain. The key is
        // a sine so that its frequency can be put on either side of a filter.
        const auto in = makeConstant (2, samples, mainLevel);
        const auto key = makeSine (2, samples, rate, c.keyHz, c.keyLevel);
        const auto out = h.render (in, key);

        // The mean level of the last 50 ms: the gate may retrigger briefly on a steady key.
        double sum = 0.0;
        float highest = 0.0f;
        // Starts at sample 7200 and measures the left channel only.
        for (int i = samples - 2400; i < samples; ++i)
        {
            sum += std::abs (out[0][(size_t) i]);
            highest = juce::jmax (highest, std::abs (out[0][(size_t) i]));
        }
        const auto mean = (float) (sum / 2400.0);
        // An open gate is judged by its mean, which must exceed 0.04, so short dips do not fail
        // it. A closed one is judged by its highest sample, which must stay below 0.0005, so even
        // one leaking sample fails.
        if (c.opens)
            EXPECT_GT (mean, mainLevel * 0.8f) << c.name;
        else
            EXPECT_LT (highest, mainLevel * 0.01f) << c.name;
    }
}

} // namespace side_panel_sidechain_tests
