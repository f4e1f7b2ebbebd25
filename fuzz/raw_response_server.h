// One loopback server for a whole fuzzing run that answers every request with
// the current input as the raw response, then closes the connection. The
// clients also use it as their proxy, so that a redirect to any http or https
// address comes back here instead of leaving the machine.
#pragma once

#include "demo/loopback_server.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>

namespace pelizo::fuzzing {

class RawResponseServer {
public:
    static RawResponseServer& instance()
    {
        static RawResponseServer server;
        return server;
    }

    void answerWith(const uint8_t* data, size_t size)
    {
        std::lock_guard lock(mutex_);
        answer_.assign(reinterpret_cast<const char*>(data), size);
        server_.clearRequests(); // the server keeps every request it saw
    }

    std::string address() const { return server_.baseUrl() + "/fuzz"; }
    std::string proxy() const { return "127.0.0.1:" + std::to_string(server_.port()); }

private:
    RawResponseServer()
        : server_([this](const HttpRequest&) {
              HttpResponse response;
              std::lock_guard lock(mutex_);
              response.rawParts.push_back({0, answer_});
              return response;
          })
    {
        // Nothing may bypass the proxy.
        unsetenv("no_proxy");
        unsetenv("NO_PROXY");
        if (!server_.start())
            std::abort();
    }

    std::mutex mutex_;
    std::string answer_;
    LoopbackServer server_;
};

} // namespace pelizo::fuzzing
