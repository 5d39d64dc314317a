#include "util/AtomicFile.h"

#include "util/PathStatus.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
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

// Paths are UTF-8 bytes on the systems the product runs on.
[[nodiscard]] juce::String textOf (const std::filesystem::path& path)
{
    return juce::String::fromUTF8 (path.c_str());
}

// A temporary file's name ends in this, the writer's machine and process namespace (a hash),
// its process id and a random 64-bit number, all in hexadecimal of fixed width. Temporaries of
// earlier versions end in the marker and the random number alone.
constexpr const char* temporaryMarker = ".tmp-";
constexpr int hexDigitsOfWriterPlace = 8;
constexpr int hexDigitsOfProcessId = 8;
constexpr int hexDigitsOfRandomNumber = 16;
constexpr int maximumUtf8CharacterBytes = 4;

// The smallest block a read starts with: enough for a file whose size the system does not tell.
constexpr size_t minimumReadBlockBytes = 4096;

// How long a temporary whose writer cannot be asked must lie untouched before it counts as
// left by an ended write: a write takes seconds at most.
constexpr juce::int64 unknownWriterAgeMs = 24 * 60 * 60 * 1000;

[[nodiscard]] juce::String fixedHex (juce::uint64 value, int digits)
{
    return juce::String::toHexString ((juce::int64) value).paddedLeft ('0', digits).getLastCharacters (digits);
}

// Where the system keeps the identity of the machine, in the order asked: the host name alone
// is shared by machines set up alike, and every machine's main process namespace reads the same.
// The boot's identity stands in where neither file exists: a temporary of an earlier boot then
// waits its 24 hours, as any writer's this process cannot ask.
constexpr const char* machineIdentityFiles[] { "/etc/machine-id", "/var/lib/dbus/machine-id",
                                               "/proc/sys/kernel/random/boot_id" };

[[nodiscard]] juce::String machineIdentity()
{
    for (const auto* path : machineIdentityFiles)
        if (const auto identity = juce::File (path).loadFileAsString().trim(); identity.isNotEmpty())
            return identity;
    return {};
}

// This process's machine and process namespace: a process id means this process only there.
[[nodiscard]] const juce::String& writerPlace()
{
    static const juce::String place = [] {
        char host[256] = {};
        ::gethostname (host, sizeof (host) - 1);
        char space[128] = {};
        [[maybe_unused]] const auto length = ::readlink ("/proc/self/ns/pid", space, sizeof (space) - 1);
        const auto hash = (machineIdentity() + "/" + juce::String::fromUTF8 (host) + "/" + juce::String::fromUTF8 (space)).hashCode64();
        return fixedHex ((juce::uint64) hash, hexDigitsOfWriterPlace);
    }();
    return place;
}

[[nodiscard]] juce::String temporarySuffix()
{
    return temporaryMarker + writerPlace() + "-" + fixedHex ((juce::uint64) ::getpid(), hexDigitsOfProcessId) + "-"
           + fixedHex ((juce::uint64) juce::Random::getSystemRandom().nextInt64(), hexDigitsOfRandomNumber);
}

[[nodiscard]] int temporarySuffixBytes()
{
    return (int) juce::String (temporaryMarker).length() + hexDigitsOfWriterPlace + 1 + hexDigitsOfProcessId + 1
           + hexDigitsOfRandomNumber;
}

[[nodiscard]] bool isHex (const juce::String& text, int minimumDigits, int maximumDigits)
{
    return text.length() >= minimumDigits && text.length() <= maximumDigits && text.containsOnly ("0123456789abcdef");
}

// The writer named in a temporary's ending (what follows the marker).
struct Writer
{
    bool named = false; // false: an earlier version's temporary, which names no writer
    juce::String place;
    pid_t processId = 0;
};

[[nodiscard]] bool parseEnding (const juce::String& ending, Writer& writer)
{
    if (isHex (ending, 1, hexDigitsOfRandomNumber))
        return true;

    const auto parts = juce::StringArray::fromTokens (ending, "-", "");
    if (parts.size() != 3 || ! isHex (parts[0], hexDigitsOfWriterPlace, hexDigitsOfWriterPlace)
        || ! isHex (parts[1], hexDigitsOfProcessId, hexDigitsOfProcessId)
        || ! isHex (parts[2], hexDigitsOfRandomNumber, hexDigitsOfRandomNumber))
        return false;
    writer = { true, parts[0], (pid_t) parts[1].getHexValue64() };
    return true;
}

// Whether that process of this machine has ended. A process that ended but was not yet
// collected by its parent writes no more: it counts as ended.
[[nodiscard]] bool hasEnded (pid_t processId)
{
    if (processId <= 0)
        return false;
    if (::kill (processId, 0) != 0)
        return errno == ESRCH;

    const auto status = juce::File ("/proc/" + juce::String ((int) processId) + "/stat").loadFileAsString();
    const auto state = status.fromLastOccurrenceOf (")", false, false).trimStart();
    return state.startsWithChar ('Z') || state.startsWithChar ('X');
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
    const auto room = maximumFileNameBytes - 1 - temporarySuffixBytes();
    return target.getSiblingFile ("." + leadingUtf8Bytes (target.getFileName(), room) + temporarySuffix());
}

bool AtomicFile::isTemporaryFileNameFor (const juce::String& fileName, const juce::String& targetExtension)
{
    const auto marker = fileName.lastIndexOf (temporaryMarker);
    if (! fileName.startsWithChar ('.') || marker < 1)
        return false;

    Writer writer;
    if (! parseEnding (fileName.substring (marker + juce::String (temporaryMarker).length()), writer))
        return false;

    // A name cut to fit ends within one character of the longest file name.
    const bool cut = (int) fileName.getNumBytesAsUTF8() > maximumFileNameBytes - maximumUtf8CharacterBytes;
    return cut || fileName.substring (1, marker).endsWith (targetExtension);
}

bool AtomicFile::isLeftByEndedWrite (const juce::File& temporary)
{
    const auto name = temporary.getFileName();
    const auto marker = name.lastIndexOf (temporaryMarker);
    Writer writer;
    if (! name.startsWithChar ('.') || marker < 1
        || ! parseEnding (name.substring (marker + juce::String (temporaryMarker).length()), writer))
        return false;

    if (writer.named && writer.place == writerPlace())
        return hasEnded (writer.processId);

    const auto modified = temporary.getLastModificationTime();
    return modified != juce::Time() && (juce::Time::getCurrentTime() - modified).inMilliseconds() > unknownWriterAgeMs;
}

juce::Array<juce::File> AtomicFile::temporariesIn (const juce::File& folder, const std::function<bool (const juce::String&)>& check)
{
    juce::Array<juce::File> found;
    std::error_code failure;
    for (std::filesystem::directory_iterator entry (pathOf (folder), failure), end; ! failure && entry != end;
         entry.increment (failure))
    {
        const auto name = textOf (entry->path().filename());
        if (name.startsWithChar ('.') && name.contains (temporaryMarker) && check (name) && ! entry->is_symlink (failure))
            found.add (juce::File (textOf (entry->path())));
        failure.clear();
    }
    return found;
}

juce::Array<juce::File> AtomicFile::removeEnded (const juce::Array<juce::File>& temporaries)
{
    juce::Array<juce::File> removed;
    juce::String error;
    for (const auto& file : temporaries)
        if (PathStatus::ofLinkItself (file).isFile() && isLeftByEndedWrite (file) && remove (file, error) == Removal::removed)
            removed.add (file);
    return removed;
}

int AtomicFile::removeEndedTemporariesOf (const juce::File& target)
{
    // A write lays its temporary beside the file the target's links lead to.
    std::error_code failure;
    auto real = std::filesystem::weakly_canonical (pathOf (target), failure);
    if (failure)
        real = pathOf (target);

    const auto room = maximumFileNameBytes - 1 - temporarySuffixBytes();
    const auto prefix = "." + leadingUtf8Bytes (textOf (real.filename()), room) + temporaryMarker;
    const auto temporaries = temporariesIn (juce::File (textOf (real.parent_path())),
                                            [&prefix] (const juce::String& name) { return name.startsWith (prefix); });
    return removeEnded (temporaries).size();
}

juce::Result AtomicFile::createFolder (const juce::File& folder)
{
    // A folder that could not be looked at may well be there: making it would only fail later.
    if (const auto status = PathStatus::of (folder); status.isFolder())
        return juce::Result::ok();
    else if (status.kind == PathStatus::Kind::unknown)
        return juce::Result::fail (status.problem (folder));

    if (const auto parent = folder.getParentDirectory(); parent != folder)
        if (const auto made = createFolder (parent); made.failed())
            return made;

    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0777) == 0)
        return juce::Result::ok();
    const auto code = errno;
    // Another process made it between the check and the mkdir.
    if (code == EEXIST && PathStatus::of (folder).isFolder())
        return juce::Result::ok();
    return juce::Result::fail (juce::String (std::strerror (code)));
}

AtomicFile::Removal AtomicFile::remove (const juce::File& file, juce::String& error)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return Removal::missing;
    if (::unlink (path.toRawUTF8()) == 0)
        return Removal::removed;
    const auto code = errno;
    if (meansMissing (code))
        return Removal::missing;
    error = "could not remove " + path + ": " + juce::String (std::strerror (code));
    return Removal::failed;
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

// The file a write replaces: where the target's links lead, with what it must keep.
struct Destination
{
    juce::File file;
    bool exists = false;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t permissions = 0;
};

// Text files have no use for the set-id and sticky bits; only the permissions are kept.
constexpr mode_t keptModeBits = 0777;

// Follows the target's links to the file at their end. A link that leads nowhere is refused
// rather than followed by a new file: its end may be a synced or removable folder that is not
// there at the moment, and a file made in its place, or over the link, would hide the user's.
[[nodiscard]] AtomicFile::Problem findDestination (const juce::File& target, Destination& destination, juce::String& error)
{
    auto path = pathOf (target);
    for (int linksFollowed = 0;; ++linksFollowed)
    {
        struct stat status {};
        if (::lstat (path.c_str(), &status) != 0)
        {
            const auto code = errno;
            if (code == ENOENT && linksFollowed > 0)
            {
                error = "the link " + target.getFullPathName() + " leads to " + textOf (path)
                        + ", which does not exist";
                return AtomicFile::Problem::other;
            }
            if (code != ENOENT)
                return problemFor (code, "could not check " + textOf (path), error);

            destination = { target };
            return AtomicFile::Problem::none;
        }

        if (S_ISLNK (status.st_mode))
        {
            if (linksFollowed == AtomicFile::maximumLinksFollowed)
            {
                error = "too many links from " + target.getFullPathName();
                return AtomicFile::Problem::other;
            }

            std::error_code failure;
            auto next = std::filesystem::read_symlink (path, failure);
            // A relative link counts from the real folder that holds it.
            if (! failure && next.is_relative())
                next = std::filesystem::canonical (path.parent_path(), failure) / next;
            if (failure)
                return problemFor (failure.value(), "could not follow the link " + textOf (path), error);
            path = next;
            continue;
        }

        if (! S_ISREG (status.st_mode))
        {
            error = "not a file path: " + textOf (path);
            return AtomicFile::Problem::other;
        }

        // The folder as the system resolves it: a ".." after a linked folder must not be read as text.
        auto file = target;
        if (linksFollowed > 0)
        {
            std::error_code failure;
            const auto folder = std::filesystem::canonical (path.parent_path(), failure);
            if (failure)
                return problemFor (failure.value(), "could not follow the link " + target.getFullPathName(), error);
            file = juce::File (textOf (folder / path.filename()));
        }

        // Root passes every permission check, so the mode is read, not only asked about.
        if ((status.st_mode & S_IWUSR) == 0 || (::access (path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS)))
        {
            error = AtomicFile::readOnlyReason;
            return AtomicFile::Problem::readOnly;
        }

        destination = { file, true, status.st_uid, status.st_gid, (mode_t) (status.st_mode & keptModeBits) };
        return AtomicFile::Problem::none;
    }
}

// Gives the new file what the replaced one had, before any byte is written, so that a private
// file is never readable by others, not even for a moment.
[[nodiscard]] AtomicFile::Problem keepOwnerAndMode (int fd, const Destination& destination, juce::String& error)
{
    if (! destination.exists)
        return AtomicFile::Problem::none;

    // The owner can be kept only by root, the group only by its members: the mode matters most.
    if (::fchown (fd, destination.owner, destination.group) != 0)
        [[maybe_unused]] const auto groupKept = ::fchown (fd, (uid_t) -1, destination.group);
    if (::fchmod (fd, destination.permissions) != 0)
        return problemFor (errno, "could not keep the file's permissions", error);
    return AtomicFile::Problem::none;
}

// Writes the temporary file whole and synced; false (with the file still there) otherwise.
[[nodiscard]] AtomicFile::Problem writeTemporary (const juce::File& temporary, const Destination& destination,
                                                  const std::string_view bytes, juce::String& error)
{
    const auto fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return problemFor (errno, "could not create " + temporary.getFullPathName(), error);

    auto problem = keepOwnerAndMode (fd, destination, error);
    if (problem == AtomicFile::Problem::none)
        problem = writeAll (fd, bytes.data(), bytes.size(), error);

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

namespace
{
// This write's own temporary, given up: what is left of it is removed by the next write there.
void discard (const juce::File& temporary)
{
    juce::String error;
    [[maybe_unused]] const auto removal = AtomicFile::remove (temporary, error);
}
} // namespace

AtomicFile::Problem AtomicFile::write (const juce::File& target, const juce::String& text, juce::String& error)
{
    if (target == juce::File() || target.isDirectory())
    {
        error = "not a file path: " + target.getFullPathName();
        return Problem::other;
    }

    Destination destination;
    if (const auto problem = findDestination (target, destination, error); problem != Problem::none)
        return problem;

    // Beside the file the links lead to: a rename cannot cross file systems, and one over the
    // link would replace the link.
    const auto& file = destination.file;
    const auto temporary = temporaryFileFor (file);
    const auto* utf8 = text.toRawUTF8();
    if (const auto problem = writeTemporary (temporary, destination, std::string_view (utf8, text.getNumBytesAsUTF8()), error);
        problem != Problem::none)
    {
        discard (temporary);
        return problem;
    }

    if (! mayReplace (temporary, file))
    {
        error = "write abandoned before the rename";
        discard (temporary);
        return Problem::other;
    }

    // rename() replaces the file in one step: readers see the old file or the new one.
    std::error_code failure;
    std::filesystem::rename (pathOf (temporary), pathOf (file), failure);
    if (failure)
    {
        const auto problem = problemFor (failure.value(), "rename failed", error);
        discard (temporary);
        return problem;
    }

    syncFolderOf (file);
    return Problem::none;
}

bool AtomicFile::writeText (const juce::File& target, const juce::String& text, juce::String& error)
{
    return write (target, text, error) == Problem::none;
}

AtomicFile::Reading AtomicFile::read (const juce::File& file, size_t maximumBytes, juce::MemoryBlock& data, juce::String& error)
{
    data.reset();
    // Without O_NONBLOCK the open of a pipe waits for a writer, and of some devices for the device.
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
    {
        const auto code = errno;
        const bool missing = meansMissing (code);
        error = missing ? juce::String ("file not found") : "file could not be read: " + juce::String (std::strerror (code));
        return missing ? Reading::missing : Reading::failed;
    }

    struct stat status {};
    if (::fstat (fd, &status) != 0)
    {
        error = "file could not be read: " + juce::String (std::strerror (errno));
        ::close (fd);
        return Reading::failed;
    }
    if (! S_ISREG (status.st_mode))
    {
        error = S_ISDIR (status.st_mode) ? "a folder, not a file" : "not a regular file (a pipe, socket or device)";
        ::close (fd);
        return S_ISDIR (status.st_mode) ? Reading::folder : Reading::notAFile;
    }

    // One byte more than the file may hold shows a file that is too large. The block is sized
    // from the file (a small block stays below the allocator's threshold for mapping memory,
    // which costs a system call each way), and grows by doubling for a file that grows while it
    // is read. It reads until the handle says the end, not up to a size asked of the path: the
    // path may name a newer file by then.
    const auto cap = maximumBytes < std::numeric_limits<size_t>::max() ? maximumBytes + 1 : maximumBytes;
    const auto sizeNow = status.st_size > 0 ? (size_t) status.st_size : size_t (0);
    data.setSize (std::min (cap, std::max (sizeNow + 1, minimumReadBlockBytes)), false);

    size_t used = 0;
    auto reading = Reading::whole;
    for (;;)
    {
        if (used == data.getSize())
            data.setSize (std::min (cap, 2 * data.getSize()), false);
        const auto got = ::read (fd, static_cast<char*> (data.getData()) + used, data.getSize() - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            error = "file could not be read: " + juce::String (std::strerror (errno));
            reading = Reading::failed;
            break;
        }
        if (got == 0)
            break;
        used += (size_t) got;
        if (used > maximumBytes)
        {
            error = "file too large";
            reading = Reading::tooLarge;
            break;
        }
    }
    ::close (fd);
    if (reading == Reading::whole)
        data.setSize (used);
    else
        data.reset();
    return reading;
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
