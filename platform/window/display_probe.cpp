#include "platform/window/display_probe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace pc::window {
namespace {

std::int64_t NowMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

int Remaining(std::int64_t deadlineMs) {
    const std::int64_t left = deadlineMs - NowMs();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Closes the socket however the ask ends.
struct Closing {
    int fd;
    ~Closing() { ::close(fd); }
};

// Connects without blocking past the deadline: -1 when there is nothing to
// connect to, -2 when the deadline passed first.
int Connect(int family, const sockaddr* address, socklen_t length, std::int64_t deadlineMs) {
    for (;;) {
        const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        if (::connect(fd, address, length) == 0) return fd;
        if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int error = 0;
            socklen_t size = sizeof error;
            if (::poll(&p, 1, Remaining(deadlineMs)) == 1 &&
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
                return fd;
            ::close(fd);
            return error != 0 ? -1 : -2;
        }
        const int error = errno;
        ::close(fd);
        // A local listener whose queue is full: it is not taking connections.
        if (error != EAGAIN) return -1;
        if (Remaining(deadlineMs) == 0) return -2;
        timespec pause{0, 10'000'000};
        ::nanosleep(&pause, nullptr);
    }
}

// Sends the first request and waits for any byte back, or the connection's end.
DisplayAnswer Ask(int fd, const void* request, std::size_t length, std::int64_t deadlineMs) {
    const Closing closing{fd};
    if (::send(fd, request, length, MSG_NOSIGNAL) != static_cast<ssize_t>(length))
        return DisplayAnswer::Answered;  // refused already: SDL says why
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&p, 1, Remaining(deadlineMs));
        if (ready > 0) return DisplayAnswer::Answered;
        if (ready == 0) return DisplayAnswer::Silent;
        if (errno != EINTR) return DisplayAnswer::Answered;
    }
}

DisplayAnswer AskUnix(const std::string& path, bool abstract, const void* request,
                      std::size_t length, std::int64_t deadlineMs) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof address.sun_path) return DisplayAnswer::Absent;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // A path with its terminating zero, or the abstract name after its leading one.
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    const int fd = Connect(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), size, deadlineMs);
    if (fd == -2) return DisplayAnswer::Silent;
    if (fd < 0) return DisplayAnswer::Absent;
    return Ask(fd, request, length, deadlineMs);
}

}  // namespace

DisplayAnswer AskX11Display(const std::string& display, int timeoutMs) {
    const std::int64_t deadline = NowMs() + timeoutMs;
    // The connection setup with no authorization: any server replies to it,
    // with its screens or with why it refuses.
    static constexpr std::uint8_t kSetup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos) return DisplayAnswer::Absent;
    std::string host = display.substr(0, colon);
    if (host.rfind("unix/", 0) == 0) host = "unix";
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    if (number.empty() || number.size() > 5 ||
        number.find_first_not_of("0123456789") != std::string::npos)
        return DisplayAnswer::Absent;
    if (host.empty() || host == "unix") {
        // As libxcb does on Linux: the abstract socket first, then the file.
        const std::string path = "/tmp/.X11-unix/X" + number;
        const DisplayAnswer abstract = AskUnix(path, true, kSetup, sizeof kSetup, deadline);
        if (abstract != DisplayAnswer::Absent) return abstract;
        return AskUnix(path, false, kSetup, sizeof kSetup, deadline);
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(6000 + std::stoi(number));
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return DisplayAnswer::Absent;
    DisplayAnswer answer = DisplayAnswer::Absent;
    for (const addrinfo* a = found; a != nullptr && answer == DisplayAnswer::Absent; a = a->ai_next) {
        const int fd = Connect(a->ai_family, a->ai_addr, a->ai_addrlen, deadline);
        if (fd == -2) answer = DisplayAnswer::Silent;
        if (fd >= 0) answer = Ask(fd, kSetup, sizeof kSetup, deadline);
    }
    ::freeaddrinfo(found);
    return answer;
}

DisplayAnswer AskWaylandDisplay(const std::string& name, const std::string& runtimeDir,
                                int timeoutMs) {
    const std::int64_t deadline = NowMs() + timeoutMs;
    if (name.empty()) return DisplayAnswer::Absent;
    const std::string path = name[0] == '/' ? name : runtimeDir + "/" + name;
    // wl_display.sync (object 1, request 0, 12 bytes) with the new callback
    // object 2: the compositor answers with the callback's done event.
    const std::uint32_t sync[3] = {1, 12u << 16, 2};
    return AskUnix(path, false, sync, sizeof sync, deadline);
}

}  // namespace pc::window
