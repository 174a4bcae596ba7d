// The multipart request that sends a crash report to the report server.
#pragma once

#include <map>
#include <string>

namespace Lume {

struct CrashUpload {
    // Extra form fields from the application, sent first in name order.
    std::map<std::string, std::string> fields;
    std::string productName;
    std::string productVersion;
    std::string userText;
    std::string title;
    std::string reportText;
    bool attachDemo = false;
    std::string demoBytes;
    // "host" or "host:port".
    std::string host;
};

inline constexpr const char* CrashUploadBoundary = "---------------------------7d3e1f30eec";

std::string BuildCrashUploadBody(const CrashUpload& upload);
// Headers and body, ready for HTTPTransfer::SendRawRequest.
std::string BuildCrashUploadRequest(const CrashUpload& upload);

} // namespace Lume
