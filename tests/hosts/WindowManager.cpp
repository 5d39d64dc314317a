/*
 * Starts openbox on the test's display and waits until it really manages windows there. The
 * constructor does it all: it finds the program, starts it, then polls the X server over a
 * connection of its own until the manager shows, its process ends or the wait runs out. Each of
 * these failures leaves a text in failure, which the caller has to check.
 */
#include "hosts/WindowManager.h"

#include "helpers/XDisplayConnection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <signal.h>

namespace quillmarsh::test
{
namespace
{
constexpr int managerWaitMs = 30000;
constexpr int managerPollMs = 10;
} // namespace

WindowManager::WindowManager (const juce::File& folder)
{
    const auto program = SpawnedProcess::findProgram ("openbox");
    if (! program)
    {
        failure = "openbox is missing: install the Debian package openbox";
        return;
    }
    process = std::make_unique<SpawnedProcess> (SpawnedProcess::Spec {
        { *program, "--sm-disable" }, {}, folder.getChildFile ("openbox-out.txt"), folder.getChildFile ("openbox-err.txt") });
    // awaitManaging sets failure itself when it can't connect, and that more exact text must not
    // be replaced.
    if (! process->started())
        failure = process->startError();
    else if (! awaitManaging() && failure.isEmpty())
        failure = "openbox did not take the display: " + folder.getChildFile ("openbox-err.txt").loadFileAsString();
}

WindowManager::~WindowManager()
{
    // A manager a failed run left stopped takes its terminate signal only once it goes on.
    if (process != nullptr && process->started())
        ::kill (process->processId(), SIGCONT);
    if (process != nullptr)
        process->stop();
}

bool WindowManager::awaitManaging()
{
    const XDisplayConnection connection;
    auto* display = static_cast<Display*> (connection.get());
    if (display == nullptr)
    {
        failure = connection.failure();
        return false;
    }
    const auto check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);
    bool managing = false;
    for (int waited = 0; ! managing && waited < managerWaitMs && process->isRunning(); waited += managerPollMs)
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        managing = XGetWindowProperty (display, DefaultRootWindow (display), check, 0, 1, False, XA_WINDOW, &type, &format,
                                       &items, &after, &data) == Success && items == 1;
        // Xlib can hand back a buffer even when the property isn't of the type asked for, so this
        // doesn't depend on managing.
        if (data != nullptr)
            XFree (data);
        // The display outlives a test: the check window's name may be the last manager's. Only
        // a running manager holds the root's redirect, which goes with its connection.
        XWindowAttributes root {};
        // This mask joins what all clients selected on the root, so our connection sees the
        // manager's redirect without having asked for it.
        managing = managing && XGetWindowAttributes (display, DefaultRootWindow (display), &root)
                   && (root.all_event_masks & SubstructureRedirectMask) != 0;
        if (! managing)
            juce::Thread::sleep (managerPollMs);
    }
    return managing;
}
} // namespace quillmarsh::test
