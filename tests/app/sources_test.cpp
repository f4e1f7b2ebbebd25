// The five sources: what a host and an address may be, the preferences
// file's [sources] read back as QSettings writes it, the environment over
// the file over the defaults, and the checks of 测试 against demo sites.
#include "app/sources.h"
#include "app/settings.h"
#include "app/source_check.h"
#include "demo/demo_site.h"
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace pelizo;
namespace fs = std::filesystem;

namespace {

// Same as in the data folder tests: a folder of its own under the temporary folder, permissions
// restored and removed afterwards.
struct ScratchFolder {
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "pelizo-sources-XXXXXX").string();
        path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::permissions(path, fs::perms::owner_all, ignored);
        fs::remove_all(path, ignored);
    }
    std::string path;
};

void writeFile(const std::string& path, const std::string& text)
{
    // Binary and trunc so the text is written byte for byte over anything already there.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The refusal comes back in code page 936 and is converted for comparison; an empty string means
// the value is accepted.
std::string refusal(Source source, const std::string& value) { return gbkToUtf8(sourceRefusal(source, value)); }

CatalogueHosts hostsOf(const demo::DemoSite& film, const demo::DemoSite& search, const demo::DemoSite& series)
{
    // The braces fill CatalogueHosts in its field order, film, series, search, which differs from
    // this function's parameter order.
    return {film.host("dianying"), series.host("tv"), search.host("so")};
}

} // namespace

TEST(Sources, HostsTakeANameOrAddressAndAPort)
{
    // Names in any case, IPv4 and bracketed IPv6 addresses, with or without a port from 1 to
    // 65535, are accepted.
    for (const char* good : {"example.com", "dianying.localhost:18080", "a-b.example.net:1", "127.0.0.1:65535",
                             "[::1]:8080", "[2001:db8::1]", "LOCALHOST", "xn--fiq228c.example"})
        EXPECT_EQ(refusal(Source::FilmHost, good), "") << good;
    const std::map<std::string, std::string> refused = {
        {"http://example.com", "主机不带 http://，应像 example.com:8080"},
        {"example.com/list", "主机后面不能带路径"},
        {"example.com?x", "主机后面不能带路径"},
        {"example..com", "不是主机名，应像 example.com:8080"},
        {"-example.com", "不是主机名，应像 example.com:8080"},
        {"example.com:", "不是主机名，应像 example.com:8080"},
        {"example.com:0", "不是主机名，应像 example.com:8080"},
        {"example.com:65536", "不是主机名，应像 example.com:8080"},
        {"example.com:80a", "不是主机名，应像 example.com:8080"},
        {"user@example.com", "不是主机名，应像 example.com:8080"},
        {"[::1", "不是主机名，应像 example.com:8080"},
        {"exa mple.com", "不能含有空格"},
        {"例子.com", "只能用英文字母、数字和符号"},
        {"", "不能为空"},
    };
    // Values go in as code page 936 text, the form the refusals are checked on; a scheme, a path,
    // an empty port, port 0 or 65536, a user part and an unclosed bracket are each refused with
    // their own words.
    for (const auto& [value, why] : refused)
        EXPECT_EQ(refusal(Source::SearchHost, utf8ToGbk(value)), why) << value;
    // A 254-character name is refused even though it holds only letters.
    EXPECT_NE(refusal(Source::SeriesHost, std::string(254, 'a')), "");
}

TEST(Sources, AddressesAreHttpOnAHost)
{
    // http and https in any case, IPv6 hosts, queries, fragments and ; , in the path are all
    // accepted.
    for (const char* good : {"http://app.localhost:18080/rz1.txt", "https://example.com", "HTTP://EXAMPLE.COM/a?b=c#d",
                             "http://jx.example.net/jiexi/5.html?url=", "http://[::1]:8080/x;y,z"})
        EXPECT_EQ(refusal(Source::ConfigUrl, good), "") << good;
    const std::map<std::string, std::string> refused = {
        {"app.localhost/rz1.txt", "不是 http 地址，应以 http:// 或 https:// 开头"},
        {"ftp://example.com/", "不是 http 地址，应以 http:// 或 https:// 开头"},
        {"http:/example.com", "不是 http 地址，应以 http:// 或 https:// 开头"},
        {"http://", "地址中的主机名不对"},
        {"http:///x", "地址中的主机名不对"},
        {"http://user:pw@example.com/", "地址中的主机名不对"},
        {"http://example.com:99999/", "地址中的主机名不对"},
        {"http://exa mple.com/", "不能含有空格"},
    };
    for (const auto& [value, why] : refused)
        EXPECT_EQ(refusal(Source::ParsePrefix, value), why) << value;
    // A path of 2048 characters after the host is refused.
    EXPECT_NE(refusal(Source::ConfigUrl, "http://example.com/" + std::string(2048, 'a')), "");
    // trimSource removes spaces, tabs, CR and LF at both ends; a value of only these becomes
    // empty.
    EXPECT_EQ(trimSource("  \texample.com \r\n"), "example.com");
    // A host is also lowercased; an address keeps its case, since only the host part of an address
    // is case-blind.
    EXPECT_EQ(normalSource(Source::FilmHost, " DianYing.Example.NET:8080 "), "dianying.example.net:8080");
    EXPECT_EQ(normalSource(Source::ConfigUrl, " http://App.Example/RZ1.txt "), "http://App.Example/RZ1.txt");
    EXPECT_EQ(trimSource(" \t "), "");
}

// What QSettings writes (tests/ui/sources_page_test.cpp writes it with
// QSettings itself), and what a user may write by hand, read as QSettings
// reads it.
TEST(Sources, TheFileReadAsQSettingsReadsIt)
{
    // A value QSettings quoted comes back without the quotes, and keys in other groups such as
    // [window] are ignored.
    const SavedSources written = parseSavedSources("[sources]\n"
                                                   "configUrl=http://app.example.net/rz1.txt\n"
                                                   "filmHost=dianying.example.net:8080\n"
                                                   "parsePrefix=\"http://jx.example.net/jiexi/5.html?url=\"\n"
                                                   "\n"
                                                   "[window]\n"
                                                   "skin=3\n");
    EXPECT_EQ(written[sourceIndex(Source::FilmHost)], "dianying.example.net:8080");
    EXPECT_EQ(written[sourceIndex(Source::SeriesHost)], "");
    EXPECT_EQ(written[sourceIndex(Source::ConfigUrl)], "http://app.example.net/rz1.txt");
    EXPECT_EQ(written[sourceIndex(Source::ParsePrefix)], "http://jx.example.net/jiexi/5.html?url=");

    const SavedSources byHand = parseSavedSources("\xEF\xBB\xBF; a comment\r\n"
                                                  "[General]\r\n"
                                                  "sources\\seriesHost = tv.example.net   \r\n"
                                                  "[sources]\r\n"
                                                  "filmHost=first.example\r\n"
                                                  "searchHost=\"so.\\x65xample\\056net\"\r\n"
                                                  "configUrl=http://a.example/x;then a comment\r\n"
                                                  "parsePrefix=http://a.example/x,http://b.example/y\r\n"
                                                  "[Sources]\r\n"
                                                  "filmHost=other.group\r\n"
                                                  "[sources]\r\n"
                                                  "filmHost=second.example\r\n");
    EXPECT_EQ(byHand[sourceIndex(Source::SeriesHost)], "tv.example.net");
    // second.example, from the second [sources] group, replaces first.example; other.group under
    // [Sources] is never seen.
    EXPECT_EQ(byHand[sourceIndex(Source::FilmHost)], "second.example"); // the later line wins
    EXPECT_EQ(byHand[sourceIndex(Source::SearchHost)], "so.example.net");
    EXPECT_EQ(byHand[sourceIndex(Source::ConfigUrl)], "http://a.example/x");
    EXPECT_EQ(byHand[sourceIndex(Source::ParsePrefix)], ""); // a list, not a text

    // @@ gives a literal @, @String() is unwrapped, @Invalid() gives nothing, escaped quotes stay
    // as quotes, and a line break inside quotes is kept in the value.
    const SavedSources forms = parseSavedSources("[sources]\n"
                                                 "filmHost=@@at.example\n"
                                                 "seriesHost=@String(tv.example)\n"
                                                 "searchHost=@Invalid()\n"
                                                 "configUrl=\"http://a.example/\\\"q\\\" x\"\n"
                                                 "parsePrefix=\"http://a.example/\n?url=\"\n");
    EXPECT_EQ(forms[sourceIndex(Source::FilmHost)], "@at.example");
    EXPECT_EQ(forms[sourceIndex(Source::SeriesHost)], "tv.example");
    EXPECT_EQ(forms[sourceIndex(Source::SearchHost)], "");
    EXPECT_EQ(forms[sourceIndex(Source::ConfigUrl)], "http://a.example/\"q\" x");
    EXPECT_EQ(forms[sourceIndex(Source::ParsePrefix)], "http://a.example/\n?url=");
    // Empty text, an unclosed group header and a key before any group all give no sources.
    EXPECT_EQ(parseSavedSources(""), SavedSources{});
    EXPECT_EQ(parseSavedSources("[sources"), SavedSources{});
    EXPECT_EQ(parseSavedSources("filmHost=x\n"), SavedSources{}); // not in [sources]
}

// The file is read only where the window would write it: a regular file of
// this user's in a folder of this user's own.
TEST(Sources, TheFileIsReadOnlyFromAFolderOfTheUsersOwn)
{
    const ScratchFolder scratch;
    const std::string folder = scratch.path + "/pelizo";
    // 0700 is a folder only this user may write in, the one case readSavedSources accepts.
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string file = folder + "/pelizo.conf";
    writeFile(file, "[sources]\nfilmHost=mine.example\n");
    EXPECT_EQ(readSavedSources(file)[sourceIndex(Source::FilmHost)], "mine.example");

    // The same file in a folder anyone may write in is not read at all.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0); // anyone may swap the file
    EXPECT_EQ(readSavedSources(file), SavedSources{});
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);

    const std::string planted = scratch.path + "/planted.conf";
    writeFile(planted, "[sources]\nfilmHost=planted.example\n");
    ASSERT_TRUE(fs::remove(file));
    // The file replaced by a link to a file with other contents: the link is not followed and
    // nothing is read.
    ASSERT_EQ(::symlink(planted.c_str(), file.c_str()), 0);
    EXPECT_EQ(readSavedSources(file), SavedSources{});

    EXPECT_EQ(readSavedSources(folder + "/none.conf"), SavedSources{});
    // A relative path is refused just as a missing file is.
    EXPECT_EQ(readSavedSources("pelizo.conf"), SavedSources{});
    ASSERT_TRUE(fs::remove(file));
    // The first line is valid, but more than 1 MiB of padding after it makes the whole file
    // rejected, not just cut short.
    writeFile(file, "[sources]\nfilmHost=big.example\n" + std::string(1 << 20, ';'));
    EXPECT_EQ(readSavedSources(file), SavedSources{});
}

// The environment wins over the file, and the file over the defaults; a
// value in the file that is no host or address is not put in force.
TEST(Sources, EnvironmentThenFileThenDefault)
{
    const std::map<std::string, std::string> environment = {{"PELIZO_FILM_HOST", "env.example:1"}};
    // Only PELIZO_FILM_HOST is set, so every other source starts from its default.
    Settings settings = settingsFrom([&environment](const char* name) {
        const auto found = environment.find(name);
        return found == environment.end() ? std::string() : found->second;
    });
    EXPECT_EQ(settings.origin(Source::FilmHost), SourceOrigin::Environment);
    EXPECT_EQ(settings.origin(Source::SeriesHost), SourceOrigin::Default);
    EXPECT_EQ(settings.seriesHost, sourceDefault(Source::SeriesHost));
    EXPECT_EQ(settings.seriesHost, "tv.localhost:18080");
    EXPECT_EQ(settings.parsePrefix, "http://jx.localhost:18080/jiexi/5.html?url=");

    SavedSources saved;
    saved[sourceIndex(Source::FilmHost)] = "saved.example";
    saved[sourceIndex(Source::SeriesHost)] = "tv.example:8080";
    saved[sourceIndex(Source::SearchHost)] = "http://not-a-host.example";
    saved[sourceIndex(Source::ConfigUrl)] = "https://app.example/rz1.txt";
    // The environment keeps the film host; the valid series host and address from the file take
    // effect; the search host with a scheme is refused and stays at its default; parsePrefix,
    // empty in the file, stays at its default.
    applySavedSources(settings, saved);
    EXPECT_EQ(settings.filmHost, "env.example:1");
    EXPECT_EQ(settings.origin(Source::FilmHost), SourceOrigin::Environment);
    EXPECT_EQ(settings.seriesHost, "tv.example:8080");
    EXPECT_EQ(settings.origin(Source::SeriesHost), SourceOrigin::Setting);
    EXPECT_EQ(settings.searchHost, "so.localhost:18080");
    EXPECT_EQ(settings.origin(Source::SearchHost), SourceOrigin::Default);
    EXPECT_EQ(settings.configUrl, "https://app.example/rz1.txt");
    EXPECT_EQ(settings.origin(Source::ParsePrefix), SourceOrigin::Default);
    // The saved sources are kept as given, the refused search host included, even though it is not
    // in force.
    EXPECT_EQ(settings.savedSources, saved);
    EXPECT_EQ(settings.catalogueHosts().seriesHost, "tv.example:8080");

    // Saved again without them, the sources go back to their defaults.
    applySavedSources(settings, SavedSources{});
    // With an empty file the series host returns to its default and its origin with it, while the
    // environment's film host is untouched.
    EXPECT_EQ(settings.seriesHost, "tv.localhost:18080");
    EXPECT_EQ(settings.origin(Source::SeriesHost), SourceOrigin::Default);
    EXPECT_EQ(settings.filmHost, "env.example:1");
}

TEST(SourceChecks, AGoodSiteInPlainWords)
{
    // One demo site serves all three hosts.
    demo::DemoSite site;
    ASSERT_TRUE(site.start());
    const SourceChecks checks = checkSources(hostsOf(site, site, site));
    EXPECT_TRUE(checks.listing.ok);
    EXPECT_EQ(gbkToUtf8(checkLine(SourceCheckStep::Listing, checks.listing)), "列表：35部，正常");
    EXPECT_TRUE(checks.search.ok) << gbkToUtf8(checks.search.words);
    const std::string searched = gbkToUtf8(checks.search.words);
    // 条结果，正常 is six characters of three UTF-8 bytes each, 18 bytes, so this checks that the line
    // ends with them whatever the count before.
    EXPECT_TRUE(searched.size() > 18 && searched.compare(searched.size() - 18, 18, "条结果，正常") == 0) << searched;
    EXPECT_TRUE(checks.details.ok) << gbkToUtf8(checks.details.words);
    // rfind at position 0 returns 0 only when the text starts with 详情：《.
    EXPECT_EQ(gbkToUtf8(checkLine(SourceCheckStep::Details, checks.details)).rfind("详情：《", 0), 0u);
    // A keyword nobody's title holds: the page of the search's kind, empty.
    const SourceCheck none = checkSearch(hostsOf(site, site, site), utf8ToGbk("没有这样的片名"));
    EXPECT_TRUE(none.ok);
    EXPECT_EQ(gbkToUtf8(none.words), "没有找到结果，页面正常");
}

TEST(SourceChecks, BrokenSitesInPlainWords)
{
    demo::DemoOptions garbage;
    garbage.listingFault = demo::Fault::Garbage;
    garbage.searchFault = demo::Fault::Garbage;
    demo::DemoSite noise(garbage);
    ASSERT_TRUE(noise.start());
    // Garbage listing and search pages: all three steps fail with the same words, the details step
    // too, since it has no listing to take a title from.
    const SourceChecks checks = checkSources(hostsOf(noise, noise, noise));
    EXPECT_FALSE(checks.listing.ok);
    EXPECT_EQ(gbkToUtf8(checkLine(SourceCheckStep::Listing, checks.listing)), "列表：页面结构无法识别");
    EXPECT_EQ(gbkToUtf8(checkLine(SourceCheckStep::Search, checks.search)), "搜索：页面结构无法识别");
    EXPECT_EQ(gbkToUtf8(checkLine(SourceCheckStep::Details, checks.details)), "详情：页面结构无法识别");

    // Details pages alone broken: the series listing comes, its first title does not.
    demo::DemoOptions details;
    details.detailFault = demo::Fault::Garbage;
    demo::DemoSite brokenDetails(details);
    ASSERT_TRUE(brokenDetails.start());
    // Only details pages are broken, so the failure here comes from the details page itself.
    const SourceCheck detail = checkDetails(hostsOf(brokenDetails, brokenDetails, brokenDetails));
    EXPECT_FALSE(detail.ok);
    EXPECT_EQ(gbkToUtf8(detail.words), "页面结构无法识别");

    // Nothing listens: the connection is refused.
    demo::DemoSite gone;
    ASSERT_TRUE(gone.start());
    const CatalogueHosts closed = hostsOf(gone, gone, gone);
    // The hosts are taken while the site runs and used after it stops, so the port is known but
    // nothing answers on it.
    gone.stop();
    EXPECT_EQ(gbkToUtf8(checkLine(SourceCheckStep::Search, checkSearch(closed, ""))), "搜索：无法连接（711）");
    // checkLine puts the step's name before the words; the words alone carry the same code.
    EXPECT_EQ(gbkToUtf8(checkListing(closed).words), "无法连接（711）");
}

// A host that takes the request and never answers: the check waits for the
// client's limit; here the host goes away first, and the check says it had
// no answer.
TEST(SourceChecks, ASilentHostHadNoAnswer)
{
    demo::DemoOptions options;
    options.searchFault = demo::Fault::Silent;
    demo::DemoSite silent(options);
    ASSERT_TRUE(silent.start());
    SourceCheck check;
    std::atomic<bool> done{false};
    // The check runs on its own thread because it blocks until the host answers or goes away.
    std::thread asking([&] {
        check = checkSearch(hostsOf(silent, silent, silent), "");
        done = true;
    });
    // Waits up to ten seconds, in 10 ms steps, until the server has the request, so the stop below
    // comes after the question is asked.
    for (int waited = 0; silent.server().requests().empty() && waited < 10000; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The request is in and unanswered, so the check must still be waiting.
    EXPECT_FALSE(done);
    silent.stop();
    asking.join();
    EXPECT_FALSE(check.ok);
    // Stopping the host ends the wait, and the check reports that it had no answer rather than
    // that it could not connect.
    EXPECT_EQ(gbkToUtf8(check.words), "服务器没有回应（712）");
}
