#pragma once

#include "settings/GlobalSettingsFile.h"
#include "settings/ThemeTypes.h"
#include "util/ProductInfo.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Runs a callback and hands whatever it throws to onError: the exception, or null for
// anything that is not a standard exception. Nothing reaches the caller.
template <typename Function, typename OnError>
void callGuarded (Function&& function, OnError&& onError)
{
    try
    {
        function();
    }
    catch (const std::exception& e)
    {
        onError (&e);
    }
    catch (...)
    {
        onError (nullptr);
    }
}

// An ordered list of change callbacks whose clients each remove exactly the entry they
// added. Entries may be added or removed while the list is being called: a removed entry is
// not called any more, and an entry added during a call waits for the next one.
template <typename... Args>
class SettingsCallbackList
{
public:
    using Callback = std::function<void (Args...)>;
    using Id = int;

    // Appends a copy of the callback; keep the id to remove this entry later.
    [[nodiscard]] Id add (Callback callback)
    {
        entries.push_back ({ ++lastId, std::move (callback) });
        return lastId;
    }

    void remove (Id id)
    {
        for (auto& entry : entries)
        {
            if (entry.id == id)
            {
                entry.id = 0;
                entry.callback = nullptr;
            }
        }

        if (walkDepth == 0)
            compact();
    }

    [[nodiscard]] int size() const noexcept
    {
        int count = 0;
        for (const auto& entry : entries)
            count += entry.id != 0 ? 1 : 0;
        return count;
    }

    [[nodiscard]] bool isEmpty() const noexcept { return size() == 0; }

    // Calls every entry in order, each guarded by itself, so that one entry that throws
    // neither stops the others nor reaches the caller.
    template <typename OnError>
    void callEach (OnError&& onError, Args... args)
    {
        ++walkDepth;
        const auto end = entries.size();

        for (size_t i = 0; i < end; ++i)
        {
            // Copied, so that an entry removing itself cannot destroy the function it runs in.
            auto callback = entries[i].callback;
            if (callback != nullptr)
                callGuarded ([&] { callback (args...); }, onError);
        }

        if (--walkDepth == 0)
            compact();
    }

private:
    struct Entry
    {
        Id id = 0;
        Callback callback;
    };

    void compact()
    {
        entries.erase (std::remove_if (entries.begin(), entries.end(), [] (const Entry& e) { return e.id == 0; }),
                       entries.end());
    }

    std::vector<Entry> entries;
    Id lastId = 0;
    int walkDepth = 0;
};

// The plug-in's user preferences, one store per host process shared by every instance,
// kept in one settings file per user account. Setters and callbacks belong to the message
// thread; the store itself may be created on any thread.
class GlobalSettings
{
public:
    static constexpr const char* pluginIdentifier = "Quillmarsh";
    static constexpr const char* pluginVersion = quillmarsh::productVersion;
    static constexpr int saveDelayMs = 3000;
    // The notice bookkeeping's keys: the notices keep them in this store's file.
    static constexpr const char* noticePopupShownKey = "GlobalMessagePopupShown";
    static constexpr const char* noticeLastCheckTimeKey = "GlobalLastMessageCheckTime";

    // The process-wide store, created on first use by whichever thread asks first.
    [[nodiscard]] static GlobalSettings& getInstance();

    // Opens (and creates if needed) the settings file. The product goes through getInstance();
    // tests build their own stores against a temporary home folder.
    GlobalSettings();
    ~GlobalSettings();

    void setGlobalLanguageIndex (int index);
    void setGlobalAdvancedOnly (bool shouldBeAdvancedOnly);
    void setGlobalTheme (ThemeType theme);

    // The settings file's options; the framework derives the file's place from them
    // (on Linux ~/.Quillmarsh/Quillmarsh.quillmarsh_settings).
    [[nodiscard]] static juce::PropertiesFile::Options makeOptions();

    SettingsCallbackList<bool> advancedOnlyCallbacks;
    SettingsCallbackList<int> languageCallbacks;
    std::function<void (bool)> onAdvancedOnlyChanged;
    std::function<void (ThemeType)> onThemeChanged;
    // Installed by the editor for settings that only it changes; the store never calls them.
    std::function<void (int)> onBufferSizeChanged;
    std::function<void (int)> onDetectionModeChanged;
    std::function<void (VertexDensityMode)> onDensityChanged;
    std::function<void (float)> onFaderOpacityChanged;

    bool advancedOnly = false;
    int globalTheme = defaultThemeIndex;
    // Display and preset settings, read once at start and never written by the store.
    int globalBufferSize = 512;
    bool autoBufferEnabled = true;
    int globalDetectionMode = 1;
    bool autoDetectionEnabled = true;
    int globalDensity = VertexDensityLow;
    bool autoDensityEnabled = true;
    float globalFaderOpacity = 0.5f;
    bool autoFaderOpacityEnabled = true;
    bool globalPresetMode = false;
    juce::String globalPresetPath;
    int globalLanguageIndex = 0;

    juce::PropertiesFile::Options options;
    juce::File refusedFileKeptAs; // where a file that could not be read safely was moved
    bool settingsFileRefused = false; // the file on disk could not be read safely
    // Also used by the notice system for its own two keys, from its fetch thread.
    std::unique_ptr<GlobalSettingsFile> propertiesFile;

private:
    class ShutdownFlush;

    void loadValues();
    void loadLanguageIndex();
    void armShutdownFlush();
    void flushAtShutdown();

    ShutdownFlush* shutdownFlush = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSettings)
};
