// User preset files (".qmp"): a damaged file among good ones is scanned, then a preset is saved
// and deleted under a name and category from the input. Nothing may be written outside the
// user presets folder, and no file other than the one asked for may change.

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
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::initialise();
    // Never destroyed: the framework's own statics are gone by the time the process ends.
    static auto& library = *new Library();

    FuzzedDataProvider input (data, size);
    const auto name = fuzz::textFrom (input.ConsumeRandomLengthString (40));
    const auto category = fuzz::textFrom (input.ConsumeRandomLengthString (20));
    const bool inCategory = input.ConsumeBool();
    const auto fileBytes = input.ConsumeRemainingBytesAsString();

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto folder = UserFolders::userPresetsFolder();
    folder.deleteRecursively();
    folder.createDirectory();

    // A good preset, and the damaged file at the top or in a category folder.
    const auto kept = folder.getChildFile ("Kept.qmp");
    fuzz::writeFile (kept, "<?xml version=\"1.0\"?><PRESET name=\"Kept\" threshold=\"-3\"/>");
    const auto damaged = (inCategory ? folder.getChildFile ("Drums") : folder).getChildFile ("Damaged.qmp");
    fuzz::writeFile (damaged, fileBytes);

    const auto outside = fuzz::snapshot (home, folder);
    const auto names = library.scanPresetFiles (folder, true);
    fuzz::check (names.contains ("Kept"), "a good preset file was not listed");
    juce::ignoreUnused (library.getUserPresetNames(), library.getPresetCategories(),
                        library.getPresetsInCategoryFileBased (category));

    // Which files a save of this name may replace: the one the library names for it.
    const auto target = library.getPresetFile (name, category);
    const auto damagedBefore = fuzz::bytesOf (damaged);
    const auto keptBefore = fuzz::bytesOf (kept);

    const auto state = juce::ValueTree ("STATE").setProperty ("threshold", -12.0, nullptr);
    const bool saved = library.savePresetToFile (name, state, category);
    fuzz::check (! saved || target.isAChildOf (folder), "saved outside the user presets folder: " + target.getFullPathName());
    if (target != damaged)
        fuzz::check (fuzz::bytesOf (damaged) == damagedBefore, "a file that was not asked for changed");
    if (target != kept)
        fuzz::check (fuzz::bytesOf (kept) == keptBefore, "a file that was not asked for changed");

    if (saved)
    {
        fuzz::check (library.deletePresetFile (name, category), "the saved preset could not be deleted");
        fuzz::check (! target.exists(), "the deleted preset file is still there");
    }
    if (target != kept)
        fuzz::check (kept.existsAsFile(), "a file that was not asked for was deleted");

    fuzz::check (fuzz::snapshot (home, folder) == outside, "something outside the user presets folder changed");
    return 0;
}
