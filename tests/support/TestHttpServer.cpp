/*
 * Runs two small loopback servers for tests, each on a thread of its own that starts in the
 * constructor and is stopped in the destructor. TestHttpServer takes one connection at a time: it
 * reads the request, records it, asks the handler for a reply and sends that at once, late, slowly
 * or not at all. SilentTcpListener just accepts connections and holds them. The lock guards what
 * the test's thread shares with the server thread: the handler and the recorded requests in one,
 * the connections in the other.
 */
#include "TestHttpServer.h"

#include <csignal>

TestHttpServer::TestHttpServer (Handler h)
    : juce::Thread ("test http server"), handler (std::move (h))
{
    // A client that gives up mid-reply must not take the test process with it.
    std::signal (SIGPIPE, SIG_IGN);

    // Port 0 lets the system pick a free port, which is then read back. It stays 0 if listening
    // fails. The listener must be set up before the thread starts, because run() waits on it.
    if (listener.createListener (0, "127.0.0.1"))
        port = listener.getBoundPort();

    startThread();
}

TestHttpServer::~TestHttpServer()
{
    // The flag is set before the listener closes: closing ends the wait in run(), and a connection
    // that arrives at that moment is then dropped instead of served.
    signalThreadShouldExit();
    listener.close();
    stopThread (5000);
}

std::vector<TestHttpServer::Request> TestHttpServer::getRequests() const
{
    // Returns a copy, so the caller can look through it while further requests are recorded.
    std::lock_guard<std::mutex> l (lock);
    return requests;
}

void TestHttpServer::setHandler (Handler h)
{
    std::lock_guard<std::mutex> l (lock);
    handler = std::move (h);
}

bool TestHttpServer::waitForRequests (size_t n, int timeoutMs) const
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (juce::Time::getMillisecondCounter() < end)
    {
        if (getRequests().size() >= n)
            return true;

        // The message thread must keep dispatching, or a client that relies on its callbacks would
        // never send the awaited request.
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        else
            juce::Thread::sleep (10);
    }

    // One last look, for a request that came in during the final pause.
    return getRequests().size() >= n;
}

void TestHttpServer::run()
{
    while (! threadShouldExit())
    {
        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

        if (client == nullptr || threadShouldExit())
            break;

        serve (*client);
    }
}

void TestHttpServer::serve (juce::StreamingSocket& client)
{
    juce::MemoryBlock received;
    char chunk[4096];
    int headEnd = -1;

    // Read up to the blank line that ends the head, then the body its Content-Length announces.
    while (headEnd < 0 && client.waitUntilReady (true, 5000) == 1)
    {
        // Non-blocking read: it takes what has arrived, which may be part of the head, or the head
        // together with some of the body.
        const auto n = client.read (chunk, sizeof (chunk), false);

        if (n <= 0)
            return;

        received.append (chunk, (size_t) n);
        headEnd = received.toString().indexOf ("\r\n\r\n");
    }

    if (headEnd < 0)
        return;

    const auto text = received.toString();
    auto lines = juce::StringArray::fromLines (text.substring (0, headEnd));
    Request request;
    const auto requestLine = juce::StringArray::fromTokens (lines[0], " ", "");
    request.method = requestLine[0];
    request.path = requestLine[1].upToFirstOccurrenceOf ("?", false, false);
    request.query = requestLine[1].fromFirstOccurrenceOf ("?", false, false);

    for (int i = 1; i < lines.size(); ++i)
        request.headers.set (lines[i].upToFirstOccurrenceOf (":", false, false).trim().toLowerCase(),
                             lines[i].fromFirstOccurrenceOf (":", false, false).trim());

    // A missing header reads as 0, so the body loop is skipped.
    const auto bodyLength = request.headers["content-length"].getIntValue();
    // Body bytes that came along with the head: with the blank line at 120 and 130 received, 130 -
    // 124 = 6.
    auto bodyBytes = (int) received.getSize() - (headEnd + 4);

    while (bodyBytes < bodyLength && client.waitUntilReady (true, 5000) == 1)
    {
        const auto n = client.read (chunk, sizeof (chunk), false);

        if (n <= 0)
            break;

        received.append (chunk, (size_t) n);
        bodyBytes += n;
    }

    request.body = juce::String::fromUTF8 ((const char*) received.getData() + headEnd + 4,
                                           (int) received.getSize() - (headEnd + 4));
    Reply reply;
    {
        // The handler runs with the lock held, so it must not call getRequests() or setHandler(),
        // which would wait for the same lock. The request is recorded before the answer, so a test
        // can see it during the delay.
        std::lock_guard<std::mutex> l (lock);
        requests.push_back (request);
        if (handler)
            reply = handler (request);
    }

    // Waits, but not for a client that has hung up meanwhile.
    for (int waited = 0; waited < reply.delayMs && ! threadShouldExit(); waited += 10)
        if (client.waitUntilReady (true, 10) == 1 && client.read (chunk, sizeof (chunk), false) <= 0)
            return;

    if (reply.closeWithoutReply || threadShouldExit())
        return;

    // Converted first so that Content-Length counts UTF-8 bytes and not characters.
    const auto body = reply.body.toStdString();
    const auto head = "HTTP/1.1 " + juce::String (reply.status) + " OK\r\nContent-Type: application/json\r\n"
                      "Content-Length: " + juce::String ((int) body.size()) + "\r\nConnection: close\r\n\r\n";

    if (reply.bytesPerSecond > 0)
    {
        writeSlowly (client, head.toStdString() + body, reply.bytesPerSecond);
        return;
    }

    client.write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8());
    client.write (body.data(), (int) body.size());
}

void TestHttpServer::writeSlowly (juce::StreamingSocket& client, const std::string& bytes, int bytesPerSecond)
{
    // A tenth of a second's worth at a time.
    const auto step = (size_t) juce::jmax (1, bytesPerSecond / 10);

    // At 50 bytes per second a step is 5 bytes, so 12 bytes go out as 5, 5 and 2, each followed by
    // about 100 ms of sleep. The sleep is cut into 10 ms pieces so that stopping the server isn't
    // held up.
    for (size_t sent = 0; sent < bytes.size(); sent += step)
    {
        const auto n = (int) std::min (step, bytes.size() - sent);

        if (threadShouldExit() || client.write (bytes.data() + sent, n) != n)
            return;

        for (int waited = 0; waited < 100 && ! threadShouldExit(); waited += 10)
            juce::Thread::sleep (10);
    }
}

//==============================================================================
SilentTcpListener::SilentTcpListener() : juce::Thread ("silent tcp listener")
{
    if (listener.createListener (0, "127.0.0.1"))
        port = listener.getBoundPort();

    startThread();
}

SilentTcpListener::~SilentTcpListener()
{
    signalThreadShouldExit();
    listener.close();
    stopThread (5000);
}

int SilentTcpListener::getNumConnections() const
{
    std::lock_guard<std::mutex> l (lock);
    return (int) connections.size();
}

void SilentTcpListener::run()
{
    while (! threadShouldExit())
    {
        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

        if (client == nullptr || threadShouldExit())
            break;

        // Keeping the socket in the list keeps the connection open; letting it go here would hang
        // up on the client.
        std::lock_guard<std::mutex> l (lock);
        connections.push_back (std::move (client));
    }
}
