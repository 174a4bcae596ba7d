/*
 * Runs HTTP transfers against a local server with scripted answers and checks URL parsing, the
 * exact request text, how each kind of response ends, and failures. The tests start a request,
 * poll until the outcome is no longer in progress and only then take the content. The last group
 * ties transfers to demo recording: while recording, changes of outcome go into a stream, and
 * during playback the outcome comes from that stream and no connection is made. Records are
 * matched by request id, so those tests depend on how ids are drawn.
 */
#include "app/HTTPTransfer.h"

#include "DemoTestSupport.h"
#include "FakeDemoChannel.h"
#include "HttpTestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Lume {
namespace {

using Testing::HttpTestServer;

// Polls like a caller would; a test that hangs here has found a transfer that never ends.
int WaitForOutcome(HTTPTransfer& transfer)
{
    while (transfer.PollResult() == HTTP_IN_PROGRESS)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The outcome is polled again after the wait, so the value returned is the one the finished
    // transfer keeps.
    transfer.WaitUntilDone();
    return transfer.PollResult();
}

struct Fetched {
    int outcome;
    std::string body;
};

// Serves one scripted answer and returns how the transfer ended, with its body. The server is
// declared before the transfer and so outlives it.
Fetched FetchFrom(const std::string& answer, HttpTestServer::AfterAnswer after = HttpTestServer::AfterAnswer::Close)
{
    HttpTestServer server(answer, after);
    HTTPTransfer transfer;
    transfer.RequestGet(server.Url("/f"));
    const int outcome = WaitForOutcome(transfer);
    return {outcome, transfer.TakeContent()};
}

TEST(HTTPTransferUrl, ParsesSchemeHostPortAndPath)
{
    HttpTestServer server("HTTP/1.0 200 OK\r\n\r\n");
    HTTPTransfer transfer;
    // The parts of the URL can be read as soon as the request is made. The host need not exist,
    // because the transfer is cancelled and waited for before the object is used again.
    transfer.RequestGet("http://h:8080/a/b?c=1");
    EXPECT_EQ(transfer.Scheme(), "http");
    EXPECT_EQ(transfer.HostName(), "h");
    EXPECT_EQ(transfer.HostPort(), 8080);
    EXPECT_EQ(transfer.RequestPath(), "/a/b?c=1");
    transfer.Cancel();
    transfer.WaitUntilDone();

    // With nothing after the host, the port falls back to 80 and the path to a single slash.
    transfer.RequestGet("http://h");
    EXPECT_EQ(transfer.HostName(), "h");
    EXPECT_EQ(transfer.HostPort(), 80);
    EXPECT_EQ(transfer.RequestPath(), "/");
    transfer.Cancel();
    transfer.WaitUntilDone();
}

TEST(HTTPTransferUrl, ResolvesRelativeUrls)
{
    // A relative name replaces the last part of the base path, a leading slash starts again from
    // the host, and a full URL ignores the base. A base without a path counts as the root.
    const struct {
        const char* base;
        const char* relative;
        const char* expected;
    } cases[] = {
        {"http://h/dir/page", "x.html", "http://h/dir/x.html"},
        {"http://h/dir/page", "/x.html", "http://h/x.html"},
        {"http://h/dir/page", "http://o/y", "http://o/y"},
        {"http://h", "x.html", "http://h/x.html"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveUrl(c.base, c.relative), c.expected) << c.base << " + " << c.relative;
}

TEST(HTTPTransferUrl, ParseIntegerReadsDecimalAndHex)
{
    const struct {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"123", true, 123},        {"-42", true, -42},       {"0xa", true, 10},        {"0XA", true, 10},
        {"0x7FFFFFFF", true, INT32_MAX}, {"0x80000000", false, 0}, {"0xFFFFFFFFFFFFFFFF", false, 0},
        {"0x5;x=1", false, 0},     {"", false, 0},           {"12a", false, 0},
    };
    for (const auto& c : cases) {
        // Starting from -1 shows that a failed parse writes 0 and does not leave the old value.
        // Hex stops at INT32_MAX: 0x80000000 is refused and does not wrap to a negative number.
        int value = -1;
        EXPECT_EQ(ParseInteger(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// The demo playback test counts on this step of 2 to write a record for a request before making
// it.
TEST(HTTPTransferRequest, OneGetConsumesTwoRequestIds)
{
    HttpTestServer server("HTTP/1.0 200 OK\r\n\r\n");
    HTTPTransfer transfer;
    const int before = transfer.RequestId();
    transfer.RequestGet(server.Url("/"));
    EXPECT_EQ(transfer.RequestId(), before + 2);
    WaitForOutcome(transfer);
}

TEST(HTTPTransferRequest, GetAndPostTextsMatchByteForByte)
{
    {
        HttpTestServer server("HTTP/1.0 200 OK\r\n\r\n");
        HTTPTransfer transfer;
        transfer.RequestGet(server.Url("/a/b?c=1"));
        WaitForOutcome(transfer);
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(server.Requests()[0], "GET /a/b?c=1 HTTP/1.0\r\n"
                                        "User-Agent: Mozilla/4.0 (compatible; zentik)\r\n"
                                        "Host: 127.0.0.1\r\n"
                                        "Connection: close\r\n"
                                        "\r\n");
    }
    {
        HttpTestServer server("HTTP/1.0 200 OK\r\n\r\n");
        HTTPTransfer transfer;
        // The target is resolved against the base, so page gives way to form. The body goes out as
        // given, with %20 left as three characters, which makes the length 9.
        transfer.RequestPostRelative(server.Url("/dir/page"), "form", "a=1&b=%20");
        WaitForOutcome(transfer);
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(server.Requests()[0], "POST /dir/form HTTP/1.0\r\n"
                                        "Content-Type: application/x-www-form-urlencoded\r\n"
                                        "User-Agent: Mozilla/4.0 (compatible; zentik)\r\n"
                                        "Host: 127.0.0.1\r\n"
                                        "Content-Length: 9\r\n"
                                        "Connection: close\r\n"
                                        "\r\n"
                                        "a=1&b=%20");
    }
}

TEST(HTTPTransferResponse, DeclaredLengthEndsWithoutWaitingForClose)
{
    // The server keeps the connection open, so the transfer can end only by counting the 5
    // declared bytes.
    const Fetched fetched = FetchFrom("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", HttpTestServer::AfterAnswer::KeepOpen);
    EXPECT_EQ(fetched.outcome, HTTP_SUCCEEDED);
    EXPECT_EQ(fetched.body, "hello");
}

TEST(HTTPTransferResponse, BodiesOfEachFraming)
{
    // A declared length of 0 is treated as no length at all. Transfer encodings other than
    // identity are read as chunks, and gzip data is not unpacked. Header names match by exact
    // case, so the lower-case length of 2 is ignored and all 5 bytes arrive. A redirect is not
    // followed, and the failed statuses leave the body empty.
    const struct {
        const char* name;
        const char* answer;
        int outcome;
        const char* body;
    } cases[] = {
        {"length 0 reads to close", "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\nuntil close", HTTP_SUCCEEDED, "until close"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", HTTP_SUCCEEDED, "hello"},
        {"chunk size lower case", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\na\r\n0123456789\r\n0\r\n\r\n", HTTP_SUCCEEDED, "0123456789"},
        {"chunk size upper case", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nA\r\n0123456789\r\n0\r\n\r\n", HTTP_SUCCEEDED, "0123456789"},
        {"other encodings are chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n2\r\nhi\r\n0\r\n\r\n", HTTP_SUCCEEDED, "hi"},
        {"identity is not chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\n\r\n5\r\nhello", HTTP_SUCCEEDED, "5\r\nhello"},
        {"lower-case header unknown", "HTTP/1.0 200 OK\r\ncontent-length: 2\r\n\r\nhello", HTTP_SUCCEEDED, "hello"},
        {"404", "HTTP/1.0 404 Not Found\r\nContent-Length: 3\r\n\r\nno!", HTTP_NOT_FOUND, ""},
        {"302", "HTTP/1.0 302 Found\r\nLocation: /x\r\n\r\n", HTTP_BAD_STATUS, ""},
    };
    for (const auto& c : cases) {
        const Fetched fetched = FetchFrom(c.answer);
        EXPECT_EQ(fetched.outcome, c.outcome) << c.name;
        EXPECT_EQ(fetched.body, c.body) << c.name;
    }
}

TEST(HTTPTransferResponse, BrokenResponsesEndWithBadResponse)
{
    // One byte over the cap is enough to be refused.
    const std::string oversized = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(HTTPTransfer::MaxBodyBytes + 1) + "\r\n\r\nx";
    // The header line has no end, so it keeps growing until it passes the cap on pending header
    // bytes.
    const std::string longHeader = "HTTP/1.0 200 OK\r\nX: " + std::string(HTTPTransfer::MaxPendingHeaderBytes + 10, 'a');
    // Closing the connection does not complete a body that promised more: 3 bytes of 5, or chunks
    // without the final zero chunk, are failures. The sizes with an extension or sixteen digits
    // are refused, like the same texts with 0x in front in the ParseInteger test.
    const struct {
        const char* name;
        std::string answer;
    } cases[] = {
        {"no status line", ""},
        {"no empty line", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n"},
        {"short body", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhel"},
        {"no zero chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"},
        {"chunk extension", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\nhello\r\n0\r\n\r\n"},
        {"huge chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFF\r\nhello\r\n0\r\n\r\n"},
        {"declared body over the cap", oversized},
        {"header over the cap", longHeader},
    };
    for (const auto& c : cases) {
        const Fetched fetched = FetchFrom(c.answer);
        EXPECT_EQ(fetched.outcome, HTTP_BAD_RESPONSE) << c.name;
    }
}

TEST(HTTPTransferResponse, BodyOverTheCapEndsWithBadResponse)
{
    std::string answer = "HTTP/1.0 200 OK\r\n\r\n";
    // No length is declared here, so the cap has to be applied to the bytes as they are received.
    answer.append(HTTPTransfer::MaxBodyBytes + 1, 'b');
    EXPECT_EQ(FetchFrom(answer).outcome, HTTP_BAD_RESPONSE);
}

TEST(HTTPTransferFailure, CancelAgainstAStalledServer)
{
    HttpTestServer server("", HttpTestServer::AfterAnswer::Stall);
    HTTPTransfer transfer;
    transfer.RequestGet(server.Url("/slow"));
    EXPECT_EQ(transfer.PollResult(), HTTP_IN_PROGRESS);
    // Content asked for while the transfer is still running comes back empty.
    EXPECT_EQ(transfer.TakeContent(), "");
    // The server never answers, so the wait below returns only if cancelling ends the transfer by
    // itself.
    transfer.Cancel();
    EXPECT_EQ(WaitForOutcome(transfer), HTTP_ABORTED);
}

TEST(HTTPTransferFailure, RefusedPortAndUnknownHost)
{
    HTTPTransfer transfer;
    transfer.RequestGet("http://127.0.0.1:" + std::to_string(HttpTestServer::UnusedPort()) + "/");
    EXPECT_EQ(WaitForOutcome(transfer), HTTP_CONNECT_FAILED);

    // The top-level name invalid is reserved and never resolves. The same object is used again,
    // which also shows that a failure does not block the next request.
    transfer.RequestGet("http://no-such-host.invalid/");
    EXPECT_EQ(WaitForOutcome(transfer), HTTP_HOST_UNRESOLVED);
}

TEST(HTTPTransferFailure, ResetMakesTheTransferIdleAgain)
{
    HttpTestServer server("", HttpTestServer::AfterAnswer::Stall);
    HTTPTransfer transfer;
    transfer.SendRawRequest(server.HostAndPort(), "X\r\n\r\n");
    // The request is still unanswered at this point, so the idle state comes from dropping it and
    // not from its end.
    transfer.Reset();
    EXPECT_EQ(transfer.PollResult(), HTTP_IDLE);
    EXPECT_EQ(transfer.TakeContent(), "");
}

TEST(HTTPTransferDemo, RecordingWritesEachOutcomeChange)
{
    Testing::FakeDemoChannel demo;
    demo.recording = true;
    HttpTestServer server("HTTP/1.0 200 OK\r\n\r\nbody");
    // Holding the answer makes sure that the poll at update 3 still finds the transfer in
    // progress.
    server.HoldAnswers();
    HTTPTransfer transfer;
    transfer.RequestGet(server.Url("/"));
    const int id = transfer.RequestId();
    demo.updateCount = 3;
    transfer.PollResult();
    server.ReleaseAnswers();
    demo.updateCount = 20;
    WaitForOutcome(transfer);

    Buffer& stream = demo.stream;
    struct Record {
        int delta;
        int outcome;
        std::string body;
    };
    // The gap from 3 to 20 needs one idle record before the second result.
    const Record expected[] = {{3, HTTP_IN_PROGRESS, ""}, {15, -1, ""}, {2, HTTP_SUCCEEDED, "body"}};
    // A record's delta has 4 bits, so it reaches at most 15. The gap of 17 is therefore split into
    // 15 and 2, and the deltas add up to the update count: 3 + 15 + 2 = 20.
    for (const Record& record : expected) {
        EXPECT_EQ(stream.ReadBits(4, false), record.delta);
        EXPECT_EQ(stream.ReadBits(1, false), 0);
        if (record.outcome < 0) {
            EXPECT_EQ(stream.ReadBits(5, false), DemoCommandIdle);
            continue;
        }
        EXPECT_EQ(stream.ReadBits(5, false), DemoCommandHttpResult);
        EXPECT_EQ(stream.ReadInt32(), id);
        EXPECT_EQ(stream.ReadByte(), record.outcome);
        EXPECT_EQ(stream.ReadString(), record.body);
    }
    // The transfer was polled more often than this, but polls that found the same outcome again
    // added no record.
    EXPECT_TRUE(stream.AtEnd());
}

// Writes the bit layout that FakeDemoChannel reads back: a 10-bit header, then the id, the outcome
// and the body. No idle records are put in, so delta must lie between 0 and 15.
void WriteHttpRecord(Buffer& stream, int delta, int id, int outcome, const std::string& body)
{
    stream.WriteBits(uint32_t(delta), 4);
    stream.WriteBits(0, 1);
    stream.WriteBits(DemoCommandHttpResult, 5);
    stream.WriteInt32(id);
    stream.WriteByte(uint8_t(outcome));
    stream.WriteString(body);
}

TEST(HTTPTransferDemo, PlaybackWaitsForItsRecordAndOpensNoSocket)
{
    Testing::FakeDemoChannel demo;
    demo.playing = true;
    HTTPTransfer transfer;
    // The record must carry the id that the transfer will have once RequestGet has drawn its two.
    const int id = transfer.RequestId() + 2;
    WriteHttpRecord(demo.stream, 2, id, HTTP_NOT_FOUND, "recorded");

    // Nothing listens on this port, so a real connect would end with 8 at once.
    transfer.RequestGet("http://127.0.0.1:" + std::to_string(HttpTestServer::UnusedPort()) + "/");
    ASSERT_EQ(transfer.RequestId(), id);
    // Gives a real connection time to fail, so that the poll after it would notice one.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(transfer.PollResult(), HTTP_IN_PROGRESS);
    // The record's delta is 2, so at update 1 its header has been read but the result is not yet
    // due.
    demo.updateCount = 1;
    EXPECT_EQ(transfer.PollResult(), HTTP_IN_PROGRESS);

    demo.updateCount = 2;
    EXPECT_EQ(transfer.PollResult(), HTTP_NOT_FOUND);
    EXPECT_TRUE(demo.needsHeader);
    EXPECT_TRUE(demo.stream.AtEnd());
    EXPECT_EQ(transfer.TakeContent(), "recorded");
}

TEST(HTTPTransferDemo, RecordForAnotherTransferStaysPending)
{
    Testing::FakeDemoChannel demo;
    demo.playing = true;
    HTTPTransfer transfer;
    // Far enough ahead not to be the id this transfer gets, which is only 2 further on.
    const int otherId = transfer.RequestId() + 100;
    WriteHttpRecord(demo.stream, 0, otherId, HTTP_SUCCEEDED, "other");

    transfer.RequestGet("http://127.0.0.1/");
    EXPECT_EQ(transfer.PollResult(), HTTP_IN_PROGRESS);
    // The channel keeps the parsed header and steps back over the id alone. A later poll can then
    // compare the id again without reading 10 bits of it as a new header.
    EXPECT_FALSE(demo.needsHeader);
    // Only the 10-bit header has been read; the id is left for its owner.
    EXPECT_EQ(demo.stream.ReadBitPosition(), 10);
    EXPECT_EQ(demo.stream.ReadInt32(), otherId);
}

// A replay is a new run, in which request ids are drawn again from the same
// point. The recording therefore runs in a child process forked from here, so
// that both sides draw the same ids; the server goes with the child.
TEST(HTTPTransferDemo, TheApplicationRecorderReplaysWithTheServerGone)
{
    // Made before the fork, so that both processes use the same folder and the parent finds the
    // file the child wrote.
    Testing::AppTestEnvironment environment("http-demo");
    const std::string demoFile = (environment.Path() / "http.dmo").string();
    const std::string page = "<html>recorded page</html>";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The exit code carries the child's verdict, because failed expectations there would not
        // reach the parent's test run. It stays 1 unless both the outcome and the page are right.
        int code = 1;
        {
            Testing::DemoTestApp recorder;
            // Replaces the path chosen by the constructor, whose folder goes away together with
            // the recorder.
            recorder.msDemoFile = demoFile;
            recorder.mbRecordingDemo = true;
            HttpTestServer server("HTTP/1.0 200 OK\r\n\r\n" + page);
            // The answer waits until the first poll has recorded the transfer in progress.
            server.HoldAnswers();
            HTTPTransfer transfer;
            transfer.RequestGet(server.Url("/page"));
            recorder.miUpdateCount = 3;
            transfer.PollResult();
            server.ReleaseAnswers();
            recorder.miUpdateCount = 40;
            if (WaitForOutcome(transfer) == HTTP_SUCCEEDED && transfer.TakeContent() == page)
                code = 0;
        } // the recorder writes the demo file as it goes away
        // _exit runs no destructors of local objects and does not return into the test runner. The
        // recorder must therefore be destroyed by the inner scope first, or the demo file would
        // not be written.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the recording run failed: " << status;

    Testing::DemoTestApp player;
    player.msDemoFile = demoFile;
    std::string error;
    ASSERT_TRUE(player.ReadDemoFile(error)) << error;
    // A copy is needed because PlayStream clears mDemoBuffer before it writes the stream it was
    // given; passing the buffer itself would play nothing.
    const Buffer recorded = player.mDemoBuffer;
    player.PlayStream(recorded);
    HTTPTransfer transfer;
    transfer.RequestGet("http://127.0.0.1:" + std::to_string(HttpTestServer::UnusedPort()) + "/page");
    // Each update as the loop runs it: the input due so far, then the step,
    // in which the game polls. The results were recorded at steps 3 and 40.
    for (int update = 1; update <= 40; ++update) {
        player.PlayDemoInput();
        ASSERT_LT(player.miUpdateCount, player.miLastDemoUpdate) << "the loop would hold before " << update;
        player.miUpdateCount = update;
        // The result recorded at update 3 is itself in progress, so the outcome seen by the game
        // changes only at update 40.
        const int expected = update < 40 ? HTTP_IN_PROGRESS : HTTP_SUCCEEDED;
        ASSERT_EQ(transfer.PollResult(), expected) << "at update " << update;
    }
    EXPECT_EQ(transfer.TakeContent(), page);
    transfer.WaitUntilDone();
    EXPECT_FALSE(player.mbDemoStopped);
}

} // namespace
} // namespace Lume
