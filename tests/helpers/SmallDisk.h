#pragma once

#include <juce_core/juce_core.h>

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace quillmarsh::test
{
// A real, small disk (a tmpfs) mounted over a folder for the life of the object, and filled on
// demand to its last byte: what a user with a nearly full disk has. Mounting needs the rights
// root has; without them `mounted()` is false and the reason says why.
class SmallDisk
{
public:
    SmallDisk (const juce::File& folder, int kibibytes) : where (folder)
    {
        where.createDirectory();
        const auto options = "size=" + std::to_string (kibibytes) + "k";
        if (::mount ("tmpfs", where.getFullPathName().toRawUTF8(), "tmpfs", 0, options.c_str()) == 0)
            isMounted = true;
        else
            reason = std::string ("mount: ") + std::strerror (errno);
    }

    ~SmallDisk()
    {
        if (isMounted)
            ::umount2 (where.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    [[nodiscard]] bool mounted() const noexcept { return isMounted; }
    [[nodiscard]] const std::string& whyNot() const noexcept { return reason; }

    // Bytes still free for file data.
    [[nodiscard]] long long freeBytes() const
    {
        struct statvfs status {};
        if (::statvfs (where.getFullPathName().toRawUTF8(), &status) != 0)
            return -1;
        return (long long) status.f_bavail * (long long) status.f_frsize;
    }

    // Takes the free space with a filler file but for about `leaveBytes`, so that the next write
    // of more than that is cut short by the disk: part of it fits, the rest fails.
    void fill (long long leaveBytes = 0)
    {
        const auto fd = ::open (where.getChildFile ("filler").getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0)
            return;
        char block[512] {};
        while (freeBytes() > leaveBytes && ::write (fd, block, sizeof (block)) > 0)
        {
        }
        while (leaveBytes == 0 && ::write (fd, block, 1) > 0)
        {
        }
        ::close (fd);
    }

    // Gives the space back.
    void empty() const { where.getChildFile ("filler").deleteFile(); }

private:
    juce::File where;
    bool isMounted = false;
    std::string reason;

    JUCE_DECLARE_NON_COPYABLE (SmallDisk)
};

// A real ext4 file system with 128-byte inodes, whose time stamps step by whole seconds as those
// of FAT and exFAT drives, HFS+ and some network file systems do, made in an image file and
// mounted over a folder through a loop device for the life of the object. Needs mkfs.ext4 and
// the rights root has; without them `mounted()` is false and the reason says why.
class SecondStampDisk
{
public:
    SecondStampDisk (const juce::File& folder, const juce::File& image) : where (folder)
    {
        where.createDirectory();
        {
            juce::FileOutputStream out (image);
            if (! out.openedOk() || ! out.setPosition (imageBytes - 1) || ! out.writeByte (0))
            {
                reason = "no image file at " + image.getFullPathName().toStdString();
                return;
            }
        }
        if (! run ({ "mkfs.ext4", "-q", "-F", "-I", "128", image.getFullPathName() })
            || ! run ({ "mount", "-o", "loop", image.getFullPathName(), where.getFullPathName() }))
            return;
        isMounted = true;
    }

    ~SecondStampDisk()
    {
        if (isMounted)
            ::umount2 (where.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    [[nodiscard]] bool mounted() const noexcept { return isMounted; }
    [[nodiscard]] const std::string& whyNot() const noexcept { return reason; }

private:
    static constexpr int imageBytes = 4 * 1024 * 1024;

    bool run (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        if (! process.start (command))
        {
            reason = command[0].toStdString() + " could not be started";
            return false;
        }
        const auto output = process.readAllProcessOutput();
        if (process.waitForProcessToFinish (60000) && process.getExitCode() == 0)
            return true;
        reason = command.joinIntoString (" ").toStdString() + ": " + output.trim().toStdString();
        return false;
    }

    juce::File where;
    bool isMounted = false;
    std::string reason;

    JUCE_DECLARE_NON_COPYABLE (SecondStampDisk)
};
} // namespace quillmarsh::test
