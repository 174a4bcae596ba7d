/*
 * Checks the exact bytes of the HTTP request that sends a crash report. SendAndCapture fills a
 * CrashUpload, lets HttpCrashUpload send it to a local test server and returns what the server
 * received. The test builds the expected request by hand, once without and once with the demo
 * file, and compares the two texts as a whole.
 */
#include "app/CrashReportProcess.h"

#include "HttpTestServer.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace Lume {
namespace {

// Has to match the boundary that the uploader sends, as the comparison covers every byte.
const std::string Boundary = "---------------------------7d3e1f30eec";

std::string Part(const std::string& name, const std::string& value)
{
    return "--" + Boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

std::string SendAndCapture(bool attachDemo, const std::string& demoPath, Testing::HttpTestServer& server)
{
    CrashUpload base;
    // Given out of order on purpose: the request must list them by name, alpha before zeta.
    base.fields = {{"zeta", "last"}, {"alpha", "first"}};
    base.productName = "Lume";
    base.productVersion = "1.0.2";
    base.title = "Exception at 0001:00000010";
    base.reportText = "Exception: Access Violation\r\n";
    base.host = server.HostAndPort();
    HttpCrashUpload upload(base, demoPath);
    upload.Start("It broke.", attachDemo);
    // The upload runs while this loop waits. Poll keeps giving the final state once it is done, so
    // it can be asked again below.
    while (upload.Poll() == HTTP_IN_PROGRESS)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(upload.Poll(), HTTP_SUCCEEDED);
    return server.Requests().empty() ? "" : server.Requests()[0];
}

TEST(CrashUpload, BodyFieldsInOrderWithTheDemoWhenAsked)
{
    Testing::TempFolder folder("upload");
    const std::string demoPath = (folder.Path() / "lumeapp.dmo").string();
    // The length is given because the bytes include a zero, at which a plain C string would end.
    const std::string demoBytes("x\0\r\ny", 5);
    std::ofstream(demoPath, std::ios::binary) << demoBytes;

    for (const bool attach : {false, true}) {
        // A new server for each turn, so that its first request belongs to this turn.
        Testing::HttpTestServer server("HTTP/1.1 200 OK\r\n\r\nthanks");
        const std::string request = SendAndCapture(attach, demoPath, server);

        std::string body = Part("alpha", "first") + Part("zeta", "last") + Part("prod", "Lume") + Part("version", "1.0.2") +
                           Part("usertext", "It broke.") + Part("errortitle", "Exception at 0001:00000010") +
                           Part("errortext", "Exception: Access Violation\r\n");
        if (attach) {
            // The demo is the last part, and its file name is a fixed one, not taken from
            // demoPath.
            body += "--" + Boundary + "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"zentik.dmo\"\r\n"
                    "Content-Type: application/octet-stream\r\n\r\n" + demoBytes + "\r\n";
        }
        // Two more dashes after the boundary mark the end of the body.
        body += "--" + Boundary + "--\r\n";
        const std::string expected = "POST /game_error.php HTTP/1.1\r\n"
                                     "Content-Type: multipart/form-data; boundary=" + Boundary + "\r\n"
                                     "User-Agent: Mozilla/4.0 (compatible; zentik)\r\n"
                                     "Host: " + server.HostAndPort() + "\r\n"
                                     "Content-Length: " + std::to_string(body.size()) + "\r\n"
                                     "Connection: close\r\n"
                                     "\r\n" + body;
        EXPECT_EQ(request, expected) << (attach ? "with demo" : "without demo");
    }
}

} // namespace
} // namespace Lume
