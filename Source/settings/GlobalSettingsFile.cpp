#include "settings/GlobalSettingsFile.h"

#include "util/AtomicFile.h"
#include "util/LogLine.h"
#include "util/PathStatus.h"
#include "util/ProcessLock.h"
#include "util/SafeXml.h"
#include "util/UnreadableFile.h"

#include <optional>
#include <utility>
#include <vector>

namespace
{
constexpr const char* documentTag = "PROPERTIES";
constexpr const char* entryTag = "VALUE";
constexpr const char* entryName = "name";
constexpr const char* entryValue = "val";

using quillmarsh::logging::log;

// The document with one entry per key, the value of its last entry in its first place (as
// the framework reads it), and only the entries the rules keep.
std::unique_ptr<juce::XmlElement> entriesToRead (const juce::XmlElement& document, const GlobalSettingsFile::Rules& rules)
{
    std::vector<std::unique_ptr<juce::XmlElement>> entries;
    std::unordered_map<juce::String, juce::XmlElement*> byName;
    int others = 0;

    for (const auto* entry : document.getChildWithTagNameIterator (entryTag))
    {
        const auto name = entry->getStringAttribute (entryName);
        if (name.isEmpty())
            continue;

        if (const auto found = byName.find (name); found != byName.end())
        {
            *found->second = *entry;
            continue;
        }

        if (rules.alwaysKept.count (name) == 0 && ++others > GlobalSettingsFile::maximumOtherEntries)
            continue;

        entries.push_back (std::make_unique<juce::XmlElement> (*entry));
        byName.emplace (name, entries.back().get());
    }

    // Added from the back: the element's own append walks its whole list each time.
    auto kept = std::make_unique<juce::XmlElement> (document.getTagName());
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        kept->prependChildElement (entry->release());
    return kept;
}

// The values of a document the framework would accept, as its reader takes them: an entry
// holding an element stands for that element's text.
std::optional<juce::StringPairArray> valuesOf (const juce::XmlElement& document, const GlobalSettingsFile::Rules& rules)
{
    if (! document.hasTagName (documentTag))
        return std::nullopt;

    juce::StringPairArray values (false);
    const auto kept = entriesToRead (document, rules);
    for (const auto* entry : kept->getChildWithTagNameIterator (entryTag))
    {
        const auto* element = entry->getFirstChildElement();
        values.set (entry->getStringAttribute (entryName),
                    element != nullptr ? element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                       : entry->getStringAttribute (entryValue));
    }
    return values;
}

// The text the framework writes for these values: a value that is itself XML is kept as an
// element. The safe reader decides that, since a value may come from outside (a notice's).
juce::String documentText (const juce::StringPairArray& values)
{
    juce::XmlElement document (documentTag);
    for (int i = 0; i < values.size(); ++i)
    {
        auto* entry = document.createNewChildElement (entryTag);
        entry->setAttribute (entryName, values.getAllKeys()[i]);

        juce::String notXml;
        if (auto element = quillmarsh::SafeXml::parse (values.getAllValues()[i], notXml))
            entry->addChildElement (element.release());
        else
            entry->setAttribute (entryValue, values.getAllValues()[i]);
    }
    return document.toString();
}

// The framework's file is told never to write: this class writes it.
juce::PropertiesFile::Options withoutFrameworkWrites (juce::PropertiesFile::Options options)
{
    options.doNotSave = true;
    return options;
}
} // namespace

// Writes the pending changes the save delay after the last of them, on the message thread.
class GlobalSettingsFile::DelayedWrite : public juce::Timer
{
public:
    explicit DelayedWrite (GlobalSettingsFile& f) : file (f) {}
    ~DelayedWrite() override { stopTimer(); }

private:
    void timerCallback() override { [[maybe_unused]] const bool written = file.writeChanges(); }

    GlobalSettingsFile& file;
};

GlobalSettingsFile::GlobalSettingsFile (const Options& o, Rules r)
    : juce::PropertiesFile (juce::File(), withoutFrameworkWrites (o)),
      target (o.getDefaultFile()),
      saveDelayMs (o.millisecondsBeforeSaving),
      rules (std::move (r)),
      delayedWrite (std::make_unique<DelayedWrite> (*this))
{
    const juce::ScopedLock sl (getLock());
    readWhenMade = readValues();
    const auto& values = getAllProperties();
    for (int i = 0; i < values.size(); ++i)
        lastKnown[values.getAllKeys()[i]] = values.getAllValues()[i];
}

bool GlobalSettingsFile::readValues()
{
    // Read as every other shared file is: the open never waits, and only a regular file is read.
    using Read = quillmarsh::SafeXml::FileDocument::State;
    const auto document = quillmarsh::SafeXml::readFile (target);
    if (document.state == Read::missing)
        return true;

    const auto values = document.root != nullptr ? valuesOf (*document.root, rules) : std::nullopt;
    if (! values.has_value())
        return false;

    getAllProperties() = *values;
    return true;
}

GlobalSettingsFile::~GlobalSettingsFile()
{
    delayedWrite->stopTimer();
    [[maybe_unused]] const bool written = writeChanges();
}

bool GlobalSettingsFile::hasChanges() const
{
    const juce::ScopedLock sl (getLock());
    return ! changedKeys.empty();
}

bool GlobalSettingsFile::writeChanges()
{
    const juce::ScopedLock sl (getLock());
    return writeChangesLocked();
}

void GlobalSettingsFile::propertyChanged()
{
    sendChangeMessage();

    const bool atOnce = noteChangedKeys();
    setNeedsToBeSaved (! changedKeys.empty());

    if (atOnce || saveDelayMs == 0)
        [[maybe_unused]] const bool written = writeChangesLocked();
    else if (saveDelayMs > 0)
        delayedWrite->startTimer (saveDelayMs);
}

bool GlobalSettingsFile::noteChangedKeys()
{
    const auto& values = getAllProperties();
    const auto& keys = values.getAllKeys();
    bool atOnce = false;
    const auto note = [&] (const juce::String& key) {
        changedKeys.insert (key);
        atOnce = atOnce || rules.writtenAtOnce.count (key) != 0;
    };

    for (int i = 0; i < keys.size(); ++i)
    {
        const auto& value = values.getAllValues()[i];
        if (const auto found = lastKnown.find (keys[i]); found == lastKnown.end() || found->second != value)
        {
            lastKnown[keys[i]] = value;
            note (keys[i]);
        }
    }

    if (lastKnown.size() <= (size_t) keys.size())
        return atOnce;

    // A key was removed: its removal is a change like any other.
    const KeySet present (keys.begin(), keys.end());
    for (auto entry = lastKnown.begin(); entry != lastKnown.end();)
    {
        if (present.count (entry->first) != 0)
        {
            ++entry;
            continue;
        }
        note (entry->first);
        entry = lastKnown.erase (entry);
    }
    return atOnce;
}

bool GlobalSettingsFile::writeChangesLocked()
{
    delayedWrite->stopTimer();
    if (changedKeys.empty())
        return true;

    bool keptAside = false;
    const auto failed = [this, &keptAside] (const juce::String& why) {
        log ("GlobalSettings: Settings could not be saved, "
             + juce::String (keptAside ? "and no file was written in place of the one kept aside: " : "the file was left as it was: ")
             + target.getFullPathName() + " (" + why + ")");
        return false;
    };

    if (target == juce::File())
        return failed ("it has no place");
    if (const auto made = quillmarsh::AtomicFile::createFolder (target.getParentDirectory()); made.failed())
        return failed ("its folder could not be made: " + made.getErrorMessage());
    quillmarsh::AtomicFile::removeEndedTemporariesOf (target);

    // Where no lock can be had anywhere the write goes on unlocked, as it did before there was one.
    const quillmarsh::ProcessLock acrossProcesses (quillmarsh::ProcessLock::lockFileFor (target));
    if (acrossProcesses.problem().isNotEmpty())
        return failed (acrossProcesses.problem());
    if (! acrossProcesses.isHeld() && ! acrossProcesses.isUnavailable())
        return failed ("another process kept the settings locked");

    auto& inMemory = getAllProperties();
    juce::StringPairArray merged (false);

    using Read = quillmarsh::SafeXml::FileDocument::State;
    const auto document = quillmarsh::SafeXml::readFile (target);
    // A read that failed tells nothing of what the file holds: every other key may be in it.
    if (document.state == Read::notRead)
        return failed (document.error);

    if (document.state != Read::missing)
    {
        auto onDisk = document.root != nullptr ? valuesOf (*document.root, rules) : std::nullopt;
        if (onDisk.has_value())
        {
            merged = *onDisk;
        }
        else
        {
            // Nothing on disk can be read back, so this process's whole set is the best there is,
            // written only once the damaged file is kept: until then the settings stay here.
            const auto keptAs = quillmarsh::UnreadableFile::keepAside (target);
            if (keptAs == juce::File())
                return failed ("it could not be read, and could not be kept aside; the settings are kept in memory");
            keptAside = true;
            log ("GlobalSettings: Settings file could not be read before saving: " + target.getFullPathName() + " (kept as "
                 + keptAs.getFullPathName() + ")");
            merged = inMemory;
        }
    }

    for (const auto& key : changedKeys)
    {
        if (inMemory.containsKey (key))
            merged.set (key, inMemory[key]);
        else
            merged.remove (juce::StringRef (key));
    }

    juce::String error;
    if (! quillmarsh::AtomicFile::writeText (target, documentText (merged), error))
        return failed (error);

    // This process now holds what the file holds.
    inMemory = merged;
    lastKnown.clear();
    for (int i = 0; i < merged.size(); ++i)
        lastKnown[merged.getAllKeys()[i]] = merged.getAllValues()[i];
    changedKeys.clear();
    setNeedsToBeSaved (false);
    return true;
}

bool GlobalSettingsFile::prepareForReading (const juce::File& file, const Rules& rules, juce::File& keptAs)
{
    // Anything but a missing file is read under the lock, where a check that could not look
    // is told apart from a file that is not there.
    if (quillmarsh::PathStatus::of (file).isMissing())
        return false;

    const quillmarsh::ProcessLock acrossProcesses (quillmarsh::ProcessLock::lockFileFor (file));

    using Read = quillmarsh::SafeXml::FileDocument::State;
    juce::MemoryBlock bytes;
    const auto document = quillmarsh::SafeXml::readFile (file, quillmarsh::SafeXml::defaultMaxBytes, &bytes);
    if (document.state == Read::missing)
        return false;
    if (document.state == Read::notRead)
    {
        // Not damage: the file stays for the next process, or the next write, that can read it.
        log ("GlobalSettings: Settings file could not be read, left as it was: " + file.getFullPathName() + " ("
             + document.error + ")");
        return false;
    }

    const auto& xml = document.root;
    juce::String error;
    if (xml == nullptr)
    {
        // Never deleted: where no copy can be kept now, the file stays as it is, no write goes
        // over it, and the next write or start tries again.
        keptAs = quillmarsh::UnreadableFile::keepAside (file);
        if (keptAs == juce::File())
            log ("GlobalSettings: Settings file could not be read and could not be kept aside, left as it was: "
                 + file.getFullPathName());
        return true;
    }

    // Rewritten only while no other process can be writing it; otherwise the framework reads
    // the file as it is, which the safe reader has just accepted.
    if (! acrossProcesses.isHeld())
        return false;

    // Compared with the bytes read: a second open of the path could meet what is there by then.
    if (const auto text = entriesToRead (*xml, rules)->toString();
        bytes != juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()))
        [[maybe_unused]] const bool written = quillmarsh::AtomicFile::writeText (file, text, error);
    return false;
}
