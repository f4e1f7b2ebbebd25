// How one transfer's libcurl handle goes through the transport seam
// (net/transport_seam.h). For net/curl_transfer.cpp only.
#pragma once

#include "net/curl_transfer.h"
#include "net/transport_seam.h"

#include <curl/curl.h>
#include <memory>
#include <vector>

namespace pelizo {

struct InstalledSeam;

class SeamSession {
public:
    // Takes the responder installed now, if any.
    SeamSession();
    // Ends every connection and joins its feeder. The session must outlive
    // the easy handle it was attached to: declare it before the handle.
    ~SeamSession();
    SeamSession(const SeamSession&) = delete;
    SeamSession& operator=(const SeamSession&) = delete;

    bool active() const { return seam_ != nullptr; }

    // Points the handle's connections at the seam: its sockets come from
    // here, connected to their answer; every host (or the proxy's name)
    // stands for 127.0.0.1, so that nothing is looked up. Does nothing when
    // inactive.
    void attach(CURL* easy, const TransferRequest& request);

private:
    struct Connection;
    static curl_socket_t openSocket(void* self, curlsocktype purpose, curl_sockaddr* address);
    static int closeSocket(void* self, curl_socket_t socket);
    curl_socket_t open();

    std::shared_ptr<const InstalledSeam> seam_;
    CURL* easy_ = nullptr;
    size_t requestBytes_ = 0;
    std::vector<std::unique_ptr<Connection>> connections_;
    struct SlistDeleter {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };
    std::unique_ptr<curl_slist, SlistDeleter> connectTo_;
    std::unique_ptr<curl_slist, SlistDeleter> resolve_;
};

} // namespace pelizo
