#include "util/AtomicFile.h"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace quillmarsh
{
namespace
{
struct BeforeReplaceSlot
{
    std::mutex lock;
    AtomicFile::BeforeReplace check;
};

BeforeReplaceSlot& beforeReplaceSlot()
{
    static BeforeReplaceSlot slot;
    return slot;
}

[[nodiscard]] bool mayReplace (const juce::File& temporary, const juce::File& target)
{
    auto& slot = beforeReplaceSlot();
    const std::scoped_lock guard (slot.lock);
    return ! slot.check || slot.check (temporary, target);
}

[[nodiscard]] std::filesystem::path pathOf (const juce::File& file)
{
    return std::filesystem::path (file.getFullPathName().toStdString());
}
} // namespace

juce::File AtomicFile::temporaryFileFor (const juce::File& target)
{
    const auto suffix = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    return target.getSiblingFile ("." + target.getFileName() + ".tmp-" + suffix);
}

bool AtomicFile::writeText (const juce::File& target, const juce::String& text, juce::String& error)
{
    if (target == juce::File() || target.isDirectory())
    {
        error = "not a file path: " + target.getFullPathName();
        return false;
    }

    const auto temporary = temporaryFileFor (target);

    {
        juce::FileOutputStream out (temporary);
        if (! out.openedOk())
        {
            error = out.getStatus().getErrorMessage();
            return false;
        }

        const auto written = out.writeText (text, false, false, nullptr);
        out.flush(); // reaches the disk before the rename makes it the target

        if (! written || out.getStatus().failed())
        {
            error = out.getStatus().failed() ? out.getStatus().getErrorMessage() : juce::String ("write failed");
            temporary.deleteFile();
            return false;
        }
    }

    if (! mayReplace (temporary, target))
    {
        error = "write abandoned before the rename";
        temporary.deleteFile();
        return false;
    }

    // rename() replaces the target in one step: readers see the old file or the new one.
    std::error_code failure;
    std::filesystem::rename (pathOf (temporary), pathOf (target), failure);
    if (failure)
    {
        error = failure.message();
        temporary.deleteFile();
        return false;
    }

    return true;
}

void AtomicFile::setBeforeReplaceForTesting (BeforeReplace check)
{
    auto& slot = beforeReplaceSlot();
    const std::scoped_lock guard (slot.lock);
    slot.check = std::move (check);
}
} // namespace quillmarsh
