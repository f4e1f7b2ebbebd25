/*
 * Fetches a remote configuration text from a loopback server and checks how its interfaces and
 * version are picked out, and how UTF-8 is turned back into code page 936. ConfigServer converts
 * its code page 936 text to UTF-8 once and answers every request with it. Each output is prefilled
 * with "stale" so the tests show it is replaced, not added to, on success and on failure.
 */
#include "app/remote_config.h"
#include "demo/loopback_server.h"
#include "text/codepage.h"
#include "text/gbk_literal.h"

#include <gtest/gtest.h>

using namespace pelizo;

namespace {

// Serves one configuration text, given in code page 936 and sent as UTF-8.
struct ConfigServer {
    explicit ConfigServer(std::string gbkText)
        : server([text = gbkToUtf8(gbkText)](const HttpRequest&) {
              HttpResponse r;
              r.body = text;
              return r;
          })
    {
        // Started in the constructor, so url() can be fetched as soon as the object exists.
        server.start();
    }
    std::string url() const { return server.baseUrl() + "/rz1.txt"; }
    LoopbackServer server;
};

} // namespace

TEST(RemoteConfig, InterfacesVersionAndNotes)
{
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> interfaces;
        std::string version;
    };
    const Case cases[] = {
        {"trimmed, empty skipped", "[[[ A ]]]\r\n[[[]]]\n[[[B]]] [\\4.9/] {notes}", {"A", "B"}, "4.9"},
        {"blanks only", "[[[   ]]] [\\4.9/]", {}, "4.9"},
        {"version kept as is", "[[[http://jx/1?url=]]] [\\ 4.9 /]", {"http://jx/1?url="}, " 4.9 "},
        {"no version", "[[[x]]]", {"x"}, ""},
        {"chinese",
         std::string(u8"[[[线路甲]]] [\\四点九/]"_gbk),
         {std::string(u8"线路甲"_gbk)},
         std::string(u8"四点九"_gbk)},
        {"tab stays inside", "[[[\ta ]]]", {"\ta"}, ""},
    };
    for (const auto& c : cases) {
        ConfigServer config(c.file);
        std::string version = "stale";
        std::vector<std::string> interfaces{"stale"};
        // The return value is the number of interfaces found, here compared with the expected
        // list's length.
        EXPECT_EQ(fetchRemoteConfig(config.url(), version, interfaces), static_cast<int>(c.interfaces.size()))
            << c.name;
        EXPECT_EQ(interfaces, c.interfaces) << c.name;
        EXPECT_EQ(version, c.version) << c.name;
    }
}

TEST(RemoteConfig, UnreachableGivesEmptyOutputs)
{
    std::string version = "stale";
    std::vector<std::string> interfaces{"stale"};
    // Port 1 on the loopback address, where nothing is expected to listen; the call returns 0 and
    // empties both outputs.
    EXPECT_EQ(fetchRemoteConfig("http://127.0.0.1:1/rz1.txt", version, interfaces), 0);
    EXPECT_TRUE(version.empty());
    EXPECT_TRUE(interfaces.empty());
}

TEST(RemoteConfig, Utf8ToAnsiUsesQuestionMarksForMissingCharacters)
{
    // The last four bytes are one UTF-8 character that has no form in the code page, so it comes
    // out as a single '?'.
    EXPECT_EQ(utf8ToAnsi(gbkToUtf8(u8"版本"_gbk) + "\xF0\x9F\x8E\xAC"), u8"版本?"_gbk);
}
