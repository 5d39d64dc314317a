// Saved state: format, restore rules, limits and robustness against damaged blocks.

#include "helpers/MessagePump.h"
#include "helpers/ProcessorHarness.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace state_tests
{

using namespace quillmarsh::test;

namespace
{
juce::MemoryBlock saveState (PluginProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// A state block around the given XML text, in the framework's binary form.
juce::MemoryBlock blockFor (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) xmlText.getNumBytesAsUTF8());
    out << xmlText;
    out.writeByte (0);
    return block;
}

std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

void restore (PluginProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}
} // namespace

TEST (SavedState, NewInstanceWritesTheRootAttributes)
{
    PluginProcessor p;
    const auto xml = xmlOf (saveState (p));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Parameters");
    EXPECT_EQ (xml->getStringAttribute ("autoBufferEnabled"), "1");
    EXPECT_EQ (xml->getStringAttribute ("autoDensityEnabled"), "1");
    EXPECT_EQ (xml->getIntAttribute ("currentBufferSize"), 256);
    EXPECT_EQ (xml->getIntAttribute ("currentDensity"), 1);
    EXPECT_EQ (xml->getIntAttribute ("currentDetectionMode"), 1);
    EXPECT_EQ (xml->getIntAttribute ("currentTheme"), 0);
    EXPECT_EQ (xml->getNumChildElements(), 35);

    // One attribute of each name, also after a restore.
    restore (p, saveState (p));
    const auto again = xmlOf (saveState (p));
    EXPECT_EQ (again->getNumAttributes(), xml->getNumAttributes());
}

TEST (SavedState, RoundTripBringsEveryParameterAndSettingBack)
{
    ProcessorHarness a { 2 };
    const std::pair<const char*, float> values[] = {
        { "threshold", -33.5f }, { "range", -50.0f }, { "attack", 7.25f }, { "hold", 120.0f }, { "release", 333.0f },
        { "curve", -4.0f }, { "detect", 2.0f }, { "reverse", 1.0f }, { "sidechainSource", 2.0f }, { "timeWindow", 700.0f },
        { "sidechainHPFFreq", 123.456f }, { "balance", 12.0f }, { "mainOutput", 0.0f },
    };
    for (const auto& [id, v] : values)
        a.set (id, v);
    auto& p = a.processor();
    p.currentBufferSize = 1024;
    p.themeManager.currentTheme = Theme7;
    p.sidechainFilterOff = false;
    p.sidechainHpfOnly = true;
    p.setSidechainHpfFreq (480.0f);
    p.setSidechainLpfFreq (9000.0f);

    const auto block = saveState (p);
    ProcessorHarness b { 2 };
    restore (b.processor(), block);

    for (const auto& [id, v] : values)
        EXPECT_NEAR (b.get (id), a.get (id), 1.0e-4f) << id;
    auto& q = b.processor();
    EXPECT_EQ (q.currentBufferSize, 1024);
    EXPECT_EQ (q.themeManager.currentTheme, Theme7);
    EXPECT_FALSE (q.sidechainFilterOff.load());
    EXPECT_TRUE (q.sidechainHpfOnly.load());
    EXPECT_FLOAT_EQ (q.sidechainHpfCutoff.load(), 480.0f);
    EXPECT_FLOAT_EQ (q.sidechainLpfCutoff.load(), 9000.0f);
    EXPECT_TRUE (q.reverseMode.load());
    EXPECT_TRUE (q.busKeySolo.load()); // applied by the listener during the restore
}

TEST (SavedState, OlderStatesWithoutExtrasGetTheDefaults)
{
    PluginProcessor p;
    p.sidechainFilterOff = false;
    p.sidechainLpfOnly = true;
    p.setSidechainHpfFreq (1000.0f);
    restore (p, blockFor ("<?xml version=\"1.0\"?><Parameters><PARAM id=\"threshold\" value=\"-20\"/></Parameters>"));

    EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("threshold")->load(), -20.0f);
    EXPECT_TRUE (p.autoBufferEnabled);
    EXPECT_EQ (p.currentBufferSize, 512);
    EXPECT_EQ (p.currentDensity, 1);
    EXPECT_EQ (p.currentDetectionMode.load(), 2);
    EXPECT_EQ (p.themeManager.currentTheme, Theme1);
    EXPECT_TRUE (p.sidechainFilterOff.load());
    EXPECT_FALSE (p.sidechainLpfOnly.load());
    EXPECT_FLOAT_EQ (p.sidechainHpfCutoff.load(), 20.0f);
}

TEST (SavedState, AttributeReadingAndLimits)
{
    struct Case
    {
        const char* attributes;
        int bufferSize, theme, detectionCode;
        bool autoBuffer;
    };
    const Case cases[] = {
        { "currentTheme=\"7abc\" currentBufferSize=\"2048\" currentDetectionMode=\"40\"", 2048, 7, 40, true },
        { "currentTheme=\"abc\" autoBufferEnabled=\"no\"", 512, 0, 2, false },
        { "currentTheme=\"99\" currentBufferSize=\"3\" autoBufferEnabled=\" yes\"", 256, 1, 2, true },
        { "currentTheme=\"-4\" currentBufferSize=\"100000\" currentDetectionMode=\"17\"", 2048, 1, 1, true },
        { "currentBufferSize=\"700\" autoBufferEnabled=\"True\"", 512, 1, 2, true },
    };
    for (const auto& c : cases)
    {
        PluginProcessor p;
        restore (p, blockFor (juce::String ("<Parameters ") + c.attributes + "/>"));
        EXPECT_EQ (p.currentBufferSize, c.bufferSize) << c.attributes;
        EXPECT_EQ ((int) p.themeManager.currentTheme, c.theme) << c.attributes;
        EXPECT_EQ (p.currentDetectionMode.load(), c.detectionCode) << c.attributes;
        EXPECT_EQ (p.autoBufferEnabled, c.autoBuffer) << c.attributes;
    }
}

// The ambience choice, its wet level and A-Gain's mode are part of the sound: they travel with
// the state; a state of an earlier version leaves them as the instance runs them; damaged
// values are held to what the controls can choose.
TEST (SavedState, AmbienceAndAGainModeTravelWithTheState)
{
    PluginProcessor a;
    a.setAmbienceMode (AmbienceMedium);
    auto wet = a.getAmbienceParameters();
    wet.wetLevel = 0.42f;
    a.setAmbienceParameters (wet);
    a.aGainMode = AGainSaturation;

    PluginProcessor b;
    restore (b, saveState (a));
    EXPECT_EQ (b.ambienceMode.load(), AmbienceMedium);
    EXPECT_EQ (b.aGainMode.load(), AGainSaturation);
    const auto restored = b.getAmbienceParameters();
    EXPECT_FLOAT_EQ (restored.wetLevel, 0.42f);
    EXPECT_FLOAT_EQ (restored.roomSize, a.getAmbienceParameters().roomSize) << "the room of the M choice";
    EXPECT_FLOAT_EQ (restored.dryLevel, a.getAmbienceParameters().dryLevel);

    // An earlier version's state: a new instance runs OFF, L and the choices' wet level, and a
    // running one keeps its own settings.
    const auto older = blockFor ("<Parameters><PARAM id='threshold' value='-20'/></Parameters>");
    PluginProcessor fresh;
    restore (fresh, older);
    EXPECT_EQ (fresh.ambienceMode.load(), AmbienceOff);
    EXPECT_EQ (fresh.aGainMode.load(), AGainLinear);
    EXPECT_FLOAT_EQ (fresh.getAmbienceParameters().wetLevel, 0.15f);
    restore (b, older);
    EXPECT_EQ (b.ambienceMode.load(), AmbienceMedium);
    EXPECT_EQ (b.aGainMode.load(), AGainSaturation);
    EXPECT_FLOAT_EQ (b.getAmbienceParameters().wetLevel, 0.42f);

    struct Case
    {
        const char* attributes;
        int ambience;
        float wet;
        int aGain;
    };
    const Case cases[] = {
        { "ambienceMode='9' ambienceWetLevel='7.5' aGainMode='5'", AmbienceMedium, 1.0f, AGainOverdrive },
        { "ambienceMode='-3' ambienceWetLevel='-1' aGainMode='-2'", AmbienceOff, 0.0f, AGainLinear },
        { "ambienceMode='1' ambienceWetLevel='nan' aGainMode='abc'", AmbienceSmall, 0.15f, AGainLinear },
        { "ambienceMode='2' ambienceWetLevel='1e400' aGainMode='2'", AmbienceMedium, 0.15f, AGainOverdrive },
        { "ambienceWetLevel='0.3'", AmbienceOff, 0.3f, AGainLinear },
    };
    for (const auto& c : cases)
    {
        PluginProcessor p;
        restore (p, blockFor (juce::String ("<Parameters ") + c.attributes + "/>"));
        EXPECT_EQ (p.ambienceMode.load(), c.ambience) << c.attributes;
        EXPECT_FLOAT_EQ (p.getAmbienceParameters().wetLevel, c.wet) << c.attributes;
        EXPECT_EQ (p.aGainMode.load(), c.aGain) << c.attributes;
    }
}

// The preset an instance runs travels with its session; a state saved before it did, or one
// whose name no preset could carry, names none (the editor then says "Default").
TEST (SavedState, ThePresetNameTravelsWithTheSessionAndOlderStatesNameNone)
{
    PluginProcessor saved;
    saved.setCurrentPresetName ("Mine");
    const auto block = saveState (saved);
    ASSERT_EQ (xmlOf (block)->getStringAttribute ("presetName"), "Mine");

    const auto withName = [&block] (const juce::String& name) {
        auto xml = xmlOf (block);
        if (name.isEmpty())
            xml->removeAttribute ("presetName");
        else
            xml->setAttribute ("presetName", name);
        return blockFor (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    };
    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
        juce::String named;
    };
    const Case cases[] = {
        { "saved with a name", block, "Mine" },
        { "saved before names travelled", withName ({}), {} },
        { "a name of two lines", withName ("Mine\nTheirs"), {} },
        { "a name longer than any preset's", withName (juce::String::repeatedString ("n", 1001)), {} },
    };
    for (const auto& c : cases)
    {
        PluginProcessor p;
        p.setCurrentPresetName ("Before");
        restore (p, c.block);
        EXPECT_EQ (p.getCurrentPresetName(), c.named) << c.what;
        EXPECT_EQ (xmlOf (saveState (p))->hasAttribute ("presetName"), c.named.isNotEmpty()) << c.what;
    }
}

// An instance that runs no preset's values (their preset is gone) names none after a session is
// saved and opened again, or after an A/B recall; a state saved without any name is "Default".
TEST (SavedState, AStateNoPresetHoldsStaysUnnamedThroughASessionAndASlot)
{
    PluginProcessor saved;
    saved.setRunsNoPreset();
    const auto block = saveState (saved);
    ASSERT_TRUE (xmlOf (block)->hasAttribute ("presetName"));

    PluginProcessor p;
    p.setCurrentPresetName ("Before");
    restore (p, block);
    EXPECT_TRUE (p.runsNoPreset());
    EXPECT_EQ (p.getCurrentPresetName(), "");

    auto withoutName = xmlOf (block);
    withoutName->removeAttribute ("presetName");
    restore (p, blockFor (withoutName->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())));
    EXPECT_FALSE (p.runsNoPreset());

    p.setRunsNoPreset();
    p.saveCurrentStateToSlotA();
    p.setCurrentPresetName ("U1");
    p.loadStateFromSlotA();
    EXPECT_TRUE (p.runsNoPreset());
}

// A host's program change names its program, made on the message thread or on the audio
// thread, and the session saved after it carries that name; a name set afterwards holds.
TEST (SavedState, AHostProgramChangeNamesItsProgramInTheSession)
{
    const auto names = PresetManager::getInstance().getFactoryPresetNames();
    const int piano = names.indexOf ("Piano");
    ASSERT_GE (piano, 0);
    for (const bool audioThread : { false, true })
    {
        SCOPED_TRACE (audioThread ? "audio thread" : "message thread");
        PluginProcessor p;
        p.setCurrentPresetName ("Mine");
        if (audioThread)
            std::thread ([&p, piano] { p.setCurrentProgram (piano); }).join();
        else
            p.setCurrentProgram (piano);
        EXPECT_EQ (p.getCurrentPresetName(), "Piano");
        EXPECT_EQ (xmlOf (saveState (p))->getStringAttribute ("presetName"), "Piano");

        p.setCurrentProgram (0);
        p.setCurrentPresetName ("Mine");
        EXPECT_EQ (p.getCurrentPresetName(), "Mine");
    }
}

// A session restored while the instance runs plays from the first block after the restore as
// it plays in an instance that was restored before it ran: the gate comes from rest at the
// restored range, whatever it did before.
TEST (SavedState, TheFirstBlockAfterARestorePlaysTheRestoredState)
{
    ProcessorHarness saved { 2 };
    saved.set ("range", -60.0f);
    saved.set ("threshold", -20.0f);
    const auto session = saveState (saved.processor());

    // A quiet signal below both thresholds: the gate stays shut at its range.
    const auto quiet = makeConstant (2, 4800, 0.01f);
    ProcessorHarness restoredFirst { 2 };
    restore (restoredFirst.processor(), session);
    restoredFirst.prepare (48000.0, 512);
    const auto expected = restoredFirst.render (quiet);

    ProcessorHarness running { 2 };
    running.prepare (48000.0, 512);
    juce::ignoreUnused (running.render (quiet));
    restore (running.processor(), session);
    const auto played = running.render (quiet);

    for (size_t ch = 0; ch < expected.size(); ++ch)
        for (size_t i = 0; i < expected[ch].size(); ++i)
            ASSERT_NEAR (played[ch][i], expected[ch][i], 1.0e-6f) << "channel " << ch << ", sample " << i;
}

TEST (SavedState, RefusedBlocksChangeNothing)
{
    PluginProcessor p;
    p.apvts.getParameter ("threshold")->setValueNotifyingHost (0.5f);
    const float before = p.apvts.getRawParameterValue ("threshold")->load();

    auto good = blockFor ("<parameters><PARAM id=\"threshold\" value=\"-3\"/></parameters>");
    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[0] = 0x21;
    static_cast<char*> (wrongMagic.getData())[3] = 0x56;
    auto zeroLength = good;
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);

    const juce::MemoryBlock refused[] = {
        juce::MemoryBlock (8, true),
        wrongMagic,
        zeroLength,
        blockFor ("<PRESET><PARAM id=\"threshold\" value=\"-3\"/></PRESET>"),
        blockFor ("not xml at all"),
        blockFor ("<!DOCTYPE x [<!ENTITY a \"b\">]><Parameters/>"),
    };
    for (const auto& block : refused)
    {
        restore (p, block);
        EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("threshold")->load(), before);
    }

    // Tag case does not matter, and a stored length beyond the block reads to its end.
    auto longer = good;
    const int huge = 1 << 20;
    std::memcpy (static_cast<char*> (longer.getData()) + 4, &huge, 4);
    restore (p, longer);
    EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("threshold")->load(), -3.0f);
}

TEST (SavedState, FuzzedBlocksNeverCrash)
{
    PluginProcessor source;
    const auto good = saveState (source);
    std::mt19937 random (1234);

    PluginProcessor p;
    for (int round = 0; round < 600; ++round)
    {
        juce::MemoryBlock block (good);
        switch (round % 3)
        {
            case 0: // truncated
                block.setSize ((size_t) std::uniform_int_distribution<int> (0, (int) good.getSize()) (random));
                break;
            case 1: // bit flips
                for (int flips = 0; flips < 8; ++flips)
                {
                    const auto at = std::uniform_int_distribution<size_t> (0, block.getSize() - 1) (random);
                    static_cast<char*> (block.getData())[at] ^= (char) (1 << (random() % 8));
                }
                break;
            default: // noise behind a valid header
                for (size_t i = 8; i < block.getSize(); ++i)
                    static_cast<char*> (block.getData())[i] = (char) random();
                break;
        }
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    // Still a working instance with legal settings.
    EXPECT_TRUE (juce::isPositiveAndBelow ((int) p.themeManager.currentTheme, numberOfThemes));
    EXPECT_GE (p.currentBufferSize, 256);
    EXPECT_LE (p.currentBufferSize, 2048);
}

TEST (SavedState, ThemeCallbackRunsOnTheMessageThreadOnly)
{
    PluginProcessor p;
    std::atomic<int> calls { 0 };
    std::atomic<bool> offThread { false };
    p.themeManager.onThemeChanged = [&] (ThemeType) {
        if (! juce::MessageManager::existsAndIsCurrentThread())
            offThread = true;
        ++calls;
    };

    const auto block = blockFor ("<Parameters currentTheme=\"4\"/>");
    restore (p, block); // message thread: at once
    EXPECT_EQ (calls.load(), 1);

    std::thread host ([&] { restore (p, block); });
    host.join();
    EXPECT_EQ (calls.load(), 1);
    EXPECT_TRUE (pumpUntil ([&] { return calls.load() == 2; }));
    EXPECT_FALSE (offThread.load());
}

} // namespace state_tests
