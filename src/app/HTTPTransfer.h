// A small HTTP/1.0 client: one transfer at a time on a worker thread, polled
// for a result code; results are recorded into and replayed from demos.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace Lume::Platform {
class TcpSocket;
}

namespace Lume {

enum HTTPResult {
    HTTP_SUCCEEDED = 0,
    HTTP_IDLE = 1,
    HTTP_IN_PROGRESS = 2,
    HTTP_NOT_FOUND = 3,
    HTTP_BAD_STATUS = 4,
    HTTP_ABORTED = 5,
    HTTP_SOCKET_FAILED = 6,
    HTTP_HOST_UNRESOLVED = 7,
    HTTP_CONNECT_FAILED = 8,
    HTTP_SEND_FAILED = 9,
    // The peer broke the protocol: a cut-off response, a malformed chunk
    // size, or more data than the client accepts.
    HTTP_BAD_RESPONSE = 10,
};

// Reads an HTTP/1.x response as its bytes arrive: the status line and headers,
// then a body of declared length, in chunks, or running up to the close.
class HTTPResponseReader {
public:
    // Takes the next bytes received; false once the response is complete or refused.
    bool Receive(const char* bytes, size_t count);
    // The peer closed the connection: a response cut off before its end is refused.
    void PeerClosed();
    // HTTP_IN_PROGRESS unless the response was refused, else why.
    int Outcome() const { return mOutcome; }
    int32_t DeclaredLength() const { return mDeclaredLength; }
    std::string& Body() { return mBody; }

private:
    // One step over what has been received; sets endOfBody when the body is complete.
    void ReadStep(bool& endOfBody);
    void TakeBody(size_t count);
    size_t Available() const { return mReadPos < mReceived.size() ? mReceived.size() - mReadPos : 0; }
    void Fail(int code);

    std::string mReceived;
    size_t mReadPos = 0;
    bool mHeadersDone = false;
    bool mChunked = false;
    bool mLastChunkSeen = false;
    bool mDone = false;
    int64_t mChunkLeft = 0;
    int64_t mDeclaredLeft = 0;
    int32_t mDeclaredLength = 0;
    int mOutcome = HTTP_IN_PROGRESS;
    std::string mBody;
};

class HTTPTransfer {
public:
    // Bodies and declared lengths above this end with HTTP_BAD_RESPONSE.
    static constexpr size_t MaxBodyBytes = 16 * 1024 * 1024;
    // Header bytes waiting for their line end, above which the response is refused.
    static constexpr size_t MaxPendingHeaderBytes = 64 * 1024;

    HTTPTransfer();
    virtual ~HTTPTransfer();
    HTTPTransfer(const HTTPTransfer&) = delete;
    HTTPTransfer& operator=(const HTTPTransfer&) = delete;

    void RequestGet(const std::string& url);
    void RequestGetRelative(const std::string& base, const std::string& relative);
    // params is the URL-encoded form text, sent as it is.
    void RequestPost(const std::string& url, const std::string& params);
    void RequestPostRelative(const std::string& base, const std::string& relative, const std::string& params);
    // hostAndPort is "host" or "host:port"; request is the whole request text.
    void SendRawRequest(const std::string& hostAndPort, const std::string& request);

    void Cancel();
    void Reset();
    int PollResult();
    // "" while the transfer is in progress.
    std::string TakeContent();
    void WaitUntilDone();

    int RequestId() const { return mRequestId; }
    const std::string& Scheme() const { return mScheme; }
    const std::string& HostName() const { return mHostName; }
    int HostPort() const { return mHostPort; }
    const std::string& RequestPath() const { return mRequestPath; }
    const std::string& FullUrl() const { return mFullUrl; }

private:
    void ParseUrl(const std::string& url);
    void BuildGetRequest(const std::string& url);
    void BuildPostRequest(const std::string& url, const std::string& params);
    void StartThread();
    static void ThreadEntry(HTTPTransfer* transfer);
    void PerformTransfer();
    void ReceiveResponse(Platform::TcpSocket& socket);
    bool WaitForSocket(Platform::TcpSocket& socket, bool readable, bool writable);
    void Fail(int code);
    void SyncWithDemo();

    int32_t mRequestId = 0;
    std::string mUnsentBytes;
    std::string mBaseUrl;
    std::string mRelativeUrl;
    std::string mFullUrl;
    std::string mScheme;
    std::string mHostName;
    int32_t mHostPort = 80;
    std::string mRequestPath;
    int32_t mDeclaredLength = 0;
    std::string mBody;
    std::atomic<bool> mPending{false};
    std::atomic<bool> mWorkerAlive{false};
    std::atomic<bool> mStopping{false};
    std::atomic<bool> mAbortRequested{false};
    std::atomic<int32_t> mOutcome{HTTP_IDLE};
    int32_t mLastRecordedOutcome = HTTP_IDLE;
    // Joined before the object goes or starts another transfer: the worker
    // still writes its flags after it clears mWorkerAlive.
    std::thread mWorker;
};

// Joins a relative URL to the page it was found on.
std::string ResolveUrl(const std::string& base, const std::string& relative);
// Decimal, or hexadecimal after "0x"/"0X", with an optional leading '-'.
// Fails (value 0) on any other character, on an empty text and above 2^31 - 1.
bool ParseInteger(const std::string& text, int& value);

} // namespace Lume
