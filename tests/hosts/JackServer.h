#pragma once

#include "hosts/SpawnedProcess.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmarsh::test
{
// A private JACK server on the dummy driver (48 kHz, 512-frame periods) for jalv. Each has a
// name of its own, so parallel tests never share one, and its clients may not start a server
// of their own (it would outlive the test). Stopped when the object goes.
// The servers of one user share JACK's registry of shared memory, and two running at once
// broke each other's start: one test process at a time runs one (a lock in /tmp).
class JackServer
{
public:
    explicit JackServer (const juce::File& folder);
    ~JackServer();

    // Empty once the server runs; otherwise what went wrong.
    [[nodiscard]] const juce::String& error() const { return failure; }

    // The environment of a client of this server: the server's name, HOME in the test's
    // folder and LV2_PATH at the built bundle.
    [[nodiscard]] const std::vector<std::string>& clientEnvironment() const { return environment; }

    // The full path of a program the tests need, or an empty string.
    [[nodiscard]] static std::string program (const std::string& name);

    // The server's ports as jack_lsp lists them.
    [[nodiscard]] juce::StringArray ports() const;
    // The first port whose name ends so, or an empty string.
    [[nodiscard]] juce::String portEndingWith (const juce::String& end) const;
    [[nodiscard]] bool waitForPort (const juce::String& name, int timeoutMs) const;
    // Connects an output port to an input port with jack_connect.
    [[nodiscard]] bool connect (const juce::String& from, const juce::String& to) const;

private:
    // Runs one of JACK's tools against this server; its standard output, or nothing when it failed.
    [[nodiscard]] std::optional<juce::String> runTool (const std::vector<std::string>& arguments) const;

    juce::File folder;
    int turn = -1; // the lock, held while the server runs
    std::vector<std::string> environment;
    std::unique_ptr<SpawnedProcess> jackd;
    juce::String failure;
};

// Waits until the file holds the text; false when the time is up or the process ended without it.
[[nodiscard]] bool waitForText (const juce::File& file, const juce::String& text, SpawnedProcess& process, int timeoutMs);
} // namespace quillmarsh::test
