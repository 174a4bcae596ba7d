// A one-connection-at-a-time HTTP server on 127.0.0.1 for client tests: it
// captures each request and answers with canned bytes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Lume::Testing {

// Runs a loopback listener on a background thread, so that a client in the same process can
// exchange real HTTP with it. The constructor binds, listens and starts the thread; Serve then
// takes a connection through accept, ReadRequest, storing the request, an optional hold and the
// answer before it accepts another. The test and server threads share the request list under a
// mutex, plus two atomic flags. The polling waits recheck mQuit, which lets the destructor join
// the thread.
class HttpTestServer {
public:
    // KeepOpen sends the answer but holds the socket until destruction, so like Stall it serves
    // only one connection.
    enum class AfterAnswer { Close, KeepOpen, Stall };

    // Answers every connection with `answer`; Stall never answers and never closes.
    explicit HttpTestServer(std::string answer, AfterAnswer after = AfterAnswer::Close)
        : mAnswer(std::move(answer)), mAfter(after)
    {
        mListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port; getsockname below reads back which one.
        bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
        listen(mListener, 4);
        mThread = std::thread([this] { Serve(); });
    }
    ~HttpTestServer()
    {
        // The thread must be told to quit and joined before the listener closes, because Serve
        // still polls that descriptor.
        mQuit = true;
        mThread.join();
        close(mListener);
    }

    int Port() const { return mPort; }
    std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(mPort); }
    std::string Url(const std::string& path) const { return "http://" + HostAndPort() + path; }
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mRequests;
    }

    // Holds every answer until ReleaseAnswers, so a test can see a transfer still in progress.
    void HoldAnswers() { mHold = true; }
    void ReleaseAnswers() { mHold = false; }

    // A port on which nothing listens.
    static int UnusedPort()
    {
        const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        close(probe);
        return ntohs(address.sin_port);
    }

private:
    bool WaitReadable(int fd)
    {
        // The 20 ms timeout bounds how long a quit request goes unnoticed while no data arrives.
        while (!mQuit) {
            pollfd entry{fd, POLLIN, 0};
            if (poll(&entry, 1, 20) > 0)
                return true;
        }
        return false;
    }

    // Collects chunks until the headers and the announced body are in; a closed connection, an
    // error or quitting returns what has arrived so far.
    std::string ReadRequest(int fd)
    {
        std::string request;
        char chunk[1024];
        while (WaitReadable(fd)) {
            const ssize_t count = recv(fd, chunk, sizeof(chunk), 0);
            if (count <= 0)
                break;
            request.append(chunk, size_t(count));
            const size_t headersEnd = request.find("\r\n\r\n");
            if (headersEnd == std::string::npos)
                continue;
            size_t bodyLength = 0;
            const size_t lengthAt = request.find("Content-Length: ");
            // 16 is the length of "Content-Length: ". With headersEnd at 80 and a body of 5,
            // reading stops once 80 + 4 + 5 = 89 bytes are in.
            if (lengthAt != std::string::npos && lengthAt < headersEnd)
                bodyLength = std::stoul(request.substr(lengthAt + 16));
            if (request.size() >= headersEnd + 4 + bodyLength)
                break;
        }
        return request;
    }

    void Serve()
    {
        while (WaitReadable(mListener)) {
            const int connection = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            const std::string request = ReadRequest(connection);
            {
                std::lock_guard<std::mutex> lock(mMutex);
                mRequests.push_back(request);
            }
            // The request is stored before this wait, so Requests() already shows it while its
            // answer is held.
            while (mHold && !mQuit)
                usleep(1000);
            // MSG_NOSIGNAL turns a client that has hung up into a failed send instead of a SIGPIPE
            // that would end the test process.
            if (mAfter != AfterAnswer::Stall)
                send(connection, mAnswer.data(), mAnswer.size(), MSG_NOSIGNAL);
            if (mAfter != AfterAnswer::Close) {
                while (!mQuit)
                    usleep(5000);
            }
            close(connection);
        }
    }

    std::string mAnswer;
    AfterAnswer mAfter;
    int mListener = -1;
    int mPort = 0;
    std::atomic<bool> mQuit{false};
    std::atomic<bool> mHold{false};
    std::mutex mMutex;
    std::vector<std::string> mRequests;
    std::thread mThread;
};

} // namespace Lume::Testing
