/*
 * Serves every demo host from one request handler. handle() rebuilds the link hosts from the
 * server's current port, takes the host label before the first dot and dispatches on it to the
 * catalogue pages, the generated images, the configuration file, the platform play pages, the
 * parse services and the shared video. Catalogue pages and posters pass through applyFault with
 * the fault chosen in DemoOptions, while parse-service lines take their failures from lineFaults.
 * The helpers above handle() pull ids, listing codes, search keywords and byte ranges out of the
 * request.
 */
#include "demo/demo_site.h"

#include "demo/catalogue.h"
#include "demo/catalogue_pages.h"
#include "demo/media.h"
#include "demo/parse_pages.h"
#include "demo/png_image.h"
#include "text/codepage.h"
#include "text/gbk_literal.h"
#include "text/text.h"

#include <algorithm>
#include <cstdlib>

namespace pelizo::demo {
namespace {

// Only Content-Type is set; status and reason keep HttpResponse's defaults.
HttpResponse page(std::string body, const std::string& type = "text/html; charset=gbk")
{
    HttpResponse r;
    r.body = std::move(body);
    r.headers = {{"Content-Type", type}};
    return r;
}

HttpResponse notFound()
{
    HttpResponse r = page(
        utf8ToGbk(u8"<html><head><meta charset=\"gbk\"></head><body>404 页面不存在</body></html>"_gbk));
    r.status = 404;
    r.reason = "Not Found";
    return r;
}

// An rfind that starts at position 0 can only match at the start, so the rest of the text is never
// scanned.
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Turns each "%" followed by two hex digits into that byte, so "%E5" becomes 0xE5; any other "%"
// is copied as it is. No character-set conversion happens here.
std::string percentDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Applied to the request path and to the configured version before either is put into a page.
std::string escapeHtml(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// A decimal id out of "/prefix<id>.html"-like paths; 0 when there is none.
int idBetween(const std::string& path, const std::string& prefix, const std::string& suffix)
{
    // "/m/1001.html" gives 1001. "/m/.html", a wrong prefix or suffix, or anything other than one
    // to six digits between them give 0, and that 0 is what findTitle then receives.
    if (!startsWith(path, prefix) || !endsWith(path, suffix) || path.size() <= prefix.size() + suffix.size())
        return 0;
    const std::string digits = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    if (digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::atoi(digits.c_str());
}

// Splits "TYPE<sep1>YEAR<sep2>PAGE" of a listing path.
bool splitListing(const std::string& listingPart, const std::string& first, const std::string& second,
                  std::string& type, std::string& year, int& pageNumber)
{
    // The film part "12----2020---3" gives type "12", year "2020" and page 3. The index link's
    // "-------1" gives an empty type and year and page 1, because the first "----" is found at
    // position 0 and the next "---" right after it.
    const auto a = listingPart.find(first);
    if (a == std::string::npos)
        return false;
    type = listingPart.substr(0, a);
    const std::string rest = listingPart.substr(a + first.size());
    const auto b = rest.find(second);
    if (b == std::string::npos)
        return false;
    year = rest.substr(0, b);
    const std::string number = rest.substr(b + second.size());
    // The page number needs one to six digits; anything else fails the match.
    if (number.empty() || number.size() > 6 || number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    pageNumber = std::atoi(number.c_str());
    return true;
}

// The keyword arrives percent-encoded UTF-8; raw code page 936 is taken too.
std::string keywordFromPath(const std::string& encoded)
{
    // If converting the decoded bytes to code page 936 and back reproduces them, they are taken as
    // UTF-8 and the converted form is returned. Otherwise the bytes are returned unchanged as code
    // page 936.
    const std::string bytes = percentDecode(encoded);
    const std::string gbk = utf8ToGbk(bytes);
    return gbkToUtf8(gbk) == bytes ? gbk : bytes;
}

// The episode address after "url=": the rest of the query, percent-decoded.
std::string parseTarget(const std::string& query)
{
    // Everything after the first "url=" is kept, including any later parameters.
    const auto at = query.find("url=");
    return at == std::string::npos ? std::string() : percentDecode(query.substr(at + 4));
}

// A video with the byte ranges media players ask for: one range of the form
// "bytes=first-last", "bytes=first-" or "bytes=-suffix". Anything else gets
// the whole file; a range beyond its end gets 416.
HttpResponse videoAnswer(std::string_view bytes, const std::string& range)
{
    HttpResponse r;
    r.headers = {{"Content-Type", "video/mp4"}, {"Accept-Ranges", "bytes"}};
    const size_t size = bytes.size();
    size_t first = 0;
    // For an empty file, last stays 0, and any partial request then meets first >= size and gets
    // 416.
    size_t last = size == 0 ? 0 : size - 1;
    bool partial = false;
    const std::string unit = "bytes=";
    // A list of ranges (any comma) or any other unit falls back to the whole file with the default
    // status.
    if (startsWith(range, unit) && range.find(',') == std::string::npos) {
        const std::string bounds = range.substr(unit.size());
        const auto dash = bounds.find('-');
        const std::string from = dash == std::string::npos ? std::string() : bounds.substr(0, dash);
        const std::string to = dash == std::string::npos ? std::string() : bounds.substr(dash + 1);
        const auto digits = [](const std::string& t) {
            return !t.empty() && t.size() <= 12 && t.find_first_not_of("0123456789") == std::string::npos;
        };
        // Handles "bytes=first-last" and "bytes=first-". A last below first is not treated as
        // partial and sends the whole file. The twelve-digit cap keeps stoull in range.
        if (digits(from) && (to.empty() || digits(to)) && (to.empty() || std::stoull(to) >= std::stoull(from))) {
            partial = true;
            first = static_cast<size_t>(std::stoull(from));
            // A last beyond the file is clamped to its final byte, so "bytes=0-99999" on 2000
            // bytes serves 0-1999.
            if (!to.empty())
                last = std::min(last, static_cast<size_t>(std::stoull(to)));
        } else if (from.empty() && digits(to) && std::stoull(to) > 0) {
            partial = true;
            first = size - std::min(size, static_cast<size_t>(std::stoull(to)));
        }
    }
    if (partial && first >= size) {
        r.status = 416;
        r.reason = "Range Not Satisfiable";
        r.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return r;
    }
    if (partial) {
        r.status = 206;
        r.reason = "Partial Content";
        r.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/"
                                                    + std::to_string(size));
        // "bytes=0-99" on 2000 bytes sends 100 bytes with "bytes 0-99/2000".
        r.body.assign(bytes.substr(first, last - first + 1));
    } else {
        r.body.assign(bytes);
    }
    return r;
}

// The three lines in order; "first=N" in the query puts line N first (the
// benchmark starts the player on each line in turn).
std::string configFile(const DemoOptions& options, const std::string& parseHost, const std::string& query)
{
    // The text is built in code page 936 and converted to UTF-8 at the end, matching the UTF-8
    // content type the dispatch serves it with.
    std::string text(u8"全网Pelizo 演示配置文件\r\n解析接口：\r\n"_gbk);
    int first = 1;
    if (query == "first=2" || query == "first=3")
        first = query.back() - '0';
    // With noInterfaces the file keeps its heading but lists no parse lines.
    if (!options.noInterfaces)
        for (int k = 0; k < 3; ++k)
            text += "[[[http://" + parseHost + "/jiexi/" + std::to_string((first - 1 + k) % 3 + 1)
                  + ".html?url=]]]\r\n";
    text += concat({u8"最新版本：[\\"_gbk, options.latestVersion, "/]\r\n"});
    text += u8"更新内容：{1. 新增三条演示解析线路\r\n2. 剧集列表支持上一集、下一集\r\n3. 修复若干已知问题}\r\n"_gbk;
    return gbkToUtf8(text);
}

// The title and body go in unescaped, so callers escape anything that comes from the request or
// the options.
std::string simplePage(std::string_view title, std::string_view body)
{
    std::string page =
        "<!DOCTYPE html>\r\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />"
        "<title>";
    page += concat({title, "</title></head><body><h1>", title, "</h1>", body, "</body></html>\r\n"});
    return page;
}

} // namespace

// For ids 1001 to 1005, (id * 3 + 2) % 5 is 0, 3, 1, 4 and 2, so the waits are 4, 1, 3, 0 and 2
// steps: 1004 arrives first and 1001 last. Ids five apart always wait the same.
std::function<int(int titleId)> scrambledPosterDelay(int stepMs)
{
    // The last of every five ids comes first, the first last.
    return [stepMs](int titleId) { return stepMs * (4 - (titleId * 3 + 2) % 5); };
}

// The server's handler captures this object, so the site must outlive every request the server
// handles.
DemoSite::DemoSite(DemoOptions options)
    : options_(std::move(options)),
      server_(std::make_unique<LoopbackServer>([this](const HttpRequest& r) { return handle(r); }))
{
}

// Stops the server before the members are destroyed; handle() reads both server_ and options_.
DemoSite::~DemoSite() { stop(); }

bool DemoSite::start(uint16_t port) { return server_->start(port); }

void DemoSite::stop() { server_->stop(); }

uint16_t DemoSite::port() const { return server_->port(); }

std::string DemoSite::host(const std::string& label) const
{
    return label + ".localhost:" + std::to_string(server_->port());
}

HttpResponse DemoSite::handle(const HttpRequest& request) const
{
    // Rebuilt on every request, so the links follow the server's current port, including one
    // chosen by start(0).
    SiteHosts hosts;
    hosts.film = host("dianying");
    hosts.series = host("tv");
    hosts.images = host("img");
    hosts.suffix = "localhost:" + std::to_string(server_->port());

    const std::string name = request.hostName();
    // The label is the text before the first dot; a host name without a dot is taken whole.
    const std::string label = name.substr(0, name.find('.'));
    const std::string& path = request.path;
    std::string type, year;
    int number = 0;

    if (label == "dianying") {
        // substr(6, size - 11) drops "/list/" (6 characters) and ".html" (5). On this host a
        // listing match is tried before the film detail check.
        if (startsWith(path, "/list/") && endsWith(path, ".html")
            && splitListing(path.substr(6, path.size() - 11), "----", "---", type, year, number))
            return applyFault(page(listingPage(hosts, false, type, year, number)), options_.listingFault, false,
                              options_.faultShape);
        // findTitle receives 0 when the path holds no id. A series id requested on the film host
        // gets 404, and the tv host does the same for films.
        if (const Title* t = findTitle(idBetween(path, "/m/", ".html")); t && !t->series)
            return applyFault(page(filmPage(hosts, *t)), options_.detailFault, false, options_.faultShape);
        return notFound();
    }
    if (label == "tv") {
        if (const Title* t = findTitle(idBetween(path, "/tv/", ".html")); t && t->series)
            return applyFault(page(seriesPage(hosts, *t)), options_.detailFault, false, options_.faultShape);
        // size > 6 leaves at least one character between the leading "/" and ".html". substr(1,
        // size - 6) strips both, so "/-----1.html" yields "-----1".
        if (endsWith(path, ".html") && path.size() > 6
            && splitListing(path.substr(1, path.size() - 6), "---", "--", type, year, number))
            return applyFault(page(listingPage(hosts, true, type, year, number)), options_.listingFault, false,
                              options_.faultShape);
        return notFound();
    }
    if (label == "so" && startsWith(path, "/search_")) {
        // "/search_abc_/" becomes "abc_" and then "abc" by cutting at the last underscore; without
        // an underscore, the whole rest is the keyword.
        std::string words = path.substr(8);
        if (endsWith(words, "/"))
            words.pop_back();
        return applyFault(page(searchPage(hosts, keywordFromPath(words.substr(0, words.rfind('_'))))),
                          options_.searchFault, false, options_.faultShape);
    }
    if (label == "img") {
        if (const Title* t = findTitle(idBetween(path, "/poster/", ".png"))) {
            // The delay comes before the failing-poster check, so a poster listed as failing still
            // answers late, with its 404.
            if (options_.posterDelayMs)
                if (const int ms = options_.posterDelayMs(t->id); ms > 0)
                    server_->pause(ms);
            for (int id : options_.failingPosters)
                if (id == t->id)
                    return notFound();
            // The title id goes to posterPng and, as the seed, to applyFault, where Hostile uses
            // it to pick the picture.
            return applyFault(page(posterPng(static_cast<uint32_t>(t->id)), "image/png"), options_.posterFault, true,
                              options_.faultShape, static_cast<uint32_t>(t->id));
        }
        // Each icon is seeded by the hash of its platform key, cut to the low 24 bits; icons never
        // pass through applyFault.
        for (const auto& platform : platforms())
            if (path == "/icon/" + platform.key + ".png")
                return page(iconPng(static_cast<uint32_t>(std::hash<std::string>{}(platform.key)) & 0xFFFFFF),
                            "image/png");
        // A transparent 1x1 GIF. The literal breaks before the "D": a hex
        // escape takes every hex digit after it, and "\x02D" is one byte.
        if (path == "/lazy.gif")
            return page(std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00"
                                    "\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
                                    "D\x01\x00;",
                                    43),
                        "image/gif");
        return notFound();
    }
    if (label == "app") {
        if (path == "/rz1.txt") {
            if (options_.configDelayMs > 0)
                server_->pause(options_.configDelayMs);
            return page(configFile(options_, host("jx"), request.query), "text/plain; charset=utf-8");
        }
        if (path == "/download.html")
            return page(simplePage(u8"全网Pelizo 下载"_gbk, concat({u8"<p>演示下载页：最新版本 "_gbk,
                                                                    escapeHtml(options_.latestVersion), "</p>"})));
        return notFound();
    }
    // Platform hosts answer only under "/play/". Other paths fall through to the checks below,
    // ending in 404 or the index page at "/".
    for (const auto& platform : platforms())
        if (label == platform.key && startsWith(path, "/play/"))
            return page(
                simplePage(concat({platform.name, u8" 播放页"_gbk}),
                           concat({u8"<p>这是"_gbk, platform.name, u8"的演示播放页："_gbk, escapeHtml(path), "</p>"})));
    if (label == "jx" && startsWith(path, "/media/")) {
        // The part after "/media/" names the video; an empty result from demoVideo means there is
        // no such video.
        const std::string_view video = demoVideo(path.substr(7));
        if (video.empty())
            return notFound();
        // Every episode of a real service is a video of its own; the demo's
        // share one file, which the player would otherwise take from its
        // cache from the second episode on.
        HttpResponse answer = videoAnswer(video, request.header("Range"));
        answer.headers.emplace_back("Cache-Control", "no-store");
        return answer;
    }
    if (label == "jx" && startsWith(path, "/jiexi/")) {
        const std::string service = path.substr(7);
        const auto fault = options_.lineFaults.find(std::atoi(service.c_str()));
        if (fault != options_.lineFaults.end() && fault->second != LineFault::Works) {
            // VideoError serves a page whose video is missing and TrialClip one with a trial clip.
            // Refused, Silent and NoVideo serve a page without a video, and Refused and Silent
            // then change that answer further.
            const BrokenVideo video = fault->second == LineFault::VideoError ? BrokenVideo::Missing
                                    : fault->second == LineFault::TrialClip  ? BrokenVideo::Trial
                                                                             : BrokenVideo::Without;
            HttpResponse broken = page(parseServicePage(service, parseTarget(request.query), video),
                                       "text/html; charset=utf-8");
            if (fault->second == LineFault::Refused) {
                broken.status = 503;
                broken.reason = "Service Unavailable";
                // Refused keeps the HTML content type but replaces the body with a short 503 page.
                broken.body = "<!DOCTYPE html><title>503</title><p>line out of service</p>";
            } else if (fault->second == LineFault::Silent) {
                broken = applyFault(std::move(broken), Fault::Silent, false, options_.faultShape);
            }
            broken.headers.emplace_back("Cache-Control", "no-store");
            return broken;
        }
        // Parse services answer afresh every time: nothing is cached.
        HttpResponse answer = service == "frame.html" ? page(parseFramePage(), "text/html; charset=utf-8")
                                                      : page(parseServicePage(service, parseTarget(request.query)),
                                                             "text/html; charset=utf-8");
        answer.headers.emplace_back("Cache-Control", "no-store");
        return answer;
    }
    // Both download hosts answer any path with the same kind of page.
    if (label == "pan" || label == "lanzou")
        return page(simplePage(label == "pan" ? u8"百度云 演示分享页"_gbk : u8"蓝奏 演示分享页"_gbk,
                               u8"<p>全网Pelizo 安装包（演示）</p>"_gbk));
    // Any host not answered above, such as a plain localhost, serves the index at "/", which gives
    // the film and series listing entry points and the configuration address.
    if (path == "/")
        return page(
            simplePage(u8"全网Pelizo 演示站点"_gbk,
                       concat({u8"<p>电影：http://"_gbk, hosts.film, u8"/list/-------1.html</p><p>电视剧：http://"_gbk,
                               hosts.series, u8"/-----1.html</p><p>配置：http://"_gbk, host("app"), "/rz1.txt</p>"})));
    return notFound();
}

} // namespace pelizo::demo
