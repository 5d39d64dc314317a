/*
 * Accepts connections on a loopback port and answers each one on its own thread. That thread reads
 * the request up to the blank line, notes its path, asks the handler for a reply and writes it at
 * the reply's pace. The noted paths and the list of threads are shared under one lock. The
 * destructor sets a stop flag that the accepting, reading and waiting loops check, then joins the
 * threads before the members they use are gone.
 */
#include "helpers/LocalHttpServer.h"

#include <algorithm>
#include <chrono>
#include <sys/socket.h>

namespace quillmarsh::test
{
namespace
{
constexpr int maxRequestBytes = 16 * 1024;
constexpr int pollStepMs = 10;
constexpr int trickleIntervalMs = 1000;
constexpr size_t paddingChunkBytes = 64 * 1024;

const char* reasonFor (int status)
{
    switch (status)
    {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 307: return "Temporary Redirect";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default:  return "Status";
    }
}

// Without SIGPIPE: the client may close before a big body is written.
bool sendAll (juce::StreamingSocket& socket, const char* data, size_t size)
{
    // One send may take only part of the data, so the rest is offered again until nothing is left.
    while (size > 0)
    {
        const auto sent = ::send (socket.getRawSocketHandle(), data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= (size_t) sent;
    }
    return true;
}
} // namespace

LocalHttpServer::Reply LocalHttpServer::Reply::json (const std::string& text, int status)
{
    Reply r;
    r.status = status;
    r.headers.emplace_back ("Content-Type", "application/json");
    r.body = text;
    return r;
}

LocalHttpServer::Reply LocalHttpServer::Reply::redirect (const std::string& location, int status)
{
    Reply r;
    r.status = status;
    r.headers.emplace_back ("Location", location);
    return r;
}

LocalHttpServer::LocalHttpServer (Handler handlerToUse) : handler (std::move (handlerToUse))
{
    // Port 0 lets the system pick a free one. If binding fails, the port stays 0 and no thread
    // starts.
    if (listener.createListener (0, "127.0.0.1"))
    {
        port = listener.getBoundPort();
        acceptThread = std::thread ([this] { acceptLoop(); });
    }
}

LocalHttpServer::~LocalHttpServer()
{
    // Set before the listener closes, so that the accept loop takes the failed wait as its end and
    // does not retry.
    stopping = true;
    listener.close();
    if (acceptThread.joinable())
        acceptThread.join();

    // With the accept thread joined, no connection can be added any more. The joins run outside
    // the lock, because a serving thread takes it to note its path.
    std::vector<std::thread> running;
    {
        const std::lock_guard<std::mutex> guard (lock);
        running.swap (connections);
    }
    for (auto& t : running)
        t.join();
}

juce::String LocalHttpServer::address (const juce::String& path) const
{
    return "http://127.0.0.1:" + juce::String (port) + path;
}

std::vector<std::string> LocalHttpServer::requests() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return paths;
}

int LocalHttpServer::requestCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int) paths.size();
}

int LocalHttpServer::closedPort()
{
    juce::StreamingSocket probe;
    if (! probe.createListener (0, "127.0.0.1"))
        return 9; // the discard port, which nothing here serves
    // Read before closing, since a closed socket has no bound port.
    const auto free = probe.getBoundPort();
    probe.close();
    return free;
}

void LocalHttpServer::acceptLoop()
{
    while (! stopping)
    {
        std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());
        if (connection == nullptr)
        {
            if (stopping)
                return;
            continue;
        }

        const std::lock_guard<std::mutex> guard (lock);
        // Ownership passes to the new thread, which wraps the raw pointer again and so closes the
        // connection when serving ends.
        connections.emplace_back ([this, c = connection.release()] { serve (std::unique_ptr<juce::StreamingSocket> (c)); });
    }
}

bool LocalHttpServer::waitUnlessStopping (int milliseconds)
{
    // Sleeps in short steps so that a stop cuts a long wait short: 1000 ms is 100 steps of 10 ms.
    for (int waited = 0; waited < milliseconds; waited += pollStepMs)
    {
        if (stopping)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (pollStepMs));
    }
    return ! stopping;
}

void LocalHttpServer::serve (std::unique_ptr<juce::StreamingSocket> connection)
{
    std::string request;
    char buffer[1024];
    // The size is checked before each read, so a request can end up to 1023 bytes over the limit.
    while (request.find ("\r\n\r\n") == std::string::npos && (int) request.size() < maxRequestBytes && ! stopping)
    {
        const int ready = connection->waitUntilReady (true, 100);
        if (ready < 0)
            return;
        // Nothing arrived within 100 ms: go round again, which also looks at the stop flag.
        if (ready == 0)
            continue;
        const int n = connection->read (buffer, sizeof (buffer), false);
        if (n <= 0)
            return;
        request.append (buffer, (size_t) n);
    }

    // "GET /a HTTP/1.1" has its spaces at 3 and 6, which gives "/a". Without two spaces the path
    // counts as "/".
    const auto firstSpace = request.find (' ');
    const auto secondSpace = request.find (' ', firstSpace + 1);
    const auto path = firstSpace == std::string::npos || secondSpace == std::string::npos
                          ? std::string ("/")
                          : request.substr (firstSpace + 1, secondSpace - firstSpace - 1);
    {
        const std::lock_guard<std::mutex> guard (lock);
        paths.push_back (path);
    }

    // Called without the lock, so a handler may ask for the request count, which already includes
    // this request. Handlers of several connections can run at once.
    const auto reply = handler (path);
    if (reply.pace == Reply::Pace::silent)
    {
        waitUnlessStopping (std::numeric_limits<int>::max());
        return;
    }

    // As real servers do, general headers first: JUCE 7's curl back end loses the first header line.
    std::string head = "HTTP/1.1 " + std::to_string (reply.status) + " " + reasonFor (reply.status) + "\r\n"
                       "Date: Sun, 13 Dec 2026 10:00:00 GMT\r\nServer: quillmarsh-test\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    if (reply.sendContentLength)
        head += "Content-Length: " + std::to_string (reply.body.size() + reply.paddingBytes) + "\r\n";
    // One request per connection: where no length is sent, the close marks the end of the body.
    head += "Connection: close\r\n\r\n";

    if (! sendAll (*connection, head.data(), head.size()))
        return;

    if (reply.pace == Reply::Pace::trickle)
    {
        for (const char c : reply.body)
            if (! waitUnlessStopping (trickleIntervalMs) || ! sendAll (*connection, &c, 1))
                return;
        return;
    }

    if (! sendAll (*connection, reply.body.data(), reply.body.size()))
        return;

    const std::string padding (paddingChunkBytes, ' ');
    // Reuses one chunk: 150000 bytes go out as 65536, 65536 and 18928.
    for (size_t left = reply.paddingBytes; left > 0 && ! stopping;)
    {
        const auto n = std::min (left, padding.size());
        if (! sendAll (*connection, padding.data(), n))
            return;
        left -= n;
    }
}
} // namespace quillmarsh::test
