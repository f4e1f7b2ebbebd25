// A stand-in for the network under the two web access clients (HttpAccess,
// InetAccess), for the fuzz targets and the tests that want libcurl's own
// parsing and all of the clients' handling of a response, minus the server.
//
// While a responder is installed, every connection that a transfer opens
// (the first, each one for a followed redirect, the one to a proxy) is one
// end of a local socket pair whose other end already holds the responder's
// bytes and then ends. No name is looked up and nothing leaves the process.
// It reaches the transfers through the detour of net/curl_transfer.h, set
// while a responder is installed; without one the transfers are untouched.
// Only tests and fuzz targets link this library (pelizo_net_testing).
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace pelizo {

// The raw bytes that answer one connection, as a server would send them:
// status line, headers, body. `url` is the address being fetched on it (a
// followed redirect's target for a later connection).
using SeamResponder = std::function<std::string(const std::string& url)>;

// Installs the process-wide responder; an empty function removes it. A
// transfer takes the responder once, when it starts, and keeps that one.
void setTransportSeam(SeamResponder responder);

// Installs a responder for the lifetime of the object.
class ScopedTransportSeam {
public:
    explicit ScopedTransportSeam(SeamResponder responder) { setTransportSeam(std::move(responder)); }
    ~ScopedTransportSeam() { setTransportSeam({}); }
    ScopedTransportSeam(const ScopedTransportSeam&) = delete;
    ScopedTransportSeam& operator=(const ScopedTransportSeam&) = delete;
};

} // namespace pelizo
