// The shipped LV2's editor in Debian's jalv (GTK), a host that is not built on JUCE, driven by
// real pointer events: BYPASS stays on once clicked, and MINI, whose smaller size jalv does
// not take, draws the mini layout at the top of the window it keeps. A real JACK transport
// rolls, stops and rolls again under the open editor.

#include "hosts/JackServer.h"
#include "hosts/TestHostRun.h"
#include "helpers/DisplayLock.h"
#include "helpers/PixelProbe.h"
#include "helpers/XDisplayConnection.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <functional>
#include <optional>
#include <set>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace jalv_editor_tests
{

using namespace quillmarsh::test;

namespace
{
constexpr int editorWidth = 1000;
constexpr int editorHeight = 600;
constexpr int miniHeight = 180;
constexpr int windowWaitMs = 30000;
constexpr int editorSettleMs = 2500; // the editor builds itself in two stages
constexpr int clickSettleMs = 1500;  // about 140 blocks of 512 frames at 48 kHz
constexpr int importTimeoutMs = 20000;
constexpr int portWaitMs = 10000;
constexpr int transportSettleMs = 2500; // longer than the display's widest window of 1200 ms
constexpr int hungRunMs = 60000;
constexpr int picturePollMs = 250;
const juce::Point<int> bypassButton { 176, 580 };
const juce::Point<int> miniButton { 35, 17 };

// The display as a person's pointer and eyes see it.
class Screen
{
public:
    Screen() : display (static_cast<Display*> (connection.get())) {}

    [[nodiscard]] ::testing::AssertionResult isAvailable() const
    {
        if (display == nullptr)
            return ::testing::AssertionFailure() << connection.failure();
        int event = 0, error = 0, major = 0, minor = 0;
        if (! XTestQueryExtension (display, &event, &error, &major, &minor))
            return ::testing::AssertionFailure() << "needs an X display with the XTest extension: " << XDisplayString (display)
                                                 << " has none";
        return ::testing::AssertionSuccess();
    }

    // The screen area of the plug-in's own window inside jalv's: the largest shown window of
    // the editor's width below a top-level window of class jalv.
    [[nodiscard]] std::optional<juce::Rectangle<int>> pluginWindow()
    {
        std::optional<juce::Rectangle<int>> found;
        forEachJalvWindow ([&] (Window top) { searchBelow (top, found); });
        return found;
    }

    // The top-level jalv window's screen area.
    [[nodiscard]] std::optional<juce::Rectangle<int>> jalvWindow()
    {
        std::optional<juce::Rectangle<int>> found;
        forEachJalvWindow ([&] (Window top) {
            if (const auto area = shownArea (top))
                found = area;
        });
        return found;
    }

    void click (juce::Point<int> at)
    {
        XTestFakeMotionEvent (display, -1, at.x, at.y, CurrentTime);
        XSync (display, False);
        juce::Thread::sleep (100);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XSync (display, False);
        juce::Thread::sleep (60);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
    }

    // What the screen shows in the area, read by ImageMagick's import into the file.
    [[nodiscard]] static juce::Image grab (juce::Rectangle<int> area, const juce::File& file)
    {
        const auto geometry = std::to_string (area.getWidth()) + "x" + std::to_string (area.getHeight()) + "+"
                              + std::to_string (area.getX()) + "+" + std::to_string (area.getY());
        file.deleteFile();
        SpawnedProcess import ({ { JackServer::program ("import"), "-window", "root", "-crop", geometry, "+repage",
                                   file.getFullPathName().toStdString() },
                                 {}, file.withFileExtension ("out.txt"), file.withFileExtension ("err.txt") });
        const auto ended = import.waitForExit (importTimeoutMs);
        return ended && ended->succeeded() ? juce::ImageFileFormat::loadFrom (file) : juce::Image();
    }

private:
    void forEachJalvWindow (const std::function<void (Window)>& visit)
    {
        forEachChild (DefaultRootWindow (display), [&] (Window top) {
            XClassHint hint {};
            if (XGetClassHint (display, top, &hint) == 0)
                return;
            const bool isJalv = juce::String (hint.res_name).containsIgnoreCase ("jalv");
            XFree (hint.res_name);
            XFree (hint.res_class);
            if (isJalv)
                visit (top);
        });
    }

    void forEachChild (Window parent, const std::function<void (Window)>& visit)
    {
        Window root = 0, parentOut = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, parent, &root, &parentOut, &children, &count) == 0)
            return;
        for (unsigned int i = 0; i < count; ++i)
            visit (children[i]);
        if (children != nullptr)
            XFree (children);
    }

    [[nodiscard]] std::optional<juce::Rectangle<int>> shownArea (Window w)
    {
        XWindowAttributes a {};
        if (XGetWindowAttributes (display, w, &a) == 0 || a.map_state != IsViewable)
            return std::nullopt;
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (display, w, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        return juce::Rectangle<int> (x, y, a.width, a.height);
    }

    void searchBelow (Window parent, std::optional<juce::Rectangle<int>>& found)
    {
        forEachChild (parent, [&] (Window w) {
            if (const auto area = shownArea (w))
            {
                if (area->getWidth() == editorWidth && (! found || area->getHeight() > found->getHeight()))
                    found = area;
                searchBelow (w, found);
            }
        });
    }

    const XDisplayConnection connection;
    Display* display;
};

// Colours seen on a coarse grid of the area.
size_t coloursIn (const juce::Image& image, juce::Rectangle<int> area)
{
    std::set<juce::uint32> colours;
    for (int y = area.getY(); y < area.getBottom(); y += 3)
        for (int x = area.getX(); x < area.getRight(); x += 3)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return colours.size();
}

// Sum of the colour differences of two pictures over the area.
int differenceIn (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int sum = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
        }
    return sum;
}

// jalv with the plug-in's editor, on its own JACK server, on the display this test holds.
class JalvEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (screen.isAvailable());
        const auto jalvPath = JackServer::program ("jalv.gtk3");
        ASSERT_FALSE (jalvPath.empty()) << "jalv.gtk3 is missing: install the Debian package jalv";
        ASSERT_TRUE (jack.error().isEmpty()) << jack.error();

        // -d: every message between the plug-in and its editor goes to standard output. Unbuffered:
        // into a file jalv writes its messages from the plug-in only once 4 KB of them are waiting
        // (those to the plug-in it writes at once), so whether the message a click brought was
        // there to read hung on how much had come before it, and on a busy machine it stayed in
        // jalv's buffer through the whole wait.
        jalv = std::make_unique<SpawnedProcess> (SpawnedProcess::Spec { { JackServer::program ("stdbuf"), "-o0", jalvPath, "-d", QUILLMARSH_LV2_URI },
                                                                        jack.clientEnvironment(),
                                                                        output,
                                                                        folder.getChildFile ("jalv-err.txt") });
        ASSERT_TRUE (jalv->started()) << jalv->startError();

        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) windowWaitMs;
        while (! (editor = screen.pluginWindow()) && juce::Time::getMillisecondCounter() < deadline && jalv->isRunning())
            juce::Thread::sleep (100);
        ASSERT_TRUE (editor.has_value()) << "jalv showed no editor:\n" << folder.getChildFile ("jalv-err.txt").loadFileAsString();
        juce::Thread::sleep (editorSettleMs);
        editor = screen.pluginWindow();
        ASSERT_TRUE (editor.has_value());
    }

    void TearDown() override
    {
        if (jalv != nullptr)
            jalv->stop();
    }

    [[nodiscard]] juce::Image editorPicture (const juce::String& name) { return Screen::grab (*editor, folder.getChildFile (name + ".png")); }

    // How many messages about the parameter the plug-in sent since the mark.
    [[nodiscard]] int messagesAbout (const juce::String& id, int fromCharacter) const
    {
        const auto text = output.loadFileAsString().substring (fromCharacter);
        const auto property = ":" + id + ">";
        int count = 0;
        for (int at = text.indexOf (property); at >= 0; at = text.indexOf (at + 1, property))
            ++count;
        return count;
    }

    const DisplayLock turn;
    Screen screen;
    juce::File folder = freshTestFolder ("jalv-editor-" + juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name()));
    JackServer jack { folder };
    juce::File output = folder.getChildFile ("jalv-out.txt");
    std::unique_ptr<SpawnedProcess> jalv;
    std::optional<juce::Rectangle<int>> editor;
};

TEST_F (JalvEditor, BypassStaysOnOnceClicked)
{
    ASSERT_EQ (editor->getHeight(), editorHeight);
    const juce::Rectangle<int> button (bypassButton.x - 30, bypassButton.y - 6, 60, 12);
    const auto before = editorPicture ("before");

    const int mark = output.loadFileAsString().length();
    screen.click (editor->getPosition() + bypassButton);
    // Shown on and reported to jalv, however long a busy machine takes to get there.
    const auto showsOn = [&] (const juce::Image& picture) {
        return picture.isValid() && differenceIn (before, picture, button) > button.getWidth() * button.getHeight() * 20;
    };
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) hungRunMs;
    auto after = editorPicture ("after");
    while (! (showsOn (after) && messagesAbout ("bypass", mark) >= 1) && juce::Time::getMillisecondCounter() < deadline)
    {
        juce::Thread::sleep (picturePollMs);
        after = editorPicture ("after");
    }
    EXPECT_TRUE (showsOn (after)) << "BYPASS does not show on";
    ASSERT_GE (messagesAbout ("bypass", mark), 1) << "the plug-in never reported the click to jalv";

    // Once, for the click: not once per block as when the host's port was written into it, which
    // this long would pile up by the hundred.
    juce::Thread::sleep (clickSettleMs);
    EXPECT_LE (messagesAbout ("bypass", mark), 4);
}

// jalv tells the plug-in of JACK's transport only when it changes. Rolled with a sine at the
// input, then stopped with silence behind: the picture holds the sine. Rolled again, the
// display runs again and scrolls the silence in.
TEST_F (JalvEditor, AStoppedJackTransportHoldsThePictureUntilItRollsAgain)
{
    const auto simple = JackServer::program ("jack_simple_client"), transportTool = JackServer::program ("jack_transport");
    ASSERT_FALSE (simple.empty() || transportTool.empty()) << "jack_simple_client or jack_transport is missing: install jackd2";

    // A sine from JACK's example client into both of the plug-in's main inputs.
    auto sine = std::make_unique<SpawnedProcess> (SpawnedProcess::Spec {
        { simple }, jack.clientEnvironment(), folder.getChildFile ("sine-out.txt"), folder.getChildFile ("sine-err.txt") });
    ASSERT_TRUE (sine->started()) << sine->startError();
    ASSERT_TRUE (jack.waitForPort ("jack_simple_client:output1", portWaitMs)) << folder.getChildFile ("sine-err.txt").loadFileAsString();
    for (const auto* channel : { "1", "2" })
        ASSERT_TRUE (jack.connect (juce::String ("jack_simple_client:output") + channel, jack.portEndingWith (juce::String (":audio_in_") + channel)))
            << jack.ports().joinIntoString (", ");

    // JACK's own transport tool, as a person would drive it.
    SpawnedProcess transport ({ { transportTool }, jack.clientEnvironment(), folder.getChildFile ("transport-out.txt"),
                                folder.getChildFile ("transport-err.txt"), true });
    ASSERT_TRUE (transport.started()) << transport.startError();
    const auto command = [&] (const std::string& what) {
        ASSERT_TRUE (transport.writeToStandardInput (what + "\n"));
        juce::Thread::sleep (transportSettleMs);
    };

    const juce::Rectangle<int> trace (350, 60, 630, 380);
    // A busy machine brings the sine and the scrolling in late: each picture that shows a change
    // is taken again until it shows it, as long as a hung run would take.
    const auto pictureOnceItShows = [&] (const juce::String& name, auto&& shows) {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) hungRunMs;
        auto picture = editorPicture (name);
        while (picture.isValid() && ! shows (signalPixels (picture, trace)) && juce::Time::getMillisecondCounter() < deadline)
        {
            juce::Thread::sleep (picturePollMs);
            picture = editorPicture (name);
        }
        return picture;
    };
    command ("play");
    const auto rolling = pictureOnceItShows ("rolling", [&] (int pixels) { return pixels > trace.getWidth() * 5; });
    const int lit = signalPixels (rolling, trace);
    command ("stop");
    sine->stop();
    juce::Thread::sleep (transportSettleMs);
    const auto stopped = editorPicture ("stopped");
    command ("play");
    const auto rollingAgain = pictureOnceItShows ("rolling-again", [&] (int pixels) { return pixels < lit / 10; });
    transport.closeStandardInput();
    ASSERT_TRUE (rolling.isValid() && stopped.isValid() && rollingAgain.isValid());
    EXPECT_TRUE (writePng (stopped, "real-use-2/jalv-transport-stopped.png"));

    const int held = signalPixels (stopped, trace), again = signalPixels (rollingAgain, trace);
    EXPECT_GT (lit, trace.getWidth() * 5) << "the rolling display shows no sine";
    EXPECT_GT (held, lit / 2) << "stopped, the picture scrolled on: " << held << " of " << lit;
    EXPECT_LT (again, lit / 10) << "rolled again, the display stood still: " << again << " of " << lit;
}

TEST_F (JalvEditor, MiniDrawsItsLayoutAtTheTopOfTheWindowJalvKeeps)
{
    const auto jalvBefore = screen.jalvWindow();
    ASSERT_TRUE (jalvBefore.has_value());

    screen.click (editor->getPosition() + miniButton);
    juce::Thread::sleep (clickSettleMs);

    const auto jalvAfter = screen.jalvWindow();
    ASSERT_TRUE (jalvAfter.has_value());
    EXPECT_EQ (jalvAfter->getHeight(), jalvBefore->getHeight()) << "jalv followed the mini size after all";

    const auto picture = Screen::grab (*jalvAfter, folder.getChildFile ("mini.png"));
    ASSERT_TRUE (picture.isValid());
    EXPECT_TRUE (writePng (picture, "hosts/jalv-mini-mode-keeps-window.png"));

    // The mini layout fills the top; below it, down to the editor's old bottom, plain background.
    const auto top = editor->getPosition() - jalvAfter->getPosition();
    EXPECT_GT (coloursIn (picture, { top.x, top.y, editorWidth, miniHeight }), 20u);
    EXPECT_EQ (coloursIn (picture, { top.x, top.y + miniHeight + 4, editorWidth, editorHeight - miniHeight - 8 }), 1u);
}
} // namespace

} // namespace jalv_editor_tests
