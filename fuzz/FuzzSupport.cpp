#include "FuzzSupport.h"

#include "helpers/TemporaryHome.h"
#include "util/ProcessLock.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace quillmarsh::fuzz
{
namespace
{
// Readers log every refusal; at thousands of inputs a second that would drown the report.
struct SilentLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};
} // namespace

void initialise()
{
    static const bool done = [] {
        test::TemporaryHome::installForProcess();
        // Never shut down: libFuzzer ends the process from inside a run, with objects alive.
        static auto* const framework = new juce::ScopedJuceInitialiser_GUI();
        static auto* const logger = new SilentLogger();
        juce::ignoreUnused (framework);
        juce::Logger::setCurrentLogger (logger);
        return true;
    }();
    juce::ignoreUnused (done);
}

void fail (const juce::String& what)
{
    std::fprintf (stderr, "fuzz check failed: %s\n", what.toRawUTF8());
    std::fflush (stderr);
    std::abort();
}

juce::String textFrom (const std::string& bytes)
{
    const auto length = bytes.find ('\0');
    const auto text = bytes.substr (0, length);
    juce::String decoded;
    if (juce::CharPointer_UTF8::isValidString (text.data(), (int) text.size()))
        decoded = juce::String::fromUTF8 (text.data(), (int) text.size());
    else
        for (const auto byte : text)
            decoded += (juce::juce_wchar) (juce::uint8) byte;

    // Only characters XML can carry: nobody types a surrogate or a non-character.
    juce::String typed;
    for (auto p = decoded.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if ((c < 0xd800 || (c > 0xdfff && c < 0xfffe) || (c > 0xffff && c <= 0x10ffff)))
            typed += c;
    }
    return typed;
}

void writeFile (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    check (out.openedOk(), "cannot write " + file.getFullPathName());
    out.write (bytes.data(), bytes.size());
}

std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return { static_cast<const char*> (data.getData()), data.getSize() };
}

juce::StringArray snapshot (const juce::File& folder, const juce::File& except)
{
    juce::Array<juce::File> lockFolders;
    for (const auto& lock : ProcessLock::perUserLockFilesFor (folder.getChildFile (".any.lock")))
        lockFolders.add (lock.getParentDirectory());

    juce::StringArray entries;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        if (except != juce::File() && (file == except || file.isAChildOf (except)))
            continue;
        // The empty lock files that saves take across processes are no content of the library,
        // nor are the user's own lock folders that hold some of them.
        if (file.getFileName().startsWithChar ('.') && file.getFileName().endsWith (".lock"))
            continue;
        if (file.isDirectory() && std::any_of (lockFolders.begin(), lockFolders.end(), [&] (const juce::File& locks) {
                return file == locks || locks.isAChildOf (file);
            }))
            continue;
        auto entry = file.getRelativePathFrom (folder);
        if (file.existsAsFile())
            entry << " " << juce::String::toHexString ((juce::int64) std::hash<std::string>() (bytesOf (file)));
        entries.add (entry);
    }
    entries.sort (false);
    return entries;
}
} // namespace quillmarsh::fuzz
