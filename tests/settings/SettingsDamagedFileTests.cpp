// A settings file read whole that does not parse is never deleted or written over unless a copy
// of it has been kept: where the free name beside it, where the copy goes, could not be looked
// at (a check that fails in a host of its own, through a preloaded shim), the file stays as it
// was, the host keeps its settings in memory and the log names the file; the next start whose
// look works keeps the copy.

#include "helpers/FailedCheckShim.h"
#include "helpers/LogCapture.h"
#include "helpers/SharedHomeChildren.h"
#include "helpers/TemporaryHome.h"

#include "settings/GlobalSettings.h"
#include "util/SafeXml.h"
#include "util/UnreadableFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <iostream>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace settings_damaged_file_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;
using namespace quillmarsh::test::shared_home;

namespace
{
// Cut off in the middle of an entry, as a disk that filled during another program's write leaves it.
constexpr const char* damagedText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                    "  <VALUE name=\"GlobalTheme\" val=\"7\"/>\n  <VALUE name=\"GlobalLang";

// The time the child's kept names are made of, so that it knows the name to fail.
constexpr juce::int64 fixedTimeMs = 1700000000000;

constexpr int themeSet = 5;

struct LookCase
{
    const char* what;
    int times; // failed looks at the free name, from the first
};

const LookCase lookCases[] { { "one failed look", 1 }, { "every look failing", FailedCheck::everyOne } };

juce::File settingsFile() { return GlobalSettings::makeOptions().getDefaultFile(); }

juce::File firstFreeName()
{
    return settingsFile().getSiblingFile (settingsFile().getFileName() + ".unreadable-"
                                          + juce::Time (fixedTimeMs).formatted ("%Y%m%d-%H%M%S"));
}

// The copies kept beside the settings file that hold the damaged text.
int copiesOfTheDamagedFile()
{
    int copies = 0;
    for (const auto& file : settingsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                                               settingsFile().getFileName() + ".unreadable-*"))
        copies += file.loadFileAsString() == damagedText ? 1 : 0;
    return copies;
}
} // namespace

// A host starts over a damaged settings file and changes a setting while the free name beside
// it cannot be looked at: the damaged text is never lost (the file holds it, or a copy kept
// beside it), and with every look failing the file is left as it was, the setting held in
// memory and the file named in the log. A next start whose look works keeps a copy and writes a
// good file.
TEST (SettingsDamagedFile, IsNeverDeletedOrWrittenOverWithoutACopy)
{
    for (int i = 0; i < (int) std::size (lookCases); ++i)
    {
        const auto& c = lookCases[i];
        SCOPED_TRACE (c.what);
        TemporaryHome::wipe();
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (settingsFile().replaceWithText (damagedText, false, false, "\n"));

        auto child = childrenWithFailingChecks ("SettingsDamagedFileChild.StartsWithTheFreeNameUnseen", { juce::String (i) });
        ASSERT_TRUE (child->started);
        const auto output = child->finish().joinIntoString ("\n");
        EXPECT_TRUE (output.contains ("theme in memory: " + juce::String (themeSet))) << output;
        const bool fileAsItWas = settingsFile().loadFileAsString() == damagedText;
        EXPECT_TRUE (fileAsItWas || copiesOfTheDamagedFile() == 1) << "the damaged file was lost\n" << output;
        if (c.times == FailedCheck::everyOne)
        {
            EXPECT_TRUE (fileAsItWas) << "the damaged file was written over with no copy kept\n" << output;
            EXPECT_TRUE (output.contains ("written: no")) << output;
            EXPECT_TRUE (output.contains ("the log named the file: yes")) << output;
        }

        {
            const SilentLog silent;
            const GlobalSettings nextStart;
        }
        EXPECT_EQ (copiesOfTheDamagedFile(), 1);
        EXPECT_NE (SafeXml::readFile (settingsFile()).root, nullptr) << settingsFile().loadFileAsString();
    }
}

// Runs only as a child of the test above: a host whose looks at the first free name beside the
// settings file fail for the whole run, as its role says.
TEST (SettingsDamagedFileChild, StartsWithTheFreeNameUnseen)
{
    const auto homePath = homeOfChild();
    if (homePath.isEmpty())
        GTEST_SKIP() << "started by SettingsDamagedFile.IsNeverDeletedOrWrittenOverWithoutACopy";
    useHome (juce::File (homePath));
    const FailedCheck shim;
    ASSERT_TRUE (shim.isLoaded()) << "the shim is not loaded";
    UnreadableFile::setTimeForTesting (juce::Time (fixedTimeMs));

    const LogCapture log;
    shim.armKinds (firstFreeName().getFullPathName().toRawUTF8(), FailedCheck::statChecks, 1, lookCases[roleOfChild().getIntValue()].times, EIO);
    GlobalSettings settings;
    settings.setGlobalTheme ((ThemeType) themeSet);
    const bool written = settings.propertiesFile->writeChanges();
    bool named = false;
    for (const auto& line : log.lines())
        named = named || (line.contains (settingsFile().getFullPathName()) && line.contains ("kept in memory"));
    std::cout << "theme in memory: " << (int) settings.globalTheme << "\nwritten: " << (written ? "yes" : "no")
              << "\nthe log named the file: " << (named ? "yes" : "no") << "\n"
              << log.lines().joinIntoString ("\n") << std::endl;
}
} // namespace settings_damaged_file_tests
