// pelizo-cli sources [--test]: the sources the window saved in pelizo.conf,
// read by the terminal as by the window, the environment over them; and the
// checks of the sources page, against a demo site in this process.
#include "demo/demo_site.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// exitCode stays -1 when popen fails or the command ends by a signal, so it never equals a real
// code of 0 to 255.
struct CliRun {
    int exitCode = -1;
    std::string out;
};

// The CLI with nothing of this process's environment but `environment`.
CliRun cli(const std::string& environment, const std::string& args)
{
    CliRun r;
    // env -i gives the command an empty environment, so only the XDG folders and any variable a
    // test appends reach the CLI. The line goes through the shell, which splits it at spaces.
    // Stderr is dropped, so out holds only the JSON.
    const std::string command = "env -i " + environment + " " + PELIZO_CLI + " " + args + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return r;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    // Reads to end of file in 4096-byte chunks, appending exactly n bytes each time.
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        r.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    // WEXITSTATUS has meaning only after a normal exit; anything else becomes -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class SourcesCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the XXXXXX in place, so the writable buffer is what becomes scratch.
        // The pelizo subfolder must exist before save() runs, because ofstream makes no folders.
        std::string pattern = (fs::temp_directory_path() / "pelizo-cli-sources-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
        ASSERT_EQ(::mkdir((scratch + "/pelizo").c_str(), 0700), 0);
        ASSERT_TRUE(site.start());
        // With this environment the CLI reads scratch/pelizo/pelizo.conf and keeps its data under
        // scratch/data.
        environment = "XDG_CONFIG_HOME=" + scratch + " XDG_DATA_HOME=" + scratch + "/data";
    }
    void TearDown() override
    {
        site.stop();
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
    }
    // pelizo.conf as the window writes it (QSettings, tests/ui/sources_page_test.cpp).
    void save(const std::string& sources)
    {
        // The stream is a temporary, so it is flushed and closed at the end of the statement,
        // before the next cli() call reads the file. The given lines land in the [sources] group,
        // with a [window] group after them.
        std::ofstream(scratch + "/pelizo/pelizo.conf") << "[sources]\n" << sources << "\n[window]\nskin=3\n";
    }
    std::string file() const { return scratch + "/pelizo/pelizo.conf"; }

    // Started in SetUp and stopped in TearDown; its host() values are what the tests save.
    pelizo::demo::DemoSite site;
    std::string scratch;
    std::string environment;
};

} // namespace

TEST_F(SourcesCommandTest, EachValueAndWhereItCameFrom)
{
    CliRun r = cli(environment, "sources");
    EXPECT_EQ(r.exitCode, 0);
    // rfind(x, 0) can match only at position 0, so this checks that the output starts with the
    // file, then the unsaved filmHost entry, then seriesHost.
    EXPECT_EQ(
        r.out.rfind("{\"file\": \"" + file()
                        + "\", \"sources\": {\"filmHost\": {\"value\": "
                          "\"dianying.localhost:18080\", \"origin\": \"default\", \"variable\": \"PELIZO_FILM_HOST\", "
                          "\"default\": \"dianying.localhost:18080\", \"saved\": \"\"}, \"seriesHost\": {",
                    0),
        0u)
        << r.out;
    EXPECT_NE(r.out.find("\"parsePrefix\": {\"value\": \"http://jx.localhost:18080/jiexi/5.html?url=\", "
                         "\"origin\": \"default\""),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("\"test\""), std::string::npos);

    // configUrl is written in quotes and expected back without them.
    save("seriesHost=" + site.host("tv") + "\nconfigUrl=\"http://app.example.net/rz1.txt?a=b\"\nsearchHost=http://x\n");
    r = cli(environment, "sources");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("\"seriesHost\": {\"value\": \"" + site.host("tv") + "\", \"origin\": \"setting\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"configUrl\": {\"value\": \"http://app.example.net/rz1.txt?a=b\", \"origin\": \"setting\""),
              std::string::npos)
        << r.out;
    // A value that is no host is not put in force, and says why.
    EXPECT_NE(r.out.find("\"searchHost\": {\"value\": \"so.localhost:18080\", \"origin\": \"default\", \"variable\": "
                         "\"PELIZO_SEARCH_HOST\", \"default\": \"so.localhost:18080\", \"saved\": \"http://x\", "
                         "\"refused\": \"主机不带 http://，应像 example.com:8080\"}"),
              std::string::npos)
        << r.out;

    // The environment wins over the file.
    r = cli(environment + " PELIZO_SERIES_HOST=env.example:1", "sources");
    // Value and origin come from the variable, while "saved" still reports the host in the file.
    EXPECT_NE(r.out.find("\"seriesHost\": {\"value\": \"env.example:1\", \"origin\": \"environment\", \"variable\": "
                         "\"PELIZO_SERIES_HOST\", \"default\": \"tv.localhost:18080\", \"saved\": \""
                         + site.host("tv") + "\"}"),
              std::string::npos)
        << r.out;

    // Both a misspelled option and an extra argument give code 2.
    EXPECT_EQ(cli(environment, "sources --tset").exitCode, 2);
    EXPECT_EQ(cli(environment, "sources --test more").exitCode, 2);
}

// The scraper commands use the saved hosts too: the terminal and the window agree.
TEST_F(SourcesCommandTest, OtherCommandsUseTheSavedHosts)
{
    save("seriesHost=" + site.host("tv") + "\nsearchHost=" + site.host("so"));
    const CliRun listing = cli(environment, "listing --category 2");
    EXPECT_EQ(listing.exitCode, 0);
    EXPECT_NE(listing.out.find("\"detailUrl\": \"http://" + site.host("tv") + "/tv/"), std::string::npos)
        << listing.out;
    EXPECT_EQ(cli(environment + " PELIZO_SERIES_HOST=127.0.0.1:1", "listing --category 2").exitCode, 1);
}

TEST_F(SourcesCommandTest, TestTellsEachResultInPlainWords)
{
    save("filmHost=" + site.host("dianying") + "\nseriesHost=" + site.host("tv") + "\nsearchHost=" + site.host("so"));
    CliRun r = cli(environment, "sources --test");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find(
                  "\"test\": {\"listing\": {\"ok\": true, \"words\": \"列表：35部，正常\"}, \"search\": {\"ok\": "
                  "true, \"words\": \"搜索："),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"details\": {\"ok\": true, \"words\": \"详情：《"), std::string::npos) << r.out;

    // noise answers detail pages with garbage. gone is started only to learn a host and is then
    // stopped, so nothing answers there. The listing still passes, while the failed search and
    // details make the code 1.
    pelizo::demo::DemoOptions garbage;
    garbage.detailFault = pelizo::demo::Fault::Garbage;
    pelizo::demo::DemoSite noise(garbage);
    ASSERT_TRUE(noise.start());
    pelizo::demo::DemoSite gone;
    ASSERT_TRUE(gone.start());
    const std::string goneHost = gone.host("so");
    gone.stop();
    save("filmHost=" + site.host("dianying") + "\nseriesHost=" + noise.host("tv") + "\nsearchHost=" + goneHost);
    r = cli(environment, "sources --test");
    EXPECT_EQ(r.exitCode, 1) << r.out;
    // The expected text ends with the closing braces and a newline, so the test object is printed
    // last.
    EXPECT_NE(r.out.find(
                  "\"test\": {\"listing\": {\"ok\": true, \"words\": \"列表：35部，正常\"}, \"search\": {\"ok\": "
                  "false, \"words\": \"搜索：无法连接（711）\"}, \"details\": {\"ok\": false, \"words\": "
                  "\"详情：页面结构无法识别\"}}}\n"),
              std::string::npos)
        << r.out;
    noise.stop();
}
