// The shipped LV2 in a small host of its own built on lilv, as hosts that are not built on
// JUCE load it: which values the plug-in reports through patch:Set when it starts, after a
// restore of its saved state, and while nothing changes.

#include "hosts/TestHostRun.h"

#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace lv2_report_tests
{

using namespace quillmarsh::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr uint32_t blockSize = 512;
constexpr size_t atomCapacity = 64 * 1024;
constexpr int numParameters = 35;

// urid:map and urid:unmap over one table.
struct UridTable
{
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris { "" };

    LV2_URID map (const char* uri)
    {
        const auto found = ids.find (uri);
        if (found != ids.end())
            return found->second;
        uris.emplace_back (uri);
        return ids[uri] = (LV2_URID) (uris.size() - 1);
    }

    static LV2_URID mapFunction (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridTable*> (handle)->map (uri); }
    static const char* unmapFunction (LV2_URID_Unmap_Handle handle, LV2_URID id)
    {
        const auto& uris = static_cast<UridTable*> (handle)->uris;
        return id < uris.size() ? uris[id].c_str() : nullptr;
    }
};

// One instance of the shipped LV2 with every port connected, run block by block.
class Lv2Host
{
public:
    Lv2Host()
    {
        world = lilv_world_new();
        const auto bundlePath = builtBundle (HostedFormat::lv2).getFullPathName() + "/";
        auto* bundle = lilv_new_file_uri (world, nullptr, bundlePath.toRawUTF8());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);

        auto* uri = lilv_new_uri (world, QUILLMARSH_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        if (plugin == nullptr)
            return;

        options = { { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &maxBlock },
                    { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &minBlock },
                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        featureList = { { LV2_URID__map, &mapFeature }, { LV2_URID__unmap, &unmapFeature }, { LV2_OPTIONS__options, options.data() },
                        { LV2_BUF_SIZE__boundedBlockLength, nullptr } };
        for (auto& f : featureList)
            features.push_back (&f);
        features.push_back (nullptr);

        instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());
        if (instance == nullptr)
            return;
        connectPorts();
        lilv_instance_activate (instance);
    }

    ~Lv2Host()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        lilv_world_free (world);
    }

    [[nodiscard]] bool isRunning() const { return instance != nullptr; }

    // Runs one block and returns the value of each property the plug-in sent a patch:Set for.
    std::map<std::string, float> runBlock()
    {
        auto* in = reinterpret_cast<LV2_Atom_Sequence*> (atomIn.data());
        in->atom = { sizeof (LV2_Atom_Sequence_Body), urids.map (LV2_ATOM__Sequence) };
        in->body = { 0, 0 };
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atomOut.data());
        out->atom = { (uint32_t) (atomCapacity - sizeof (LV2_Atom)), urids.map (LV2_ATOM__Chunk) };

        lilv_instance_run (instance, blockSize);

        std::map<std::string, float> reported;
        const auto patchSet = urids.map (LV2_PATCH__Set), property = urids.map (LV2_PATCH__property),
                   value = urids.map (LV2_PATCH__value), floatType = urids.map (LV2_ATOM__Float);
        LV2_ATOM_SEQUENCE_FOREACH (out, event)
        {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != patchSet)
                continue;
            const LV2_Atom* key = nullptr;
            const LV2_Atom* number = nullptr;
            lv2_atom_object_get (object, property, &key, value, &number, 0);
            if (key != nullptr && number != nullptr && number->type == floatType)
                reported[urids.uris[reinterpret_cast<const LV2_Atom_URID*> (key)->body]] = reinterpret_cast<const LV2_Atom_Float*> (number)->body;
        }
        return reported;
    }

    // Saves the plug-in's state and hands it back, as a host reopening a session does.
    void saveAndRestoreState()
    {
        auto* state = lilv_state_new_from_instance (plugin, instance, &mapFeature, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                    nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
        ASSERT_NE (state, nullptr);
        lilv_state_restore (state, instance, nullptr, nullptr, 0, features.data());
        lilv_state_free (state);
    }

private:
    void connectPorts()
    {
        auto* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        auto* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        auto* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
        auto* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);

        const auto count = lilv_plugin_get_num_ports (plugin);
        audio.assign (count, std::vector<float> (blockSize, 0.0f));
        controls.assign (count, 0.0f);
        for (uint32_t i = 0; i < count; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);
            const bool input = lilv_port_is_a (plugin, port, inputClass);
            if (lilv_port_is_a (plugin, port, audioClass))
            {
                lilv_instance_connect_port (instance, i, audio[i].data());
            }
            else if (lilv_port_is_a (plugin, port, controlClass))
            {
                LilvNode* fallback = nullptr;
                lilv_port_get_range (plugin, port, &fallback, nullptr, nullptr);
                controls[i] = fallback != nullptr ? lilv_node_as_float (fallback) : 0.0f; // "enabled" is on
                lilv_node_free (fallback);
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
            else if (lilv_port_is_a (plugin, port, atomClass))
            {
                lilv_instance_connect_port (instance, i, input ? atomIn.data() : atomOut.data());
            }
        }

        for (auto* node : { audioClass, controlClass, inputClass, atomClass })
            lilv_node_free (node);
    }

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
    std::vector<uint8_t> atomIn = std::vector<uint8_t> (atomCapacity), atomOut = std::vector<uint8_t> (atomCapacity);
};

std::string propertyOf (const char* id)
{
    return std::string (QUILLMARSH_LV2_URI) + ":" + id;
}
} // namespace

TEST (Lv2Reports, EveryValueAtStartAndAfterEachRestoreNothingWhileNothingChanges)
{
    Lv2Host host;
    ASSERT_TRUE (host.isRunning()) << "the shipped LV2 did not load";

    // A host learns every value with the first block, the defaults among them.
    const auto atStart = host.runBlock();
    EXPECT_EQ ((int) atStart.size(), numParameters);
    EXPECT_FLOAT_EQ (atStart.count (propertyOf ("threshold")) ? atStart.at (propertyOf ("threshold")) : 0.0f, -12.0f);
    EXPECT_FLOAT_EQ (atStart.count (propertyOf ("timeWindow")) ? atStart.at (propertyOf ("timeWindow")) : 0.0f, 1000.0f);

    // The host's enabled port stays on: no block reports "bypass" again.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (host.runBlock().empty()) << "block " << i;

    for (int round = 0; round < 2; ++round)
    {
        host.saveAndRestoreState();
        const auto afterRestore = host.runBlock();
        EXPECT_EQ ((int) afterRestore.size(), numParameters) << "restore " << round;
        EXPECT_TRUE (host.runBlock().empty());
    }
}

} // namespace lv2_report_tests
