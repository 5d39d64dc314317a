// Signal tests of the gate engine on rendered audio.

#include "helpers/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace quillmarsh::test;

TEST (EngineSmoke, LoudSignalPassesAtUnityWithDefaults)
{
    ProcessorHarness h;
    h.prepare (48000.0, 512);
    const auto in = makeSine (2, 48000, 48000.0, 440.0, 0.5f);
    const auto out = h.render (in);
    // Defaults: range 0 dB, so the fader sits at full level and the signal passes.
    EXPECT_NEAR (out[0][30000], in[0][30000], 1.0e-6f);
}
