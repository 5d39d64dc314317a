/*
 * Turns the test host's arguments into a ParsedCommandLine, either filled options or the first
 * error met, and holds the usage text that describes them. The format and the plug-in path come
 * first by position; a single pass then reads the rest, trying the options without a value before
 * it fetches a value for the others. Gestures, waits and host actions are appended to one list of
 * steps in the order given, while most other options set a field that a later repeat overwrites.
 * Numbers go through one strict parser and are checked for range before they are narrowed. Paths
 * are resolved against the working directory here, but no file is opened.
 */
#include "CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>

namespace quillmarsh::testhost
{
namespace
{
// The limits below are inclusive: a rate of exactly 8000 or 384000 is accepted.
constexpr double minimumSampleRate = 8000.0;
constexpr double maximumSampleRate = 384000.0;
constexpr int maximumBlockSize = 65536;
constexpr int maximumStepSettleMs = 60000;
// This limit and the next two are doubles because they are compared with the parsed number before
// it is cast, so a huge value is refused while it is still a double and never reaches the
// conversion to int.
constexpr double maximumPixel = 10000;
constexpr double maximumNotches = 100;
constexpr double maximumProcessId = 4194304; // the largest pid_max Linux allows

// The input steps given as numbers: how many, and what they mean.
struct PointShape
{
    InputStep::Kind kind;
    // How many comma-separated numbers the value must hold, no more and no fewer. The parser reads
    // the first two as x and y without a further check, so a row needs at least 2 here, and a drag
    // needs 4.
    int numbers;
    // Set when the last number is a count of wheel notches: it is then held to maximumNotches
    // instead of maximumPixel and stored apart from the position. Such a row needs 3 numbers, as
    // the third is read as the notches.
    bool withNotches;
    // Shown to the user in the error message when the value doesn't fit, so it must agree with the
    // number count.
    const char* form;
};

// Keyed by the option exactly as typed. The parser has one branch for all of these, so a new
// gesture made of a point, or of a point and notches, needs just a row here; one with further
// coordinates also needs code there, as the drag has.
const std::map<juce::String, PointShape> pointOptions {
    { "--click", { InputStep::Kind::click, 2, false, "x,y" } },
    { "--drag", { InputStep::Kind::drag, 4, false, "x1,y1,x2,y2" } },
    { "--double-click", { InputStep::Kind::doubleClick, 2, false, "x,y" } },
    { "--triple-click", { InputStep::Kind::tripleClick, 2, false, "x,y" } },
    { "--alt-click", { InputStep::Kind::altClick, 2, false, "x,y" } },
    { "--wheel", { InputStep::Kind::wheel, 3, true, "x,y,notches" } },
    { "--ctrl-wheel", { InputStep::Kind::ctrlWheel, 3, true, "x,y,notches" } },
    { "--press", { InputStep::Kind::press, 2, false, "x,y" } },
    { "--move", { InputStep::Kind::move, 2, false, "x,y" } },
    { "--await-covered", { InputStep::Kind::awaitCovered, 2, false, "x,y" } },
    { "--await-uncovered", { InputStep::Kind::awaitUncovered, 2, false, "x,y" } },
};

// The input steps that take no value.
const std::map<juce::String, InputStep::Kind> bareSteps {
    { "--release", InputStep::Kind::release },
    { "--close-editor", InputStep::Kind::closeEditor },
    { "--reopen-editor", InputStep::Kind::reopenEditor },
    { "--host-off", InputStep::Kind::hostOff },
    { "--host-on", InputStep::Kind::hostOn },
    { "--stop-transport", InputStep::Kind::stopTransport },
    { "--list-windows", InputStep::Kind::listWindows },
    { "--focus-elsewhere", InputStep::Kind::focusElsewhere },
    { "--focus-host", InputStep::Kind::focusHost },
    { "--watch-focus", InputStep::Kind::watchFocus },
};

// Whole-text number parsing: "12abc" or "" is an error, not 12 or 0.
[[nodiscard]] std::optional<double> parseNumber (const juce::String& text)
{
    // Spaces around a number are allowed, so "10, 20" reads as two numbers once it is split at the
    // comma.
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;

    // Points into the storage of trimmed, which therefore has to stay alive and unchanged until
    // the end pointer has been checked below.
    const auto* begin = trimmed.toRawUTF8();
    char* end = nullptr;
    // strtod sets errno on a range error but doesn't clear it on success, so an old value would
    // make a good number look bad.
    errno = 0;
    const double value = std::strtod (begin, &end);
    // Each test catches a different input: "1e999" sets errno, "abc" leaves end at the start,
    // "12abc" leaves it at the "a", and "inf" or "nan" parse in full but aren't finite. Callers
    // may thus compare the result with their limits without thinking of NaN, for which both
    // comparisons of a range check would be false.
    if (errno != 0 || end == begin || *end != '\0' || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

[[nodiscard]] juce::File fileFromArgument (const juce::String& path)
{
    // getChildFile takes an absolute path as it is and resolves a relative one, so the result no
    // longer depends on the working directory once the arguments have been read.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// "--host-lane id=value[,step]" as one step: empty when it reads, else what is wrong.
[[nodiscard]] juce::String parseHostLane (const juce::String& value, Options& o)
{
    // With "gain=0.5,0.01" the id is "gain", the start 0.5 and the step 0.01. Without an "=" the
    // whole text would land in the id and the numbers would be empty, which the check below
    // refuses.
    const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto numbers = value.fromFirstOccurrenceOf ("=", false, false);
    const auto start = parseNumber (numbers.upToFirstOccurrenceOf (",", false, false));
    // No comma means a lane that stays at its value, a step of 0. A comma with nothing after it is
    // an error instead, because the empty text doesn't parse.
    const auto step = numbers.contains (",") ? parseNumber (numbers.fromFirstOccurrenceOf (",", false, false)) : std::optional<double> (0.0);
    // All parts are checked before the options are touched, so a refused lane adds no step.
    if (id.isEmpty() || ! value.contains ("=") || ! start || ! step)
        return "expected --host-lane id=value[,step], got " + value;
    InputStep lane;
    lane.kind = InputStep::Kind::hostLane;
    lane.text = id;
    lane.value = (float) *start;
    // For a lane this field carries the change per block, not a value to arrive at.
    lane.toValue = (float) *step;
    o.steps.push_back (lane);
    // A step is performed with the editor open, so adding one asks for the editor too; the user
    // needn't give --open-editor as well.
    o.openEditor = true;
    return {};
}
} // namespace

ParsedCommandLine parseCommandLine (const juce::StringArray& arguments)
{
    ParsedCommandLine result;
    auto& o = result.options;
    // Returns a copy of the result with the message set. The options read before the error are
    // still in it, so a caller has to look at the error before using them.
    const auto fail = [&result] (const juce::String& message) {
        result.error = message;
        return result;
    };

    // The list starts at the format: the program's own name must already have been removed.
    if (arguments.size() < 2)
        return fail ("expected a plug-in format and path");

    if (arguments[0] == "vst3")
        o.format = PluginFormatKind::vst3;
    else if (arguments[0] == "lv2")
        o.format = PluginFormatKind::lv2;
    else
        return fail ("unknown plug-in format \"" + arguments[0] + "\" (vst3 or lv2)");

    o.plugin = fileFromArgument (arguments[1]);

    // Starts after the format and the path. The index also moves inside the body when an option
    // takes a value, so each round begins at an option and not at the value of the one before.
    for (int i = 2; i < arguments.size(); ++i)
    {
        const auto& option = arguments[i];

        // The options without a value each end in continue, which keeps them from reaching the
        // fetch below. There they would swallow the next option as their value, or fail for want
        // of one at the end of the line.
        if (option == "--double")
        {
            o.doublePrecision = true;
            continue;
        }
        if (option == "--print-only")
        {
            o.printOnly = true;
            continue;
        }
        if (option == "--open-editor")
        {
            o.openEditor = true;
            continue;
        }
        if (option == "--host-bypass")
        {
            o.hostBypass = true;
            continue;
        }
        if (option == "--pulses")
        {
            o.pulses = true;
            continue;
        }
        if (option == "--host-switch-on")
        {
            o.hostSwitchOn = true;
            continue;
        }
        if (option == "--log-traffic")
        {
            o.logTraffic = true;
            continue;
        }
        if (option == "--host-lock")
        {
            o.hostLock = true;
            continue;
        }
        // Also has to come before a value is fetched. The table gives the kind and the step needs
        // nothing else, so a new step of this sort takes just a row in bareSteps.
        if (const auto bare = bareSteps.find (option); bare != bareSteps.end())
        {
            InputStep step;
            step.kind = bare->second;
            o.steps.push_back (step);
            o.openEditor = true;
            continue;
        }

        // From here on each option takes a value, and the names are compared afterwards. An
        // unknown option is therefore reported as lacking a value when it stands last, and as
        // unknown when something follows it.
        if (i + 1 >= arguments.size())
            return fail ("missing value after " + option);
        // The next argument is taken whatever it looks like, even with leading dashes. This is
        // what lets --type and --set accept texts and negative numbers, but "--input --output"
        // makes a file named "--output" the input.
        const auto value = arguments[++i];

        if (option == "--rate")
        {
            const auto rate = parseNumber (value);
            // A fractional rate is allowed, unlike a fractional block size: the rate is kept
            // without a cast to int.
            if (! rate || *rate < minimumSampleRate || *rate > maximumSampleRate)
                return fail ("invalid sample rate: " + value);
            o.sampleRate = *rate;
        }
        else if (option == "--step-settle")
        {
            const auto settle = parseNumber (value);
            // Comparing with the floor refuses fractions, so "400.5" is an error and isn't quietly
            // cut to 400. Zero is allowed and means no settling time.
            if (! settle || *settle < 0 || *settle > maximumStepSettleMs || *settle != std::floor (*settle))
                return fail ("invalid step settle time: " + value);
            o.stepSettleMs = (int) *settle;
        }
        else if (option == "--block")
        {
            const auto block = parseNumber (value);
            if (! block || *block < 1 || *block > maximumBlockSize || *block != std::floor (*block))
                return fail ("invalid block size: " + value);
            o.blockSize = (int) *block;
        }
        else if (option == "--input")
        {
            // Just the path is noted. Whether the file exists isn't looked at here, so a wrong
            // name passes the parser.
            o.input = fileFromArgument (value);
        }
        else if (option == "--sidechain")
        {
            o.sidechain = fileFromArgument (value);
        }
        else if (option == "--output")
        {
            o.output = fileFromArgument (value);
        }
        else if (option == "--set")
        {
            // Split at the first "=": "gain=-3.5" gives "gain" and -3.5, while "a=b=1" fails
            // because "b=1" is not a number.
            const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto number = parseNumber (value.fromFirstOccurrenceOf ("=", false, false));
            if (id.isEmpty() || ! value.contains ("=") || ! number)
                return fail ("expected --set id=value, got " + value);
            // Appended, not merged: an id given twice stays in the list twice, in the order of the
            // command line.
            o.settings.push_back ({ id, (float) *number });
        }
        else if (const auto point = pointOptions.find (option); point != pointOptions.end())
        {
            const auto& shape = point->second;
            juce::StringArray parts;
            // The empty last argument means that no character quotes, so each comma separates.
            parts.addTokens (value, ",", {});
            std::vector<int> numbers;
            for (int n = 0; n < parts.size(); ++n)
            {
                // Positions are pixels on the editor, or beside it on the host's window around it; a
                // wheel's notches may go either way.
                const bool isNotches = shape.withNotches && n == parts.size() - 1;
                // A part that isn't a whole number within its limit is left out here and noticed
                // by the count below. For "--wheel 10,20,-3" the third part is the notches and -3
                // passes; 250 would be refused there although it is a valid pixel. The absolute
                // value lets positions be negative, for points left of or above the editor.
                if (const auto number = parseNumber (parts[n]);
                    number && *number == std::floor (*number)
                    && (isNotches ? std::abs (*number) <= maximumNotches : std::abs (*number) <= maximumPixel))
                    numbers.push_back ((int) *number);
            }
            // Both counts are needed. For "--click 10,x,20" two numbers remain, just what a click
            // wants, and the three parts alone show that the value is wrong.
            if (parts.size() != shape.numbers || (int) numbers.size() != shape.numbers)
                return fail ("expected " + option + " " + shape.form + ", got " + value);

            InputStep step;
            step.kind = shape.kind;
            step.x = numbers[0];
            step.y = numbers[1];
            // A gesture other than a drag ends where it starts, so the end point is set in either
            // case.
            step.toX = step.x;
            step.toY = step.y;
            if (shape.kind == InputStep::Kind::drag)
            {
                step.toX = numbers[2];
                step.toY = numbers[3];
            }
            // The third number exists because the rows with notches in pointOptions ask for three.
            if (shape.withNotches)
                step.notches = numbers[2];
            o.steps.push_back (step);
            o.openEditor = true;
        }
        else if (option == "--stop-process" || option == "--continue-process")
        {
            const auto id = parseNumber (value);
            // Zero and negative numbers are refused because POSIX signal calls read them as groups
            // of processes, not as a single one.
            if (! id || *id < 1 || *id > maximumProcessId || *id != std::floor (*id))
                return fail ("invalid process ID: " + value);
            InputStep step;
            step.kind = option == "--stop-process" ? InputStep::Kind::stopProcess : InputStep::Kind::continueProcess;
            step.processId = (int) *id;
            o.steps.push_back (step);
            o.openEditor = true;
        }
        else if (option == "--type" || option == "--key" || option == "--await-log")
        {
            // Only an empty text is refused. The value isn't trimmed, so a single space can be
            // typed or waited for.
            if (value.isEmpty())
                return fail ("expected text after " + option);
            InputStep step;
            step.kind = option == "--type" ? InputStep::Kind::type : option == "--key" ? InputStep::Kind::key : InputStep::Kind::awaitLog;
            step.text = value;
            o.steps.push_back (step);
            o.openEditor = true;
        }
        else if (option == "--fuzz-state")
        {
            const auto rounds = parseNumber (value);
            if (! rounds || *rounds < 1 || *rounds > 100000)
                return fail ("invalid number of fuzz rounds: " + value);
            o.stateFuzzRounds = (int) *rounds;
        }
        else if (option == "--state-text")
        {
            o.stateText = fileFromArgument (value);
        }
        else if (option == "--restore-state")
        {
            o.restoreState = fileFromArgument (value);
        }
        else if (option == "--save-state")
        {
            o.saveState = fileFromArgument (value);
        }
        else if (option == "--transport")
        {
            // The kinds are matched exactly and in lower case. Without this option the transport
            // keeps the default it has in Options.
            if (value == "playing")
                o.transport = TransportKind::playing;
            else if (value == "stopped")
                o.transport = TransportKind::stopped;
            else if (value == "none")
                o.transport = TransportKind::none;
            else if (value == "rolls-then-stops")
                o.transport = TransportKind::rollsThenStops;
            else
                return fail ("expected --transport playing, stopped, none or rolls-then-stops, got " + value);
        }
        else if (option == "--restore-open")
        {
            InputStep step;
            step.kind = InputStep::Kind::restoreState;
            // The text of a step has several uses: a parameter id, typed text, a program's name
            // or, as here, a path. It is stored in full, so it still names the same file should
            // the working directory change before the step is performed.
            step.text = fileFromArgument (value).getFullPathName();
            o.steps.push_back (step);
            o.openEditor = true;
        }
        else if (option == "--await-file")
        {
            InputStep step;
            step.kind = InputStep::Kind::awaitFile;
            step.text = fileFromArgument (value).getFullPathName();
            o.steps.push_back (step);
            o.openEditor = true;
        }
        else if (option == "--host-write" || option == "--await-value")
        {
            // Read in the same way as --set, but kept as a step: the write or the wait takes its
            // place among the gestures around it, whereas --set goes into a list of its own.
            const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto number = parseNumber (value.fromFirstOccurrenceOf ("=", false, false));
            if (id.isEmpty() || ! value.contains ("=") || ! number)
                return fail ("expected " + option + " id=value, got " + value);
            InputStep step;
            step.kind = option == "--host-write" ? InputStep::Kind::hostWrite : InputStep::Kind::awaitValue;
            step.text = id;
            step.value = (float) *number;
            o.steps.push_back (step);
            o.openEditor = true;
        }
        else if (option == "--host-lane")
        {
            // On success the function has already added the step and asked for the editor, so
            // nothing is left to do here.
            if (const auto error = parseHostLane (value, o); error.isNotEmpty())
                return fail (error);
        }
        else if (option == "--grab")
        {
            InputStep step;
            step.kind = InputStep::Kind::grab;
            // Each --grab adds a step with its own file, so several pictures can be taken at
            // different points of one run.
            step.text = fileFromArgument (value).getFullPathName();
            o.steps.push_back (step);
            o.openEditor = true;
        }
        else if (option == "--grab-screen")
        {
            InputStep step;
            step.kind = InputStep::Kind::grabScreen;
            step.text = fileFromArgument (value).getFullPathName();
            o.steps.push_back (step);
            o.openEditor = true;
        }
        else if (option == "--editor-at")
        {
            const auto x = parseNumber (value.upToFirstOccurrenceOf (",", false, false));
            const auto y = parseNumber (value.fromFirstOccurrenceOf (",", false, false));
            // Whole pixels from 0 to 10000 on both axes. Negative numbers are refused here, unlike
            // in the gestures, which may point outside the editor. Without a comma the whole text
            // is read as x and y is empty, so "100" fails too.
            if (! value.contains (",") || ! x || ! y || *x < 0 || *y < 0 || *x > maximumPixel || *y > maximumPixel
                || *x != std::floor (*x) || *y != std::floor (*y))
                return fail ("expected --editor-at x,y, got " + value);
            // A setting and not a step: its place among the gestures has no meaning, and the last
            // one given counts.
            o.editorAt = juce::Point<int> ((int) *x, (int) *y);
            o.openEditor = true;
        }
        else if (option == "--screenshot")
        {
            // One field, so a second --screenshot replaces the first, and its place on the command
            // line isn't recorded. A picture at a certain step is what --grab is for.
            o.screenshot = fileFromArgument (value);
            o.openEditor = true;
        }
        else if (option == "--program-name")
        {
            // Kept apart from the index of --program. Both may be given, and the parser doesn't
            // choose between them.
            o.programName = value;
        }
        else if (option == "--program")
        {
            const auto index = parseNumber (value);
            if (! index || *index < 0 || *index != std::floor (*index))
                return fail ("invalid program index: " + value);
            o.program = (int) *index;
        }
        else if (option == "--host-program")
        {
            InputStep step;
            step.kind = InputStep::Kind::hostProgram;
            // Added as a step, so the program changes at this point of the run. The name is taken
            // as written; whether the plug-in has such a program isn't known here.
            step.text = value;
            o.steps.push_back (step);
            o.openEditor = true;
        }
        else
        {
            return fail ("unknown option " + option);
        }
    }

    // Checked after the loop because --print-only may stand anywhere on the line. A default-made
    // File has an empty path, which here means that the option was not given. The sidechain is not
    // asked for, as a run can do without it.
    if (! o.printOnly && (o.input == juce::File() || o.output == juce::File()))
        return fail ("--input and --output are required unless --print-only is given");

    return result;
}

juce::String usageText()
{
    // One string made of adjacent literals, written by hand and not built from the tables above: a
    // new row in pointOptions or bareSteps also needs a line here. The defaults it names, such as
    // 48000, 512 and 400, are plain text too and have to be changed together with the values they
    // describe.
    return "usage: QuillmarshTestHost <vst3|lv2> <plug-in bundle> [options]\n"
           "  --rate <Hz>             sample rate (default 48000)\n"
           "  --block <samples>       block size (default 512)\n"
           "  --input <file.wav>      main input\n"
           "  --sidechain <file.wav>  key input; enables the \"Sidechain\" bus\n"
           "  --output <file.wav>     rendered output, 32-bit float\n"
           "  --set <id>=<value>      parameter value in its own units (repeatable)\n"
           "  --program <n>           program to select before rendering\n"
           "  --double                double precision processing\n"
           "  --program-name <name>   program to select before rendering, by name\n"
           "  --fuzz-state <n>        hand the plug-in n damaged copies of its state afterwards\n"
           "  --state-text <file>     hand the plug-in this XML text as its saved state after the settings\n"
           "  --restore-state <file>  restore a state block that --save-state wrote, after the settings\n"
           "  --save-state <file>     write the host's state block at the end (after the editor and the output)\n"
           "  --print-only            print parameters, programs and the state round trip only\n"
           "  --open-editor           open the plug-in's editor on the display while audio runs\n"
           "  --host-bypass           switch the plug-in off with the host's own bypass before processing\n"
           "  --host-switch-on        with --host-bypass: switch it on again after processing (and the editor)\n"
           "  --screenshot <file.png> the screen under the open editor after the gestures (opens it)\n"
           "  --click <x>,<y>         a real click on the editor, in its pixels (opens it; repeatable)\n"
           "  --drag <x1>,<y1>,<x2>,<y2>  a real drag on the editor (opens it; repeatable)\n"
           "  --double-click <x>,<y>  --alt-click <x>,<y>  a double click, a click with Alt held\n"
           "  --triple-click <x>,<y>  three quick clicks\n"
           "  --wheel <x>,<y>,<n>     --ctrl-wheel <x>,<y>,<n>  n wheel notches (up when positive), Control held\n"
           "  --press <x>,<y>  --move <x>,<y>  --release  the button held down, the pointer moved, the button up\n"
           "  --type <text>           --key <keysym>  keys typed on the editor (\"Return\", \"Right\" ...)\n"
           "  --step-settle <ms>      how long the host runs after each step before the next (default 400)\n"
           "  --await-covered <x>,<y>  --await-uncovered <x>,<y>  wait until another window (a menu, a box)\n"
           "                          stands over that point of the editor, or until none does\n"
           "                          with modifiers held: \"Control+c\", \"Shift+Alt+Right\"\n"
           "  --close-editor          --reopen-editor  the host closes the editor, and opens it again\n"
           "  --host-off              --host-on  the host switches the plug-in off, and on, with the editor open\n"
           "  --stop-transport        the transport stops and the audio goes silent, with the editor open\n"
           "  --grab <file.png>       the screen under the open editor at this step (repeatable)\n"
           "  --grab-screen <file.png>  the whole screen at this step (repeatable)\n"
           "  --list-windows          print \"window <x>,<y> <w>x<h>\" for each shown top-level window\n"
           "  --editor-at <x>,<y>     open the editor there in the screen's user area (default near its corner)\n"
           "  --restore-open <file>   the host opens a session that --save-state wrote, with the editor open\n"
           "  --host-write <id>=<value>  the host writes a parameter with the editor open, as automation does\n"
           "  --host-program <name>   the host chooses a program from its own menu with the editor open\n"
           "  --host-lock             the host holds a lock of its own around each program change and\n"
           "                          parameter write, and takes it again in each call the plug-in makes\n"
           "                          back (as Ardour does): a call back before the host's call returns\n"
           "                          ends the run with \"host call re-entered\"\n"
           "  --host-lane <id>=<value>[,<step>]  from here on the host writes the parameter before every\n"
           "                          block, as a lane in Play: at the value, moving by step each block\n"
           "  --await-file <file>     wait with the editor open until the file exists (a test's other program is done)\n"
           "  --await-value <id>=<value>  wait until the host hears the parameter at that value\n"
           "  --await-log <text>      wait until the plug-in's log (standard error) holds one more line with\n"
           "                          the text than at the last wait for it\n"
           "  --focus-elsewhere       a small window of the host's own takes the keyboard focus (through the\n"
           "                          window manager when there is one), as a person working elsewhere\n"
           "  --focus-host            the host gives the keyboard focus to its own window around the editor\n"
           "  --watch-focus           print \"focus after <ms> ms: editor|host|elsewhere\" 40 ms and 300 ms on\n"
           "  --stop-process <pid>    --continue-process <pid>  stop a process (a window manager, so that it\n"
           "                          holds the clicks it takes as a busy one does) and let it go on; every\n"
           "                          process stopped goes on when the host ends\n"
           "  --pulses                the audio under the open editor sounds in bursts instead of steadily\n"
           "  --log-traffic           print what the host hears of the parameters after each input step\n"
           "                          and after --program (\"heard program ...\")\n"
           "  --transport <kind>      playing (default), stopped or none: the play head given to the plug-in;\n"
           "                          rolls-then-stops: reported only when it changes, stopped (and the\n"
           "                          audio silent) before the screenshot\n"
           "Prints \"parameter <index> <id> \"<name>\" <value>\", \"program <index> <name>\" and one\n"
           "\"state round trip:\" line; exits with 0 on success, 1 on a failure, 2 on a usage error.\n"
           "With --log-traffic, \"heard <step> <id> <events>\" or \"heard <step> nothing\" lines (step 0:\n"
           "opening the editor; \"close\": closing it), events being begin, end and value=<value>.\n"
           "With --open-editor and --output, the input is rendered after the editor has closed.\n";
}
} // namespace quillmarsh::testhost
