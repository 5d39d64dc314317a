// Every message box the editor shows sits centred on the editor (kept on the editor's screen),
// wherever the editor is, not on the middle of the screen; and it goes when the editor closes.

#include "editor/PresetWorkflowFixture.h"

#include "editor/EditorAlerts.h"
#include "helpers/GlyphRecorder.h"
#include "helpers/PixelProbe.h"
#include "helpers/XTestInput.h"

#include <X11/keysym.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace editor_alert_placement_tests
{

using namespace quillmarsh::test;

namespace
{
using AlertPlacement = PresetWorkflowTest;

// The box with this title on the screen now, if there is one.
EditorAlerts::Window* boxTitled (const juce::String& title)
{
    for (const auto& handle : EditorAlerts::openWindows())
        if (auto* box = handle.getComponent(); box != nullptr && box->getTitle() == title && box->isShowing())
            return box;
    return nullptr;
}

// Answers the Save-as name window as a person does: the name in its field, then Return.
void answerNameWindow (XTestInput& input, const juce::String& name)
{
    ASSERT_TRUE (pumpUntil ([] { return boxTitled ("Save Preset As") != nullptr; }));
    auto* window = boxTitled ("Save Preset As");
    window->setFieldText (name);
    input.focus (*window);
    pumpMessages (50);
    input.key (XK_Return);
}

// The screen around the editor at half size: the editor and the box where they stand on it.
juce::Image pictureOfTheScreen (PluginEditor& e, juce::Component& box)
{
    const auto screen = e.getParentMonitorArea();
    constexpr float scale = 0.5f;
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) screen.getWidth() * scale),
                       juce::roundToInt ((float) screen.getHeight() * scale), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff3a4a5a));
    g.addTransform (juce::AffineTransform::translation ((float) -screen.getX(), (float) -screen.getY()).scaled (scale));
    for (auto* c : { (juce::Component*) &e, &box })
        g.drawImageAt (renderComponent (*c), c->getScreenX(), c->getScreenY());
    return image;
}

TEST_F (AlertPlacement, EveryBoxIsCentredOnTheEditorWhereverItStands)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    auto& e = openEditor();
    const auto screen = e.getParentMonitorArea();

    struct Box
    {
        const char* title;
        std::function<void()> raise;
    };
    int takes = 0; // each save a new name, so no overwrite question comes first
    const Box boxes[] = {
        { "Preset Saved", [&] { e.savePresetAs(); answerNameWindow (input, "Kick Take " + juce::String (++takes)); } },
        { "Invalid Name", [&] { e.savePresetAs(); answerNameWindow (input, "Kick Drum"); } },
        { "Undo", [&] { e.undoHistory.clear(); e.undoLastAction(); } },
        { "Restore Factory Presets", [&] { choose (e, "Restore Factory Presets"); } },
    };

    // Near the screen's top left corner, then hanging past its right edge: the middle of the
    // screen is far from the middle of the editor either way.
    struct Placement
    {
        const char* name;
        juce::Point<int> topLeft;
    };
    const Placement placements[] = {
        { "top-left", e.getScreenPosition() },
        { "past-right-edge", { screen.getRight() - e.getWidth() / 3, screen.getY() + 40 } },
    };
    for (const auto& where : placements)
    {
        e.setTopLeftPosition (where.topLeft);
        e.toFront (false);
        pumpMessages (50);
        for (const auto& b : boxes)
        {
            SCOPED_TRACE (juce::String (where.name) + ": " + b.title);
            b.raise();
            ASSERT_TRUE (pumpUntil ([&] { return boxTitled (b.title) != nullptr; }));
            pumpMessages (50);
            auto* box = boxTitled (b.title);
            EXPECT_EQ (box->getOwner(), &e);

            // Centred on the editor; near the screen's edge moved in only as far as the
            // framework's margin for windows asks.
            constexpr int frameworkScreenMargin = 12;
            const auto expected = juce::Rectangle<int> (box->getWidth(), box->getHeight())
                                      .withCentre (e.getScreenBounds().getCentre())
                                      .constrainedWithin (screen.reduced (frameworkScreenMargin));
            EXPECT_LE (box->getScreenBounds().getCentre().getDistanceFrom (expected.getCentre()), 1)
                << "box at " << box->getScreenBounds().toString() << ", editor at " << e.getScreenBounds().toString();
            EXPECT_TRUE (screen.contains (box->getScreenBounds()));
            if (juce::String (b.title) == "Preset Saved")
            {
                EXPECT_TRUE (writePng (pictureOfTheScreen (e, *box), "real-use-2/preset-saved-box-" + juce::String (where.name) + ".png"));
            }

            box->answer (0);
            pumpMessages (50);
        }
    }

    // A box still open when the editor closes goes with it.
    e.undoHistory.clear();
    e.undoLastAction();
    ASSERT_TRUE (pumpUntil ([] { return boxTitled ("Undo") != nullptr; }));
    open.reset();
    pumpMessages (50);
    EXPECT_TRUE (EditorAlerts::openWindows().isEmpty());
}

// The in-editor dialog of a failed load or save, raised by an editor that hangs past the
// screen's bottom right corner: the whole dialog, its Close button and every letter of its
// text on the screen.
TEST_F (AlertPlacement, TheEditorsOwnDialogNearTheScreensCornerStaysOnItWithItsTextWhole)
{
    const juce::String longName ("Evening Choir Rehearsal With Room Microphones And The Old Upright Piano Take 3");
    const auto file = writePreset ({}, longName, { { "threshold", "-30" } });
    auto& e = openEditor();
    ASSERT_TRUE (file.deleteFile());

    // The screen the editor is on, as the system reports it: its centre 80 by 50 pixels inside
    // the bottom right corner.
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (e.getScreenBounds());
    ASSERT_NE (display, nullptr);
    const auto screen = display->userArea;
    e.setTopLeftPosition (screen.getRight() - e.getWidth() / 2 - 80, screen.getBottom() - e.getHeight() / 2 - 50);
    pumpMessages (50);

    struct Raise
    {
        const char* title;
        const char* picture;
        std::function<void()> raise;
    };
    const Raise cases[] = {
        // Loaded by name: the dropdown drops a preset deleted since it was listed with a short message.
        { "Load Failed", "load-failed", [&] { e.handlePresetSelection (longName); } },
        // The editor opens on the factory "Default", which a save may not overwrite.
        { "Cannot Save", "cannot-save", [&] { choose (e, "Save preset"); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        e.activeDialog.reset();
        c.raise();
        ASSERT_TRUE (pumpUntil ([&] { return e.activeDialog != nullptr && e.activeDialog->getTitle() == c.title; }));
        pumpMessages (50);
        auto& dialog = *e.activeDialog;
        ASSERT_TRUE (dialog.isOnDesktop());
        EXPECT_TRUE (screen.contains (dialog.getScreenBounds())) << dialog.getScreenBounds().toString() << " on " << screen.toString();
        const auto& close = dialog.getButton (ModernMessageDialog::ButtonKind::close);
        EXPECT_TRUE (screen.contains (close.getScreenBounds())) << close.getScreenBounds().toString();
        // Still over the editor: moved in from the screen's edges no more than they ask.
        EXPECT_TRUE (dialog.getScreenBounds().intersects (e.getScreenBounds()));

        // Read back what the dialog draws: the whole message, no letter left out or cut short.
        juce::Image image;
        const auto drawn = paintNotingGlyphs (dialog, image);
        const auto message = dialog.getMessage();
        const auto read = drawn.text (dialog.getTitle() + message + "!iClose");
        EXPECT_TRUE (read.contains (message.removeCharacters (" \n"))) << read << "\n" << message;
        EXPECT_FALSE (read.containsChar ('?')) << read;
        if (juce::String (c.title) == "Load Failed")
        {
            EXPECT_TRUE (message.contains (longName)) << message;
            EXPECT_TRUE (message.contains ("more")) << "a few names and a count, not the whole list: " << message;
        }

        EXPECT_TRUE (writePng (image, "real-use-3/" + juce::String (c.picture) + "-dialog.png"));
        EXPECT_TRUE (writePng (pictureOfTheScreen (e, dialog), "real-use-3/" + juce::String (c.picture) + "-near-the-corner.png"));
        EXPECT_TRUE (dialog.press (ModernMessageDialog::ButtonKind::close));
        pumpMessages (30);
    }
}
} // namespace

} // namespace editor_alert_placement_tests
