#pragma once

#include "helpers/SharedHomeChildren.h"
#include "helpers/TemporaryHome.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace quillmarsh::test
{
// Hosts of another user than the test's, for tests run as root: a child process that becomes
// a user who owns the shared home and nothing else.

// Makes this process another user's, with no groups of root's; false where that is refused.
[[nodiscard]] inline bool becomeUser (uid_t uid)
{
    return ::setgroups (0, nullptr) == 0 && ::setgid ((gid_t) uid) == 0 && ::setuid (uid) == 0;
}

// A child started as that user's host: its own temporary folders go first (as that user it could
// not remove them at exit), then it becomes the user and works in the shared home.
[[nodiscard]] inline bool becomeUserIn (const juce::File& home, uid_t uid)
{
    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"))
        juce::File (juce::String (runtime)).deleteRecursively();
    TemporaryHome::root().deleteRecursively();
    ::unsetenv ("XDG_RUNTIME_DIR");
    if (! becomeUser (uid))
        return false;
    shared_home::useHome (home);
    ::setenv ("XDG_CACHE_HOME", home.getChildFile (".cache").getFullPathName().toRawUTF8(), 1);
    return true;
}

// A uid and gid no account uses, for a user that owns the shared home and nothing else.
[[nodiscard]] inline uid_t unusedUid()
{
    constexpr uid_t firstTried = 47000;
    uid_t uid = firstTried;
    while (::getpwuid (uid) != nullptr || ::getgrgid ((gid_t) uid) != nullptr)
        ++uid;
    return uid;
}

// Whether a child of this process may become that user (a container may refuse it).
[[nodiscard]] inline bool mayBecome (uid_t uid)
{
    const auto child = ::fork();
    if (child == 0)
        ::_exit (becomeUser (uid) ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid (child, &status, 0) == child && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

// Makes the folder and everything in it that user's (links themselves, not what they lead to).
inline void giveTo (const juce::File& folder, uid_t uid)
{
    const auto owner = [uid] (const std::filesystem::path& path) { return ::lchown (path.c_str(), uid, (gid_t) uid) == 0; };
    ASSERT_TRUE (owner (folder.getFullPathName().toStdString()));
    for (const auto& entry : std::filesystem::recursive_directory_iterator (folder.getFullPathName().toStdString()))
        ASSERT_TRUE (owner (entry.path())) << entry.path();
}
} // namespace quillmarsh::test
