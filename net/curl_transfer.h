// The libcurl plumbing under both web access clients: one easy handle per
// exchange, the request exactly as the caller composed it, and the parts of
// the final response that the clients read back.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace pelizo {

// How long an exchange may take. `idleMs`: no byte moving for that long ends
// it (also the connect time-out). `totalMs`: the whole exchange, redirects
// included, ends by then whatever the server does. 0: no such limit.
struct TransferLimits {
    long idleMs = 0;
    long totalMs = 0;
};

struct TransferRequest {
    std::string url;  // already in wire form (see wireAddress)
    std::string verb; // "GET", "POST", "HEAD", "PUT"
    std::string body; // sent when sendBody is true
    bool sendBody = false;
    std::vector<std::string> headerLines; // sent as given, in order
    std::string userAgent;                // empty: no User-Agent unless a header line has one
    bool followRedirects = true;
    enum class Cookies { Off, PerCall, ProcessStore } cookies = Cookies::Off;
    TransferLimits limits;
    std::string serverUser, serverPassword;
    bool useProxy = false;
    std::string proxy; // host:port; an empty one means no proxy after all
    std::string proxyUser, proxyPassword;
    size_t maxBodyBytes = 64u * 1024u * 1024u;
    size_t maxHeaderBytes = 256u * 1024u; // one response's header block
};

struct TransferResult {
    int curlCode = 0;
    bool connected = false;        // the connection stood
    bool requestSent = false;      // the request headers went out
    bool finalHeadersSeen = false; // the last response's header block was complete
    bool bodyTooLarge = false;
    bool headersTooLarge = false;
    bool unsafeHeader = false; // a header line held control bytes: nothing was sent
    bool timedOut = false;     // idle time-out or the overall deadline
    // Header block of the last response, status line first; every line ends
    // in CR LF, whichever line end the server used.
    std::string rawHeaders;
    std::string body;
    std::string statusLine() const;
    // The exchange did not end cleanly, so the body may be cut short.
    bool incomplete() const { return curlCode != 0 || bodyTooLarge; }
};

TransferResult runTransfer(const TransferRequest& request);

// The one place where something may stand in for the network: a detour, when
// one is set, is handed each transfer's easy handle (a CURL*) and request once
// their options are set, before the transfer runs, and may set options of its
// own; what it returns lives until the handle has been cleaned up. Only test
// and fuzz builds set one (net/testing/transport_seam.h); the program never
// does, and then a transfer is untouched.
struct TransferDetour {
    virtual ~TransferDetour() = default;
};
using TransferDetourStart = std::unique_ptr<TransferDetour> (*)(void* easy, const TransferRequest& request);
void setTransferDetour(TransferDetourStart start);

// An address as it travels: code page 936 converted to UTF-8, with bytes of
// 0x80 and above, blanks, control characters and the characters that may
// not appear in an address (" < > \ ^ ` { | }) percent-encoded; existing "%"
// escapes are kept.
std::string wireAddress(const std::string& gbkAddress);

} // namespace pelizo
