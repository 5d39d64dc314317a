#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <unordered_map>
#include <unordered_set>

// The settings file that every process of the user shares, in the framework's XML properties
// form, held in memory as the framework's properties file. The framework never reads or writes
// it: it is read without waiting, as every shared file is, and a write takes the lock every
// process takes, reads the file as it is on disk, applies only the keys this process changed
// since its last read or write, and replaces the file whole through the checked writer. Values then follow the file, so a key another process changed is never
// written back stale. Safe to use from several threads, as the framework's file is.
class GlobalSettingsFile : public juce::PropertiesFile
{
public:
    using KeySet = std::unordered_set<juce::String>;

    // Which keys a crowded file always keeps, and which are written as soon as they change
    // rather than after the options' save delay.
    struct Rules
    {
        KeySet alwaysKept;
        KeySet writtenAtOnce;
    };

    // Reads the file at the options' place (after prepareForReading), without the framework.
    GlobalSettingsFile (const Options& options, Rules rules);

    // Writes what is still pending.
    ~GlobalSettingsFile() override;

    // Writes this process's changes now; true when nothing is left to write. On failure the
    // failure is logged and the changes stay pending; the file on disk stays as it was unless it
    // was damaged and could be kept aside. A file that could not be read fails the write.
    bool writeChanges();

    // True while changes of this process wait to be written.
    [[nodiscard]] bool hasChanges() const;

    // Where the settings are read and written. The framework's own file object is given no
    // path, so that it never opens the file itself: its open waits for good where a pipe has
    // taken the file's place; its getFile() names no file.
    [[nodiscard]] const juce::File& settingsPath() const noexcept { return target; }

    // Whether the file could be read (or was not there) when this object was made.
    [[nodiscard]] bool wasReadWhenMade() const noexcept { return readWhenMade; }

    // A file read whole that cannot be parsed safely is moved aside, and one the framework would
    // not have written as it is is written back in its form, so the file stays one the framework
    // itself would read as it is. True when the file was refused; keptAs then names where it
    // went, and is invalid when it could not be moved: the file is then left as it is (never
    // deleted, and not written over until it has been moved aside). A file that could not be
    // read at all (no descriptor, no permission) is left as it is and logged.
    [[nodiscard]] static bool prepareForReading (const juce::File& file, const Rules& rules, juce::File& keptAs);

    // Of a file with very many entries (the framework files each one with a search through the
    // earlier ones) the always-kept keys stay, and only this many of the others.
    static constexpr int maximumOtherEntries = 256;

private:
    class DelayedWrite;

    // Fills the values from the file as the framework's reader would take them; false when
    // the file is there but could not be read or parsed.
    [[nodiscard]] bool readValues();
    void propertyChanged() override;
    // Records which keys differ from their last known values; true when one of them is to be
    // written at once.
    [[nodiscard]] bool noteChangedKeys();
    [[nodiscard]] bool writeChangesLocked();

    const juce::File target;
    bool readWhenMade = false;
    const int saveDelayMs;
    Rules rules;
    // The values as last read, written or set here: a value that differs was changed since.
    std::unordered_map<juce::String, juce::String> lastKnown;
    KeySet changedKeys;
    std::unique_ptr<DelayedWrite> delayedWrite;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSettingsFile)
};
