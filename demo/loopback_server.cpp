/*
 * Runs a small HTTP server on the loopback address. start binds a listening socket and launches an
 * accept thread, which gives each connection its own thread running serve. serve reads one request
 * up to its declared length, records it, asks the handler for an answer and writes either the
 * serialised response or its raw parts before closing. mutex_ guards connections_, openFds_ and
 * requests_, while stopping_ and shutting down every open socket wake blocked accept, recv and
 * send calls so that stop can join every thread.
 */
#include "demo/loopback_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <iterator>
#include <netinet/in.h>
#include <pthread.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pelizo {
namespace {

// Cap on the bytes buffered for one request; serve stops reading at this size, and a request not
// complete by then gets no answer.
constexpr size_t kMaxRequestBytes = 8 * 1024 * 1024;

// Loops because send may write fewer bytes than asked. MSG_NOSIGNAL turns a peer that has gone
// away into an error instead of a SIGPIPE that would end the process. Returns false on the first
// error or zero-byte send, possibly after part of the bytes went out.
bool sendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Strips spaces and tabs at both ends, so "  text/html " gives "text/html"; an empty or all-blank
// string gives empty.
std::string trimmed(const std::string& s)
{
    const auto begin = s.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    const auto end = s.find_last_not_of(" \t");
    return s.substr(begin, end - begin + 1);
}

// Parses the header block; false when it is not a request line and headers.
bool parseHead(const std::string& head, HttpRequest& request)
{
    // With no CRLF at all, the whole block is taken as the request line and no headers follow.
    const auto lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const auto firstSpace = requestLine.find(' ');
    const auto lastSpace = requestLine.rfind(' ');
    // Needs two distinct spaces (method, target, version), so "GET /" alone is rejected; a target
    // with spaces keeps them, because the version starts after the last space.
    if (firstSpace == std::string::npos || lastSpace == firstSpace)
        return false;
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    const auto question = request.target.find('?');
    // substr with npos keeps the whole target as the path when there is no '?'.
    request.path = request.target.substr(0, question);
    request.query = question == std::string::npos ? std::string() : request.target.substr(question + 1);
    size_t from = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    // Lines without a colon are skipped; duplicate headers are all kept, in their order, and names
    // keep their case.
    while (from < head.size()) {
        auto end = head.find("\r\n", from);
        if (end == std::string::npos)
            end = head.size();
        const std::string line = head.substr(from, end - from);
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            request.headers.emplace_back(line.substr(0, colon), trimmed(line.substr(colon + 1)));
        from = end + 2;
    }
    return true;
}

void nameThisThread() { pthread_setname_np(pthread_self(), kServerThreadName); }

} // namespace

std::string serialise(const HttpResponse& response)
{
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : response.headers) {
        out += name + ": " + value + "\r\n";
        hasLength = hasLength || strcasecmp(name.c_str(), "Content-Length") == 0;
    }
    // Adds a length only when the handler gave none, so a handler can declare a length that its
    // body does not match.
    if (!hasLength)
        out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    // Every answer closes the connection, as the server serves one request per connection.
    out += "Connection: close\r\n\r\n";
    return out + response.body;
}

std::string HttpRequest::header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    return {};
}

std::string HttpRequest::hostName() const
{
    std::string host = header("Host");
    // With no port, find gives npos and the whole value is kept; "Example.COM:8080" becomes
    // "example.com".
    host = host.substr(0, host.find(':'));
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    return host;
}

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {}

LoopbackServer::~LoopbackServer() { stop(); }

bool LoopbackServer::start(uint16_t port)
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        return false;
    const int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 64) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    // With port 0 the kernel picks the port; getsockname reads it back so that port() and
    // baseUrl() report it.
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Cleared so that a server stopped and started again accepts once more.
    stopping_ = false;
    acceptThread_ = std::thread([this] {
        nameThisThread();
        acceptLoop();
    });
    return true;
}

void LoopbackServer::stop()
{
    // Returns at once when not started or already stopped, so the destructor's call after an
    // explicit stop does nothing.
    if (listenFd_ < 0)
        return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Shutting down each open connection makes a serve blocked in recv or send return, so its
        // thread can finish.
        for (int fd : openFds_)
            ::shutdown(fd, SHUT_RDWR);
    }
    // Wakes serve threads sleeping in pause between raw parts.
    stopSignal_.notify_all();
    ::shutdown(listenFd_, SHUT_RDWR);
    if (acceptThread_.joinable())
        acceptThread_.join();
    ::close(listenFd_);
    listenFd_ = -1;
    // Collected only after the accept thread has ended, so no connection can be added now; joined
    // outside the lock because each serve takes mutex_ at its end.
    std::vector<Connection> connections;
    {
        std::lock_guard lock(mutex_);
        connections.swap(connections_);
    }
    for (auto& c : connections)
        c.thread.join();
}

std::vector<HttpRequest> LoopbackServer::requests() const
{
    std::lock_guard lock(mutex_);
    // Returns a copy, so the caller reads it without holding the lock while serve threads keep
    // appending.
    return requests_;
}

void LoopbackServer::clearRequests()
{
    std::lock_guard lock(mutex_);
    requests_.clear();
}

void LoopbackServer::pause(int milliseconds)
{
    std::unique_lock lock(mutex_);
    // The predicate returns at once when the server is already stopping and guards against
    // spurious wake-ups; stop's notify_all cuts the wait short.
    stopSignal_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stopping_.load(); });
}

void LoopbackServer::acceptLoop()
{
    while (!stopping_) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // A failure while stopping means the listening socket was shut down; any other failure
            // is retried.
            if (stopping_)
                break;
            continue;
        }
        // Called before taking the lock, because reapFinished locks mutex_ itself.
        reapFinished();
        std::lock_guard lock(mutex_);
        // stop shuts down openFds_ under this same lock; a connection added after that would never
        // be woken, so it is closed here instead.
        if (stopping_) {
            ::close(fd);
            break;
        }
        openFds_.push_back(fd);
        // Shared with the thread so that reapFinished can pick out threads that have ended without
        // joining ones still blocked.
        auto done = std::make_shared<std::atomic<bool>>(false);
        connections_.push_back({std::thread([this, fd, done] {
                                    nameThisThread();
                                    serve(fd);
                                    *done = true;
                                }),
                                done});
    }
}

void LoopbackServer::reapFinished()
{
    std::vector<Connection> finished;
    {
        std::lock_guard lock(mutex_);
        // partition moves unfinished connections to the front; the finished ones are moved out and
        // joined outside the lock, which is quick since their done flag is set only after serve
        // returned.
        auto split = std::partition(connections_.begin(), connections_.end(),
                                    [](const Connection& c) { return !c.done->load(); });
        std::move(split, connections_.end(), std::back_inserter(finished));
        connections_.erase(split, connections_.end());
    }
    for (auto& c : finished)
        c.thread.join();
}

void LoopbackServer::serve(int fd)
{
    // A 10-second receive timeout makes recv fail for a client that sends nothing more, so the
    // thread ends and the connection closes unanswered.
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string data;
    char buffer[16384];
    size_t headEnd = std::string::npos;
    // Total bytes of head and body; known only once the head has been parsed.
    size_t wanted = 0;
    HttpRequest request;
    bool complete = false;
    while (!stopping_ && data.size() < kMaxRequestBytes) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        data.append(buffer, static_cast<size_t>(n));
        if (headEnd == std::string::npos) {
            headEnd = data.find("\r\n\r\n");
            if (headEnd == std::string::npos)
                continue;
            if (!parseHead(data.substr(0, headEnd), request))
                break;
            // A missing or non-numeric Content-Length reads as 0. A head whose blank line starts
            // at 96 with Content-Length 20 gives 96 + 4 + 20 = 120.
            wanted = headEnd + 4 + std::strtoul(request.header("Content-Length").c_str(), nullptr, 10);
        }
        // Bytes beyond wanted are ignored, as only one request is served per connection.
        if (data.size() >= wanted) {
            complete = true;
            break;
        }
    }
    bool reset = false;
    if (complete) {
        request.raw = data.substr(0, wanted);
        request.body = data.substr(headEnd + 4, wanted - headEnd - 4);
        {
            std::lock_guard lock(mutex_);
            // Recorded before the handler runs, so a test sees the request even when the answer is
            // slow, silent or never sent.
            requests_.push_back(request);
        }
        const HttpResponse response = handler_(request);
        // Without raw parts, the response goes out whole through serialise.
        if (response.rawParts.empty()) {
            sendAll(fd, serialise(response));
        } else {
            bool sending = true;
            for (const auto& part : response.rawParts) {
                // pause returns early when the server stops, and the check below then sends
                // nothing more.
                if (part.delayMs > 0)
                    pause(part.delayMs);
                // Repeating the same bytes lets a huge answer go out without building it in
                // memory; sending ends at the first failure or once stopping.
                for (size_t i = 0; sending && i < part.repeat; ++i)
                    sending = !stopping_ && sendAll(fd, part.bytes);
                if (!sending)
                    break;
            }
        }
        reset = response.resetAtEnd;
    }
    std::lock_guard lock(mutex_);
    // Removed under the lock before close, so stop cannot shut down this descriptor number after
    // it has been closed and reused.
    openFds_.erase(std::remove(openFds_.begin(), openFds_.end(), fd), openFds_.end());
    // A reset is used only for complete requests whose answer asked for it; otherwise a write
    // shutdown sends an orderly end before close.
    if (reset) {
        const linger abort{1, 0}; // closing now sends a reset
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    } else {
        ::shutdown(fd, SHUT_WR);
    }
    ::close(fd);
}

} // namespace pelizo
