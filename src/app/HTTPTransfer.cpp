/*
 * Runs an HTTP request on a worker thread and parses the response as it arrives. Every request
 * method goes through ParseUrl, which resets the object and splits the URL, then fills
 * mUnsentBytes and calls StartThread. The worker resolves, connects, sends, and feeds what it
 * receives to an HTTPResponseReader; it reports back through atomic flags and mOutcome. The owner
 * polls or waits, and those calls also run SyncWithDemo, which records a changed outcome or, in
 * playback, supplies the outcome in place of a worker.
 */
#include "app/HTTPTransfer.h"

#include "app/DemoResultChannel.h"
#include "common/Format.h"
#include "common/StringUtils.h"
#include "platform/Clock.h"
#include "platform/TcpSocket.h"

#include <thread>

namespace Lume {

namespace {

// Playback finds a recorded result by its transfer id, so a replay must draw ids in the same order
// and number as the recording. The constructor draws one, and each request two more, in Reset and
// in ParseUrl.
std::atomic<int32_t> gNextRequestId{1};

constexpr int WaitCycleMs = 100;
constexpr size_t ReceiveChunk = 256;
const char* const UserAgentLine = "User-Agent: Mozilla/4.0 (compatible; zentik)\r\n";

int32_t TakeRequestId()
{
    return gNextRequestId.fetch_add(1);
}

// Leading decimal digits; stops growing once past limit so huge texts cannot overflow.
int64_t LeadingDecimal(const std::string& text, size_t start, int64_t limit)
{
    // With a limit of 16777216, "99999999999" stops growing at 99999999, which the caller still
    // sees as above the limit. A text without leading digits gives 0.
    int64_t value = 0;
    for (size_t i = start; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value <= limit)
            value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

} // namespace

std::string ResolveUrl(const std::string& base, const std::string& relative)
{
    if (StartsWith(relative, "http://"))
        return relative;
    if (StartsWith(relative, "/")) {
        const size_t slash = base.find('/', 7);
        if (slash == std::string::npos)
            return base + relative;
        return base.substr(0, slash) + relative;
    }
    const size_t slash = base.rfind('/');
    if (slash != std::string::npos && slash >= 7)
        return base.substr(0, slash + 1) + relative;
    return base + "/" + relative;
}

bool ParseInteger(const std::string& text, int& value)
{
    value = 0;
    if (text.empty())
        return false;
    size_t start = 0;
    const bool negative = text[0] == '-';
    if (negative)
        start = 1;
    int radix = 10;
    int64_t accumulated = 0;
    for (size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        // The x counts only as the second character after a 0: "0x1F" switches the radix and gives
        // 31, while "1x5" fails.
        if ((c == 'x' || c == 'X') && i == 1 && accumulated == 0) {
            radix = 16;
            continue;
        }
        const int digit = HexDigitValue(c);
        if (digit < 0 || digit >= radix) {
            value = 0;
            return false;
        }
        accumulated = accumulated * radix + digit;
        // Checked after each digit, so the 64-bit sum cannot overflow however long the text is.
        if (accumulated > INT32_MAX) {
            value = 0;
            return false;
        }
    }
    value = int(negative ? -accumulated : accumulated);
    return true;
}

HTTPTransfer::HTTPTransfer() : mRequestId(TakeRequestId()) {}

// The worker uses this object, and destroying a joinable std::thread would end the program, so the
// destructor blocks until the worker has returned.
HTTPTransfer::~HTTPTransfer()
{
    Cancel();
    if (mWorker.joinable())
        mWorker.join();
}

void HTTPTransfer::RequestGet(const std::string& url)
{
    mBaseUrl.clear();
    mRelativeUrl = url;
    BuildGetRequest(url);
}

void HTTPTransfer::RequestGetRelative(const std::string& base, const std::string& relative)
{
    mBaseUrl = base;
    mRelativeUrl = relative;
    BuildGetRequest(ResolveUrl(base, relative));
}

void HTTPTransfer::RequestPost(const std::string& url, const std::string& params)
{
    mBaseUrl.clear();
    mRelativeUrl = url;
    BuildPostRequest(url, params);
}

void HTTPTransfer::RequestPostRelative(const std::string& base, const std::string& relative, const std::string& params)
{
    mBaseUrl = base;
    mRelativeUrl = relative;
    BuildPostRequest(ResolveUrl(base, relative), params);
}

void HTTPTransfer::SendRawRequest(const std::string& hostAndPort, const std::string& request)
{
    mBaseUrl.clear();
    mRelativeUrl.clear();
    // Must come before mUnsentBytes is set: the Reset inside clears it, and also waits for an
    // earlier worker that may still be sending from it.
    ParseUrl(hostAndPort);
    mUnsentBytes = request;
    StartThread();
}

// Only raises flags and returns at once; the worker notices later and ends with HTTP_ABORTED. The
// abort flag goes up first, so a worker stopped by mStopping here also finds the reason.
void HTTPTransfer::Cancel()
{
    mAbortRequested = true;
    mStopping = true;
}

void HTTPTransfer::Reset()
{
    // A replayed transfer has no worker, so this does not wait for its record.
    if (mWorkerAlive) {
        Cancel();
        WaitUntilDone();
    }
    if (mWorker.joinable())
        mWorker.join();
    mRequestId = TakeRequestId();
    mOutcome = HTTP_IDLE;
    mLastRecordedOutcome = HTTP_IDLE;
    mBody.clear();
    mFullUrl.clear();
    mUnsentBytes.clear();
    mRequestPath.clear();
    // Cleared only after the join; a worker still running could otherwise miss its request to
    // stop.
    mStopping = false;
    mAbortRequested = false;
}

int HTTPTransfer::PollResult()
{
    // While recording, an outcome is stored at the call that notices it, not when the worker
    // reaches it.
    SyncWithDemo();
    return mOutcome;
}

std::string HTTPTransfer::TakeContent()
{
    // The worker may be writing mBody while in progress, so it is not touched. The test comes
    // before the sync: in playback, a due result shows here only after PollResult or WaitUntilDone
    // has taken it. The content is copied, so a second call gives it again.
    if (mOutcome == HTTP_IN_PROGRESS)
        return "";
    SyncWithDemo();
    return mBody;
}

void HTTPTransfer::WaitUntilDone()
{
    while (mPending) {
        // Needed for the loop to end in playback, where taking the record is what clears mPending.
        SyncWithDemo();
        Platform::GetClock().Sleep(20);
    }
}

void HTTPTransfer::ParseUrl(const std::string& url)
{
    Reset();
    mRequestId = TakeRequestId();
    mFullUrl = url;
    mStopping = false;
    mAbortRequested = false;
    // Set before the worker starts, so a poll right after the request does not see HTTP_IDLE.
    mOutcome = HTTP_IN_PROGRESS;
    mBody.clear();
    mDeclaredLength = 0;
    mHostPort = 80;

    size_t hostStart = 0;
    const size_t slashes = url.find("//");
    if (slashes != std::string::npos) {
        mScheme = url.substr(0, slashes);
        if (!mScheme.empty())
            mScheme.pop_back();
        hostStart = slashes + 2;
    }
    const size_t pathStart = url.find('/', hostStart);
    if (pathStart == std::string::npos) {
        mHostName = url.substr(hostStart);
        // assign, not "=": GCC 12 warns falsely about an overlapping copy in Release.
        mRequestPath.assign(1, '/');
    } else {
        mHostName = url.substr(hostStart, pathStart - hostStart);
        mRequestPath = url.substr(pathStart);
    }
    const size_t colon = mHostName.find(':');
    if (colon != std::string::npos) {
        mHostPort = int32_t(LeadingDecimal(mHostName, colon + 1, INT32_MAX / 10));
        mHostName.resize(colon);
    }
}

void HTTPTransfer::BuildGetRequest(const std::string& url)
{
    ParseUrl(url);
    mUnsentBytes = "GET " + mRequestPath + " HTTP/1.0\r\n";
    mUnsentBytes += UserAgentLine;
    mUnsentBytes += "Host: " + mHostName + "\r\n";
    // Asking the server to close lets a body without a declared length end at the close.
    mUnsentBytes += "Connection: close\r\n\r\n";
    StartThread();
}

void HTTPTransfer::BuildPostRequest(const std::string& url, const std::string& params)
{
    ParseUrl(url);
    mUnsentBytes = "POST " + mRequestPath + " HTTP/1.0\r\n";
    mUnsentBytes += "Content-Type: application/x-www-form-urlencoded\r\n";
    mUnsentBytes += UserAgentLine;
    mUnsentBytes += "Host: " + mHostName + "\r\n";
    // Counts the bytes of params, which follow the blank line unchanged.
    mUnsentBytes += "Content-Length: " + FormatString("%d", int(params.size())) + "\r\n";
    mUnsentBytes += "Connection: close\r\n\r\n";
    mUnsentBytes += params;
    StartThread();
}

void HTTPTransfer::StartThread()
{
    // Set in playback too, so that WaitUntilDone waits for the recorded result.
    mPending = true;
    const DemoResultChannel* demo = GetDemoResultChannel();
    if (demo && demo->IsPlayingDemo())
        return;
    if (mWorker.joinable())
        mWorker.join();
    // Raised before the thread exists; set afterwards, it could overwrite the clearing done by a
    // worker that finishes quickly.
    mWorkerAlive = true;
    mWorker = std::thread(ThreadEntry, this);
}

void HTTPTransfer::ThreadEntry(HTTPTransfer* transfer)
{
    transfer->PerformTransfer();
}

void HTTPTransfer::Fail(int code)
{
    mOutcome = code;
    mStopping = true;
}

// False only when the socket fails. True can also mean that the transfer is stopping, so callers
// must test mStopping themselves. The short wait cycle bounds how long a Cancel goes unnoticed
// here.
bool HTTPTransfer::WaitForSocket(Platform::TcpSocket& socket, bool readable, bool writable)
{
    while (!mStopping) {
        switch (socket.Wait(readable, writable, WaitCycleMs)) {
        case Platform::TcpSocket::WaitResult::Ready:
            return true;
        case Platform::TcpSocket::WaitResult::Failed:
            Fail(HTTP_SOCKET_FAILED);
            return false;
        case Platform::TcpSocket::WaitResult::Timeout:
            break;
        }
    }
    return true;
}

void HTTPTransfer::PerformTransfer()
{
    {
        Platform::TcpSocket socket;
        if (!socket.Open())
            Fail(HTTP_SOCKET_FAILED);
        uint32_t address = 0;
        if (!mStopping && (!Platform::ResolveIPv4(mHostName, address) || address == 0xFFFFFFFFu))
            Fail(HTTP_HOST_UNRESOLVED);
        if (!mStopping) {
            const auto connected = socket.Connect(address, uint16_t(mHostPort));
            // A failed wait has already stored HTTP_SOCKET_FAILED; the second Fail replaces it
            // with the connect error.
            if (connected == Platform::TcpSocket::ConnectResult::Failed)
                Fail(HTTP_CONNECT_FAILED);
            else if (connected == Platform::TcpSocket::ConnectResult::Pending && !WaitForSocket(socket, false, true))
                Fail(HTTP_CONNECT_FAILED);
            while (!mUnsentBytes.empty() && !mStopping) {
                WaitForSocket(socket, false, true);
                const long sent = socket.Send(mUnsentBytes.data(), mUnsentBytes.size());
                // A send may take only part: of 2000 bytes with 1460 sent, 540 remain for the next
                // round.
                if (sent > 0)
                    mUnsentBytes.erase(0, size_t(sent));
                else if (sent != Platform::TcpSocket::TryAgain)
                    Fail(HTTP_SEND_FAILED);
            }
            if (!mStopping)
                ReceiveResponse(socket);
        }
    }
    // An abort overrides whatever outcome was reached. An outcome still in progress means that no
    // step failed, which is success.
    if (mAbortRequested)
        Fail(HTTP_ABORTED);
    else if (mOutcome == HTTP_IN_PROGRESS)
        mOutcome = HTTP_SUCCEEDED;
    // Cleared after the outcome is settled, so a caller returning from WaitUntilDone finds the
    // final one.
    mWorkerAlive = false;
    mPending = false;
}

void HTTPTransfer::ReceiveResponse(Platform::TcpSocket& socket)
{
    HTTPResponseReader reader;
    bool peerClosed = false;
    for (;;) {
        WaitForSocket(socket, true, false);
        char chunk[ReceiveChunk];
        const long count = socket.Receive(chunk, sizeof(chunk));
        if (count == Platform::TcpSocket::TryAgain) {
            if (mStopping)
                break;
            continue;
        }
        // An error and an orderly close are treated alike; PeerClosed then decides whether the
        // response was complete.
        if (count <= 0) {
            peerClosed = true;
            break;
        }
        if (!reader.Receive(chunk, size_t(count)) || mStopping)
            break;
    }
    if (peerClosed && !mStopping)
        reader.PeerClosed();
    // The body is in place before any outcome other than "in progress" shows.
    mBody = std::move(reader.Body());
    mDeclaredLength = reader.DeclaredLength();
    // The reader reports only refusals. A complete response stays "in progress" here, and
    // PerformTransfer turns it into success.
    if (reader.Outcome() != HTTP_IN_PROGRESS)
        Fail(reader.Outcome());
}

void HTTPResponseReader::Fail(int code)
{
    mOutcome = code;
    mDone = true;
}

void HTTPResponseReader::TakeBody(size_t count)
{
    // Checked before appending, so the body never grows past the limit. Callers pass no more than
    // Available(), which keeps mReadPos in step with the bytes copied.
    if (mBody.size() + count > HTTPTransfer::MaxBodyBytes) {
        Fail(HTTP_BAD_RESPONSE);
        return;
    }
    mBody.append(mReceived, mReadPos, count);
    mReadPos += count;
}

bool HTTPResponseReader::Receive(const char* bytes, size_t count)
{
    if (mDone)
        return false;
    // The consumed front is dropped now and then so a long body does not keep it.
    if (mReadPos > 65536 && mReadPos <= mReceived.size()) {
        // Skipped while mReadPos lies past the end, as it can after a chunk whose closing CR LF
        // has not arrived.
        mReceived.erase(0, mReadPos);
        mReadPos = 0;
    }
    mReceived.append(bytes, count);
    // Steps go on while they consume something; then more bytes are needed.
    for (;;) {
        const size_t stepStart = mReadPos;
        bool endOfBody = false;
        ReadStep(endOfBody);
        if (endOfBody)
            mDone = true;
        if (mDone)
            return false;
        if (mReadPos == stepStart)
            return true;
    }
}

// Handles one header line or one stretch of body. Receive detects progress by a change of
// mReadPos, so a step that needs more bytes must leave it alone.
void HTTPResponseReader::ReadStep(bool& endOfBody)
{
    if (!mHeadersDone) {
        const size_t lineEnd = mReceived.find("\r\n", mReadPos);
        if (lineEnd == std::string::npos) {
            if (Available() > HTTPTransfer::MaxPendingHeaderBytes)
                Fail(HTTP_BAD_RESPONSE);
            return;
        }
        const std::string line = mReceived.substr(mReadPos, lineEnd - mReadPos);
        mReadPos = lineEnd + 2;
        if (StartsWith(line, "HTTP/1.")) {
            // In "HTTP/1.1 200 OK" the status starts at index 9. A line too short for one gives ""
            // and is refused like any status other than 200, redirects included.
            const std::string status = line.size() > 9 ? line.substr(9, 3) : "";
            if (status == "404")
                Fail(HTTP_NOT_FOUND);
            else if (status != "200")
                Fail(HTTP_BAD_STATUS);
        }
        if (line == "Transfer-Encoding: chunked")
            mChunked = true;
        else if (StartsWith(line, "Transfer-Encoding: ") && line.substr(19) != "identity")
            mChunked = true;
        if (StartsWith(line, "Content-Length: ")) {
            const int64_t length = LeadingDecimal(line, 16, int64_t(HTTPTransfer::MaxBodyBytes));
            if (length > int64_t(HTTPTransfer::MaxBodyBytes)) {
                Fail(HTTP_BAD_RESPONSE);
            } else {
                mDeclaredLength = int32_t(length);
                mDeclaredLeft = length;
            }
        }
        if (line.empty())
            mHeadersDone = true;
    } else if (mChunked) {
        bool haveChunk = mChunkLeft > 0;
        if (!haveChunk) {
            const size_t lineEnd = mReceived.find("\r\n", mReadPos);
            if (lineEnd != std::string::npos) {
                int size = 0;
                // The size line is hexadecimal: "1A" is parsed as "0x1A" and gives 26.
                if (!ParseInteger("0x" + Trim(mReceived.substr(mReadPos, lineEnd - mReadPos)), size) || size < 0) {
                    Fail(HTTP_BAD_RESPONSE);
                } else if (size == 0) {
                    mLastChunkSeen = true;
                    // The zero-size chunk ends the response at once; whatever follows it stays
                    // unread.
                    endOfBody = true;
                } else {
                    mChunkLeft = size;
                    mReadPos = lineEnd + 2;
                    haveChunk = true;
                }
            }
        }
        if (haveChunk && !mDone) {
            const size_t count = size_t(std::min<int64_t>(mChunkLeft, int64_t(Available())));
            if (count > 0) {
                TakeBody(count);
                mChunkLeft -= int64_t(count);
                // Skips the CR LF after the chunk's data: "5", CR LF, "hello", CR LF takes 3 + 5 +
                // 2 bytes. The position may pass the bytes received so far; Available() is then 0
                // and the search for the next size line finds nothing until more arrive.
                if (mChunkLeft == 0)
                    mReadPos += 2;
            }
        }
    } else if (mDeclaredLeft > 0) {
        // Bytes beyond the declared length are ignored: with 10 declared, arrivals of 6 and 7
        // bytes add 6 and then 4.
        const size_t count = size_t(std::min<int64_t>(mDeclaredLeft, int64_t(Available())));
        TakeBody(count);
        mDeclaredLeft -= int64_t(count);
        endOfBody = mDeclaredLeft == 0;
    } else {
        // Nothing here marks the end of the body; it runs until the connection closes.
        TakeBody(Available());
    }
}

void HTTPResponseReader::PeerClosed()
{
    // A close is a proper end only after the headers, with no declared bytes left and, for a
    // chunked body, the last chunk seen.
    if (mOutcome == HTTP_IN_PROGRESS && (!mHeadersDone || mDeclaredLeft > 0 || (mChunked && !mLastChunkSeen)))
        Fail(HTTP_BAD_RESPONSE);
    mDone = true;
}

void HTTPTransfer::SyncWithDemo()
{
    DemoResultChannel* demo = GetDemoResultChannel();
    if (demo == nullptr)
        return;
    if (demo->IsPlayingDemo()) {
        int recordedOutcome = HTTP_IN_PROGRESS;
        std::string recordedBody;
        if (demo->TakeDemoHttpResult(mRequestId, recordedOutcome, recordedBody)) {
            mOutcome = recordedOutcome;
            mBody = std::move(recordedBody);
            mLastRecordedOutcome = recordedOutcome;
            // No worker runs in playback; the record is its end.
            if (recordedOutcome != HTTP_IN_PROGRESS)
                mPending = false;
        }
    } else if (demo->IsRecordingDemo() && mOutcome != mLastRecordedOutcome) {
        // Read once, because the worker may change it meanwhile. The value recorded is then also
        // the one remembered, and a later change is recorded by the next call. The body is left
        // out while the worker may still write it.
        const int32_t outcome = mOutcome;
        demo->RecordDemoHttpResult(mRequestId, outcome, outcome == HTTP_IN_PROGRESS ? std::string() : mBody);
        mLastRecordedOutcome = outcome;
    }
}

} // namespace Lume
