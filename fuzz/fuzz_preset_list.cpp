// The preset list file: merged into a new library, a preset saved (the file rewritten), and
// read again by a second library, which must hold the same list.

#include "FuzzSupport.h"

#include "platform/UserFolders.h"
#include "presets/PresetManager.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace quillmarsh;

namespace
{
struct Library : PresetManager
{
    Library() : PresetManager (presets::compiledFactoryPresetXml()) {}
    using PresetManager::presets;
};

// The entries after the factory set, which the list file brings: names and values.
juce::String mergedEntriesOf (const Library& library, size_t factoryCount)
{
    juce::String text;
    for (size_t i = factoryCount; i < library.presets.size(); ++i)
        text << library.presets[i].name << "\n" << library.presets[i].state.toXmlString() << "\n";
    return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::initialise();
    static const size_t factoryCount = Library().presets.size();

    FuzzedDataProvider input (data, size);
    const auto name = fuzz::textFrom (input.ConsumeRandomLengthString (40));
    const auto listBytes = input.ConsumeRemainingBytesAsString();

    const auto listFile = UserFolders::presetListFolder().getChildFile ("presets.xml");
    fuzz::writeFile (listFile, listBytes);

    Library first;
    fuzz::check (first.presets.size() >= factoryCount, "the factory set was lost");
    const auto factoryNames = first.getFactoryPresetNames();

    // Every caller refuses to save under a factory name (a factory entry of the list file
    // counts), as the next start would bring the factory entry back in its place.
    if (factoryNames.contains (name, true))
        return 0;

    // A save rewrites the file from the whole list; a new library reads it back.
    const auto state = juce::ValueTree ("STATE").setProperty ("threshold", -12.0, nullptr);
    fuzz::check (first.savePreset (name, state), "the list file could not be saved");

    Library second;
    fuzz::check (second.getFactoryPresetNames() == factoryNames, "the factory set changed");
    fuzz::check (mergedEntriesOf (second, factoryCount) == mergedEntriesOf (first, factoryCount),
                 "the reloaded list differs");
    return 0;
}
