#pragma once

#include "util/ProcessLock.h"

namespace quillmarsh::test
{
// For child processes that save at the same moment to show that nothing is lost: on a loaded
// machine one of them can hold the lock past the message thread's short wait, and a save then
// honestly reports a busy library. Such children wait as long as a test waits for anything.
struct PatientLock
{
    static constexpr int waitMs = 30000;
    PatientLock() { ProcessLock::setDefaultWaitForTesting (waitMs); }
    ~PatientLock() { ProcessLock::setDefaultWaitForTesting (0); }
};
} // namespace quillmarsh::test
