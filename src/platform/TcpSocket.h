// A non-blocking IPv4 TCP connection for the HTTP client: resolve, connect,
// wait with a timeout, send and receive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Lume::Platform {

// Dotted address first, then a name lookup; the first IPv4 address found, in
// host byte order. False when the host has no IPv4 address. May block.
bool ResolveIPv4(const std::string& host, uint32_t& address);

class TcpSocket {
public:
    enum class ConnectResult { Connected, Pending, Failed };
    enum class WaitResult { Ready, Timeout, Failed };
    // Bytes moved by Send and Receive when nothing moved.
    static constexpr long TryAgain = -2;
    static constexpr long Error = -1;

    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // A fresh non-blocking stream socket; false when the system refuses one.
    bool Open();
    bool IsOpen() const { return mFd >= 0; }
    void Close();

    ConnectResult Connect(uint32_t address, uint16_t port);
    // Failed on an error or hang-up, or when a pending connect completes with
    // an error; Ready when the socket is readable or writable as asked.
    WaitResult Wait(bool readable, bool writable, int timeoutMs);
    // Bytes sent or received, 0 at the peer's close (Receive), TryAgain when
    // the call would block or was interrupted, Error otherwise.
    long Send(const void* bytes, size_t count);
    long Receive(void* bytes, size_t count);

private:
    int mFd = -1;
    bool mConnecting = false;
};

} // namespace Lume::Platform
