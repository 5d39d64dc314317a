// "Save as..." while another process keeps the preset library locked, driven with real clicks:
// the busy box says so above every window, and once it is closed nothing stays modal and the
// editor takes the next click.

#include "editor/PresetWorkflowFixture.h"

#include "helpers/PixelProbe.h"
#include "helpers/SharedHomeChildren.h"
#include "helpers/XTestInput.h"

#include "controls/ModernMessageDialog.h"
#include "editor/EditorAlerts.h"
#include "util/ProcessLock.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace preset_busy_save_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;
using namespace quillmarsh::test::shared_home;

namespace
{
constexpr const char* heldFileName = "save-locks-held";
constexpr const char* releaseFileName = "release-save-locks";

// The open box of that kind, if any.
EditorAlerts::Window* openBox (EditorAlerts::Kind kind)
{
    for (const auto& handle : EditorAlerts::openWindows())
        if (auto* window = handle.getComponent(); window != nullptr && window->getKind() == kind && window->isShowing())
            return window;
    return nullptr;
}

juce::Button* buttonCaptioned (juce::Component& window, const juce::String& caption)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == caption)
            return button;
    return nullptr;
}

// The dropdown's open menu window, if it shows.
juce::Component* openMenu (const juce::Component& editor)
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c != &editor && c->isShowing() && c->getNumChildComponents() > 10)
            return c;
    return nullptr;
}

juce::Component* menuRow (juce::Component& menu, const juce::String& text)
{
    for (auto* child : menu.getChildren())
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle().trim() == text)
            return child;
    return nullptr;
}

class PresetBusySave : public PresetWorkflowTest
{
protected:
    // Another process keeps both of the library's locks until the test ends.
    void holdTheLibraryElsewhere()
    {
        holder = std::make_unique<Children> ("PresetSaveChild.HoldsTheSaveLocks", juce::StringArray { "holder" });
        ASSERT_TRUE (holder->started);
        ASSERT_TRUE (waitForFile (TemporaryHome::root().getChildFile (heldFileName)));
    }

    void TearDown() override
    {
        if (holder != nullptr)
        {
            EXPECT_TRUE (TemporaryHome::root().getChildFile (releaseFileName).create().wasOk());
            holder->finish();
            holder.reset();
        }
        PresetWorkflowTest::TearDown();
    }

    // The busy box stands above every window and says why; a real click on its OK closes it,
    // after which nothing is modal and a real click on the editor acts.
    void closeTheBusyBoxAndClickTheEditor (XTestInput& input, PluginEditor& e, const char* picture = nullptr)
    {
        EditorAlerts::Window* busy = nullptr;
        ASSERT_TRUE (pumpUntil ([&] { return (busy = openBox (EditorAlerts::Kind::message)) != nullptr; }));
        EXPECT_EQ (busy->getTitle(), "Save Failed");
        EXPECT_TRUE (busy->getMessage().contains ("another program is saving presets")) << busy->getMessage();
        EXPECT_TRUE (busy->isAlwaysOnTop());
        pumpMessages (100);
        if (picture != nullptr)
            writePng (renderComponent (*busy, 2.0f), picture);
        auto* close = buttonCaptioned (*busy, "OK");
        ASSERT_NE (close, nullptr);
        input.click (*close, close->getLocalBounds().getCentre());
        ASSERT_TRUE (pumpUntil ([&] { return EditorAlerts::openWindows().isEmpty(); }));
        pumpMessages (100);
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

        auto& hint = e.hintButton;
        const bool before = hint.getToggleState();
        input.click (hint, hint.getLocalBounds().getCentre());
        EXPECT_TRUE (pumpUntil ([&] { return hint.getToggleState() != before; })) << "the click after the busy box did nothing";
    }

    std::unique_ptr<Children> holder;
};
} // namespace

// "Save as..." from the dropdown's menu, the name taken with OK, all with real clicks.
TEST_F (PresetBusySave, AfterTheBusyBoxTheEditorTakesTheNextClick)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable()) << "needs an X display with XTest";
    auto& e = openEditor();
    holdTheLibraryElsewhere();

    input.click (e.presetDropdown, e.presetDropdown.getLocalBounds().getCentre());
    juce::Component* menu = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (menu = openMenu (e)) != nullptr; }));
    pumpMessages (100);
    auto* row = menuRow (*menu, "Save as...");
    ASSERT_NE (row, nullptr);
    // The menu highlights the row under the pointer on its own timer before a click takes it.
    input.moveTo (*row, row->getLocalBounds().getCentre().translated (-5, 0));
    pumpMessages (150);
    input.moveTo (*row, row->getLocalBounds().getCentre());
    pumpMessages (250);
    input.click (*row, row->getLocalBounds().getCentre());

    EditorAlerts::Window* nameWindow = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (nameWindow = openBox (EditorAlerts::Kind::nameInput)) != nullptr; }));
    pumpMessages (100);
    auto* ok = buttonCaptioned (*nameWindow, "OK");
    ASSERT_NE (ok, nullptr);
    input.click (*ok, ok->getLocalBounds().getCentre());

    closeTheBusyBoxAndClickTheEditor (input, e, "preset-workflow/save-as-busy.png");
    EXPECT_FALSE (userFolder().getChildFile ("My_Preset.qmp").exists());
}

// A host whose event loop runs the save before the answered name window has gone: the window
// is closed before the outcome shows, so it cannot stay modal under it.
TEST_F (PresetBusySave, ANameWindowLeftOpenDoesNotOutliveTheSave)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable()) << "needs an X display with XTest";
    auto& e = openEditor();
    holdTheLibraryElsewhere();

    const auto left = EditorAlerts::showPresetNameWindow ("Left Open", e, [] (int, const juce::String&) {});
    ASSERT_TRUE (pumpUntil ([&] { return left != nullptr && left->isShowing(); }));
    e.savePresetAsWithName ("Left Open", false);
    EXPECT_EQ (left, nullptr);

    closeTheBusyBoxAndClickTheEditor (input, e);
}

// A delete the library's lock keeps from the preset's file takes nothing and says so: the list
// entry of the same name going alone was reported as the preset deleted while its file stayed.
TEST_F (PresetBusySave, ADeleteKeptFromThePresetsFileTakesNotItsListEntryEither)
{
    const auto file = writePreset ({}, "Both", { { "threshold", "-30" } });
    addListPreset ("Both", { { "threshold", "-30" } });
    auto& e = openEditor();
    holder = std::make_unique<Children> ("PresetSaveChild.HoldsTheSaveLocks", juce::StringArray { "files" });
    ASSERT_TRUE (holder->started);
    ASSERT_TRUE (waitForFile (TemporaryHome::root().getChildFile (heldFileName)));

    e.currentLoadedPresetName = "Both";
    e.deletePreset();
    ASSERT_TRUE (pumpUntil ([&] { return e.activeDialog != nullptr && e.activeDialog->getTitle() == "Delete Preset"; }));
    e.activeDialog->press (ModernMessageDialog::ButtonKind::confirm);
    ASSERT_TRUE (pumpUntil ([&] { return e.activeDialog != nullptr && e.activeDialog->getTitle() != "Delete Preset"; }, 60000));
    EXPECT_EQ (e.activeDialog->getTitle(), "Delete Failed");
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (UserFolders::presetListFolder().getChildFile ("presets.xml").loadFileAsString().contains ("\"Both\""))
        << "the list entry went while the file stayed";
}

namespace
{
// Stands for a host whose opens of one path fail, from the nth on, `times` of them (0: every one).
class FailingOpens
{
public:
    FailingOpens (const juce::File& path, int nth, int times, int error)
    {
        ProcessLock::setDefaultWaitForTesting (shortLockWaitMs);
        // Counted outside the call: the lock runs a copy of it each time.
        ProcessLock::setOpenCallForTesting ([watched = path.getFullPathName(), nth, times, error, seen = std::make_shared<int> (0)] (
                                                const char* file, int flags, mode_t mode) {
            if (watched == file && ++*seen >= nth && (times == 0 || *seen < nth + times))
            {
                errno = error;
                return -1;
            }
            return ::open (file, flags, mode);
        });
    }

    ~FailingOpens()
    {
        ProcessLock::setOpenCallForTesting ({});
        ProcessLock::setDefaultWaitForTesting (0);
    }

    FailingOpens (const FailingOpens&) = delete;
    FailingOpens& operator= (const FailingOpens&) = delete;

private:
    // A save gives a lock that keeps failing up after this long, not the second a host waits.
    static constexpr int shortLockWaitMs = 50;
};

// The folder every library save and delete locks first.
juce::File libraryLockFolder()
{
    return ProcessLock::lockFileFor (UserFolders::userPresetsFolder()).getParentDirectory();
}
} // namespace

// A save whose host has run out of file handles says so: calling the library busy would have
// the user wait for another program that is not there.
TEST_F (PresetBusySave, ASaveOutOfFileHandlesNamesTheCause)
{
    writePreset ({}, "Handles", { { "threshold", "-30" } });
    auto& e = openEditor();
    {
        const FailingOpens outOfHandles (libraryLockFolder(), 1, 0, EMFILE);
        e.currentLoadedPresetName = "Handles";
        e.savePreset();
    }
    ASSERT_TRUE (pumpUntil ([&] { return e.activeDialog != nullptr; }, 60000));
    EXPECT_EQ (e.activeDialog->getTitle(), "Save Failed");
    const auto message = e.activeDialog->getMessage();
    EXPECT_TRUE (message.contains (std::strerror (EMFILE)) && ! message.contains ("another program")) << message;
    pumpMessages (100);
    writePng (renderComponent (*e.activeDialog, 2.0f), "preset-workflow/save-out-of-file-handles.png");
}

// A delete stopped by a lock it could not take (this user may not open the library's folder
// for a moment) says why; once it had deleted a file it says first every file it deleted: it
// never reports failure over files it removed.
TEST_F (PresetBusySave, AFailedDeleteSaysWhatItDeletedAndWhy)
{
    struct Case
    {
        const char* what;
        juce::StringArray folders; // the preset's files' folders ("" the top folder)
        int failedOpen;            // the open of the library's folder that is refused
    };
    const Case cases[] {
        { "refused in the category folder's pass, a file in the top folder", { "Kit", "" }, 1 },
        { "refused in the second category folder's pass", { "Kit", "Pads" }, 2 },
    };
    auto& e = openEditor();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Array<juce::File> files;
        for (const auto& folder : c.folders)
            files.add (writePreset (folder, "Twin", { { "threshold", "-12" } }));
        e.setupPresetDropdown();
        e.currentLoadedPresetName = "Twin";
        e.deletePreset();
        ASSERT_TRUE (pumpUntil ([&] { return e.activeDialog != nullptr && e.activeDialog->getTitle() == "Delete Preset"; }, 60000));
        {
            const FailingOpens refused (libraryLockFolder(), c.failedOpen, 1, EACCES);
            e.activeDialog->press (ModernMessageDialog::ButtonKind::confirm);
            ASSERT_TRUE (pumpUntil ([&] { return e.activeDialog != nullptr && e.activeDialog->getTitle() != "Delete Preset"; }, 60000));
        }
        const auto message = e.activeDialog->getMessage();
        const bool removedAny = std::any_of (files.begin(), files.end(), [] (const juce::File& file) { return ! file.existsAsFile(); });
        EXPECT_EQ (e.activeDialog->getTitle(), removedAny ? "Preset File Deleted" : "Delete Failed");
        EXPECT_TRUE (! removedAny || message.startsWith ("Preset 'Twin' was deleted from ")) << message;
        EXPECT_TRUE (message.contains (libraryLockFolder().getFullPathName()) && message.contains (std::strerror (EACCES))) << message;
        int left = 0;
        for (const auto& file : files)
        {
            if (file.existsAsFile())
                ++left;
            else
                EXPECT_TRUE (message.contains (file.getFullPathName())) << file.getFullPathName() << " was deleted unsaid:\n" << message;
        }
        EXPECT_GT (left, 0);
        pumpMessages (100);
        if (c.failedOpen > 1)
            writePng (renderComponent (*e.activeDialog, 2.0f), "preset-workflow/delete-stopped-after-deleting-one-file.png");
        e.activeDialog->press (ModernMessageDialog::ButtonKind::close);
        for (const auto& folder : c.folders)
            if (folder.isNotEmpty())
                userFolder().getChildFile (folder).deleteRecursively();
        userFolder().getChildFile ("Twin.qmp").deleteFile();
    }
}

// Runs only as a child of the tests above: keeps the library's locks (only the user files' one
// as "files") until told to let go.
TEST (PresetSaveChild, HoldsTheSaveLocks)
{
    const auto homePath = homeOfChild();
    if (homePath.isEmpty())
        GTEST_SKIP() << "started by PresetBusySave tests";

    const SilentLog silent;
    const juce::File home (homePath);
    useHome (home);
    const ProcessLock files (ProcessLock::lockFileFor (UserFolders::userPresetsFolder()), 0);
    std::optional<ProcessLock> list;
    if (roleOfChild() != "files")
        list.emplace (ProcessLock::lockFileFor (UserFolders::presetListFolder().getChildFile ("presets.xml")), 0);
    ASSERT_TRUE (files.isHeld() && (! list || list->isHeld()));
    ASSERT_TRUE (home.getChildFile (heldFileName).create().wasOk());
    ASSERT_TRUE (waitForFile (home.getChildFile (releaseFileName)));
}

} // namespace preset_busy_save_tests
