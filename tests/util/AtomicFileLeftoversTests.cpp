// What writes leave beside a file: the temporary of a write whose process has ended is found
// and removed, and never one whose writer may still be writing (another machine's among them);
// a copy kept of a file keeps its permissions.

#include "helpers/SharedHomeChildren.h"
#include "helpers/TemporaryHome.h"

#include "util/AtomicFile.h"
#include "util/UnreadableFile.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace atomic_file_leftovers_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace
{
juce::File folder()
{
    const auto made = TemporaryHome::root().getChildFile ("leftovers");
    EXPECT_TRUE (made.createDirectory().wasOk());
    return made;
}

// The temporary this process would write for the target, with its 8-digit process number
// replaced: a temporary of that process.
juce::File temporaryOf (const juce::File& target, pid_t process)
{
    const auto name = AtomicFile::temporaryFileFor (target).getFileName();
    const auto random = name.lastIndexOfChar ('-');
    const auto number = juce::String::toHexString ((juce::int64) process).paddedLeft ('0', 8);
    return target.getSiblingFile (name.substring (0, random - 8) + number + name.substring (random));
}

// A process that has ended: collected by its parent, or not yet (a zombie).
pid_t endedProcess (bool collected)
{
    const auto process = ::fork();
    if (process == 0)
        ::_exit (0);
    if (collected)
        ::waitpid (process, nullptr, 0);
    else
    {
        siginfo_t info {};
        ::waitid (P_PID, (id_t) process, &info, WEXITED | WNOWAIT);
    }
    return process;
}

// Another process, alive until it is let go.
struct LiveProcess
{
    LiveProcess()
    {
        if (::pipe (pipe) != 0)
            return;
        id = ::fork();
        if (id == 0)
        {
            char byte = 0;
            ::close (pipe[1]);
            [[maybe_unused]] const auto got = ::read (pipe[0], &byte, 1);
            ::_exit (0);
        }
        ::close (pipe[0]);
    }
    ~LiveProcess()
    {
        ::close (pipe[1]);
        ::waitpid (id, nullptr, 0);
    }
    int pipe[2] {};
    pid_t id = -1;
};

void age (const juce::File& file)
{
    ASSERT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::days (2)));
}
} // namespace

TEST (AtomicFileLeftovers, OnlyTheTemporariesOfWritesThatEndedCountAsLeftBehind)
{
    TemporaryHome::wipe();
    const auto target = folder().getChildFile ("presets.xml");
    const auto zombie = endedProcess (false);
    const LiveProcess live;
    ASSERT_GT (live.id, 0);

    struct Case
    {
        const char* what;
        std::function<juce::File()> make;
        bool ended;
    };
    const Case cases[] = {
        { "this process's", [&] { return AtomicFile::temporaryFileFor (target); }, false },
        { "another live process's", [&] { return temporaryOf (target, live.id); }, false },
        { "an ended process's", [&] { return temporaryOf (target, endedProcess (true)); }, true },
        { "an ended process's not yet collected", [&] { return temporaryOf (target, zombie); }, true },
        { "another machine's, fresh",
          [&] {
              const auto name = AtomicFile::temporaryFileFor (target).getFileName();
              const auto place = name.lastIndexOf (".tmp-") + 5;
              const auto other = name.substring (place, place + 8) == "00000000" ? "11111111" : "00000000";
              return target.getSiblingFile (name.replaceSection (place, 8, other));
          },
          false },
        { "an earlier version's, fresh", [&] { return target.getSiblingFile (".presets.xml.tmp-5eed"); }, false },
        { "an earlier version's, two days old",
          [&] {
              const auto file = target.getSiblingFile (".presets.xml.tmp-5eee");
              EXPECT_TRUE (file.replaceWithText ("x"));
              age (file);
              return file;
          },
          true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto temporary = c.make();
        if (! temporary.exists())
        {
            ASSERT_TRUE (temporary.replaceWithText ("x"));
        }
        EXPECT_TRUE (AtomicFile::isTemporaryFileNameFor (temporary.getFileName(), ".xml")) << temporary.getFileName();
        EXPECT_EQ (AtomicFile::isLeftByEndedWrite (temporary), c.ended) << temporary.getFileName();

        // Only the ended one is removed, and only beside its own target.
        const auto other = folder().getChildFile ("settings.xml");
        const auto otherTemporary = temporaryOf (other, endedProcess (true));
        ASSERT_TRUE (otherTemporary.replaceWithText ("x"));
        EXPECT_EQ (AtomicFile::removeEndedTemporariesOf (target), c.ended ? 1 : 0);
        EXPECT_EQ (temporary.exists(), ! c.ended);
        EXPECT_TRUE (otherTemporary.exists());
        temporary.deleteFile();
        otherTemporary.deleteFile();
    }
    ::waitpid (zombie, nullptr, 0);

    // A target that is a link: its writes' temporaries lie beside the file it leads to.
    const auto real = folder().getChildFile ("elsewhere").getChildFile ("real.xml");
    ASSERT_TRUE (real.create().wasOk());
    const auto link = folder().getChildFile ("linked.xml");
    ASSERT_TRUE (real.createSymbolicLink (link, true));
    const auto leftBehind = temporaryOf (real, endedProcess (true));
    ASSERT_TRUE (leftBehind.replaceWithText ("x"));
    EXPECT_EQ (AtomicFile::removeEndedTemporariesOf (link), 1);
    EXPECT_FALSE (leftBehind.exists());
}

// A write killed before its rename leaves its temporary behind. Of this machine, its process
// gone, it is removed at the next write; of another machine of the same host name sharing the
// home folder it stays, since no process of that machine can be asked about.
TEST (AtomicFileLeftovers, AKilledWritesTemporaryIsRemovedOnlyWhenItsMachineIsThisOne)
{
    struct Case
    {
        const char* machine;
        int removed;
    };
    for (const auto& c : { Case { "this", 1 }, Case { "another", 0 } })
    {
        SCOPED_TRACE (c.machine);
        TemporaryHome::wipe();
        const auto target = folder().getChildFile ("presets.xml");
        shared_home::Children child ("AtomicFileLeftoversChild.KilledBeforeItsRename", { c.machine });
        ASSERT_TRUE (child.started);
        const auto output = child.finish()[0];
        if (output.contains ("refused:"))
            GTEST_SKIP() << "no machine identity of its own for a process here: " << output.fromFirstOccurrenceOf ("refused:", true, false);

        ASSERT_EQ (target.getParentDirectory().findChildFiles (juce::File::findFiles, false, ".presets.xml.tmp-*").size(), 1) << output;
        EXPECT_EQ (AtomicFile::removeEndedTemporariesOf (target), c.removed);
    }
}

// Runs only as a child of the test above: a process of this machine or, in a mount namespace of
// its own with another machine identity, of another machine.
TEST (AtomicFileLeftoversChild, KilledBeforeItsRename)
{
    const auto homePath = shared_home::homeOfChild();
    if (homePath.isEmpty())
        GTEST_SKIP() << "started by AtomicFileLeftovers.AKilledWritesTemporaryIsRemovedOnlyWhenItsMachineIsThisOne";

    const juce::File home (homePath);
    if (shared_home::roleOfChild() == "another")
    {
        const auto identity = home.getChildFile ("machine-id");
        ASSERT_TRUE (identity.replaceWithText ("0123456789abcdef0123456789abcdef\n"));
        if (::unshare (CLONE_NEWNS) != 0 || ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount (identity.getFullPathName().toRawUTF8(), "/etc/machine-id", nullptr, MS_BIND, nullptr) != 0)
        {
            std::cout << "refused: " << std::strerror (errno) << std::endl;
            return;
        }
    }

    AtomicFile::setBeforeReplaceForTesting ([] (const juce::File&, const juce::File&) -> bool { std::_Exit (0); });
    juce::String error;
    [[maybe_unused]] const bool written = AtomicFile::writeText (home.getChildFile ("leftovers").getChildFile ("presets.xml"), "x", error);
}

TEST (AtomicFileLeftovers, ACopyKeepsTheOriginalsPermissions)
{
    for (const mode_t mode : { 0600u, 0640u, 0644u, 0400u })
    {
        SCOPED_TRACE (mode);
        TemporaryHome::wipe();
        const auto original = folder().getChildFile ("presets.xml");
        ASSERT_TRUE (original.replaceWithText ("<PRESETS/>"));
        ASSERT_EQ (::chmod (original.getFullPathName().toRawUTF8(), mode), 0);

        const auto copy = UnreadableFile::keepCopy (original, ".before-save-");
        ASSERT_TRUE (copy.existsAsFile());
        EXPECT_EQ (copy.loadFileAsString(), "<PRESETS/>");
        struct stat status {};
        ASSERT_EQ (::stat (copy.getFullPathName().toRawUTF8(), &status), 0);
        EXPECT_EQ (status.st_mode & 0777, mode);
    }
}

} // namespace atomic_file_leftovers_tests
