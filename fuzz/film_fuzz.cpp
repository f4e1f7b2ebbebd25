// The film detail scraper over an arbitrary page: the introduction block and
// the play block.
#include "scrape/film_scraper.h"

#include "walk_budget.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace pelizo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string page(reinterpret_cast<const char*>(data), size);
    FilmDetail detail;
    (void)parseFilmInfo(page, detail);
    std::vector<FilmSource> sources(1);
    if (parseFilmSources(page, sources) != static_cast<int>(sources.size()))
        __builtin_trap(); // the count and the list always agree
    return 0;
}
