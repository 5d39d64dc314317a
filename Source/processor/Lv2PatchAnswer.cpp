// The LV2's entry point: the framework's LV2 descriptor (compiled under another name), with an
// answer to a host's patch:Get added, which the framework's client leaves unanswered. After the
// framework's run, every parameter a patch:Get asked for that the block did not report already is
// reported by a patch:Set on the notify port, as the framework reports its own changes.

#include "processor/PluginProcessorFactory.h"
#include "util/Lv2PatchMessages.h"

#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

extern "C" const LV2_Descriptor* quillmarsh_framework_lv2_descriptor (uint32_t index);

namespace
{
using quillmarsh::lv2::PatchUrids;

// One patch:Set of a float as an event of a sequence, laid out as the framework's forge writes it.
struct PatchSetEvent
{
    int64_t frames;
    LV2_Atom object;
    LV2_Atom_Object_Body objectBody;
    LV2_Atom_Property_Body propertyKey;
    LV2_URID property;
    uint32_t propertyPadding;
    LV2_Atom_Property_Body valueKey;
    float value;
    uint32_t valuePadding;
};
static_assert (sizeof (PatchSetEvent) == 72);

[[nodiscard]] constexpr uint32_t padded (uint32_t size) noexcept { return (size + 7) & ~7u; }

// The framework names a parameter's property "<plug-in URI>:<parameter ID>".
juce::String propertyUri (const juce::AudioProcessorParameter& parameter)
{
    const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter);
    const auto id = withId != nullptr ? withId->paramID : juce::String (parameter.getParameterIndex());
    return juce::String (JucePlugin_LV2URI) + ":" + juce::URL::addEscapeChars (id, true);
}

// What one instance needs to answer, all of it made before its first run.
struct Answerer
{
    struct Property
    {
        LV2_URID urid;
        const juce::AudioProcessorParameter* parameter;
        const juce::RangedAudioParameter* ranged; // the value is reported in the parameter's own units
    };

    Answerer (juce::AudioProcessor& processor, const LV2_URID_Map& map)
        : inputPort ((uint32_t) (processor.getTotalNumInputChannels() + processor.getTotalNumOutputChannels())),
          outputPort (inputPort + 1)
    {
        const auto id = [&map] (const char* uri) { return map.map (map.handle, uri); };
        urids = { id (LV2_ATOM__Object), id (LV2_ATOM__Blank), id (LV2_ATOM__URID), id (LV2_PATCH__property) };
        patchGet = id (LV2_PATCH__Get);
        patchSet = id (LV2_PATCH__Set);
        patchValue = id (LV2_PATCH__value);
        atomFloat = id (LV2_ATOM__Float);
        atomSequence = id (LV2_ATOM__Sequence);
        for (auto* parameter : processor.getParameters())
            properties.push_back ({ id (propertyUri (*parameter).toRawUTF8()), parameter,
                                    dynamic_cast<const juce::RangedAudioParameter*> (parameter) });
        asked.assign (properties.size(), false);
    }

    void connect (uint32_t port, void* data) noexcept
    {
        if (port == inputPort)
            input = static_cast<const LV2_Atom_Sequence*> (data);
        else if (port == outputPort)
            output = static_cast<LV2_Atom_Sequence*> (data);
    }

    // What the host lets the notify port hold, read before the framework writes over it.
    [[nodiscard]] uint32_t outputCapacity() const noexcept { return output != nullptr ? output->atom.size : 0; }

    void answerRequests (uint32_t capacity, uint32_t sampleCount) noexcept
    {
        if (input == nullptr || output == nullptr || ! readRequests() || output->atom.type != atomSequence)
            return;

        quillmarsh::lv2::forEachPatchMessage (output, sizeof (LV2_Atom) + (uint64_t) output->atom.size, urids, patchSet,
                                              [this] (int64_t, LV2_URID property) { markAnswered (property); });

        // At the block's last frame the answers follow every event the framework wrote, in time order.
        const int64_t frames = sampleCount > 0 ? sampleCount - 1 : 0;
        for (size_t i = 0; i < properties.size(); ++i)
            if (asked[i] && ! append (properties[i], frames, capacity))
                return;
    }

    const uint32_t inputPort, outputPort;

private:
    [[nodiscard]] bool readRequests() noexcept
    {
        bool any = false;
        std::fill (asked.begin(), asked.end(), false);
        quillmarsh::lv2::forEachPatchMessage (input, sizeof (LV2_Atom) + (uint64_t) input->atom.size, urids, patchGet,
                                              [this, &any] (int64_t, LV2_URID property)
        {
            any = true;
            for (size_t i = 0; i < properties.size(); ++i)
                if (property == 0 || properties[i].urid == property)
                    asked[i] = true;
        });
        return any;
    }

    void markAnswered (LV2_URID property) noexcept
    {
        for (size_t i = 0; i < properties.size(); ++i)
            if (properties[i].urid == property)
                asked[i] = false;
    }

    // One patch:Set after the block's events, if the port has room for it.
    [[nodiscard]] bool append (const Property& property, int64_t frames, uint32_t capacity) noexcept
    {
        const auto used = (uint32_t) sizeof (LV2_Atom) + padded (output->atom.size);
        if (capacity < used || capacity - used < sizeof (PatchSetEvent))
            return false;

        const auto value = property.ranged != nullptr ? property.ranged->convertFrom0to1 (property.ranged->getValue())
                                                      : property.parameter->getValue();
        const PatchSetEvent event { frames,
                                    { (uint32_t) (sizeof (PatchSetEvent) - offsetof (PatchSetEvent, objectBody)), urids.atomObject },
                                    { 0, patchSet },
                                    { urids.patchProperty, 0, { sizeof (LV2_URID), urids.atomUrid } }, property.urid, 0,
                                    { patchValue, 0, { sizeof (float), atomFloat } }, value, 0 };
        std::memcpy (reinterpret_cast<uint8_t*> (output) + used, &event, sizeof (event));
        output->atom.size = padded (output->atom.size) + (uint32_t) sizeof (event);
        return true;
    }

    PatchUrids urids;
    LV2_URID patchGet = 0, patchSet = 0, patchValue = 0, atomFloat = 0, atomSequence = 0;
    std::vector<Property> properties;
    std::vector<bool> asked;
    const LV2_Atom_Sequence* input = nullptr;
    LV2_Atom_Sequence* output = nullptr;
};

// The instances' answerers by the framework's handle, which the host and the framework's own
// editor (through instance-access) keep using unchanged. Looked up on the audio thread without a
// lock; filled and emptied under one, by instantiate and cleanup.
class Answerers
{
public:
    void add (LV2_Handle handle, std::unique_ptr<Answerer> answerer)
    {
        const std::scoped_lock lock (mutex);
        for (auto& slot : slots)
        {
            if (slot.handle.load (std::memory_order_relaxed) == nullptr)
            {
                slot.answerer = std::move (answerer);
                slot.handle.store (handle, std::memory_order_release);
                return;
            }
        }
        // Past that many instances in one process the later ones go on unanswered, as before.
    }

    void remove (LV2_Handle handle)
    {
        const std::scoped_lock lock (mutex);
        for (auto& slot : slots)
        {
            if (slot.handle.load (std::memory_order_relaxed) == handle)
            {
                slot.handle.store (nullptr, std::memory_order_release);
                slot.answerer.reset();
            }
        }
    }

    [[nodiscard]] Answerer* find (LV2_Handle handle) const noexcept
    {
        for (const auto& slot : slots)
            if (slot.handle.load (std::memory_order_acquire) == handle)
                return slot.answerer.get();
        return nullptr;
    }

private:
    static constexpr size_t maxInstances = 256;
    struct Slot
    {
        std::atomic<LV2_Handle> handle { nullptr };
        std::unique_ptr<Answerer> answerer;
    };
    std::array<Slot, maxInstances> slots;
    std::mutex mutex;
};

Answerers& answerers()
{
    static Answerers instances;
    return instances;
}

const LV2_Descriptor& framework()
{
    static const LV2_Descriptor* const descriptor = quillmarsh_framework_lv2_descriptor (0);
    return *descriptor;
}

const LV2_URID_Map* findMap (const LV2_Feature* const* features)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, LV2_URID__map) == 0)
            return static_cast<const LV2_URID_Map*> ((*feature)->data);
    return nullptr;
}

LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char* bundlePath, const LV2_Feature* const* features)
{
    (void) takeProcessorMadeOnThisThread();
    auto* const handle = framework().instantiate (&framework(), sampleRate, bundlePath, features);
    auto* const processor = takeProcessorMadeOnThisThread();
    if (handle != nullptr && processor != nullptr)
        if (const auto* map = findMap (features))
            answerers().add (handle, std::make_unique<Answerer> (*processor, *map));
    return handle;
}

void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    if (auto* answerer = answerers().find (handle))
        answerer->connect (port, data);
    framework().connect_port (handle, port, data);
}

void run (LV2_Handle handle, uint32_t sampleCount)
{
    auto* answerer = answerers().find (handle);
    const auto capacity = answerer != nullptr ? answerer->outputCapacity() : 0;
    framework().run (handle, sampleCount);
    if (answerer != nullptr)
        answerer->answerRequests (capacity, sampleCount);
}

void cleanup (LV2_Handle handle)
{
    answerers().remove (handle);
    framework().cleanup (handle);
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0)
        return nullptr;

    static const LV2_Descriptor descriptor { framework().URI,         instantiate,             connectPort,
                                             framework().activate,    run,                     framework().deactivate,
                                             cleanup,                 framework().extension_data };
    return &descriptor;
}
