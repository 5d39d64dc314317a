// Which user preset files the editor opens, as the kernel reports each opening (inotify): its
// own opening reads each preset file once, and a save or a ">" afterwards opens only the file
// it writes or loads, and the file just saved until its time stamps can be trusted, however
// many presets the folder holds.

#include "editor/PresetWorkflowFixture.h"

#include "helpers/AlertResponder.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <map>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace preset_file_reads_tests
{

using namespace quillmarsh::test;

namespace
{
constexpr int presetsInFolder = 60;
// Longer than the library waits before it trusts a time stamp: files just written are looked
// at again until then, as a change within the file system's clock step would not show.
constexpr int settleMs = 400;

juce::String nameOf (int i) { return "Preset " + juce::String (i); }
juce::String fileNameOf (int i) { return quillmarsh::presets::fileNameFor (nameOf (i)) + ".qmp"; }

// Counts the openings of the files in one folder from the moment it is made.
class OpenedFiles
{
public:
    explicit OpenedFiles (const juce::File& folder) : fd (::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
    {
        watch = ::inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_OPEN);
    }
    ~OpenedFiles() { ::close (fd); }

    [[nodiscard]] bool isWatching() const noexcept { return fd >= 0 && watch >= 0; }

    // The openings since the last call, by file name.
    std::map<juce::String, int> take()
    {
        std::map<juce::String, int> opened;
        alignas (inotify_event) char buffer[64 * 1024];
        for (ssize_t got; (got = ::read (fd, buffer, sizeof (buffer))) > 0;)
            for (ssize_t at = 0; at < got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);
                if (event->len > 0)
                    ++opened[juce::String::fromUTF8 (event->name)];
                at += (ssize_t) sizeof (inotify_event) + event->len;
            }
        return opened;
    }

private:
    int fd = -1, watch = -1;
};

// The preset files among the opened ones (temporaries of a save are not preset files).
std::map<juce::String, int> presetFilesAmong (const std::map<juce::String, int>& opened)
{
    std::map<juce::String, int> files;
    for (const auto& [name, times] : opened)
        if (name.endsWith (".qmp") && ! name.startsWithChar ('.'))
            files.emplace (name, times);
    return files;
}

using PresetFileReads = PresetWorkflowTest;

TEST_F (PresetFileReads, EachActionOpensOnlyTheFilesItNeeds)
{
    for (int i = 0; i < presetsInFolder; ++i)
        writePreset ({}, nameOf (i), { { "threshold", juce::String (-20 - i % 30) } });
    pumpMessages (settleMs);
    OpenedFiles opened (userFolder());
    ASSERT_TRUE (opened.isWatching());
    AlertResponder alerts;

    auto& e = openEditor();
    const auto atOpening = presetFilesAmong (opened.take());
    EXPECT_EQ ((int) atOpening.size(), presetsInFolder);
    for (const auto& [name, times] : atOpening)
        EXPECT_EQ (times, 1) << name;

    struct Case
    {
        const char* what;
        std::function<void()> act;
        std::map<juce::String, int> expected;
    };
    const int saved = presetsInFolder / 2;
    const Case cases[] = {
        { "Save preset: the preset's own file, checked once before it is replaced; the list rebuilt after it takes the name written",
          [&] {
              e.currentLoadedPresetName = nameOf (saved);
              e.savePreset();
          },
          { { fileNameOf (saved), 1 } } },
        { "\">\" right after: the next preset's file, loaded, and the saved one, whose stamps are too new to trust",
          [&] { e.loadNextPreset(); },
          { { fileNameOf (saved), 1 }, { fileNameOf (saved + 1), 1 } } },
        { "\">\" once the saved file has settled: read once more, now that its stamps can be trusted",
          [&] {
              pumpMessages (settleMs);
              opened.take();
              e.loadNextPreset();
          },
          { { fileNameOf (saved), 1 }, { fileNameOf (saved + 2), 1 } } },
        { "\">\" after that: only the next preset's file",
          [&] { e.loadNextPreset(); },
          { { fileNameOf (saved + 3), 1 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.act();
        EXPECT_EQ (presetFilesAmong (opened.take()), c.expected);
    }
    EXPECT_EQ (e.currentLoadedPresetName, nameOf (saved + 3));
    EXPECT_EQ (alerts.titles, juce::StringArray { "Preset Saved" });
}
} // namespace
} // namespace preset_file_reads_tests
