// The link and folder opener: which addresses it accepts, what it hands the opener, and
// that the real launcher passes each argument as it is, with no shell in between.

#include "platform/LinkOpener.h"
#include "helpers/LaunchRecorder.h"
#include "helpers/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace link_opener_tests
{

using quillmarsh::LinkOpener;
using namespace quillmarsh::test;

namespace
{
// A fresh folder of this test process, whose name starts with `prefix`.
juce::File freshTemporaryFolder (const juce::String& prefix)
{
    // The random 64-bit number keeps runs that share the temporary directory apart, and
    // getNonexistentChildFile steps on to another name if the first is taken. It only picks a
    // name, so the folder has to be created below.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile (prefix + juce::String (juce::Random::getSystemRandom().nextInt64()), {}, false);
    folder.createDirectory();
    return folder;
}
} // namespace

TEST (LinkOpener, AcceptsOnlyAbsoluteWebAddressesWithAHost)
{
    struct Case { juce::String address; bool accepted; };
    // The accepted rows come first; each later row breaks a rule, such as a scheme other than http
    // or https, an empty host, a port that is no number or has six digits, a host starting with a
    // dash, or a space, quote, backslash or control character. The last row is 3012 characters
    // long. The ü literal is split in two because the c of "cher" is a hex digit and would
    // otherwise be read as part of the \xbc escape.
    const Case cases[] = {
        { "https://tarnwicklab.com", true },
        { "http://example.com/path?q=1&r=2#part", true },
        { "HTTPS://Example.com/", true },
        { "https://user@example.com:8080/x", true },
        { "https://[::1]:8443/", true },
        { "https://sub-domain.example.co.uk/a_b/c-d.html", true },
        { juce::String::fromUTF8 ("https://b\xc3\xbc" "cher.example/"), true },
        { "", false },
        { "example.com", false },
        { "www.example.com/http", false },
        { "ftp://example.com", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "https://", false },
        { "https:///path", false },
        { "https://:80/", false },
        { "https://host:port/", false },
        { "https://host:123456/", false },
        { "https://-oProxyCommand=x/", false },
        { " https://example.com", false },
        { "https://example.com/a b", false },
        { "https://example.com/\ttab", false },
        { "https://example.com/\nnext", false },
        { "https://example.com/\"quoted\"", false },
        { "https://example.com/'single'", false },
        { "https://example.com/`id`", false },
        { "https://example.com/$(id)\\", false },
        { juce::String ("https://example.com/") + juce::String::charToString (0x7F), false },
        { juce::String ("https://example.com/") + juce::String::charToString (0x2028), false },
        { "https://exa mple.com", false },
        { "https://" + juce::String::repeatedString ("a", 3000) + ".com", false },
    };

    // The address is printed in quotes so that a leading space or an empty string shows in a
    // failure message.
    for (const auto& c : cases)
        EXPECT_EQ (LinkOpener::isAcceptableWebLink (c.address), c.accepted) << c.address.quoted();
}

TEST (LinkOpener, HandsAcceptedLinksAndFoldersToTheOpener)
{
    // Has to exist before the first call below, since the expectations at the end count every
    // launch of this test.
    LaunchRecorder launches;

    EXPECT_TRUE (LinkOpener::openWebLink ("https://tarnwicklab.com/manual"));
    EXPECT_FALSE (LinkOpener::openWebLink ("https://tarnwicklab.com/a b"));
    // Has no scheme, and on a command line it would read as an option instead of an address.
    EXPECT_FALSE (LinkOpener::openWebLink ("--help"));

    const auto root = freshTemporaryFolder ("opener-");
    // The name starts with a dash and holds a space, a semicolon and $( ), yet the folder is to be
    // accepted: its characters are harmless as long as the whole path travels as one argument.
    const auto folder = root.getChildFile ("-n folder; $(x)");
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_TRUE (LinkOpener::revealFolder (folder));
    EXPECT_FALSE (LinkOpener::revealFolder (folder.getChildFile ("missing")));

    const auto file = folder.getChildFile ("file.txt");
    ASSERT_TRUE (file.replaceWithText ("x"));
    EXPECT_FALSE (LinkOpener::revealFolder (file));

    // Six calls were made and two accepted, so the refused ones must have launched nothing. This
    // is an ASSERT because the lines below index both entries.
    ASSERT_EQ (launches.commands.size(), 2u);
    EXPECT_EQ (launches.commands[0], juce::StringArray ({ "xdg-open", "https://tarnwicklab.com/manual" }));
    EXPECT_EQ (launches.commands[1], juce::StringArray (juce::String ("xdg-open"), folder.getFullPathName()));
    // An absolute path starts with a slash, so the dash in the folder's own name cannot turn the
    // argument into an option.
    EXPECT_TRUE (launches.commands[1][1].startsWithChar ('/'));
    root.deleteRecursively();
}

TEST (LinkOpener, ReportsALauncherThatCouldNotStart)
{
    // With false the recorder plays a launcher that fails to start. The one recorded command shows
    // that the address passed the check and that the false result comes from the launch.
    LaunchRecorder failing (false);
    EXPECT_FALSE (LinkOpener::openWebLink ("https://tarnwicklab.com"));
    EXPECT_EQ (failing.commands.size(), 1u);
}

#if JUCE_LINUX
// The real launcher, with a stand-in xdg-open that writes down the arguments it was given.
TEST (LinkOpener, RealLauncherPassesArgumentsWithoutAShell)
{
    const auto bin = freshTemporaryFolder ("opener-bin-");
    ASSERT_TRUE (bin.isDirectory());
    const auto record = bin.getChildFile ("arguments.txt");
    const auto marker = bin.getChildFile ("pwned");

    const auto script = bin.getChildFile ("xdg-open");
    // The script writes the argument count, then one argument per line, to a .tmp file and renames
    // it. The wait below looks only for the record's existence, so writing it directly could let a
    // half-written file be read. The explicit "\n" keeps a carriage return out of the interpreter
    // line.
    ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record.getFullPathName() + ".tmp'\n"
                                         "mv '" + record.getFullPathName() + ".tmp' '" + record.getFullPathName() + "'\n",
                                         false, false, "\n"));
    ASSERT_TRUE (script.setExecutePermission (true));

    const auto oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    // The marker's path brings slashes into the name, so this is a chain of nested folders. A
    // shell reading the path would run one of the touch commands and create the marker.
    const auto folder = bin.getChildFile ("a b; touch " + marker.getFullPathName() + " $(touch " + marker.getFullPathName() + ")");
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_TRUE (LinkOpener::revealFolder (folder));
    EXPECT_TRUE (pumpUntil ([&] { return record.existsAsFile(); }));
    EXPECT_EQ (juce::StringArray::fromLines (record.loadFileAsString().trimEnd()),
               juce::StringArray (juce::String ("1"), folder.getFullPathName()));

    // Without this the old record would end the next wait at once, and the folder's arguments
    // would be compared with the link.
    record.deleteFile();
    // In a shell the & would end the command, so the address would arrive cut off after a=1.
    EXPECT_TRUE (LinkOpener::openWebLink ("https://tarnwicklab.com/?a=1&b=2#x"));
    EXPECT_TRUE (pumpUntil ([&] { return record.existsAsFile(); }));
    EXPECT_EQ (juce::StringArray::fromLines (record.loadFileAsString().trimEnd()),
               juce::StringArray ("1", "https://tarnwicklab.com/?a=1&b=2#x"));

    // Checked before the clean-up, because the marker would lie inside the folder deleted there.
    EXPECT_FALSE (marker.exists());

    setenv ("PATH", oldPath.toRawUTF8(), 1);
    bin.deleteRecursively();
}

TEST (LinkOpener, RealLauncherReportsAnOpenerThatCannotStart)
{
    const auto oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    const auto empty = freshTemporaryFolder ("empty-bin-");
    // PATH is replaced, not extended, so an installed xdg-open cannot be found either.
    setenv ("PATH", empty.getFullPathName().toRawUTF8(), 1);

    EXPECT_FALSE (LinkOpener::openWebLink ("https://tarnwicklab.com"));

    // Found, but its interpreter does not exist.
    const auto broken = empty.getChildFile ("xdg-open");
    ASSERT_TRUE (broken.replaceWithText ("#!/nonexistent/interpreter\n", false, false, "\n"));
    ASSERT_TRUE (broken.setExecutePermission (true));
    // Looking for an executable file in PATH would succeed here; a false result needs the failed
    // start itself to be reported back.
    EXPECT_FALSE (LinkOpener::openWebLink ("https://tarnwicklab.com"));

    setenv ("PATH", oldPath.toRawUTF8(), 1);
    empty.deleteRecursively();
}
#endif

} // namespace link_opener_tests
