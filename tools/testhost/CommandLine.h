#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace quillmarsh::testhost
{
enum class PluginFormatKind
{
    vst3,
    lv2
};

// One "--set id=value": a parameter in its own units.
struct ParameterSetting
{
    juce::String id;
    float value = 0.0f;
};

// One input on the plug-in's editor as a person gives it, at a point in the editor's own
// pixels: pointer buttons, the wheel, keys, and the host closing and reopening the editor.
struct InputStep
{
    enum class Kind
    {
        click,        // press and release at (x, y)
        drag,         // press at (x, y), move to (toX, toY) with the button held, release
        doubleClick,
        tripleClick,
        altClick,     // a click with the Alt key held
        wheel,        // notches of the wheel at (x, y): up when positive
        ctrlWheel,    // the same with the Control key held
        press,        // the button goes down at (x, y) and stays down
        move,         // the pointer moves to (x, y), in steps, with whatever buttons are held
        release,      // the button comes up wherever the pointer is
        type,         // the characters of text, one key each
        key,          // one key, text naming its X keysym ("Return", "Right")
        closeEditor,  // the host closes the editor
        reopenEditor, // the host opens the editor again
        hostOff,      // the host switches the plug-in off (its own bypass) while audio runs
        hostOn,       // the host switches it on again
        stopTransport, // the transport stops and the audio goes silent
        grab,         // the screen under the editor is written to the file named by text
        restoreState, // the host opens the session saved in the file named by text, editor open
        hostWrite,    // the host writes value to the parameter text, as its automation does
        hostLane,     // from now on the host writes the parameter text before every block, as a lane in Play
                      // does: value, then moving by toValue each block (0: a flat lane)
        awaitCovered, // waits until another window (a menu, a box) stands over (x, y)
        awaitUncovered, // waits until none does
        awaitFile,    // waits until the file named by text exists (another program's turn is over)
        grabScreen,   // the whole screen is written to the file named by text
        listWindows,  // prints where each shown top-level window is on the screen
        focusElsewhere, // a window of the host's own, outside the editor, takes the keyboard focus
        focusHost,      // the host gives the keyboard focus to its own window around the editor
        watchFocus,     // prints where the keyboard focus is 40 ms and 300 ms later
        awaitValue,     // waits until the parameter text has value, as the host hears it
        awaitLog,       // waits until the plug-in's log holds one more line with text than at the last such wait
        stopProcess,    // stops the process processId (SIGSTOP): a window manager kept busy holds the clicks it handles
        continueProcess, // lets it go on (SIGCONT); the host lets every process it stopped go on when it ends
        hostProgram     // the host chooses the program named text from its own preset menu
    };

    Kind kind = Kind::click;
    int x = 0, y = 0, toX = 0, toY = 0;
    int notches = 0;
    float value = 0.0f; // hostWrite, awaitValue, hostLane: in the parameter's own units
    float toValue = 0.0f; // hostLane: how far the lane moves in each block
    juce::String text;
    int processId = 0; // stopProcess, continueProcess
};

// The play head the host gives the plug-in: a running or stopped transport, or none at all
// (as a host without a transport, such as a stand-alone player). rollsThenStops rolls with the
// editor open and stops, with the audio going silent, before the screenshot; its play head
// reports the transport only when it changes, as LV2 hosts such as jalv and Ardour do.
enum class TransportKind
{
    playing,
    stopped,
    none,
    rollsThenStops
};

// What one run of the test host does.
struct Options
{
    static constexpr double defaultSampleRate = 48000.0;
    static constexpr int defaultBlockSize = 512;

    PluginFormatKind format = PluginFormatKind::vst3;
    juce::File plugin;
    double sampleRate = defaultSampleRate;
    int blockSize = defaultBlockSize;
    juce::File input;
    juce::File sidechain; // none: the sidechain bus stays disabled
    juce::File output;
    std::vector<ParameterSetting> settings;
    std::optional<int> program;
    juce::String programName; // chosen by name when the host's order is not fixed (LV2)
    bool doublePrecision = false;
    bool printOnly = false;
    int stateFuzzRounds = 0; // damaged state blocks to hand the plug-in after the round trip
    bool openEditor = false; // opens the plug-in's editor on the display while audio runs
    bool pulses = false;     // the editor's audio sounds in bursts, so a running display's picture moves
    bool hostBypass = false; // switches the plug-in off with the host's own bypass (VST3's bypass parameter, LV2's enabled port)
    bool hostSwitchOn = false;    // with hostBypass: switches it on again after processing, before the values are printed
    std::vector<InputStep> steps; // real pointer and key events on the open editor, in order
    static constexpr int defaultStepSettleMs = 400;
    int stepSettleMs = defaultStepSettleMs; // the message loop runs this long after each step
    bool logTraffic = false;      // prints what the host hears of the parameters after each step
    bool hostLock = false;        // holds a lock of the host's own around its calls into the plug-in, as Ardour does
    juce::File stateText;    // XML text handed to the plug-in as its own saved state after the settings
    juce::File restoreState; // a state block an earlier run saved, restored after the settings, as a host opens a session
    juce::File saveState;    // where the host's state block goes at the end of the run, as a host saves a session
    TransportKind transport = TransportKind::playing;
    juce::File screenshot;   // PNG of the screen under the open editor, taken after the gestures
    std::optional<juce::Point<int>> editorAt; // the editor's top left in the screen's user area; near its corner if none
};

struct ParsedCommandLine
{
    Options options;
    juce::String error; // empty when the command line is valid
};

[[nodiscard]] ParsedCommandLine parseCommandLine (const juce::StringArray& arguments);

[[nodiscard]] juce::String usageText();
} // namespace quillmarsh::testhost
