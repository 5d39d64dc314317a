#pragma once

// The shipped LV2 in a small host of the tests' own built on lilv, as hosts that are not built
// on JUCE load it: every port connected, run block by block on the calling thread.

#include <juce_core/juce_core.h>

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quillmarsh::test
{
// urid:map and urid:unmap over one table.
struct UridTable
{
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris { "" };

    LV2_URID map (const char* uri);

    static LV2_URID mapFunction (LV2_URID_Map_Handle handle, const char* uri);
    static const char* unmapFunction (LV2_URID_Unmap_Handle handle, LV2_URID id);
};

// One instance of the shipped LV2 at a time, with every port connected.
class Lv2Host
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr uint32_t blockSize = 512;

    Lv2Host();
    ~Lv2Host();

    [[nodiscard]] bool isRunning() const { return instance != nullptr; }

    // Runs one block and returns the value of each property the plug-in sent a patch:Set for.
    std::map<std::string, float> runBlock();

    // Saves the plug-in's state and hands it back, as a host reopening a session does; false
    // when the plug-in gave no state.
    [[nodiscard]] bool saveAndRestoreState();

    // Sets one of the plug-in's parameters by patch:Set, as hosts do, with the next block.
    void setParameter (const juce::String& id, float value);

    // Asks by patch:Get, with the next block, for one parameter's value, or for every one
    // without an id, as hosts do to learn the values they did not see reported.
    void requestValues (const juce::String& id = {});

    // Frees the instance, as a host closing a session does, and starts a new one.
    [[nodiscard]] bool restart();
    // Frees the instance.
    void stop();

private:
    void start();
    void connectPorts();

    static constexpr size_t atomCapacity = 64 * 1024;

    UridTable urids;
    LV2_URID_Map mapFeature { &urids, &UridTable::mapFunction };
    LV2_URID_Unmap unmapFeature { &urids, &UridTable::unmapFunction };
    int32_t maxBlock = (int32_t) blockSize, minBlock = 1;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureList;
    std::vector<const LV2_Feature*> features;

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    std::vector<std::vector<float>> audio;
    std::vector<float> controls;
    std::vector<std::pair<juce::String, float>> parametersToSet;
    std::vector<juce::String> requests; // properties asked for; an empty one asks for all
    std::vector<uint8_t> atomIn = std::vector<uint8_t> (atomCapacity), atomOut = std::vector<uint8_t> (atomCapacity);
};
} // namespace quillmarsh::test
