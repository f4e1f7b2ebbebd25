// A title as it travels from where the user found it (a tile, a search hit,
// the history) to the details page and the player: its detail address, its
// name, its poster's address and whether it is a film or a series.
#pragma once

#include "scrape/catalogue_hosts.h"

#include <string>

namespace pelizo {

// The numbers are those the history stores: 1 film, 2 series.
enum class TitleKind { Unknown = 0, Film = 1, Series = 2 };

struct TitleRef {
    std::string detailUrl; // code page 936, as the catalogue wrote it
    std::string title;
    std::string posterUrl;
    TitleKind kind = TitleKind::Unknown;
};

// Film or series, told by the configured host an address belongs to: an
// address made of "http://", the film host and then a path (or nothing) is a
// film's, the same with the series host a series'. Anything else is neither,
// and no details worker is started for it. For the catalogue's own hosts,
// whose names begin with "d" and "t", this agrees with telling the two apart
// by "http://d" and "http://t".
TitleKind titleKindOf(const std::string& detailUrl, const CatalogueHosts& hosts);

// A title whose kind is told from `hosts`.
TitleRef titleRef(std::string detailUrl, std::string title, std::string posterUrl, const CatalogueHosts& hosts);

} // namespace pelizo
