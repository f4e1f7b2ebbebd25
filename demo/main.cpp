// pelizo-demo-site: serves the demo catalogue, configuration file, video
// platforms and parse services on 127.0.0.1 until interrupted.
//
//   pelizo-demo-site [--port N] [--latest-version TEXT] [--no-interfaces] [--config-delay-ms N]
//                    [--poster-delay-ms N] [--listing-fault F] [--detail-fault F] [--poster-fault F]
//                    [--search-fault F] [--slow-ms N] [--line-faults LINES]
//
// With a poster delay, posters answer after 0 to 4 times N milliseconds, in an
// order that differs from the listing's. F is one of none, truncated, garbage,
// huge, slow, silent, hostile: the listings, the detail pages, the posters or
// the search page are served broken
// that way (--slow-ms: how long a slow answer takes). The switches can also
// come from PELIZO_DEMO_LATEST_VERSION, PELIZO_DEMO_NO_INTERFACES=1,
// PELIZO_DEMO_CONFIG_DELAY_MS, PELIZO_DEMO_POSTER_DELAY_MS,
// PELIZO_DEMO_LISTING_FAULT, PELIZO_DEMO_DETAIL_FAULT, PELIZO_DEMO_POSTER_FAULT
// and PELIZO_DEMO_SLOW_MS. LINES (also PELIZO_DEMO_LINE_FAULTS) breaks parse
// services by line number: "1=refused,2=silent,3=novideo,4=videoerror,
// 5=trialclip" (trialclip: a stream of the episode's first seconds alone).
#include "demo/demo_site.h"
#include "demo/media.h"
#include "text/codepage.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t gStop = 0;

void onSignal(int) { gStop = 1; }

int usage()
{
    std::fprintf(stderr, "usage: pelizo-demo-site [--port N] [--latest-version TEXT] [--no-interfaces] "
                         "[--config-delay-ms N] [--poster-delay-ms N]\n"
                         "                        [--listing-fault F] [--detail-fault F] [--poster-fault F] "
                         "[--search-fault F]\n"
                         "                        [--slow-ms N] [--line-faults 1=refused,2=silent,3=novideo,"
                         "4=videoerror,5=trialclip]\n"
                         "  F: none, truncated, garbage, huge, slow, silent or hostile\n");
    return 2;
}

bool number(const char* text, int& value)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < 0 || v > 600000)
        return false;
    value = static_cast<int>(v);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    pelizo::demo::DemoOptions options;
    int port = 18080;
    if (const char* v = std::getenv("PELIZO_DEMO_LATEST_VERSION"))
        options.latestVersion = pelizo::utf8ToGbk(v);
    if (const char* v = std::getenv("PELIZO_DEMO_NO_INTERFACES"))
        options.noInterfaces = std::strcmp(v, "1") == 0;
    if (const char* v = std::getenv("PELIZO_DEMO_CONFIG_DELAY_MS"); v && !number(v, options.configDelayMs))
        return usage();
    int posterDelayMs = 0;
    if (const char* v = std::getenv("PELIZO_DEMO_POSTER_DELAY_MS"); v && !number(v, posterDelayMs))
        return usage();
    using pelizo::demo::faultFromName;
    if (const char* v = std::getenv("PELIZO_DEMO_LISTING_FAULT"); v && !faultFromName(v, options.listingFault))
        return usage();
    if (const char* v = std::getenv("PELIZO_DEMO_DETAIL_FAULT"); v && !faultFromName(v, options.detailFault))
        return usage();
    if (const char* v = std::getenv("PELIZO_DEMO_POSTER_FAULT"); v && !faultFromName(v, options.posterFault))
        return usage();
    if (const char* v = std::getenv("PELIZO_DEMO_SEARCH_FAULT"); v && !faultFromName(v, options.searchFault))
        return usage();
    if (const char* v = std::getenv("PELIZO_DEMO_SLOW_MS"); v && !number(v, options.faultShape.slowMs))
        return usage();
    if (const char* v = std::getenv("PELIZO_DEMO_LINE_FAULTS");
        v && !pelizo::demo::lineFaultsFromText(v, options.lineFaults))
        return usage();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--port" && hasValue) {
            if (!number(argv[++i], port) || port > 65535)
                return usage();
        } else if (arg == "--latest-version" && hasValue) {
            options.latestVersion = pelizo::utf8ToGbk(argv[++i]);
        } else if (arg == "--line-faults" && hasValue) {
            if (!pelizo::demo::lineFaultsFromText(argv[++i], options.lineFaults))
                return usage();
        } else if (arg == "--no-interfaces") {
            options.noInterfaces = true;
        } else if (arg == "--config-delay-ms" && hasValue) {
            if (!number(argv[++i], options.configDelayMs))
                return usage();
        } else if (arg == "--poster-delay-ms" && hasValue) {
            if (!number(argv[++i], posterDelayMs))
                return usage();
        } else if (arg == "--listing-fault" && hasValue) {
            if (!faultFromName(argv[++i], options.listingFault))
                return usage();
        } else if (arg == "--detail-fault" && hasValue) {
            if (!faultFromName(argv[++i], options.detailFault))
                return usage();
        } else if (arg == "--poster-fault" && hasValue) {
            if (!faultFromName(argv[++i], options.posterFault))
                return usage();
        } else if (arg == "--search-fault" && hasValue) {
            if (!faultFromName(argv[++i], options.searchFault))
                return usage();
        } else if (arg == "--slow-ms" && hasValue) {
            if (!number(argv[++i], options.faultShape.slowMs))
                return usage();
        } else {
            return usage();
        }
    }

    if (posterDelayMs > 0)
        options.posterDelayMs = pelizo::demo::scrambledPosterDelay(posterDelayMs);
    pelizo::demo::DemoSite site(options);
    if (!site.start(static_cast<uint16_t>(port))) {
        std::fprintf(stderr, "pelizo-demo-site: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::printf("pelizo-demo-site: serving on http://127.0.0.1:%u\n", site.port());
    if (pelizo::demo::demoMediaFolder().empty())
        std::fprintf(stderr, "pelizo-demo-site: no share/pelizo-demo/media beside the program: "
                             "the parse services' videos answer 404\n");
    std::fflush(stdout);
    while (!gStop)
        ::pause();
    site.stop();
    return 0;
}
