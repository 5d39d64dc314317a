#pragma once

#include "helpers/BuildPaths.h"
#include "helpers/SharedHomeChildren.h"
#include "helpers/TemporaryHome.h"

#include <juce_core/juce_core.h>

#include <dlfcn.h>

#include <cstdlib>
#include <memory>

namespace quillmarsh::test
{
// The preloaded shim's controls, found in a child process started with it (see
// childrenWithFailingChecks); null in any other process.
struct FailedCheck
{
    // The kinds of check, combined in `kinds`.
    static constexpr int accessChecks = 1; // access(2) in all its forms
    static constexpr int statChecks = 2;   // stat(2) and lstat(2) in all their forms
    // Every check from the nth on fails.
    static constexpr int everyOne = 0;

    using Arm = void (*) (const char* path, int nth, int error);
    using ArmKinds = void (*) (const char* path, int kinds, int nth, int times, int error);
    using Seen = int (*)();
    Arm arm = reinterpret_cast<Arm> (::dlsym (RTLD_DEFAULT, "quillmarsh_fail_check"));
    ArmKinds armKinds = reinterpret_cast<ArmKinds> (::dlsym (RTLD_DEFAULT, "quillmarsh_fail_checks"));
    Seen seen = reinterpret_cast<Seen> (::dlsym (RTLD_DEFAULT, "quillmarsh_checks_seen"));

    [[nodiscard]] bool isLoaded() const noexcept { return arm != nullptr && armKinds != nullptr && seen != nullptr; }
};

// The shim where the loader can find it: LD_PRELOAD splits its list at spaces and colons, so a
// build folder with either in its path lends a copy beside the temporary home, removed with it.
inline juce::String preloadableShim()
{
    const juce::File shim (build_paths::failedCheckShim());
    if (! shim.getFullPathName().containsAnyOf (" :"))
        return shim.getFullPathName();
    const auto home = TemporaryHome::root();
    const auto copy = home.getSiblingFile (home.getFileName() + "-failed-check.so");
    if (! copy.existsAsFile())
    {
        [[maybe_unused]] const bool copied = shim.copyFileTo (copy);
        std::atexit ([] {
            const auto root = TemporaryHome::root();
            [[maybe_unused]] const bool removed = root.getSiblingFile (root.getFileName() + "-failed-check.so").deleteFile();
        });
    }
    return copy.getFullPathName();
}

// Starts the child test `filter` once per role with the shim loaded.
inline std::unique_ptr<shared_home::Children> childrenWithFailingChecks (const char* filter, const juce::StringArray& roles)
{
    const juce::String asanBefore = std::getenv ("ASAN_OPTIONS") != nullptr ? std::getenv ("ASAN_OPTIONS") : "";
    // The shim comes before the sanitizer's runtime in the list of libraries.
    ::setenv ("ASAN_OPTIONS", (asanBefore + (asanBefore.isEmpty() ? "" : ":") + "verify_asan_link_order=0").toRawUTF8(), 1);
    ::setenv ("LD_PRELOAD", preloadableShim().toRawUTF8(), 1);
    auto children = std::make_unique<shared_home::Children> (filter, roles);
    ::unsetenv ("LD_PRELOAD");
    if (asanBefore.isEmpty())
        ::unsetenv ("ASAN_OPTIONS");
    else
        ::setenv ("ASAN_OPTIONS", asanBefore.toRawUTF8(), 1);
    return children;
}
} // namespace quillmarsh::test
