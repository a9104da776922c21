#pragma once

#include <JuceHeader.h>

#include <functional>
#include <mutex>
#include <vector>

// A tiny HTTP/1.1 server on 127.0.0.1 for tests: it listens on a free port, records every
// request and answers with what the test's handler returns. Stopped by its destructor.
class TestHttpServer : private juce::Thread
{
public:
    struct Request
    {
        juce::String method, path, query, body;
        juce::StringPairArray headers;   // names in lower case
    };

    struct Reply
    {
        int status = 200;
        juce::String body;
        int delayMs = 0;                  // wait this long before answering
        bool closeWithoutReply = false;   // hang up instead of answering
        int bytesPerSecond = 0;           // when set, the reply trickles out this slowly
    };

    using Handler = std::function<Reply (const Request&)>;

    explicit TestHttpServer (Handler handler);
    ~TestHttpServer() override;

    int getPort() const noexcept { return port; }
    juce::String getBase() const { return "http://127.0.0.1:" + juce::String (port); }

    std::vector<Request> getRequests() const;
    void setHandler (Handler);

    // Waits until at least n requests have arrived, pumping the message loop meanwhile.
    bool waitForRequests (size_t n, int timeoutMs) const;

private:
    void run() override;
    void serve (juce::StreamingSocket&);

    void writeSlowly (juce::StreamingSocket&, const std::string& bytes, int bytesPerSecond);

    juce::StreamingSocket listener;
    int port = 0;
    mutable std::mutex lock;
    Handler handler;
    std::vector<Request> requests;
};

// Accepts TCP connections on 127.0.0.1 and never sends or reads a byte: a client speaking TLS
// to it waits for a handshake that never comes. Let go of its connections when destroyed.
class SilentTcpListener : private juce::Thread
{
public:
    SilentTcpListener();
    ~SilentTcpListener() override;

    int getPort() const noexcept { return port; }
    int getNumConnections() const;

private:
    void run() override;

    juce::StreamingSocket listener;
    int port = 0;
    mutable std::mutex lock;
    std::vector<std::unique_ptr<juce::StreamingSocket>> connections;
};
