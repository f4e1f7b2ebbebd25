// Where the catalogue lives: the hosts the scrapers build their addresses on.
// The application fills it from its settings; tests point it at their server.
#pragma once

#include <string>

namespace pelizo {

struct CatalogueHosts {
    std::string filmHost;   // host[:port] of the film listings, no scheme
    std::string seriesHost; // host[:port] of the series listings, no scheme
    std::string searchHost; // host[:port] of the search page, no scheme
};

} // namespace pelizo
