// Saving over a list or preset file that the user linked elsewhere or gave its own mode: the
// links stay and the file they lead to gets the new text, the mode stays, and a read-only file
// is refused, and the editor says why.

#include "editor/PresetWorkflowFixture.h"

#include "helpers/DialogResponder.h"
#include "helpers/LogCapture.h"
#include "helpers/PixelProbe.h"

#include "controls/DialogLayout.h"
#include "platform/FontPicker.h"
#include "settings/LanguageManager.h"

#include <filesystem>

#include <sys/stat.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace preset_file_links_and_modes_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace
{
namespace fs = std::filesystem;

struct TestLibrary : PresetManager
{
    TestLibrary() : PresetManager (presets::compiledFactoryPresetXml()) {}
};

juce::ValueTree valuesWith (double threshold)
{
    juce::ValueTree state ("PRESET");
    state.setProperty ("threshold", threshold, nullptr);
    state.setProperty ("category", "User", nullptr);
    return state;
}

fs::path pathOf (const juce::File& file)
{
    return fs::path (file.getFullPathName().toStdString());
}

int modeOf (const fs::path& path)
{
    struct stat status {};
    return ::stat (path.c_str(), &status) == 0 ? (int) (status.st_mode & 0777) : -1;
}

// Hidden files left beside a file: what an abandoned or misplaced temporary file would be.
juce::StringArray hiddenFilesBeside (const fs::path& file)
{
    juce::StringArray names;
    for (const auto& entry : fs::directory_iterator (file.parent_path()))
        if (const auto name = entry.path().filename().string(); name.front() == '.' && name.find (".lock") == std::string::npos)
            names.add (name);
    return names;
}

// How the user arranged the saved file before the next save; returns the file that holds the
// text (the link's end, or the file itself).
struct Arrangement
{
    const char* what;
    int mode;      // given to the file that holds the text
    int links;     // 0: a plain file; 1: a link to the file in a synced folder; 2: a chain of two
    bool refused;  // a read-only file is kept and the save fails
};

fs::path arrange (const Arrangement& a, const juce::File& saved)
{
    const auto file = pathOf (saved);
    auto holder = file;
    if (a.links > 0)
    {
        const auto synced = pathOf (TemporaryHome::root().getChildFile ("Synced"));
        fs::create_directories (synced);
        holder = synced / file.filename();
        fs::rename (file, holder);
        if (a.links == 1)
        {
            fs::create_symlink (holder, file);
        }
        else
        {
            // The first link is relative, as a user's "ln -s ../x" is, and leads to another link.
            const auto hop = pathOf (TemporaryHome::root().getChildFile ("Hop"));
            fs::create_directories (hop);
            fs::create_symlink (holder, hop / file.filename());
            fs::create_symlink (fs::relative (hop / file.filename(), file.parent_path()), file);
        }
    }
    fs::permissions (holder, (fs::perms) a.mode, fs::perm_options::replace);
    return holder;
}

const Arrangement arrangements[] = {
    { "a private file (0600)", 0600, 0, false },
    { "a file shared with the group (0664)", 0664, 0, false },
    { "a read-only file (0444)", 0444, 0, true },
    { "a link into a synced folder", 0640, 1, false },
    { "a chain of two links", 0640, 2, false },
    { "a link to a read-only file", 0444, 1, true },
};

struct Save
{
    const char* what;
    std::function<bool (PresetManager&, double threshold)> save;
    std::function<juce::File (PresetManager&)> file;
};

const Save saves[] = {
    { "the preset list", [] (PresetManager& l, double t) { return l.savePreset ("Keep", valuesWith (t)); },
      [] (PresetManager& l) { return l.getPresetFile(); } },
    { "a user preset file", [] (PresetManager& l, double t) { return l.savePresetToFile ("Keep", valuesWith (t), {}); },
      [] (PresetManager& l) { return l.findUserPresetFile ("Keep"); } },
};
} // namespace

TEST (PresetFileLinksAndModes, ASaveKeepsLinksAndModesAndRefusesReadOnlyFiles)
{
    for (const auto& s : saves)
        for (const auto& a : arrangements)
        {
            SCOPED_TRACE (std::string (s.what) + ", " + a.what);
            TemporaryHome::wipe();
            TestLibrary library;
            ASSERT_TRUE (s.save (library, -11.125));
            const auto saved = s.file (library);
            ASSERT_TRUE (saved.existsAsFile());

            const auto holder = arrange (a, saved);
            const auto linkBefore = a.links > 0 ? fs::read_symlink (pathOf (saved)) : fs::path();
            const auto textBefore = juce::File (holder.string()).loadFileAsString();

            LogCapture log;
            EXPECT_EQ (s.save (library, -22.375), ! a.refused);

            EXPECT_EQ (fs::is_symlink (pathOf (saved)), a.links > 0);
            if (a.links > 0)
            {
                EXPECT_EQ (fs::read_symlink (pathOf (saved)), linkBefore);
            }
            EXPECT_EQ (s.file (library), saved) << "the same file is found again";

            const auto text = juce::File (holder.string()).loadFileAsString();
            if (a.refused)
            {
                EXPECT_EQ (text, textBefore);
                EXPECT_EQ (library.lastSaveProblem(), presets::SaveProblem::readOnly);
                EXPECT_TRUE (log.lines().joinIntoString ("\n").contains (AtomicFile::readOnlyReason)) << log.lines().joinIntoString ("\n");
            }
            else
            {
                EXPECT_TRUE (text.contains ("-22.375")) << text;
                EXPECT_FALSE (text.contains ("-11.125")) << text;
                EXPECT_EQ (library.lastSaveProblem(), presets::SaveProblem::none);
            }
            EXPECT_EQ (modeOf (holder), a.mode);
            EXPECT_TRUE (hiddenFilesBeside (holder).isEmpty()) << hiddenFilesBeside (holder).joinIntoString (", ");
            EXPECT_TRUE (hiddenFilesBeside (pathOf (saved)).isEmpty()) << hiddenFilesBeside (pathOf (saved)).joinIntoString (", ");

            fs::permissions (holder, fs::perms::owner_write, fs::perm_options::add);
        }
}

// The user who saves over a preset made read-only is told so, in the editor's language, each
// line whole in the dialog, and the preset stays as it was.
using PresetReadOnly = PresetWorkflowTest;

TEST_F (PresetReadOnly, TheEditorSaysThePresetIsReadOnly)
{
    // The dialog's message text size.
    constexpr float messageFontHeight = 14.0f;

    const auto file = writePreset ({}, "My Piano", { { "threshold", "-27" } });
    const auto before = file.loadFileAsString();
    fs::permissions (pathOf (file), (fs::perms) 0444, fs::perm_options::replace);
    auto& e = openEditor();
    e.currentLoadedPresetName = "My Piano";

    for (int language = 0; language < LanguageManager::numLanguages; ++language)
    {
        SCOPED_TRACE (language);
        e.handleLanguageChanged (language);
        const auto expected = LanguageManager::getFileMessageTexts (language).presetReadOnly;
        {
            DialogResponder dialogs;
            e.savePreset();
            pumpMessages (100);
            ASSERT_EQ (dialogs.titles, juce::StringArray ("Save Failed"));
            EXPECT_EQ (dialogs.messages[0], expected);
        }
        EXPECT_EQ (file.loadFileAsString(), before);

        const auto lines = dialog::splitLines (expected);
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_LE (makeFontForText (FontOptions (messageFontHeight), lines[i]).getStringWidthFloat (lines[i]),
                       (float) dialog::messageRow (i, dialog::width).getWidth())
                << lines[i];

        // As the user sees it.
        e.savePreset();
        ASSERT_TRUE (pumpUntil ([&] { return e.activeDialog != nullptr; }));
        EXPECT_TRUE (writePng (renderComponent (*e.activeDialog, 2.0f),
                               "preset-files/read-only-" + LanguageManager::languageNames[(size_t) language].toLowerCase() + ".png"));
        e.activeDialog->press (ModernMessageDialog::ButtonKind::close);
        pumpMessages (50);
    }

    EXPECT_TRUE (LanguageManager::getFileMessageTexts (LanguageManager::English).presetReadOnly.contains ("read-only"));
    fs::permissions (pathOf (file), fs::perms::owner_write, fs::perm_options::add);
}

} // namespace preset_file_links_and_modes_tests
