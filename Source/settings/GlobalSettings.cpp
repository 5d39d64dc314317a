#include "settings/GlobalSettings.h"

#include "settings/LanguageManager.h"
#include "util/LogLine.h"

namespace
{
namespace Keys
{
constexpr const char* pluginIdentifier = "PluginIdentifier";
constexpr const char* pluginVersion = "PluginVersion";
constexpr const char* advancedOnly = "AdvancedOnly";
constexpr const char* theme = "GlobalTheme";
constexpr const char* bufferSize = "GlobalBufferSize";
constexpr const char* autoBuffer = "AutoBufferEnabled";
constexpr const char* detectionMode = "GlobalDetectionMode";
constexpr const char* autoDetection = "AutoDetectionEnabled";
constexpr const char* density = "GlobalDensity";
constexpr const char* autoDensity = "AutoDensityEnabled";
constexpr const char* faderOpacity = "GlobalFaderOpacity";
constexpr const char* autoFaderOpacity = "AutoFaderOpacityEnabled";
constexpr const char* languageIndex = "GlobalLanguageIndex";
constexpr const char* presetMode = "GlobalPresetMode";
constexpr const char* presetPath = "GlobalPresetPath";
} // namespace Keys

using quillmarsh::logging::log;

// The keys this store reads or writes, and the notice bookkeeping kept in the same file: a
// file crowded with other entries always keeps these. The notice bookkeeping is written as
// soon as it changes, so that a pop-up once shown stays recorded.
const GlobalSettingsFile::Rules& fileRules()
{
    static const GlobalSettingsFile::Rules rules {
        {
            Keys::pluginIdentifier, Keys::pluginVersion,  Keys::advancedOnly,     Keys::theme,
            Keys::bufferSize,       Keys::autoBuffer,     Keys::detectionMode,    Keys::autoDetection,
            Keys::density,          Keys::autoDensity,    Keys::faderOpacity,     Keys::autoFaderOpacity,
            Keys::languageIndex,    Keys::presetMode,     Keys::presetPath,
            GlobalSettings::noticePopupShownKey,          GlobalSettings::noticeLastCheckTimeKey,
        },
        { GlobalSettings::noticePopupShownKey, GlobalSettings::noticeLastCheckTimeKey },
    };
    return rules;
}

// Logs a callback's failure with the list's own texts.
auto logFailureWith (const char* exceptionText, const char* unknownText)
{
    return [exceptionText, unknownText] (const std::exception* e) {
        log (e != nullptr ? juce::String (exceptionText) + e->what() : juce::String (unknownText));
    };
}

} // namespace

// The host shuts the framework down, timer thread included, when it closes its last instance
// of the plug-in, while this store lives on. A delayed save still pending then would leave the
// file's save timer registered with a timer thread that is gone, and the next instance's
// changes would never be written; so a pending save is written at the shutdown instead.
// Created and deleted on the message thread.
class GlobalSettings::ShutdownFlush : private juce::DeletedAtShutdown
{
public:
    explicit ShutdownFlush (GlobalSettings& s) : owner (&s) {}

    ~ShutdownFlush() override
    {
        if (owner != nullptr)
            owner->flushAtShutdown();
    }

    GlobalSettings* owner;
};

GlobalSettings& GlobalSettings::getInstance()
{
    // Construction is thread-safe; a constructor that throws leaves the next call to retry.
    static GlobalSettings instance;
    return instance;
}

juce::PropertiesFile::Options GlobalSettings::makeOptions()
{
    juce::PropertiesFile::Options o;
    o.applicationName = pluginIdentifier;
    o.filenameSuffix = "quillmarsh_settings";
    o.folderName = {};
    o.osxLibrarySubFolder = "Quillmarsh/Preferences";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    o.millisecondsBeforeSaving = saveDelayMs;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;
    return o;
}

GlobalSettings::GlobalSettings()
    : options (makeOptions()),
      settingsFileRefused (GlobalSettingsFile::prepareForReading (options.getDefaultFile(), fileRules(), refusedFileKeptAs)),
      propertiesFile (std::make_unique<GlobalSettingsFile> (options, fileRules()))
{
    // Everything here is safe off the message thread: the file object has its own lock, and
    // the identity write and any repair are written at once, so no save timer is left pending.
    if (settingsFileRefused || ! propertiesFile->wasReadWhenMade())
        log ("GlobalSettings: Settings file could not be read, using defaults: "
             + propertiesFile->settingsPath().getFullPathName()
             + (refusedFileKeptAs != juce::File() ? " (kept as " + refusedFileKeptAs.getFullPathName() + ")" : juce::String()));

    propertiesFile->setValue (Keys::pluginIdentifier, juce::String (pluginIdentifier));
    propertiesFile->setValue (Keys::pluginVersion, juce::String (pluginVersion));
    [[maybe_unused]] const bool written = propertiesFile->writeChanges();

    loadValues();
}

GlobalSettings::~GlobalSettings()
{
    if (shutdownFlush != nullptr)
    {
        shutdownFlush->owner = nullptr;
        delete shutdownFlush;
    }
}

void GlobalSettings::armShutdownFlush()
{
    if (shutdownFlush == nullptr && propertiesFile->hasChanges())
        shutdownFlush = new ShutdownFlush (*this);
}

void GlobalSettings::flushAtShutdown()
{
    shutdownFlush = nullptr;
    // Writing stops the file's timer, so no stale timer is left for the next timer thread.
    [[maybe_unused]] const bool written = propertiesFile->writeChanges();
}

void GlobalSettings::loadValues()
{
    auto& file = *propertiesFile;

    advancedOnly = file.getBoolValue (Keys::advancedOnly, advancedOnly);
    globalTheme = file.getIntValue (Keys::theme, globalTheme);
    globalBufferSize = file.getIntValue (Keys::bufferSize, globalBufferSize);
    autoBufferEnabled = file.getBoolValue (Keys::autoBuffer, autoBufferEnabled);
    globalDetectionMode = file.getIntValue (Keys::detectionMode, globalDetectionMode);
    autoDetectionEnabled = file.getBoolValue (Keys::autoDetection, autoDetectionEnabled);
    globalDensity = file.getIntValue (Keys::density, globalDensity);
    autoDensityEnabled = file.getBoolValue (Keys::autoDensity, autoDensityEnabled);
    globalFaderOpacity = (float) file.getDoubleValue (Keys::faderOpacity, globalFaderOpacity);
    autoFaderOpacityEnabled = file.getBoolValue (Keys::autoFaderOpacity, autoFaderOpacityEnabled);

    loadLanguageIndex();

    globalPresetMode = file.getBoolValue (Keys::presetMode, globalPresetMode);
    globalPresetPath = file.getValue (Keys::presetPath, globalPresetPath);
}

void GlobalSettings::loadLanguageIndex()
{
    globalLanguageIndex = propertiesFile->getIntValue (Keys::languageIndex, 0);
    log ("GlobalSettings: Loaded language index from file = " + juce::String (globalLanguageIndex));

    if (LanguageManager::isValidLanguageIndex (globalLanguageIndex))
    {
        log ("GlobalSettings: Using loaded language index: " + juce::String (globalLanguageIndex));
        return;
    }

    log ("GlobalSettings: Invalid language index, forcing to English (0)");
    globalLanguageIndex = LanguageManager::English;
    propertiesFile->setValue (Keys::languageIndex, globalLanguageIndex);
    [[maybe_unused]] const bool written = propertiesFile->writeChanges();
}

void GlobalSettings::setGlobalLanguageIndex (int index)
{
    if (index == globalLanguageIndex)
        return;

    globalLanguageIndex = index;
    propertiesFile->setValue (Keys::languageIndex, index);
    armShutdownFlush();

    languageCallbacks.callEach (logFailureWith ("GlobalSettings Language callback exception: ",
                                                "GlobalSettings Language callback unknown exception"),
                                index);

    log ("Global language index set to: " + juce::String (index));
}

void GlobalSettings::setGlobalAdvancedOnly (bool shouldBeAdvancedOnly)
{
    if (shouldBeAdvancedOnly == advancedOnly)
        return;

    advancedOnly = shouldBeAdvancedOnly;
    propertiesFile->setValue (Keys::advancedOnly, shouldBeAdvancedOnly);
    armShutdownFlush();

    advancedOnlyCallbacks.callEach (logFailureWith ("GlobalSettings AdvancedOnly callback exception: ",
                                                    "GlobalSettings AdvancedOnly callback unknown exception"),
                                    shouldBeAdvancedOnly);

    // Called through a copy: a callback may reassign its own slot while it runs.
    if (auto callback = onAdvancedOnlyChanged)
        callGuarded ([&] { callback (shouldBeAdvancedOnly); },
                     logFailureWith ("GlobalSettings AdvancedOnly legacy callback exception: ",
                                     "GlobalSettings AdvancedOnly legacy callback unknown exception"));
}

void GlobalSettings::setGlobalTheme (ThemeType theme)
{
    if ((int) theme == globalTheme)
        return;

    globalTheme = (int) theme;
    propertiesFile->setValue (Keys::theme, globalTheme);
    armShutdownFlush();

    if (auto callback = onThemeChanged)
        callGuarded ([&] { callback (theme); },
                     logFailureWith ("GlobalSettings Theme callback exception: ",
                                     "GlobalSettings Theme callback unknown exception"));
}
