// Debian's jalv, a host that is not built on JUCE, runs the shipped LV2 under a private JACK
// server and lists its controls.

#include "hosts/JackServer.h"
#include "hosts/TestHostRun.h"

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace jalv_smoke_tests
{

using namespace quillmarsh::test;

namespace
{
constexpr int jalvReadyTimeoutMs = 20000;
constexpr int jalvExitTimeoutMs = 10000;

TEST (JalvSmoke, RunsTheLv2AndListsItsControls)
{
    const auto jalvPath = JackServer::program ("jalv");
    ASSERT_FALSE (jalvPath.empty()) << "jalv is missing: install the Debian package jalv";

    const auto folder = freshTestFolder ("jalv");
    JackServer jack (folder);
    ASSERT_TRUE (jack.error().isEmpty()) << jack.error();

    const auto jalvOut = folder.getChildFile ("jalv-out.txt");
    // Unbuffered: jalv's prompt has no line end, and into a file it would wait in jalv's buffer.
    SpawnedProcess::Spec jalvSpec { { JackServer::program ("stdbuf"), "-o0", jalvPath, "-n", "quillmarsh-smoke", QUILLMARSH_LV2_URI },
                                    jack.clientEnvironment(), jalvOut, folder.getChildFile ("jalv-err.txt") };
    jalvSpec.withStandardInput = true;
    SpawnedProcess jalv (jalvSpec);
    ASSERT_TRUE (jalv.started()) << jalv.startError();

    // jalv shows its prompt once the plug-in runs in the JACK graph.
    ASSERT_TRUE (waitForText (jalvOut, "\n> ", jalv, jalvReadyTimeoutMs))
        << jalvOut.loadFileAsString() << folder.getChildFile ("jalv-err.txt").loadFileAsString();

    // The listing is flushed when jalv leaves at the end of its input.
    ASSERT_TRUE (jalv.writeToStandardInput ("controls\n"));
    jalv.closeStandardInput();
    const auto jalvEnded = jalv.waitForExit (jalvExitTimeoutMs);
    const auto jalvStatus = jalvEnded ? *jalvEnded : jalv.stop();
    EXPECT_TRUE (jalvEnded && jalvStatus.exited) << "jalv: " << jalvStatus.describe();

    const auto listing = jalvOut.loadFileAsString();
    PluginProcessor reference;
    for (auto* p : reference.getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->getParameterID();
        EXPECT_TRUE (listing.contains ("_" + id + " = ")) << "jalv does not list \"" << id << "\":\n" << listing;
    }
}
} // namespace

} // namespace jalv_smoke_tests
