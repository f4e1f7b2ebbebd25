#include "net/testing/transport_seam.h"

#include "net/curl_transfer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pelizo {
namespace {

// A followed redirect chain is at most 11 connections (curl's limit is 10
// redirects); a few more leave room for a retried connection. Past this a
// transfer gets no more: a loop cannot pile up socket pairs.
constexpr size_t kMaxConnections = 16;

// A request at least this large may not fit into the socket pair's buffer
// unread: its connection gets a feeder that reads and drops it, so that curl
// never waits for room to send.
constexpr size_t kDrainRequestsFrom = 32 * 1024;

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// curl connects every socket it opens; with libcurl 7.88 even one that the
// socket option callback reports as connected (CURL_SOCKOPT_ALREADY_CONNECTED),
// which then fails, or waits for a timer. So the seam lets curl connect as
// usual, to the address of this listener: a local socket whose queue of
// connections is full, so that a non-blocking connect to it answers EAGAIN.
// curl takes that for a connect under way and waits for the socket to be
// writable; the socket pair's end is writable at once and reports no error,
// so curl goes on with it at once. The same holds for every curl version.
class BusyListener {
public:
    BusyListener()
    {
        listener_ = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        address_.sun_family = AF_UNIX;
        // Binding just the family picks a free abstract name: no file.
        socklen_t length = sizeof address_;
        auto* address = reinterpret_cast<sockaddr*>(&address_);
        if (listener_.get() < 0 || ::bind(listener_.get(), address, sizeof(sa_family_t)) != 0
            || ::getsockname(listener_.get(), address, &length) != 0 || ::listen(listener_.get(), 0) != 0)
            return;
        // With a backlog of 0, one connection that is never accepted fills the queue.
        queued_ = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (queued_.get() < 0 || ::connect(queued_.get(), address, length) != 0)
            return;
        length_ = length;
    }

    // False when the listener could not be set up, or its address would
    // not fit where curl keeps the address it connects to.
    bool ready() const { return length_ > 0 && length_ <= sizeof(curl_sockaddr::addr); }

    // Puts the listener's address where curl will connect.
    void redirect(curl_sockaddr& target) const
    {
        std::memcpy(&target.addr, &address_, length_);
        target.addrlen = length_;
        target.family = AF_UNIX;
    }

private:
    UniqueFd listener_;
    UniqueFd queued_;
    sockaddr_un address_{};
    socklen_t length_ = 0;
};

// Writes what the socket takes without waiting; the bytes written leave
// `pending`. False when the other end is gone.
bool writeWhatFits(int fd, std::string& pending, size_t& written)
{
    while (written < pending.size()) {
        const ssize_t n = ::send(fd, pending.data() + written, pending.size() - written, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

// The proxy name as a resolve entry to 127.0.0.1 ("host:port:127.0.0.1"),
// empty when the proxy is an address already. The form is TransferRequest's
// host:port, with curl's optional scheme and user information around it.
std::string proxyResolveEntry(std::string proxy)
{
    if (const auto scheme = proxy.find("://"); scheme != std::string::npos)
        proxy.erase(0, scheme + 3);
    proxy.erase(std::min(proxy.find('/'), proxy.size()));
    if (const auto at = proxy.rfind('@'); at != std::string::npos)
        proxy.erase(0, at + 1);
    if (proxy.empty() || proxy.front() == '[')
        return {};
    const auto colon = proxy.rfind(':');
    const std::string host = proxy.substr(0, colon);
    const std::string port = colon == std::string::npos ? "1080" : proxy.substr(colon + 1);
    in_addr numeric{};
    if (host.empty() || port.empty() || port.find_first_not_of("0123456789") != std::string::npos
        || inet_pton(AF_INET, host.c_str(), &numeric) == 1)
        return {};
    return host + ":" + port + ":127.0.0.1";
}

struct InstalledSeam {
    SeamResponder responder;
    BusyListener listener;
};

std::mutex& installedMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const InstalledSeam>& installedSeam()
{
    static std::shared_ptr<const InstalledSeam> seam;
    return seam;
}

// How one transfer's easy handle goes through the seam: its sockets come from
// here, connected to their answer; every host (or the proxy's name) stands
// for 127.0.0.1, so that nothing is looked up.
class SeamSession final : public TransferDetour {
public:
    SeamSession(std::shared_ptr<const InstalledSeam> seam, CURL* easy, const TransferRequest& request);
    // Ends every connection and joins its feeder. curl_transfer.cpp destroys
    // the session after the easy handle, as closeSocket needs it until then.
    ~SeamSession() override;
    SeamSession(const SeamSession&) = delete;
    SeamSession& operator=(const SeamSession&) = delete;

private:
    struct Connection;
    static curl_socket_t openSocket(void* self, curlsocktype purpose, curl_sockaddr* address);
    static int closeSocket(void* self, curl_socket_t socket);
    curl_socket_t open();

    std::shared_ptr<const InstalledSeam> seam_;
    CURL* easy_;
    size_t requestBytes_ = 0;
    std::vector<std::unique_ptr<Connection>> connections_;
    struct SlistDeleter {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };
    std::unique_ptr<curl_slist, SlistDeleter> connectTo_;
    std::unique_ptr<curl_slist, SlistDeleter> resolve_;
};

// One socket pair: curl's end, and the end that holds the answer. When the
// answer does not fit into the pair's buffer at once, or the request may
// not, a feeder thread writes the rest as curl reads and drops what curl
// sends, until curl's end is shut down.
struct SeamSession::Connection {
    UniqueFd client;
    UniqueFd server;
    std::string answer;
    size_t written = 0;
    bool shutDown = false; // curl's end, by closeSocket
    std::thread feeder;

    void feed()
    {
        const int fd = server.get();
        char sink[16384];
        bool writing = written < answer.size();
        for (;;) {
            pollfd p{fd, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0};
            if (::poll(&p, 1, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (p.revents & POLLIN) {
                const ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                    return; // curl's end is closed
            } else if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
                return;
            }
            if (writing && (p.revents & POLLOUT)) {
                if (!writeWhatFits(fd, answer, written))
                    return;
                if (written == answer.size()) {
                    ::shutdown(fd, SHUT_WR);
                    writing = false;
                }
            }
        }
    }
};

// The detour of curl_transfer.cpp: a session on the responder installed now,
// none when there is none.
std::unique_ptr<TransferDetour> startSession(void* easy, const TransferRequest& request)
{
    std::shared_ptr<const InstalledSeam> seam;
    {
        std::lock_guard lock(installedMutex());
        seam = installedSeam();
    }
    if (!seam)
        return nullptr;
    try {
        return std::make_unique<SeamSession>(std::move(seam), static_cast<CURL*>(easy), request);
    } catch (...) { // no memory: this transfer goes without the seam
        return nullptr;
    }
}

SeamSession::SeamSession(std::shared_ptr<const InstalledSeam> seam, CURL* easy, const TransferRequest& request)
    : seam_(std::move(seam)), easy_(easy)
{
    requestBytes_ = request.url.size() + request.body.size() + request.userAgent.size();
    for (const auto& line : request.headerLines)
        requestBytes_ += line.size() + 2;

    if (request.useProxy && !request.proxy.empty()) {
        // Every request goes to the proxy, which is what gets connected:
        // its name stands for 127.0.0.1, and no_proxy from the environment
        // is not read, since a host it named would be connected directly
        // and so looked up.
        const std::string entry = proxyResolveEntry(request.proxy);
        if (!entry.empty()) {
            resolve_.reset(curl_slist_append(nullptr, entry.c_str()));
            curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve_.get());
        }
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    } else {
        // Every host, on any port, is "connected to" at 127.0.0.1: an
        // address, so that nothing is looked up. (Not with a proxy: there
        // curl would tunnel through it to the replaced address instead.)
        connectTo_.reset(curl_slist_append(nullptr, "::127.0.0.1:"));
        curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connectTo_.get());
    }
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, openSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, closeSocket);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
}

SeamSession::~SeamSession()
{
    // Ends each conversation so that every feeder sees its end, then joins.
    for (auto& connection : connections_)
        if (!connection->shutDown)
            ::shutdown(connection->client.get(), SHUT_RDWR);
    for (auto& connection : connections_)
        if (connection->feeder.joinable())
            connection->feeder.join();
}

curl_socket_t SeamSession::openSocket(void* self, curlsocktype purpose, curl_sockaddr* address)
{
    if (purpose != CURLSOCKTYPE_IPCXN)
        return CURL_SOCKET_BAD;
    try {
        auto* session = static_cast<SeamSession*>(self);
        if (!session->seam_->listener.ready())
            return CURL_SOCKET_BAD;
        const curl_socket_t socket = session->open();
        if (socket != CURL_SOCKET_BAD)
            session->seam_->listener.redirect(*address);
        return socket;
    } catch (...) { // a throwing responder or no memory: no connection
        return CURL_SOCKET_BAD;
    }
}

curl_socket_t SeamSession::open()
{
    if (connections_.size() >= kMaxConnections)
        return CURL_SOCKET_BAD;
    char* url = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &url);
    auto connection = std::make_unique<Connection>();
    connection->answer = seam_->responder(url ? url : "");

    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        return CURL_SOCKET_BAD;
    connection->client = UniqueFd(fds[0]);
    connection->server = UniqueFd(fds[1]);
    writeWhatFits(connection->server.get(), connection->answer, connection->written);
    if (connection->written == connection->answer.size())
        ::shutdown(connection->server.get(), SHUT_WR);
    Connection& added = *connections_.emplace_back(std::move(connection));
    if (added.written < added.answer.size() || requestBytes_ >= kDrainRequestsFrom)
        added.feeder = std::thread([&added] { added.feed(); });
    return added.client.get();
}

// curl is done with the socket. It stays open, owned by its connection,
// until the session ends: shutting it down is enough to end the feeder, and
// its number cannot be reused by another connection of this transfer.
int SeamSession::closeSocket(void* self, curl_socket_t socket)
{
    for (const auto& connection : static_cast<SeamSession*>(self)->connections_)
        if (connection->client.get() == socket) {
            ::shutdown(socket, SHUT_RDWR);
            connection->shutDown = true;
            return 0;
        }
    return ::close(socket); // not one of ours
}

} // namespace

void setTransportSeam(SeamResponder responder)
{
    std::shared_ptr<InstalledSeam> installed;
    if (responder) {
        installed = std::make_shared<InstalledSeam>();
        installed->responder = std::move(responder);
    }
    std::lock_guard lock(installedMutex());
    setTransferDetour(installed ? startSession : nullptr);
    installedSeam() = std::move(installed);
}

} // namespace pelizo
