#include "util/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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
    // Called outside the lock: a check may itself write files, as another process would at
    // that moment.
    AtomicFile::BeforeReplace check;
    {
        auto& slot = beforeReplaceSlot();
        const std::scoped_lock guard (slot.lock);
        check = slot.check;
    }
    return ! check || check (temporary, target);
}

[[nodiscard]] std::filesystem::path pathOf (const juce::File& file)
{
    return std::filesystem::path (file.getFullPathName().toStdString());
}
} // namespace

juce::String AtomicFile::leadingUtf8Bytes (const juce::String& text, int maximumBytes)
{
    if ((int) text.getNumBytesAsUTF8() <= maximumBytes)
        return text;

    int bytes = 0;
    auto p = text.getCharPointer();
    for (auto next = p; ! next.isEmpty(); p = next)
    {
        const auto c = next.getAndAdvance();
        const auto size = (int) juce::CharPointer_UTF8::getBytesRequiredFor (c);
        if (bytes + size > maximumBytes)
            break;
        bytes += size;
    }
    return juce::String (text.getCharPointer(), p);
}

juce::File AtomicFile::temporaryFileFor (const juce::File& target)
{
    const auto suffix = ".tmp-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    const auto room = maximumFileNameBytes - 1 - (int) suffix.getNumBytesAsUTF8();
    return target.getSiblingFile ("." + leadingUtf8Bytes (target.getFileName(), room) + suffix);
}

AtomicFile::Claim AtomicFile::createNew (const juce::File& file, juce::String& error)
{
    // "x": the open fails when the name exists, decided by the file system in one step.
    auto* handle = std::fopen (file.getFullPathName().toRawUTF8(), "wbx");
    if (handle == nullptr)
    {
        const auto code = errno;
        error = std::strerror (code);
        return code == EEXIST ? Claim::alreadyExists : Claim::failed;
    }

    std::fclose (handle);
    return Claim::created;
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
