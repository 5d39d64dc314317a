/*
 * Loads the built LV2 bundle through lilv, keeps one instance of its plug-in running and talks to
 * it in atoms. The constructor finds the plug-in and builds the feature list, then start() makes,
 * connects and activates an instance. setParameter() and requestValues() only queue; runBlock()
 * writes both queues into the input buffer as patch messages, runs the plug-in and reads its
 * answers from the output buffer. The feature list and the port buffers are handed out by pointer,
 * so they must stay in place while an instance lives.
 */
#include "hosts/Lv2Host.h"

#include "hosts/TestHostRun.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

namespace quillmarsh::test
{
// An ID is the URI's index in uris, which starts with one entry: the first URI mapped gets 1, the
// next 2, and 0 stays free, as LV2 reserves it for "no URID". A URI mapped again keeps its first
// ID.
LV2_URID UridTable::map (const char* uri)
{
    const auto found = ids.find (uri);
    if (found != ids.end())
        return found->second;
    uris.emplace_back (uri);
    return ids[uri] = (LV2_URID) (uris.size() - 1);
}

LV2_URID UridTable::mapFunction (LV2_URID_Map_Handle handle, const char* uri)
{
    return static_cast<UridTable*> (handle)->map (uri);
}

const char* UridTable::unmapFunction (LV2_URID_Unmap_Handle handle, LV2_URID id)
{
    const auto& uris = static_cast<UridTable*> (handle)->uris;
    return id < uris.size() ? uris[id].c_str() : nullptr;
}

Lv2Host::Lv2Host()
{
    world = lilv_world_new();
    // lilv takes a bundle as a directory URI, which must end in a slash. Only this bundle is
    // loaded, so an installed copy elsewhere cannot be picked up instead.
    const auto bundlePath = builtBundle (HostedFormat::lv2).getFullPathName() + "/";
    auto* bundle = lilv_new_file_uri (world, nullptr, bundlePath.toRawUTF8());
    lilv_world_load_bundle (world, bundle);
    lilv_node_free (bundle);

    auto* uri = lilv_new_uri (world, QUILLMARSH_LV2_URI);
    plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    lilv_node_free (uri);
    // Without the plug-in no instance is made: isRunning() stays false, and restart() checks the
    // pointer again before it starts one.
    if (plugin == nullptr)
        return;

    // The options point at the members maxBlock (512) and minBlock (1), not at copies; the zeroed
    // entry ends the array.
    options = { { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &maxBlock },
                { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &minBlock },
                { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
    featureList = { { LV2_URID__map, &mapFeature }, { LV2_URID__unmap, &unmapFeature }, { LV2_OPTIONS__options, options.data() },
                    { LV2_BUF_SIZE__boundedBlockLength, nullptr } };
    // These are pointers into featureList, which must not grow or be reassigned from here on. The
    // null after them ends the list for the plug-in.
    for (auto& f : featureList)
        features.push_back (&f);
    features.push_back (nullptr);

    start();
}

Lv2Host::~Lv2Host()
{
    // The instance goes before the world, which owns the plug-in's description.
    stop();
    lilv_world_free (world);
}

void Lv2Host::start()
{
    instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());
    if (instance == nullptr)
        return;
    // Ports are connected before activation, so the first run finds each buffer in place.
    connectPorts();
    lilv_instance_activate (instance);
}

// May be called again after the instance is gone, as the destructor does after a test's own
// stop().
void Lv2Host::stop()
{
    if (instance == nullptr)
        return;
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
    instance = nullptr;
}

// The world, the features and any queued messages stay; connectPorts() puts silent audio and
// default control values in place for the new instance.
bool Lv2Host::restart()
{
    stop();
    if (plugin != nullptr)
        start();
    return isRunning();
}

// Needs a running instance. Sets are written before Gets, all at frame 0, and both queues are
// emptied, so each message goes out with one block only.
std::map<std::string, float> Lv2Host::runBlock()
{
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &mapFeature);
    lv2_atom_forge_set_buffer (&forge, atomIn.data(), atomCapacity);
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);
    for (const auto& [property, number] : parametersToSet)
    {
        lv2_atom_forge_frame_time (&forge, 0);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, urids.map (property.toRawUTF8()));
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
        lv2_atom_forge_float (&forge, number);
        // Ends this object, so that the next event no longer counts towards its size.
        lv2_atom_forge_pop (&forge, &object);
    }
    for (const auto& property : requests)
    {
        lv2_atom_forge_frame_time (&forge, 0);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Get));
        // A Get without a property asks for all values.
        if (property.isNotEmpty())
        {
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, urids.map (property.toRawUTF8()));
        }
        lv2_atom_forge_pop (&forge, &object);
    }
    lv2_atom_forge_pop (&forge, &sequence);
    parametersToSet.clear();
    requests.clear();
    auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atomOut.data());
    // An output atom port is handed over as a Chunk whose size is the room for its body: 65536
    // bytes less the 8 of the header, 65528. The plug-in overwrites this header, so it is set anew
    // before each run.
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
        // Leaves a pointer null where the object lacks that key; the final 0 ends the argument
        // list.
        lv2_atom_object_get (object, property, &key, value, &number, 0);
        // The property's ID is turned back into its URI through the shared table. Values of other
        // types are skipped, and a later Set of the same property in the block replaces the
        // earlier one.
        if (key != nullptr && number != nullptr && number->type == floatType)
            reported[urids.uris[reinterpret_cast<const LV2_Atom_URID*> (key)->body]] = reinterpret_cast<const LV2_Atom_Float*> (number)->body;
    }
    return reported;
}

bool Lv2Host::saveAndRestoreState()
{
    // No functions for reading or writing port values are passed here or to the restore, so only
    // what the plug-in itself stores makes the trip; the control ports keep their values.
    auto* state = lilv_state_new_from_instance (plugin, instance, &mapFeature, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
    if (state == nullptr)
        return false;
    lilv_state_restore (state, instance, nullptr, nullptr, 0, features.data());
    lilv_state_free (state);
    return true;
}

void Lv2Host::setParameter (const juce::String& id, float value)
{
    parametersToSet.emplace_back (juce::String (QUILLMARSH_LV2_URI) + ":" + id, value);
}

void Lv2Host::requestValues (const juce::String& id)
{
    requests.push_back (id.isEmpty() ? id : juce::String (QUILLMARSH_LV2_URI) + ":" + id);
}

void Lv2Host::connectPorts()
{
    auto* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
    auto* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
    auto* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
    auto* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);

    const auto count = lilv_plugin_get_num_ports (plugin);
    // One entry for each port of whatever kind, so the port index serves directly. Both vectors
    // get their full size before any address is taken, as growing them later would leave ports on
    // freed memory.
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
} // namespace quillmarsh::test
