// The demo site: one loopback server that answers for every host of the
// application's settings, dispatching on the Host header.
//
//   dianying.localhost  film listings and film pages
//   tv.localhost        series listings and series pages
//   so.localhost        the search page
//   img.localhost       posters and platform icons
//   app.localhost       the configuration file /rz1.txt and the download page
//   jia/yi/bing.localhost  episode pages of three video platforms
//   jx.localhost        the parse services /jiexi/N.html?url=...
//   pan/lanzou.localhost   the two download links
#pragma once

#include "demo/faults.h"
#include "demo/loopback_server.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pelizo::demo {

struct DemoOptions {
    std::string latestVersion = "4.9";
    bool noInterfaces = false;
    int configDelayMs = 0;
    // Posters answer late, each after its own delay by title id, so that
    // they arrive out of order; the titles listed in failingPosters get a
    // 404 in place of their poster.
    std::function<int(int titleId)> posterDelayMs;
    std::vector<int> failingPosters;
    // Broken answers for the listings, the detail pages, the posters and the
    // search page.
    Fault listingFault = Fault::None;
    Fault detailFault = Fault::None;
    Fault posterFault = Fault::None;
    Fault searchFault = Fault::None;
    // Parse services that refuse, stay silent or play nothing, by line number.
    std::map<int, LineFault> lineFaults;
    FaultShape faultShape;
};

// A delay per poster that scrambles the order of arrival: `stepMs` times
// 0 to 4, by title id.
std::function<int(int titleId)> scrambledPosterDelay(int stepMs);

class DemoSite {
public:
    explicit DemoSite(DemoOptions options = {});
    ~DemoSite();

    // Starts on 127.0.0.1:`port` (0: any free port).
    bool start(uint16_t port = 0);
    void stop();
    uint16_t port() const;

    // "name.localhost:port" for a host label such as "dianying".
    std::string host(const std::string& label) const;

    HttpResponse handle(const HttpRequest& request) const;

    const LoopbackServer& server() const { return *server_; }

private:
    DemoOptions options_;
    std::unique_ptr<LoopbackServer> server_;
};

} // namespace pelizo::demo
