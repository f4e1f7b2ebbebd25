// The series detail scraper over an arbitrary page: the introduction block,
// the source tabs and the episode blocks.
#include "scrape/series_scraper.h"

#include "walk_budget.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace pelizo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string page(reinterpret_cast<const char*>(data), size);
    SeriesDetail detail;
    (void)parseSeriesInfo(page, detail);
    std::vector<SeriesSource> sources(1);
    if (parseSeriesSources(page, sources) != static_cast<int>(sources.size()))
        __builtin_trap(); // the count and the list always agree
    return 0;
}
