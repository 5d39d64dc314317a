// The second preset store's files: both read, a preset saved (merged into the user file), and
// both read again by a new store, which must hold the same sets. A user file that cannot be
// read is never replaced.

#include "FuzzSupport.h"

#include "presets/NewPresetManager.h"
#include "presets/NewPresetManagerFormat.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace quillmarsh::newpresets;
namespace fuzz = quillmarsh::fuzz;

namespace
{
juce::ValueTree presetNamed (const juce::String& name)
{
    juce::ValueTree preset (presetType);
    preset.setProperty (nameProperty, name, nullptr);
    preset.setProperty (categoryProperty, "User", nullptr);
    preset.setProperty (timestampProperty, (juce::int64) 1, nullptr);
    juce::ValueTree values (parametersType);
    values.appendChild (juce::ValueTree (entryType).setProperty (idProperty, "threshold", nullptr).setProperty (valueProperty, -3.0, nullptr),
                        nullptr);
    preset.appendChild (values, nullptr);
    return preset;
}
// A set as text without the times, which a store stamps on its built-in preset when it makes it.
juce::String withoutTimes (const juce::ValueTree& presets)
{
    auto copy = presets.createCopy();
    for (auto preset : copy)
        preset.removeProperty (timestampProperty, nullptr);
    return copy.toXmlString();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::initialise();

    FuzzedDataProvider input (data, size);
    const auto name = fuzz::textFrom (input.ConsumeRandomLengthString (40));
    const auto factoryBytes = input.ConsumeRandomLengthString (size);
    const auto userBytes = input.ConsumeRemainingBytesAsString();

    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("second-store");
    const NewPresetManager::Locations locations { folder.getChildFile ("factory.xml"), folder.getChildFile ("user.xml") };
    fuzz::writeFile (locations.factoryFile, factoryBytes);
    fuzz::writeFile (locations.userFile, userBytes);

    NewPresetManager first (locations);
    const auto userBefore = first.userPresets.toXmlString();
    const bool saved = name.isNotEmpty() && first.saveUserPreset (presetNamed (name));
    if (! saved)
    {
        fuzz::check (fuzz::bytesOf (locations.userFile) == userBytes, "a user file was replaced by a failed save");
        fuzz::check (first.userPresets.toXmlString() == userBefore, "a failed save changed the user set");
    }

    NewPresetManager second (locations);
    fuzz::check (withoutTimes (second.factoryPresets) == withoutTimes (first.factoryPresets), "the factory set differs");
    fuzz::check (second.userPresets.toXmlString() == first.userPresets.toXmlString(), "the reloaded user set differs");
    return 0;
}
