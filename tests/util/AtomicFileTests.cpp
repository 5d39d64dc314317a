// Whole-file writes on a disk that takes fewer bytes than asked, and whole-file reads of a file
// that is replaced while it is read: the old file stays whole, nothing is left behind, a full
// disk is told apart, and a reader never takes a good file for a damaged one.

#include "helpers/SmallDisk.h"
#include "helpers/TemporaryHome.h"

#include "util/AtomicFile.h"
#include "util/SafeXml.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cerrno>
#include <thread>

#include <unistd.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace atomic_file_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace
{
const juce::String oldText = "<?xml version=\"1.0\"?><OLD/>";

// A text of some kilobytes, as a preset list of a few dozen entries is.
juce::String newText (int bytes = 20000)
{
    const juce::String element = "<E v=\"0123456789\"/>";
    juce::String text = "<?xml version=\"1.0\"?><NEW>";
    text.preallocateBytes ((size_t) bytes + 64);
    for (int written = text.length(); written < bytes; written += element.length())
        text << element;
    return text + "</NEW>";
}

// Everything in the folder but the target: an abandoned write leaves nothing there.
juce::StringArray othersBeside (const juce::File& target)
{
    juce::StringArray names;
    for (const auto& file : target.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        if (file != target)
            names.add (file.getFileName());
    return names;
}

struct RestoreWriteCall
{
    ~RestoreWriteCall() { AtomicFile::setWriteCallForTesting ({}); }
};
} // namespace

TEST (AtomicFileWrite, ADiskThatTakesFewerBytesKeepsTheOldFileAndSaysWhy)
{
    struct Case
    {
        const char* what;
        AtomicFile::WriteCall call;
        AtomicFile::Problem expected;
    };
    // Each call gets a fresh count of how often it ran.
    const auto shortThen = [] (int errorAfterShort) {
        return [calls = 0, errorAfterShort] (int fd, const void* bytes, size_t count) mutable -> ssize_t {
            if (calls++ == 0)
                return ::write (fd, bytes, count / 2);
            if (errorAfterShort == 0)
                return 0;
            errno = errorAfterShort;
            return -1;
        };
    };
    const Case cases[] = {
        { "short, then the disk is full", shortThen (ENOSPC), AtomicFile::Problem::diskFull },
        { "short, then the quota is used up", shortThen (EDQUOT), AtomicFile::Problem::diskFull },
        { "short, then nothing more without an error", shortThen (0), AtomicFile::Problem::diskFull },
        { "short, then an input/output error", shortThen (EIO), AtomicFile::Problem::other },
        { "interrupted once, then whole",
          [calls = 0] (int fd, const void* bytes, size_t count) mutable -> ssize_t {
              if (calls++ == 0)
              {
                  errno = EINTR;
                  return -1;
              }
              return ::write (fd, bytes, count);
          },
          AtomicFile::Problem::none },
        { "a few bytes at a time", [] (int fd, const void* bytes, size_t count) -> ssize_t { return ::write (fd, bytes, std::min<size_t> (count, 7)); },
          AtomicFile::Problem::none },
    };

    const RestoreWriteCall restore;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TemporaryHome::wipe();
        const auto target = TemporaryHome::root().getChildFile ("list").getChildFile ("presets.xml");
        ASSERT_TRUE (target.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (target.replaceWithText (oldText));

        AtomicFile::setWriteCallForTesting (c.call);
        juce::String error;
        const auto text = newText();
        const auto problem = AtomicFile::write (target, text, error);
        AtomicFile::setWriteCallForTesting ({});

        EXPECT_EQ (problem, c.expected) << error;
        EXPECT_EQ (target.loadFileAsString(), c.expected == AtomicFile::Problem::none ? text : oldText);
        EXPECT_TRUE (othersBeside (target).isEmpty()) << othersBeside (target).joinIntoString (", ");
        if (c.expected == AtomicFile::Problem::diskFull)
        {
            EXPECT_EQ (error, AtomicFile::diskFullReason);
        }
    }
}

// A real, nearly full disk: a 64 KiB tmpfs with 4 KiB left, where a file of 12 kB is cut short
// by the disk rather than refused.
TEST (AtomicFileWrite, ARealFullDiskKeepsTheOldFile)
{
    TemporaryHome::wipe();
    const auto folder = TemporaryHome::root().getChildFile ("small");
    SmallDisk disk (folder, 64);
    if (! disk.mounted())
        GTEST_SKIP() << "no small disk to be had here: " << disk.whyNot();

    const auto target = folder.getChildFile ("presets.xml");
    juce::String error;
    const auto first = newText (9000);
    ASSERT_TRUE (AtomicFile::writeText (target, first, error)) << error;

    disk.fill (4096);
    ASSERT_LE (disk.freeBytes(), 4096);
    ASSERT_GT (disk.freeBytes(), 0);
    EXPECT_EQ (AtomicFile::write (target, newText (12000), error), AtomicFile::Problem::diskFull) << error;
    EXPECT_EQ (target.loadFileAsString(), first);
    EXPECT_EQ (othersBeside (target), juce::StringArray ("filler"));

    disk.empty();
    const auto second = newText (12000);
    EXPECT_EQ (AtomicFile::write (target, second, error), AtomicFile::Problem::none) << error;
    EXPECT_EQ (target.loadFileAsString(), second);
}

// A link that leads to no file is refused, whichever way it fails to: nothing is made where it
// leads (a synced folder not there at the moment), and the link stays as the user made it.
TEST (AtomicFileWrite, LinksThatLeadToNoFileAreRefusedAndKept)
{
    namespace fs = std::filesystem;
    struct Case
    {
        const char* what;
        std::function<void (const fs::path& link, const fs::path& elsewhere)> make;
        const char* said;
    };
    const Case cases[] = {
        { "a link to a missing file", [] (const fs::path& link, const fs::path& elsewhere) { fs::create_symlink (elsewhere / "gone.xml", link); },
          "does not exist" },
        { "a chain ending at a missing file",
          [] (const fs::path& link, const fs::path& elsewhere) {
              fs::create_symlink ("gone.xml", elsewhere / "hop.xml");
              fs::create_symlink (elsewhere / "hop.xml", link);
          },
          "does not exist" },
        { "a link to itself", [] (const fs::path& link, const fs::path&) { fs::create_symlink (link.filename(), link); }, "too many links" },
        { "two links to each other",
          [] (const fs::path& link, const fs::path& elsewhere) {
              fs::create_symlink (link, elsewhere / "back.xml");
              fs::create_symlink (elsewhere / "back.xml", link);
          },
          "too many links" },
        { "a link to a folder", [] (const fs::path& link, const fs::path& elsewhere) { fs::create_symlink (elsewhere, link); }, "not a file path" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TemporaryHome::wipe();
        const auto folder = TemporaryHome::root().getChildFile ("list"), elsewhere = TemporaryHome::root().getChildFile ("Synced");
        ASSERT_TRUE (folder.createDirectory().wasOk());
        ASSERT_TRUE (elsewhere.createDirectory().wasOk());
        const auto target = folder.getChildFile ("presets.xml");
        const auto link = fs::path (target.getFullPathName().toStdString());
        c.make (link, fs::path (elsewhere.getFullPathName().toStdString()));
        const auto leadsTo = fs::read_symlink (link);
        const auto before = TemporaryHome::root().findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no);

        juce::String error;
        EXPECT_EQ (AtomicFile::write (target, newText (100), error), AtomicFile::Problem::other);
        EXPECT_TRUE (error.contains (c.said)) << error;
        EXPECT_TRUE (fs::is_symlink (link));
        EXPECT_EQ (fs::read_symlink (link), leadsTo);
        EXPECT_EQ (TemporaryHome::root().findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no), before);
    }
}

// Another process replaces the file again and again while it is read, each time with a file of
// another size: every reading is one whole file, and parses.
TEST (AtomicFileRead, AFileReplacedWhileItIsReadIsReadWhole)
{
    TemporaryHome::wipe();
    const auto target = TemporaryHome::root().getChildFile ("presets.xml");
    // One small version and one large enough that reading it takes a while, most of it reading
    // rather than parsing: a rename lands inside a reading often.
    const juce::String versions[] = { newText (1000), "<LONG v=\"" + juce::String::repeatedString ("x", 3 * 1000 * 1000) + "\"/>" };
    juce::String error;
    ASSERT_TRUE (AtomicFile::writeText (target, versions[0], error));

    std::atomic<bool> stop { false };
    // Replaced as fast as a writer can: a new file renamed over the old, as every writer does
    // (without waiting for the disk, so that renames come often).
    std::thread replacer ([&] {
        const auto temporary = target.getSiblingFile ("replacement").getFullPathName().toStdString();
        for (int i = 0; ! stop.load(); ++i)
        {
            {
                std::ofstream out (temporary, std::ios::binary | std::ios::trunc);
                out << versions[i % 2].toStdString();
            }
            std::rename (temporary.c_str(), target.getFullPathName().toRawUTF8());
        }
    });

    constexpr int readings = 300;
    int failures = 0;
    juce::String firstFailure;
    for (int i = 0; i < readings; ++i)
        if (SafeXml::parseFile (target, error) == nullptr && failures++ == 0)
            firstFailure = error;
    stop = true;
    replacer.join();

    EXPECT_EQ (failures, 0) << firstFailure;
}

} // namespace atomic_file_tests
