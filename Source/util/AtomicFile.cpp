#include "util/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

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

// A temporary file's name ends in this and a random 64-bit number in hexadecimal.
constexpr const char* temporaryMarker = ".tmp-";
constexpr int hexDigitsOfRandomNumber = 16;
constexpr int maximumUtf8CharacterBytes = 4;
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
    const auto suffix = temporaryMarker + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    const auto room = maximumFileNameBytes - 1 - (int) suffix.getNumBytesAsUTF8();
    return target.getSiblingFile ("." + leadingUtf8Bytes (target.getFileName(), room) + suffix);
}

bool AtomicFile::isTemporaryFileNameFor (const juce::String& fileName, const juce::String& targetExtension)
{
    const auto marker = fileName.lastIndexOf (temporaryMarker);
    if (! fileName.startsWithChar ('.') || marker < 1)
        return false;

    const auto number = fileName.substring (marker + juce::String (temporaryMarker).length());
    if (number.isEmpty() || number.length() > hexDigitsOfRandomNumber || ! number.containsOnly ("0123456789abcdef"))
        return false;

    // A name cut to fit ends within one character of the longest file name.
    const bool cut = (int) fileName.getNumBytesAsUTF8() > maximumFileNameBytes - maximumUtf8CharacterBytes;
    return cut || fileName.substring (1, marker).endsWith (targetExtension);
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

namespace
{
struct WriteCallSlot
{
    std::mutex lock;
    AtomicFile::WriteCall call;
};

WriteCallSlot& writeCallSlot()
{
    static WriteCallSlot slot;
    return slot;
}

[[nodiscard]] AtomicFile::WriteCall currentWriteCall()
{
    auto& slot = writeCallSlot();
    const std::scoped_lock guard (slot.lock);
    return slot.call;
}

[[nodiscard]] bool isDiskFull (int code) noexcept
{
    return code == ENOSPC || code == EDQUOT;
}

[[nodiscard]] AtomicFile::Problem problemFor (int code, const juce::String& what, juce::String& error)
{
    if (isDiskFull (code))
    {
        error = AtomicFile::diskFullReason;
        return AtomicFile::Problem::diskFull;
    }
    error = what + ": " + juce::String (std::strerror (code));
    return AtomicFile::Problem::other;
}

// Writes every byte or says why not: write(2) may write fewer bytes than asked, and on a
// nearly full disk the rest then fails with ENOSPC.
[[nodiscard]] AtomicFile::Problem writeAll (int fd, const char* bytes, size_t count, juce::String& error)
{
    const auto call = currentWriteCall();
    while (count > 0)
    {
        const auto written = call ? call (fd, bytes, count) : ::write (fd, bytes, count);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return problemFor (errno, "write failed", error);
        }
        if (written == 0)
            // No progress and no error: the disk took nothing more, which is what a full one does.
            return problemFor (ENOSPC, "write failed", error);

        bytes += written;
        count -= (size_t) written;
    }
    return AtomicFile::Problem::none;
}

// Makes the rename itself last: without it a crash can bring back the old name's content.
void syncFolderOf (const juce::File& file)
{
    const auto folder = ::open (file.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }
}

// Writes the temporary file whole and synced; false (with the file still there) otherwise.
[[nodiscard]] AtomicFile::Problem writeTemporary (const juce::File& temporary, const std::string_view bytes, juce::String& error)
{
    const auto fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return problemFor (errno, "could not create " + temporary.getFullPathName(), error);

    auto problem = writeAll (fd, bytes.data(), bytes.size(), error);

    // Written blocks are only reserved on the disk once synced: some file systems report a
    // full disk here rather than at the write.
    if (problem == AtomicFile::Problem::none && ::fsync (fd) != 0)
        problem = problemFor (errno, "sync failed", error);

    struct stat status {};
    if (problem == AtomicFile::Problem::none && ::fstat (fd, &status) != 0)
        problem = problemFor (errno, "could not check the written file", error);
    else if (problem == AtomicFile::Problem::none && (size_t) status.st_size != bytes.size())
    {
        error = "the written file holds " + juce::String ((juce::int64) status.st_size) + " of "
                + juce::String ((juce::int64) bytes.size()) + " bytes";
        problem = AtomicFile::Problem::other;
    }

    if (::close (fd) != 0 && problem == AtomicFile::Problem::none)
        problem = problemFor (errno, "close failed", error);
    return problem;
}
} // namespace

AtomicFile::Problem AtomicFile::write (const juce::File& target, const juce::String& text, juce::String& error)
{
    if (target == juce::File() || target.isDirectory())
    {
        error = "not a file path: " + target.getFullPathName();
        return Problem::other;
    }

    const auto temporary = temporaryFileFor (target);
    const auto* utf8 = text.toRawUTF8();
    if (const auto problem = writeTemporary (temporary, std::string_view (utf8, text.getNumBytesAsUTF8()), error);
        problem != Problem::none)
    {
        temporary.deleteFile();
        return problem;
    }

    if (! mayReplace (temporary, target))
    {
        error = "write abandoned before the rename";
        temporary.deleteFile();
        return Problem::other;
    }

    // rename() replaces the target in one step: readers see the old file or the new one.
    std::error_code failure;
    std::filesystem::rename (pathOf (temporary), pathOf (target), failure);
    if (failure)
    {
        const auto problem = problemFor (failure.value(), "rename failed", error);
        temporary.deleteFile();
        return problem;
    }

    syncFolderOf (target);
    return Problem::none;
}

bool AtomicFile::writeText (const juce::File& target, const juce::String& text, juce::String& error)
{
    return write (target, text, error) == Problem::none;
}

bool AtomicFile::read (const juce::File& file, size_t maximumBytes, juce::MemoryBlock& data, juce::String& error)
{
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        error = errno == ENOENT ? juce::String ("file not found") : "file could not be read: " + juce::String (std::strerror (errno));
        return false;
    }

    // Read until the handle says the end, not up to a size asked of the path beforehand: the
    // path may name a newer file by then.
    data.reset();
    constexpr size_t chunkBytes = 64 * 1024;
    std::vector<char> chunk (chunkBytes);
    bool ok = true;
    for (;;)
    {
        const auto got = ::read (fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            error = "file could not be read: " + juce::String (std::strerror (errno));
            ok = false;
            break;
        }
        if (got == 0)
            break;
        if (data.getSize() + (size_t) got > maximumBytes)
        {
            error = "file too large";
            ok = false;
            break;
        }
        data.append (chunk.data(), (size_t) got);
    }
    ::close (fd);
    if (! ok)
        data.reset();
    return ok;
}

void AtomicFile::setWriteCallForTesting (WriteCall call)
{
    auto& slot = writeCallSlot();
    const std::scoped_lock guard (slot.lock);
    slot.call = std::move (call);
}

void AtomicFile::setBeforeReplaceForTesting (BeforeReplace check)
{
    auto& slot = beforeReplaceSlot();
    const std::scoped_lock guard (slot.lock);
    slot.check = std::move (check);
}
} // namespace quillmarsh
