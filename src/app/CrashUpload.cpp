/*
 * Builds the report as one HTTP POST with a multipart form body. BuildCrashUploadRequest makes the
 * body first, since a header needs its length, and BuildCrashUploadBody strings the parts
 * together: extra fields, the fixed ones, then the demo if attached.
 */
#include "app/CrashUpload.h"

#include "common/Format.h"

namespace Lume {

namespace {

std::string SimplePart(const std::string& name, const std::string& value)
{
    // The blank line separates a part's headers from its value, and the last line break belongs to
    // the next boundary, not to the value.
    return std::string("--") + CrashUploadBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

} // namespace

std::string BuildCrashUploadBody(const CrashUpload& upload)
{
    std::string body;
    for (const auto& [name, value] : upload.fields)
        body += SimplePart(name, value);
    body += SimplePart("prod", upload.productName);
    body += SimplePart("version", upload.productVersion);
    body += SimplePart("usertext", upload.userText);
    body += SimplePart("errortitle", upload.title);
    body += SimplePart("errortext", upload.reportText);
    if (upload.attachDemo) {
        body += std::string("--") + CrashUploadBoundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"demofile\"; filename=\"zentik.dmo\"\r\n";
        body += "Content-Type: application/octet-stream\r\n\r\n";
        // Appended by length, so zero bytes in the demo are kept.
        body += upload.demoBytes + "\r\n";
    }
    body += std::string("--") + CrashUploadBoundary + "--\r\n";
    return body;
}

std::string BuildCrashUploadRequest(const CrashUpload& upload)
{
    const std::string body = BuildCrashUploadBody(upload);
    std::string request = "POST /game_error.php HTTP/1.1\r\n";
    request += std::string("Content-Type: multipart/form-data; boundary=") + CrashUploadBoundary + "\r\n";
    request += "User-Agent: Mozilla/4.0 (compatible; zentik)\r\n";
    request += "Host: " + upload.host + "\r\n";
    // Counts the body alone, in bytes, without the headers.
    request += FormatString("Content-Length: %d\r\n", int(body.size()));
    request += "Connection: close\r\n\r\n";
    return request + body;
}

} // namespace Lume
