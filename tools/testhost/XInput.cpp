/*
 * Plays pointer and key steps into a real X display and reads back the screen, the window stack
 * and the keyboard focus. perform turns a step's editor coordinates into screen coordinates and
 * passes them to small helpers, which send XTest events, wait for the server with XSync and then
 * run the message loop so the editor can react. Waits on other windows or on the window manager
 * poll with the message loop running between looks, and throw after about a minute. The X
 * connection and one small window, made on first use, belong to the object.
 */
#include "XInput.h"

#include <iostream>
#include <set>
#include <stdexcept>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

namespace quillmarsh::testhost
{
namespace
{
constexpr int drawingWaitMs = 10000;
constexpr int drawingPollMs = 200;
// The settle times are how long the message loop runs after an event; they give the editor time to
// react and are not a check that it did.
constexpr int moveSettleMs = 15;
constexpr int buttonSettleMs = 30;
constexpr int keySettleMs = 20;
// How often a wait for a window looks, and how long before it is given up as a failure.
constexpr int coverPollMs = 10;
constexpr int coverGiveUpMs = 60000;
constexpr int dragSteps = 12;
constexpr unsigned int leftButton = 1, wheelUpButton = 4, wheelDownButton = 5;
// Apart by less than a double-click time, as a person's two quick clicks are.
constexpr int doubleClickGapMs = 40;

// The header keeps the display as void* and windows as unsigned long, so it needs no Xlib include;
// this casts back.
Display* asDisplay (void* d) { return static_cast<Display*> (d); }

// A key held past the repeat delay (a late release on a busy machine) would type itself again:
// the display repeats no key while the host types, and repeats as before afterwards.
class NoKeyRepeat
{
public:
    explicit NoKeyRepeat (Display* d) : display (d)
    {
        // Auto-repeat is a setting of the whole display, shared with its other clients. The old
        // state is remembered so that a display that had it off is not switched on afterwards.
        XKeyboardState state {};
        XGetKeyboardControl (display, &state);
        wasOn = state.global_auto_repeat == AutoRepeatModeOn;
        if (wasOn)
            XAutoRepeatOff (display);
    }

    ~NoKeyRepeat()
    {
        if (wasOn)
            XAutoRepeatOn (display);
        // XAutoRepeatOn only queues the request. Without the flush it could sit in Xlib's buffer
        // until the next call on this connection, with repeat still off for everyone.
        XFlush (display);
    }

private:
    Display* display;
    bool wasOn = false;

    JUCE_DECLARE_NON_COPYABLE (NoKeyRepeat)
};

// Whether a picture holds more than a blank window's one or two colours.
[[nodiscard]] bool showsADrawing (const juce::Image& image)
{
    // Looks at every seventh pixel of every seventh row, which is enough to tell a drawing from a
    // blank window and much cheaper than a full scan. The outer loop stops after the row that
    // brings a third colour. An invalid image has no rows and counts as blank, so grabOnceDrawn
    // tries again after a failed grab.
    constexpr int step = 7;
    constexpr size_t blankColours = 2;
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight() && colours.size() <= blankColours; y += step)
        for (int x = 0; x < image.getWidth(); x += step)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return colours.size() > blankColours;
}
} // namespace

// Must be called on the message thread. It blocks for the given time while timers, repaints and
// window events are handled, so component state may have changed when it returns.
void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Opens a connection of its own to the display named by DISPLAY. The null test comes first because
// the extension query needs an open display; the four numbers it fills in are required by the call
// but not used.
XInput::XInput() : display (XOpenDisplay (nullptr))
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (display == nullptr || ! XTestQueryExtension (asDisplay (display), &eventBase, &errorBase, &major, &minor))
        throw std::runtime_error ("real pointer events need an X display with the XTest extension");
}

XInput::~XInput()
{
    // The window has to go before the connection it was made on is closed.
    if (elsewhere != 0)
        XDestroyWindow (asDisplay (display), (Window) elsewhere);
    XCloseDisplay (asDisplay (display));
}

juce::Image XInput::grab (juce::Rectangle<int> area)
{
    auto* d = asDisplay (display);
    // Lets the server finish the requests already sent on this connection before the picture is
    // taken.
    XSync (d, False);
    // Reads from the root window, so child windows of other clients are in the picture too. The
    // area must lie on the screen, or the server answers with a BadMatch error instead of an
    // image.
    auto* image = XGetImage (d, DefaultRootWindow (d), area.getX(), area.getY(), (unsigned int) area.getWidth(),
                             (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    juce::Image result (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            // Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7, so 0x336699
            // becomes 33, 66, 99 in hex. This holds for the usual 24-bit TrueColor layout; the
            // image's own masks are not consulted.
            const auto pixel = XGetPixel (image, x, y);
            result.setPixelAt (x, y, juce::Colour ((juce::uint8) (pixel >> 16), (juce::uint8) (pixel >> 8), (juce::uint8) pixel));
        }
    // Frees the pixel data together with the XImage structure.
    XDestroyImage (image);
    return result;
}

juce::Image XInput::grabOnceDrawn (juce::Rectangle<int> area)
{
    auto image = grab (area);
    // At most 10000 / 200 = 50 waits. When they run out the last picture is returned even if it is
    // still blank, so the caller gets an image and not an exception.
    for (int waited = 0; waited < drawingWaitMs && ! showsADrawing (image); waited += drawingPollMs)
    {
        pumpMessages (drawingPollMs);
        image = grab (area);
    }
    return image;
}

void XInput::moveTo (juce::Point<int> screen)
{
    // Screen -1 means the screen the pointer is on now. CurrentTime as the last argument is a
    // delay of zero, so the event happens at once.
    XTestFakeMotionEvent (asDisplay (display), -1, screen.x, screen.y, CurrentTime);
    XSync (asDisplay (display), False);
    pumpMessages (moveSettleMs);
}

void XInput::button (bool down)
{
    XTestFakeButtonEvent (asDisplay (display), leftButton, down ? True : False, CurrentTime);
    XSync (asDisplay (display), False);
    pumpMessages (buttonSettleMs);
}

// Walks in twelve moves so that the editor sees a path and not one jump. Multiplying before
// dividing keeps the integer steps even and makes the last one land exactly: from 0 to 30 gives 2,
// 5, 7, 10 and so on up to 30. Equal points send no motion at all.
void XInput::moveInSteps (juce::Point<int> from, juce::Point<int> to)
{
    for (int step = 1; from != to && step <= dragSteps; ++step)
        moveTo (from + (to - from) * step / dragSteps);
}

void XInput::wheel (int notches)
{
    // X reports a wheel as button presses: 4 for up, 5 for down, one press and release per notch.
    // So -3 clicks button 5 three times, and 0 does nothing.
    const auto wheelButton = notches > 0 ? wheelUpButton : wheelDownButton;
    for (int i = 0; i < std::abs (notches); ++i)
    {
        XTestFakeButtonEvent (asDisplay (display), wheelButton, True, CurrentTime);
        XTestFakeButtonEvent (asDisplay (display), wheelButton, False, CurrentTime);
        XSync (asDisplay (display), False);
        pumpMessages (buttonSettleMs);
    }
}

void XInput::key (unsigned long keysym, bool down)
{
    auto* d = asDisplay (display);
    // The event carries a keycode, a physical key, and not a character. Which character arrives
    // depends on the modifiers held at that moment, which is why typeCharacter handles Shift
    // itself.
    XTestFakeKeyEvent (d, XKeysymToKeycode (d, (KeySym) keysym), down ? True : False, CurrentTime);
    XSync (d, False);
    pumpMessages (keySettleMs);
}

void XInput::tap (unsigned long keysym)
{
    key (keysym, true);
    key (keysym, false);
}

void XInput::typeCharacter (juce::juce_wchar character)
{
    // Printable Latin-1 characters are their own keysyms; those on a shifted level need Shift.
    auto* d = asDisplay (display);
    const auto keysym = (KeySym) character;
    const auto code = XKeysymToKeycode (d, keysym);
    // Compares the character with what the key gives unshifted. On a US layout "A" and "a" share a
    // key whose first level is "a", so "A" needs Shift and "a" does not.
    const bool shifted = code != 0 && XkbKeycodeToKeysym (d, code, 0, 0) != keysym;
    if (shifted)
        key (XK_Shift_L, true);
    tap ((unsigned long) keysym);
    if (shifted)
        key (XK_Shift_L, false);
}

void XInput::focusFollowsPointer()
{
    // A window that took the focus itself (the editor's value box) keeps it.
    auto* d = asDisplay (display);
    Window focused = None;
    int revert = 0;
    XGetInputFocus (d, &focused, &revert);
    // PointerRoot is not None either, so a display already in that mode is left as it is.
    if (focused != None)
        return;
    XSetInputFocus (d, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync (d, False);
}

bool XInput::coveredAt (juce::Point<int> screen, juce::Component& editor)
{
    auto* d = asDisplay (display);
    auto* peer = editor.getPeer();
    // An editor that is not on the screen counts as uncovered.
    if (peer == nullptr)
        return false;

    // A window manager puts each top-level window into a frame of its own: compare the root's
    // children, the frames or the unmanaged windows themselves.
    const auto root = DefaultRootWindow (d);
    // Climbs from a window to its ancestor directly below the root. With the host's window inside
    // a manager's frame that is the frame; without a manager it is the window itself.
    const auto rootChildOf = [d, root] (Window w) {
        for (;;)
        {
            Window rootReturn = None, parent = None, *children = nullptr;
            unsigned int count = 0;
            if (! XQueryTree (d, w, &rootReturn, &parent, &children, &count))
                return (Window) None;
            // XQueryTree allocates the child list even though only the parent is wanted here.
            if (children != nullptr)
                XFree (children);
            if (parent == root || parent == None)
                return w;
            w = parent;
        }
    };

    XSync (d, False);
    Window child = None;
    int x = 0, y = 0;
    // Translating from the root to the root leaves the coordinates unchanged; the call is made for
    // child, the topmost mapped child of the root that contains the point. It is None where only
    // the bare root shows, which does not count as covered.
    XTranslateCoordinates (d, root, root, screen.x, screen.y, &x, &y, &child);
    return child != None && child != rootChildOf ((Window) (juce::pointer_sized_uint) peer->getNativeHandle());
}

void XInput::awaitCover (juce::Point<int> screen, juce::Component& editor, bool covered)
{
    // The state is looked at before the first wait, so a condition that already holds returns at
    // once. The limit adds up the requested pump times, not clock time, so a busy machine may take
    // longer to reach it.
    for (int waited = 0; coveredAt (screen, editor) != covered; waited += coverPollMs)
    {
        if (waited >= coverGiveUpMs)
            throw std::runtime_error (covered ? "no window came over the editor" : "a window stayed over the editor");
        pumpMessages (coverPollMs);
    }
}

juce::Rectangle<int> XInput::screenArea()
{
    auto* d = asDisplay (display);
    return { DisplayWidth (d, DefaultScreen (d)), DisplayHeight (d, DefaultScreen (d)) };
}

juce::StringArray XInput::describeWindows()
{
    auto* d = asDisplay (display);
    XSync (d, False);
    // The name of the window or of the first named one inside it (a frame holds its client).
    juce::StringArray lines;
    // The list comes in stacking order from bottom to top. These are children of the root, so
    // their x and y are already screen coordinates.
    Window rootReturn = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (! XQueryTree (d, DefaultRootWindow (d), &rootReturn, &parent, &children, &count))
        return lines;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        // Unmapped windows are not on the screen, and an InputOnly window can never show anything,
        // so both are left out.
        if (! XGetWindowAttributes (d, children[i], &attributes) || attributes.map_state != IsViewable
            || attributes.c_class == InputOnly)
            continue;
        lines.add ("window " + juce::String (attributes.x) + "," + juce::String (attributes.y) + " "
                   + juce::String (attributes.width) + "x" + juce::String (attributes.height));
    }
    if (children != nullptr)
        XFree (children);
    return lines;
}

void XInput::focusElsewhere()
{
    auto* d = asDisplay (display);
    const auto root = DefaultRootWindow (d);
    // Made on the first call and kept for later ones; the destructor destroys it.
    if (elsewhere == None)
    {
        // In the corner away from the editor, which the host opens near the top left.
        constexpr int side = 20, margin = 10;
        // On a 1920x1080 screen this gives 1890,1050, which leaves ten pixels free to the right
        // and below.
        const int x = DisplayWidth (d, DefaultScreen (d)) - side - margin, y = DisplayHeight (d, DefaultScreen (d)) - side - margin;
        const auto window = XCreateSimpleWindow (d, root, x, y, side, side, 0, 0, 0);
        XSizeHints placed {};
        // Marks the position as chosen by the user. Without it a window manager is free to place
        // the window elsewhere, perhaps over the editor.
        placed.flags = USPosition | PPosition;
        XSetWMNormalHints (d, window, &placed);
        XWMHints takesKeys {};
        // Tells the manager that this window wants keyboard input; a window without the hint may
        // be passed over when focus is given.
        takesKeys.flags = InputHint;
        takesKeys.input = True;
        XSetWMHints (d, window, &takesKeys);
        XMapWindow (d, window);
        elsewhere = window;
    }

    // A manager that follows the EWMH convention keeps this property on the root, holding one
    // window. Finding it decides how ask requests the focus below.
    const auto managerCheck = XInternAtom (d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool managed = XGetWindowProperty (d, root, managerCheck, 0, 1, False, AnyPropertyType, &type, &format, &items,
                                             &after, &data) == Success && items == 1;
    if (data != nullptr)
        XFree (data);

    const auto ask = [&] {
        if (managed)
        {
            // The event goes to the root with the substructure masks because that is where a
            // window manager listens for such requests. Fields not set here stay zero from the
            // initialiser.
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = (Window) elsewhere;
            event.xclient.message_type = XInternAtom (d, "_NET_ACTIVE_WINDOW", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = 2; // from a pager or a taskbar: the user's own request
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent (d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        }
        else
        {
            // Setting the focus to a window that is not viewable is a BadMatch error, and mapping
            // may not have taken effect yet. A skipped attempt is made again on the next round.
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (d, (Window) elsewhere, &attributes) && attributes.map_state == IsViewable)
                XSetInputFocus (d, (Window) elsewhere, RevertToPointerRoot, CurrentTime);
        }
        XSync (d, False);
    };
    // A request made before the manager took the new window in is not kept: asked again until it holds.
    for (int waited = 0;; waited += coverPollMs)
    {
        ask();
        Window focused = None;
        int revert = 0;
        XGetInputFocus (d, &focused, &revert);
        // Reads the focus back from the server instead of relying on the request, since a manager
        // may ignore or delay it.
        if (focused == (Window) elsewhere)
            return;
        if (waited >= coverGiveUpMs)
            throw std::runtime_error ("the host's own window never took the keyboard focus");
        pumpMessages (coverPollMs);
    }
}

void XInput::awaitFocusLeftElsewhere()
{
    auto* d = asDisplay (display);
    // Returns at once when focusElsewhere was never called, as there is then no window to wait
    // for.
    for (int waited = 0; elsewhere != 0; waited += coverPollMs)
    {
        Window focused = None;
        int revert = 0;
        XGetInputFocus (d, &focused, &revert);
        if (focused != (Window) elsewhere)
            return;
        if (waited >= coverGiveUpMs)
            throw std::runtime_error ("the focus stayed in the host's own window after the click");
        pumpMessages (coverPollMs);
    }
}

void XInput::awaitManagerSettled()
{
    auto* d = asDisplay (display);
    const auto root = DefaultRootWindow (d);
    const auto activeAtom = XInternAtom (d, "_NET_ACTIVE_WINDOW", False);
    for (int waited = 0;; waited += coverPollMs)
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // A root without this property yields no items, so named is false and the wait ends below.
        const bool named = XGetWindowProperty (d, root, activeAtom, 0, 1, False, XA_WINDOW, &type, &format, &items, &after, &data) == Success
                           && data != nullptr && items == 1;
        // Xlib hands back format 32 items as longs, whatever their size on the wire, so the data
        // can be read as one Window.
        const auto active = named ? *reinterpret_cast<Window*> (data) : (Window) None;
        if (data != nullptr)
            XFree (data);
        // Without a manager there is nothing to wait for; with one, the window it names is on the screen.
        if (! named)
            return;
        XWindowAttributes attributes {};
        // A manager may name None while no window is active, or still name one that has just gone.
        // Neither counts as settled, so the loop looks again.
        if (active != None && XGetWindowAttributes (d, active, &attributes) && attributes.map_state == IsViewable)
            return;
        if (waited >= coverGiveUpMs)
            throw std::runtime_error ("the window manager never named a shown window active");
        pumpMessages (coverPollMs);
    }
}

void XInput::watchFocus (juce::Component& editor)
{
    auto* d = asDisplay (display);
    auto* peer = editor.getTopLevelComponent()->getPeer();
    // The top-level component's native window, inside which a hosted plug-in's window lies.
    const auto host = peer != nullptr ? (Window) (juce::pointer_sized_uint) peer->getNativeHandle() : (Window) None;
    const auto root = DefaultRootWindow (d);
    const auto where = [&] {
        Window focused = None;
        int revert = 0;
        XGetInputFocus (d, &focused, &revert);
        if (focused == host)
            return "host";
        // The plug-in's own window lies inside the host's.
        for (auto w = focused; w != None && w != PointerRoot && w != root;)
        {
            Window rootReturn = None, parent = None, *children = nullptr;
            unsigned int count = 0;
            if (! XQueryTree (d, w, &rootReturn, &parent, &children, &count))
                break;
            if (children != nullptr)
                XFree (children);
            // Checked on every level of the climb, so a focused child deep inside the plug-in's
            // window is still reported as the editor. Reaching the root first means another
            // top-level window has the focus.
            if (parent == host)
                return "editor";
            w = parent;
        }
        return "elsewhere";
    };
    const auto start = juce::Time::getMillisecondCounter();
    // Both times count from the start and not from each other: if the first look ends at 60 ms,
    // the second pump lasts 240 ms. A time already past is reported without more waiting.
    for (const int at : { 40, 300 })
    {
        const auto waited = (int) (juce::Time::getMillisecondCounter() - start);
        if (waited < at)
            pumpMessages (at - waited);
        std::cout << "focus after " << at << " ms: " << where() << "\n";
    }
}

void XInput::perform (const InputStep& step, juce::Component* editor)
{
    using Kind = InputStep::Kind;
    // Lists the steps that need no position. A kind missing from this list counts as placed, so a
    // new kind demands an open editor until it is added here.
    const bool placed = step.kind != Kind::release && step.kind != Kind::type && step.kind != Kind::key
                        && step.kind != Kind::grabScreen && step.kind != Kind::listWindows
                        && step.kind != Kind::focusElsewhere && step.kind != Kind::awaitLog;
    if ((step.kind == Kind::focusHost || step.kind == Kind::watchFocus) && editor == nullptr)
        throw std::runtime_error (describe (step).toStdString() + " needs an open editor");
    if (placed && editor == nullptr)
        throw std::runtime_error (describe (step).toStdString() + " needs an open editor");
    // Step coordinates are relative to the editor and are converted at the moment of the step, so
    // an editor that has moved since the last one is still hit.
    const auto at = editor != nullptr ? editor->localPointToGlobal (juce::Point<int> (step.x, step.y)) : juce::Point<int>();
    const auto to = editor != nullptr ? editor->localPointToGlobal (juce::Point<int> (step.toX, step.toY)) : juce::Point<int>();

    switch (step.kind)
    {
        case Kind::click:
        case Kind::drag:
            // A click and a drag share one path. A click must carry the same point in toX and toY,
            // because moveInSteps then adds no motion between press and release.
            moveTo (at);
            button (true);
            moveInSteps (at, to);
            button (false);
            break;
        case Kind::doubleClick:
        case Kind::tripleClick:
            moveTo (at);
            // The X server keeps the gap: a host that runs its message loop between the clicks
            // can be held up on a busy machine past the double-click time.
            for (int i = 0; i < (step.kind == Kind::tripleClick ? 3 : 2); ++i)
            {
                // The last argument is a delay in milliseconds the server applies before the
                // event: none for the first press, 40 for each later one. A triple click therefore
                // puts its presses at about 0, 40 and 80 ms.
                XTestFakeButtonEvent (asDisplay (display), leftButton, True, i == 0 ? CurrentTime : doubleClickGapMs);
                XTestFakeButtonEvent (asDisplay (display), leftButton, False, CurrentTime);
            }
            XSync (asDisplay (display), False);
            pumpMessages (buttonSettleMs);
            break;
        case Kind::altClick:
            moveTo (at);
            // Alt goes down before the button and up after it, so that both the press and the
            // release carry the modifier.
            key (XK_Alt_L, true);
            button (true);
            button (false);
            key (XK_Alt_L, false);
            break;
        case Kind::wheel:
        case Kind::ctrlWheel:
            moveTo (at);
            // Control is held around the whole series of notches, not pressed again for each.
            if (step.kind == Kind::ctrlWheel)
                key (XK_Control_L, true);
            wheel (step.notches);
            if (step.kind == Kind::ctrlWheel)
                key (XK_Control_L, false);
            break;
        case Kind::press:
            moveTo (at);
            // The button stays down after this step until a later release step, so move steps in
            // between act as a drag.
            button (true);
            break;
        case Kind::move:
        {
            // Asks the server where the pointer really is, since earlier steps or other programs
            // may have moved it. From 100,100 to 160,100 the path then runs in steps of five
            // pixels.
            Window root = 0, child = 0;
            int rootX = 0, rootY = 0, winX = 0, winY = 0;
            unsigned int mask = 0;
            XQueryPointer (asDisplay (display), DefaultRootWindow (asDisplay (display)), &root, &child, &rootX, &rootY,
                           &winX, &winY, &mask);
            moveInSteps ({ rootX, rootY }, at);
            break;
        }
        case Kind::release:
            // Lets go wherever the pointer stands, which is why this step needs no editor.
            button (false);
            break;
        case Kind::type:
        {
            const NoKeyRepeat typing (asDisplay (display));
            // This order matters. While the host's small window still has the focus,
            // focusFollowsPointer would find a holder and leave it alone, and the text would go to
            // that window.
            awaitFocusLeftElsewhere();
            focusFollowsPointer();
            for (auto c : step.text)
                typeCharacter (c);
            break;
        }
        case Kind::key:
        {
            const NoKeyRepeat typing (asDisplay (display));
            awaitFocusLeftElsewhere();
            focusFollowsPointer();
            // "Control+c": modifiers held, in order, around the last key.
            auto names = juce::StringArray::fromTokens (step.text, "+", "");
            // The last name is the key: "Control+Shift+z" taps z with Control and Shift held. X
            // key names are case-sensitive, as in "Return". No Shift is added here, unlike in
            // typeCharacter, so a capital letter has to be written as "Shift+a".
            const auto keysym = XStringToKeysym (names[names.size() - 1].toRawUTF8());
            if (keysym == NoSymbol)
                throw std::runtime_error ("no X key is named " + names[names.size() - 1].toStdString());
            names.remove (names.size() - 1);
            std::vector<unsigned long> held;
            for (const auto& name : names)
            {
                // Every modifier is looked up before any is pressed, so an unknown name throws
                // without leaving a key held down on the display.
                const auto modifier = name == "Control" ? XK_Control_L : name == "Shift" ? XK_Shift_L : name == "Alt" ? XK_Alt_L : NoSymbol;
                if (modifier == NoSymbol)
                    throw std::runtime_error ("no modifier key is named " + name.toStdString());
                held.push_back ((unsigned long) modifier);
            }
            for (const auto modifier : held)
                key (modifier, true);
            tap (keysym);
            // Released in reverse order, as nested keys are: Shift before Control in the example
            // above.
            for (auto m = held.rbegin(); m != held.rend(); ++m)
                key (*m, false);
            break;
        }
        case Kind::awaitCovered:
        case Kind::awaitUncovered:
            awaitCover (at, *editor, step.kind == Kind::awaitCovered);
            break;
        case Kind::grabScreen:
        {
            const juce::File file (step.text);
            // FileOutputStream appends to an existing file, so the old picture has to be deleted
            // before the stream is opened.
            file.deleteFile();
            juce::FileOutputStream stream (file);
            juce::PNGImageFormat png;
            const auto image = grab (screenArea());
            // Covers a failed grab, a file that could not be opened and a failed write with the
            // same error.
            if (! image.isValid() || ! stream.openedOk() || ! png.writeImageToStream (image, stream))
                throw std::runtime_error ("cannot write the screen to " + file.getFullPathName().toStdString());
            break;
        }
        case Kind::listWindows:
            for (const auto& line : describeWindows())
                std::cout << line << "\n";
            break;
        case Kind::focusElsewhere:
            focusElsewhere();
            break;
        case Kind::focusHost:
        {
            auto* peer = editor->getTopLevelComponent()->getPeer();
            if (peer == nullptr)
                throw std::runtime_error ("the host's window is not on the screen");
            // The manager must be done first; otherwise it could still move the focus to another
            // window after the host has taken it.
            awaitManagerSettled();
            // Sets the focus directly instead of asking the manager, so it goes to the host's
            // window itself and not to the plug-in's window inside it.
            XSetInputFocus (asDisplay (display), (Window) (juce::pointer_sized_uint) peer->getNativeHandle(), RevertToParent, CurrentTime);
            XSync (asDisplay (display), False);
            watchFocus (*editor);
            break;
        }
        case Kind::watchFocus:
            watchFocus (*editor);
            break;
        // These kinds do nothing here. They are spelled out instead of using a default, so a
        // compiler that warns about unhandled enumerators points at a new kind.
        case Kind::closeEditor:
        case Kind::reopenEditor:
        // The host's own steps: the test host performs them.
        case Kind::hostOff:
        case Kind::hostOn:
        case Kind::stopTransport:
        case Kind::grab:
        case Kind::restoreState:
        case Kind::hostWrite:
        case Kind::hostLane:
        case Kind::awaitFile:
        case Kind::awaitValue:
        case Kind::awaitLog:
        case Kind::stopProcess:
        case Kind::continueProcess:
        case Kind::hostProgram:
            break;
    }
}

juce::String describe (const InputStep& step)
{
    using Kind = InputStep::Kind;
    const auto at = juce::String (step.x) + "," + juce::String (step.y);
    switch (step.kind)
    {
        // A drag that ends where it starts is a click.
        case Kind::click:
        case Kind::drag:
            // Equal end points print "click 10,20"; otherwise both points are printed, as in "drag
            // 10,20 30,40".
            return step.x == step.toX && step.y == step.toY ? "click " + at
                                                             : "drag " + at + " " + juce::String (step.toX) + "," + juce::String (step.toY);
        case Kind::doubleClick: return "double-click " + at;
        case Kind::tripleClick: return "triple-click " + at;
        case Kind::altClick: return "alt-click " + at;
        case Kind::wheel: return "wheel " + at + " " + juce::String (step.notches);
        case Kind::ctrlWheel: return "ctrl-wheel " + at + " " + juce::String (step.notches);
        case Kind::press: return "press " + at;
        case Kind::move: return "move " + at;
        case Kind::release: return "release";
        case Kind::type: return "type " + step.text;
        case Kind::key: return "key " + step.text;
        case Kind::closeEditor: return "close editor";
        case Kind::reopenEditor: return "reopen editor";
        // The text speaks of the bypass and the kind of the plug-in, so the words are opposite:
        // switching the plug-in off means bypass on.
        case Kind::hostOff: return "host bypass: on";
        case Kind::hostOn: return "host bypass: off";
        case Kind::stopTransport: return "transport stopped";
        // Steps that carry a path print only the file name, so the output does not depend on the
        // directory used.
        case Kind::grab: return "grab " + juce::File (step.text).getFileName();
        case Kind::restoreState: return "state restored with the editor open: " + juce::File (step.text).getFileName();
        case Kind::hostWrite: return "host wrote " + step.text + " " + juce::String (step.value);
        case Kind::hostLane: return "host lane " + step.text + " " + juce::String (step.value) + " moving " + juce::String (step.toValue);
        case Kind::awaitCovered: return "covered " + at;
        case Kind::awaitUncovered: return "uncovered " + at;
        case Kind::awaitFile: return "file " + juce::File (step.text).getFileName();
        case Kind::grabScreen: return "grab screen " + juce::File (step.text).getFileName();
        case Kind::listWindows: return "windows listed";
        case Kind::focusElsewhere: return "focus elsewhere";
        case Kind::focusHost: return "focus host";
        case Kind::watchFocus: return "watch focus";
        case Kind::awaitValue: return "awaited " + step.text + "=" + juce::String (step.value);
        case Kind::awaitLog: return "logged " + step.text;
        case Kind::stopProcess: return "stopped process " + juce::String (step.processId);
        case Kind::continueProcess: return "process " + juce::String (step.processId) + " goes on";
        case Kind::hostProgram: return "host chose program " + step.text;
    }
    // Reached only by a value that matches none of the cases above; it gives an empty line instead
    // of undefined behaviour.
    return {};
}
} // namespace quillmarsh::testhost
