#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillmarsh::test
{
// A small HTTP/1.1 server on 127.0.0.1 for network tests: each request gets the reply its
// handler makes for the path, including replies a real server sends on bad days (trickling,
// silent, huge, without a length).
class LocalHttpServer
{
public:
    struct Reply
    {
        enum class Pace
        {
            whole,   // headers and body at once
            trickle, // headers, then one body byte per second
            silent   // reads the request and never answers
        };

        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // Spaces sent after the body, made as they are sent: a huge reply starts at once and
        // holds no memory, however slow the machine.
        size_t paddingBytes = 0;
        bool sendContentLength = true;
        Pace pace = Pace::whole;

        static Reply json (const std::string& text, int status = 200);
        static Reply redirect (const std::string& location, int status = 302);
    };

    using Handler = std::function<Reply (const std::string& path)>;

    explicit LocalHttpServer (Handler handler);
    ~LocalHttpServer();

    [[nodiscard]] bool isListening() const noexcept { return port > 0; }
    [[nodiscard]] int getPort() const noexcept { return port; }

    // "http://127.0.0.1:<port>" followed by the path.
    [[nodiscard]] juce::String address (const juce::String& path = "/") const;

    // The paths asked so far, in order.
    [[nodiscard]] std::vector<std::string> requests() const;
    [[nodiscard]] int requestCount() const;

    // A port on 127.0.0.1 that nothing listens on (bound and released).
    [[nodiscard]] static int closedPort();

private:
    void acceptLoop();
    void serve (std::unique_ptr<juce::StreamingSocket> connection);
    bool waitUnlessStopping (int milliseconds);

    Handler handler;
    juce::StreamingSocket listener;
    int port = 0;
    std::atomic<bool> stopping { false };
    std::thread acceptThread;

    mutable std::mutex lock;
    std::vector<std::thread> connections;
    std::vector<std::string> paths;
};
} // namespace quillmarsh::test
