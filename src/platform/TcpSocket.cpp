/*
 * Wraps one non-blocking IPv4 stream socket, with addresses and ports passed in host byte order.
 * Open comes first, then Connect; when that is pending, a Wait for writability settles the
 * outcome. After that, Send and Receive move what they can at once, and Wait bridges the times
 * when they return TryAgain.
 */
#include "platform/TcpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Lume::Platform {

bool ResolveIPv4(const std::string& host, uint32_t& address)
{
    in_addr dotted{};
    if (inet_pton(AF_INET, host.c_str(), &dotted) == 1) {
        address = ntohl(dotted.s_addr);
        return true;
    }
    addrinfo hints{};
    // Restricting the family is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return true;
}

TcpSocket::~TcpSocket()
{
    Close();
}

bool TcpSocket::Open()
{
    // Reopening drops an earlier connection along with its pending state.
    Close();
    mFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (mFd < 0)
        return false;
    const int flags = fcntl(mFd, F_GETFL, 0);
    if (flags < 0 || fcntl(mFd, F_SETFL, flags | O_NONBLOCK) < 0) {
        Close();
        return false;
    }
    return true;
}

void TcpSocket::Close()
{
    if (mFd >= 0)
        close(mFd);
    // Resetting the descriptor makes a repeated Close harmless and keeps the destructor from
    // closing a reused number.
    mFd = -1;
    mConnecting = false;
}

TcpSocket::ConnectResult TcpSocket::Connect(uint32_t address, uint16_t port)
{
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = htonl(address);
    if (connect(mFd, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) == 0)
        return ConnectResult::Connected;
    // An interrupted connect carries on in the background just like one in progress, so both are
    // finished through Wait.
    if (errno == EINPROGRESS || errno == EINTR) {
        mConnecting = true;
        return ConnectResult::Pending;
    }
    return ConnectResult::Failed;
}

TcpSocket::WaitResult TcpSocket::Wait(bool readable, bool writable, int timeoutMs)
{
    pollfd entry{};
    entry.fd = mFd;
    entry.events = short((readable ? POLLIN : 0) | (writable ? POLLOUT : 0));
    const int count = poll(&entry, 1, timeoutMs);
    // A signal counts as a timeout, so a caller may get Timeout before timeoutMs has passed.
    if (count < 0)
        return errno == EINTR ? WaitResult::Timeout : WaitResult::Failed;
    if (count == 0)
        return WaitResult::Timeout;
    // Data may still wait behind a hang-up; only a write or an idle wait
    // treats a hang-up as the end.
    if ((entry.revents & (POLLERR | POLLNVAL)) || ((entry.revents & POLLHUP) && !(entry.revents & POLLIN)))
        return WaitResult::Failed;
    // Writability only says that the connect has ended; SO_ERROR tells whether it succeeded. The
    // flag is cleared first, so the check runs once per connect. A wait for reading alone does not
    // reach it.
    if (mConnecting && (entry.revents & POLLOUT)) {
        mConnecting = false;
        int error = 0;
        socklen_t length = sizeof(error);
        if (getsockopt(mFd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return WaitResult::Failed;
    }
    return WaitResult::Ready;
}

long TcpSocket::Send(const void* bytes, size_t count)
{
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the process. The count returned may be less than asked, and the caller sends the
    // rest.
    const ssize_t sent = send(mFd, bytes, count, MSG_NOSIGNAL);
    if (sent < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? TryAgain : Error;
    return long(sent);
}

long TcpSocket::Receive(void* bytes, size_t count)
{
    const ssize_t received = recv(mFd, bytes, count, 0);
    if (received < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? TryAgain : Error;
    return long(received);
}

} // namespace Lume::Platform
