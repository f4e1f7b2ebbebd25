#include "scrape/title_ref.h"

namespace pelizo {
namespace {

// Whether `url` is "http://" + `host` followed by the end, a path, a query or
// a fragment: "http://d.example.net.evil/" is not on "d.example.net".
bool onHost(const std::string& url, const std::string& host)
{
    static constexpr std::string_view kScheme = "http://";
    if (host.empty() || url.compare(0, kScheme.size(), kScheme) != 0
        || url.compare(kScheme.size(), host.size(), host) != 0)
        return false;
    const size_t end = kScheme.size() + host.size();
    return end == url.size() || url[end] == '/' || url[end] == '?' || url[end] == '#';
}

} // namespace

TitleKind titleKindOf(const std::string& detailUrl, const CatalogueHosts& hosts)
{
    if (onHost(detailUrl, hosts.filmHost))
        return TitleKind::Film;
    if (onHost(detailUrl, hosts.seriesHost))
        return TitleKind::Series;
    return TitleKind::Unknown;
}

TitleRef titleRef(std::string detailUrl, std::string title, std::string posterUrl, const CatalogueHosts& hosts)
{
    const TitleKind kind = titleKindOf(detailUrl, hosts);
    return {std::move(detailUrl), std::move(title), std::move(posterUrl), kind};
}

} // namespace pelizo
