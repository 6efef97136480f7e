// Pieces of the tests' small HTTP servers on a loopback port: the listening socket, reading a
// request's path, writing an answer. Each test keeps its own pages and way of serving.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>

namespace sable::tests::http {

// A socket listening on an ephemeral loopback port; -1 when none could be made. `port` is set.
inline int Listen(int& port) {
    port = 0;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 16) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

// Writes all of `data`, or as much as the client takes before it gives up.
inline void Send(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;  // the client gave up on us: fine
        sent += static_cast<std::size_t>(n);
    }
}

// The status line and headers, without the blank line that ends them.
inline std::string Head(const std::string& status, const std::string& extra = "") {
    return "HTTP/1.1 " + status + "\r\nConnection: close\r\n" + extra;
}

// A whole answer with its length.
inline std::string Reply(const std::string& status, const std::string& body,
                         const std::string& extra = "") {
    return Head(status, extra) + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

// Reads the request's head (waiting at most `seconds` for each part) and answers its path; ""
// when none came.
inline std::string ReadRequestPath(int fd, long seconds) {
    const timeval limit{seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string request;
    char buffer[1024];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 8192) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    const auto start = request.find(' ');
    const auto end = request.find(' ', start + 1);
    return start == std::string::npos ? "" : request.substr(start + 1, end - start - 1);
}

}  // namespace sable::tests::http
