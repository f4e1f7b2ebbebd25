// The answer of a test's loopback server. A test replaces it between
// exchanges while a connection thread of an earlier exchange (one the client
// gave up on) may still be calling the old one, so both go through a lock.
#pragma once

#include "demo/loopback_server.h"

#include <functional>
#include <mutex>
#include <utility>

namespace pelizo::testing {

class SettableAnswer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    template <typename F>
    SettableAnswer(F handler) : handler_(std::move(handler))
    {
    }

    template <typename F>
    SettableAnswer& operator=(F handler)
    {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
        return *this;
    }

    HttpResponse operator()(const HttpRequest& request) const
    {
        Handler current;
        {
            std::lock_guard lock(mutex_);
            current = handler_;
        }
        return current(request);
    }

private:
    mutable std::mutex mutex_;
    Handler handler_;
};

} // namespace pelizo::testing
