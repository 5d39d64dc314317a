// The user preset folders as the library lists them, while the process keeps what it read:
// each listing shows the folder as it is on disk, whichever way its files were changed.

#include "helpers/MessagePump.h"
#include "helpers/TemporaryHome.h"

#include "platform/UserFolders.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <functional>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace preset_folder_listing_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace
{
// Longer than the library waits before it trusts a time stamp.
constexpr int settleMs = 400;

struct TestLibrary : PresetManager
{
    TestLibrary() : PresetManager (presets::compiledFactoryPresetXml()) {}
};

juce::String presetText (const juce::String& name)
{
    return "<?xml version=\"1.0\"?><PRESET name=\"" + name + "\" threshold=\"-3\"/>";
}

// Rewrites the file where it is, keeping its inode, as some text editors save.
void rewriteInPlace (const juce::File& file, const juce::String& name)
{
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (out.setPosition (0));
    ASSERT_TRUE (out.truncate().wasOk());
    out.writeText (presetText (name), false, false, nullptr);
}

TEST (PresetFolderListing, EachListingShowsTheFolderAsItIsNow)
{
    TemporaryHome::wipe();
    const auto folder = UserFolders::userPresetsFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto one = folder.getChildFile ("One.qmp");
    TestLibrary library;

    struct Step
    {
        const char* what;
        std::function<void()> change;
        juce::StringArray top, drums, categories;
    };
    const Step steps[] = {
        { "a new file", [&] { ASSERT_TRUE (one.replaceWithText (presetText ("First"))); }, { "First" }, {}, {} },
        { "the file replaced whole at once", [&] { ASSERT_TRUE (one.replaceWithText (presetText ("Second"))); }, { "Second" }, {}, {} },
        { "a category folder with a file, and one in the other case's extension",
          [&] {
              ASSERT_TRUE (folder.getChildFile ("Drums").createDirectory().wasOk());
              ASSERT_TRUE (folder.getChildFile ("Drums").getChildFile ("Kick.qmp").replaceWithText (presetText ("Kick")));
              ASSERT_TRUE (folder.getChildFile ("LOUD.QMP").replaceWithText (presetText ("Loud")));
          },
          { "Loud", "Second" }, { "Kick" }, { "Drums" } },
        { "the file rewritten in place, beside a change of its folder, once that has settled",
          [&] {
              pumpMessages (settleMs);
              // Listed once it has settled, so that what was read of it is trusted until its folder changes.
              juce::ignoreUnused (library.scanPresetFiles (folder, false));
              rewriteInPlace (one, "Third");
              ASSERT_TRUE (folder.getChildFile ("Zed.qmp").replaceWithText (presetText ("Zed")));
              pumpMessages (settleMs);
          },
          { "Loud", "Third", "Zed" }, { "Kick" }, { "Drums" } },
        { "files deleted, and a folder that is a link",
          [&] {
              ASSERT_TRUE (one.deleteFile());
              ASSERT_TRUE (folder.getChildFile ("Drums").getChildFile ("Kick.qmp").deleteFile());
              ASSERT_TRUE (folder.getChildFile ("Drums").createSymbolicLink (folder.getChildFile ("Linked"), true));
          },
          { "Loud", "Zed" }, {}, { "Drums" } },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        s.change();
        const auto shown = [] (const juce::StringArray& names) { return names.joinIntoString ("|"); };
        EXPECT_EQ (shown (library.scanPresetFiles (folder, false)), shown (s.top));
        EXPECT_EQ (shown (library.getPresetsInCategoryFileBased ("Drums")), shown (s.drums));
        EXPECT_EQ (shown (library.getPresetCategories()), shown (s.categories)) << "a link is no category";
    }
}
} // namespace
} // namespace preset_folder_listing_tests
