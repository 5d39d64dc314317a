// The folders the product keeps its files in.

#include "helpers/TemporaryHome.h"

#include "platform/UserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace user_folders_tests
{

using quillmarsh::UserFolders;
using quillmarsh::test::TemporaryHome;

namespace
{
// Sets an environment variable (or removes it) while alive, then puts the old value back.
class ScopedVariable
{
public:
    // An empty optional removes the variable, while an empty string sets it to nothing; the two
    // are different states. The name is kept as a pointer, so it must outlive the object, as the
    // string literals used here do.
    ScopedVariable (const char* variableName, std::optional<std::string> value) : name (variableName)
    {
        // The old value is copied before the change, since setenv may invalidate the pointer from
        // getenv. A variable that was not set leaves previous empty, and the destructor then
        // removes it again.
        if (const char* old = std::getenv (name))
            previous = old;

        if (value)
            ::setenv (name, value->c_str(), 1);
        else
            ::unsetenv (name);
    }

    ~ScopedVariable()
    {
        if (previous)
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

    // A copy would put the old value back a second time, at the end of its own life.
    ScopedVariable (const ScopedVariable&) = delete;
    ScopedVariable& operator= (const ScopedVariable&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};
} // namespace

TEST (UserFolders, XdgVariablesCountOnlyWhenTheyHoldAnAbsolutePath)
{
    const juce::File home ("/home/someone");

    struct Case { juce::String value; juce::String folder; };
    // The value is passed in, so no environment variable is touched here. The ~ and $HOME rows are
    // not expanded: neither starts with a slash, so they count as relative and give the default
    // below home.
    const Case cases[] = {
        { "/data/config", "/data/config" },
        { "", "/home/someone/.config" },
        { "relative/config", "/home/someone/.config" },
        { "~/config", "/home/someone/.config" },
        { "$HOME/config", "/home/someone/.config" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UserFolders::xdgBaseFolder (c.value, home, ".config").getFullPathName(), c.folder) << c.value;
}

#if JUCE_LINUX
TEST (UserFolders, LinuxFoldersFollowTheXdgRules)
{
    const auto home = TemporaryHome::root();

    EXPECT_EQ (UserFolders::presetListFolder(), home.getChildFile (".config/Quillmarsh"));
    EXPECT_EQ (UserFolders::userPresetsFolder(), home.getChildFile ("Documents/Quillmarsh/Presets/User"));
    EXPECT_EQ (UserFolders::factoryExportFolder(), home.getChildFile (".local/share/Quillmarsh/FactoryPresets"));

    // None of them lies beside or below the program's own folder.
    const auto programFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    // The program's folder is the executable's parent, so being its child at any depth covers both
    // beside and below.
    for (const auto& folder : { UserFolders::presetListFolder(), UserFolders::userPresetsFolder(), UserFolders::factoryExportFolder() })
        EXPECT_FALSE (folder.isAChildOf (programFolder)) << folder.getFullPathName();

    {
        const auto elsewhere = home.getChildFile ("elsewhere");
        // Both variables are set at once to show that each is judged alone: the absolute one moves
        // the preset list, the relative one leaves the export folder at its default. The block's
        // end restores both before the next case.
        const ScopedVariable config ("XDG_CONFIG_HOME", (elsewhere.getFullPathName() + "/config").toStdString());
        const ScopedVariable data ("XDG_DATA_HOME", std::string ("relative/data"));

        EXPECT_EQ (UserFolders::presetListFolder(), elsewhere.getChildFile ("config/Quillmarsh"));
        EXPECT_EQ (UserFolders::factoryExportFolder(), home.getChildFile (".local/share/Quillmarsh/FactoryPresets"));
    }

    {
        // Removed altogether, not merely empty as in the table above; the default applies just the
        // same.
        const ScopedVariable config ("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ (UserFolders::presetListFolder(), home.getChildFile (".config/Quillmarsh"));
    }

    // The documents folder comes from the user's XDG folder settings.
    const auto settings = home.getChildFile (".config/user-dirs.dirs");
    const auto documents = home.getChildFile ("Papers");
    ASSERT_TRUE (documents.createDirectory());
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    // Unlike in the XDG variables above, $HOME is expanded in this file, so the presets are
    // expected below Papers in the temporary home.
    ASSERT_TRUE (settings.replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"));
    EXPECT_EQ (UserFolders::userPresetsFolder(), documents.getChildFile ("Quillmarsh/Presets/User"));
    // Left in place, the settings would keep pointing the documents folder at Papers for later
    // readers of this home.
    settings.deleteFile();
    documents.deleteRecursively();
}
#endif

} // namespace user_folders_tests
