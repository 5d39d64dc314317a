#include "helpers/TemporaryHome.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace quillmarsh::test
{
namespace
{
std::string& rootPath()
{
    static std::string path;
    return path;
}

std::string& runtimePath()
{
    static std::string path;
    return path;
}

void removeAtExit()
{
    for (const auto* path : { &rootPath(), &runtimePath() })
    {
        if (! path->empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all (*path, ignored);
        }
    }
}
} // namespace

void TemporaryHome::installForProcess()
{
    char pattern[] = "/tmp/quillmarsh-test-home-XXXXXX";
    const char* made = ::mkdtemp (pattern);
    if (made == nullptr)
        std::abort(); // never fall back to the real home folder

    rootPath() = made;
    ::setenv ("HOME", made, 1);
    ::setenv ("XDG_CONFIG_HOME", (rootPath() + "/.config").c_str(), 1);
    ::setenv ("XDG_DATA_HOME", (rootPath() + "/.local/share").c_str(), 1);
    ::setenv ("XDG_CACHE_HOME", (rootPath() + "/.cache").c_str(), 1);
    ::unsetenv ("XDG_DOCUMENTS_DIR");

    // The framework asks gsettings for the desktop theme; GLib would otherwise create its
    // dconf file in the home folder at some moment, under tests that compare that folder.
    char runtimePattern[] = "/tmp/quillmarsh-test-runtime-XXXXXX";
    if (const char* runtime = ::mkdtemp (runtimePattern))
    {
        runtimePath() = runtime;
        ::setenv ("XDG_RUNTIME_DIR", runtime, 1);
    }
    std::atexit (removeAtExit);
}

juce::File TemporaryHome::root()
{
    return juce::File (juce::String (rootPath()));
}

void TemporaryHome::wipe()
{
    const auto home = root();
    for (const auto& entry : home.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        entry.deleteRecursively();
}
} // namespace quillmarsh::test
