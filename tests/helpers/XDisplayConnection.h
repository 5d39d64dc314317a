#pragma once

#include <string>

namespace quillmarsh::test
{
// A connection to the X display that DISPLAY names: every test and benchmark that needs the
// display opens it through this. An X server refuses connections while it starts itself over,
// which one run without -noreset (xvfb-run's own) does whenever its last client has left, so a
// refused connection is tried again until the display takes one. A display that is not there at
// all (DISPLAY unset, no server listening at its socket) fails at once. A failure keeps its cause
// for the test's message.
class XDisplayConnection
{
public:
    XDisplayConnection();
    ~XDisplayConnection();

    // The one a process holds from its start: while a client is connected the server never starts
    // itself over, so the framework's own connection, which it tries only twice at once, and the
    // programs a test starts are taken.
    [[nodiscard]] static const XDisplayConnection& forThisProcess();

    [[nodiscard]] bool isOpen() const noexcept { return display != nullptr; }
    // The Xlib Display: a void pointer here keeps Xlib's macros out of the files that include this.
    [[nodiscard]] void* get() const noexcept { return display; }
    // Why there is no connection: "needs an X display: ...".
    [[nodiscard]] const std::string& failure() const noexcept { return cause; }

    XDisplayConnection (const XDisplayConnection&) = delete;
    XDisplayConnection& operator= (const XDisplayConnection&) = delete;

private:
    void* display = nullptr;
    std::string cause;
};
} // namespace quillmarsh::test
