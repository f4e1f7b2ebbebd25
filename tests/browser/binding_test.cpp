// The binding's protocol with the browser library, against a recording fake.
#include "browser/binding/binding.h"
#include "browser/binding/registry.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace pelizo::browser;

namespace {

// What a scripted answer gives back: a number, or a real for the zoom level.
struct CallResult {
    std::int64_t integer = 0;
    double real = 0;
};
using Answer = std::function<CallResult(std::string_view, const std::vector<Arg>&)>;

// Records every call as "entry(arg, arg, ...)" and answers as scripted.
class RecordingLibrary : public BrowserLibrary {
public:
    explicit RecordingLibrary(std::vector<std::string>& calls, Answer answer)
        : calls_(calls), answer_(std::move(answer))
    {
    }

    void OpenInstaller(const std::string& folder, const std::string& file) override
    {
        call("OpenInstaller", {folder, file});
    }
    void elibNewClass(HandleHolder* holder, int id) override
    {
        call("elibNewClass", {static_cast<Wrapper*>(holder), std::int64_t{id}});
    }
    void elibAddRef(std::int64_t h, int id) override { call("elibAddRef", {h, std::int64_t{id}}); }
    void elibRelease(std::int64_t h, int id) override { call("elibRelease", {h, std::int64_t{id}}); }
    std::int64_t elibVersion() override { return call("elibVersion", {}).integer; }
    void elibBasisInterface(std::int64_t version, const BrowserSettings* settings, BrowserEvents* handler,
                            std::int64_t reserved) override
    {
        call("elibBasisInterface", {version, settings, static_cast<BrowserEventHandler*>(handler), reserved});
    }
    std::int64_t elibCreateBrowser(const std::string& address, int parent, int r1, int r2, int left, int top, int width,
                                   int height) override
    {
        return call("elibCreateBrowser",
                    {address, std::int64_t{parent}, std::int64_t{r1}, std::int64_t{r2}, std::int64_t{left},
                     std::int64_t{top}, std::int64_t{width}, std::int64_t{height}})
            .integer;
    }
    void elibGetBrowserObject(int window, HandleHolder* holder) override
    {
        call("elibGetBrowserObject", {std::int64_t{window}, static_cast<Wrapper*>(holder)});
    }
    std::int64_t prepareBrowser() override { return call("prepareBrowser", {}).integer; }
    void releasePreparedBrowser() override { call("releasePreparedBrowser", {}); }
    void elibGetMainFrame(std::int64_t b, HandleHolder* holder) override
    {
        call("elibGetMainFrame", {b, static_cast<Wrapper*>(holder)});
    }
    void elibGetFrame(std::int64_t b, const std::string& name, HandleHolder* holder) override
    {
        call("elibGetFrame", {b, name, static_cast<Wrapper*>(holder)});
    }
    std::int64_t elibGetFrameCount(std::int64_t b) override { return call("elibGetFrameCount", {b}).integer; }
    std::int64_t elibCanGoBack(std::int64_t b) override { return call("elibCanGoBack", {b}).integer; }
    void elibGoBack(std::int64_t b) override { call("elibGoBack", {b}); }
    std::int64_t elibCanGoForward(std::int64_t b) override { return call("elibCanGoForward", {b}).integer; }
    void elibGoForward(std::int64_t b) override { call("elibGoForward", {b}); }
    std::int64_t elibIsLoading(std::int64_t b) override { return call("elibIsLoading", {b}).integer; }
    void elibReload(std::int64_t b) override { call("elibReload", {b}); }
    void elibReloadIgnoreCache(std::int64_t b) override { call("elibReloadIgnoreCache", {b}); }
    void elibStopLoad(std::int64_t b) override { call("elibStopLoad", {b}); }
    std::int64_t elibHasDocument(std::int64_t b) override { return call("elibHasDocument", {b}).integer; }
    void elibCloseBrowser(std::int64_t b) override { call("elibCloseBrowser", {b}); }
    std::int64_t elibGetWindowHandle(std::int64_t b) override { return call("elibGetWindowHandle", {b}).integer; }
    double elibGetZoomLevel(std::int64_t b) override { return call("elibGetZoomLevel", {b}).real; }
    void elibSetZoomLevel(std::int64_t b, double level) override { call("elibSetZoomLevel", {b, level}); }
    void elibLoadURL(std::int64_t f, const std::string& a) override { call("elibLoadURL", {f, a}); }
    void elibExecuteJavaScript(std::int64_t f, const std::string& s) override { call("elibExecuteJavaScript", {f, s}); }
    std::int64_t elibIsMain(std::int64_t f) override { return call("elibIsMain", {f}).integer; }
    std::int64_t elibGetName(std::int64_t f, OutBuffer b, std::int64_t n) override
    {
        return call("elibGetName", {f, b, n}).integer;
    }
    std::int64_t elibGetURL(std::int64_t f, OutBuffer b, std::int64_t n) override
    {
        return call("elibGetURL", {f, b, n}).integer;
    }
    std::int64_t elibGetCmdString(std::int64_t c, OutBuffer b, std::int64_t n) override
    {
        return call("elibGetCmdString", {c, b, n}).integer;
    }
    std::int64_t elibHasCmdSwitchs(std::int64_t c) override { return call("elibHasCmdSwitchs", {c}).integer; }
    std::int64_t elibHasCmdSwitch(std::int64_t c, const std::string& name) override
    {
        return call("elibHasCmdSwitch", {c, name}).integer;
    }
    std::int64_t elibGetCmdSwitchValue(std::int64_t c, const std::string& name, OutBuffer b, std::int64_t n) override
    {
        return call("elibGetCmdSwitchValue", {c, name, b, n}).integer;
    }
    void elibAddCmdAppendSwitch(std::int64_t c, const std::string& name) override
    {
        call("elibAddCmdAppendSwitch", {c, name});
    }
    void elibAddCmdAppendSwitchWithValue(std::int64_t c, const std::string& name, const std::string& value) override
    {
        call("elibAddCmdAppendSwitchWithValue", {c, name, value});
    }

private:
    CallResult call(std::string_view entryPoint, const std::vector<Arg>& args)
    {
        std::string line = std::string(entryPoint) + "(";
        for (size_t i = 0; i < args.size(); ++i) {
            line += i ? ", " : "";
            std::visit(
                [&](const auto& a) {
                    using T = std::decay_t<decltype(a)>;
                    if constexpr (std::is_same_v<T, std::int64_t>)
                        line += std::to_string(a);
                    else if constexpr (std::is_same_v<T, std::string>)
                        line += "'" + a + "'";
                    else if constexpr (std::is_same_v<T, OutBuffer>)
                        line += "buffer(" + std::to_string(a.size) + ")";
                    else if constexpr (std::is_same_v<T, Wrapper*>)
                        line += "wrapper(" + std::to_string(a->classId()) + ")";
                    else if constexpr (std::is_same_v<T, const BrowserSettings*>)
                        line += "settings";
                    else if constexpr (std::is_same_v<T, BrowserEventHandler*>)
                        line += "handler";
                    else
                        line += "-";
                },
                args[i]);
        }
        calls_.push_back(line + ")");
        return answer_ ? answer_(entryPoint, args) : CallResult{};
    }

    std::vector<std::string>& calls_;
    Answer answer_;
};

class BindingTest : public ::testing::Test {
protected:
    void SetUp() override { use(nullptr); }
    void TearDown() override
    {
        installBrowserLibrary(nullptr);
        browserEvents().setRegistryReader(nullptr);
    }

    // Installs a fresh fake; the library counts as opened unless asked otherwise.
    void use(Answer answer, bool opened = true)
    {
        installBrowserLibrary(std::make_unique<RecordingLibrary>(calls, std::move(answer)));
        if (opened)
            openBrowserLibrary();
        calls.clear();
    }

    template <typename W>
    static W withHandle(std::int64_t handle)
    {
        W w;
        w.setHandle(handle);
        return W(w);
    }

    std::vector<std::string> calls;
};

std::vector<std::string> without(const std::vector<std::string>& calls, const std::string& prefix)
{
    std::vector<std::string> kept;
    for (const auto& c : calls)
        if (c.rfind(prefix, 0) != 0)
            kept.push_back(c);
    return kept;
}

} // namespace

TEST_F(BindingTest, StartOpensTheLibraryAndAnnouncesTheFiveClasses)
{
    use(nullptr, false);
    startBrowserBinding();
    EXPECT_TRUE(libraryOpened());
    const std::vector<std::string> expected = {
        "OpenInstaller('" + runDirectory() + "/Cef3-Library', 'libtransfer.dll')",
        "elibNewClass(wrapper(32001), 32001)",
        "elibNewClass(wrapper(32002), 32002)",
        "elibNewClass(wrapper(32003), 32003)",
        "elibNewClass(wrapper(32004), 32004)",
        "elibNewClass(wrapper(32007), 32007)",
    };
    EXPECT_EQ(calls, expected); // no release: the handles were 0

    // A wrapper made before anyone opened the library opens it first.
    use(nullptr, false);
    Browser early;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rfind("OpenInstaller(", 0), 0u);
    EXPECT_EQ(calls[1], "elibNewClass(wrapper(32002), 32002)");
}

TEST_F(BindingTest, TextGetterAsksForTheSizeFirst)
{
    use([](std::string_view entry, const std::vector<Arg>& args) {
        CallResult r;
        if (entry == "elibGetName") {
            const auto buffer = std::get<OutBuffer>(args[1]);
            if (buffer.size == 0)
                r.integer = 6;
            else
                std::memcpy(buffer.data, "ab&\0zz", 6);
        }
        return r;
    });
    const auto frame = withHandle<BrowserFrame>(3);
    calls.clear();
    EXPECT_EQ(frame.GetName(), "ab&");
    EXPECT_EQ(calls, (std::vector<std::string>{"elibGetName(3, buffer(0), 0)", "elibGetName(3, buffer(6), 6)"}));

    calls.clear();
    EXPECT_EQ(withHandle<BrowserCommandLine>(2).GetCmdSwitchValue("lang"), "");
    EXPECT_EQ(without(calls, "elib"
                             "NewClass"),
              (std::vector<std::string>{"elibRelease(2, 32001)", "elibGetCmdSwitchValue(2, 'lang', buffer(0), 0)",
                                        "elibRelease(2, 32001)"}));

    calls.clear();
    EXPECT_EQ(BrowserFrame().GetURL(), "");
    EXPECT_EQ(without(calls, "elibNewClass"), std::vector<std::string>{});
}

TEST_F(BindingTest, ObjectGetterReturnsACopyThatOutlivesTheTemporary)
{
    use([](std::string_view entry, const std::vector<Arg>& args) {
        if (entry == "elibGetMainFrame" || entry == "elibGetBrowserObject")
            std::get<Wrapper*>(args.back())->setHandle(entry == "elibGetMainFrame" ? 9 : 5);
        return CallResult{};
    });
    {
        const auto browser = withHandle<Browser>(7);
        calls.clear();
        const BrowserFrame frame = browser.GetMainFrame();
        EXPECT_EQ(frame.handle(), 9);
        EXPECT_EQ(calls, (std::vector<std::string>{"elibNewClass(wrapper(32003), 32003)",
                                                   "elibGetMainFrame(7, wrapper(32003))", "elibRelease(9, 32003)"}));
        calls.clear();
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"elibRelease(9, 32003)", "elibRelease(7, 32002)"}));

    calls.clear();
    EXPECT_TRUE(Browser().GetMainFrame().IsNull());
    EXPECT_EQ(without(calls, "elibNewClass"), std::vector<std::string>{});

    calls.clear();
    EXPECT_EQ(browserFromWindow(55).handle(), 5);
    EXPECT_EQ(calls[1], "elibGetBrowserObject(55, wrapper(32002))");
}

TEST_F(BindingTest, RequestCreateReleasesWhatItHeldAndGetsNone)
{
    // No library creates requests: Create gives back the one held and
    // leaves the request empty.
    BrowserRequest request;
    request.setHandle(4);
    calls.clear();
    EXPECT_FALSE(request.Create(std::int64_t{1}, std::string("GET"), std::int64_t{3}, std::int64_t{4}, "a=1"));
    EXPECT_EQ(calls, (std::vector<std::string>{"elibRelease(4, 32004)"}));
    EXPECT_TRUE(request.IsNull());
    calls.clear();
    EXPECT_FALSE(request.Create(std::int64_t{1}, std::int64_t{2}, std::int64_t{3}, std::int64_t{4}));
    EXPECT_EQ(calls, std::vector<std::string>{});
}

TEST_F(BindingTest, OperationsNoLibraryServesCallNothingAndAnswerZero)
{
    use([](std::string_view, const std::vector<Arg>&) { return CallResult{99, 9.5}; });
    const auto browser = withHandle<Browser>(7);
    const auto frame = withHandle<BrowserFrame>(8);
    const auto request = withHandle<BrowserRequest>(9);
    const auto evaluator = withHandle<ScriptEvaluator>(10);
    calls.clear();
    ScriptResult holder{-1, "before"};
    EXPECT_EQ(evaluator.ExecuteJavaScriptEx2("1+1", 0, holder), 0);
    EXPECT_EQ(evaluator.ExecuteJavaScriptEx2("'ok'", 1, holder), 0);
    EXPECT_EQ(holder.number, -1);
    EXPECT_EQ(holder.text, "before");
    EXPECT_TRUE(browser.GetFrameIndex(0).IsNull());
    browser.Print();
    browser.LeftClick(1, 2, 0);
    browser.OpenDevTools(0, 0);
    frame.LoadString("<p>", "http://a/");
    frame.ExecuteJavaScriptEx("1", 0, 0, 0);
    EXPECT_EQ(request.GetRequestURL(), "");
    EXPECT_EQ(request.GetRequestPostData(), "");
    EXPECT_EQ(request.GetRequestResourceType(), 0);
    EXPECT_EQ(without(without(calls, "elibNewClass"), "elibRelease"), std::vector<std::string>{});

    // The served ones still reach the library.
    calls.clear();
    EXPECT_EQ(browser.GetZoomLevel(), 9.5);
    EXPECT_EQ(browser.CanGoBack(), 99);
    EXPECT_EQ(calls, (std::vector<std::string>{"elibGetZoomLevel(7)", "elibCanGoBack(7)"}));
}

TEST_F(BindingTest, CommandLineSwitches)
{
    auto commandLine = withHandle<BrowserCommandLine>(21);
    calls.clear();
    browserEvents().onCommandLine(commandLine);
    EXPECT_EQ(calls, (std::vector<std::string>{"elibAddCmdAppendSwitchWithValue(21, '--touch-events', 'enabled')"}));

    browserEvents().setRegistryReader([](const std::string& path) {
        return path == "SOFTWARE\\Macromedia\\FlashPlayerPepper\\Version" ? std::string("32.0.0.465") : std::string();
    });
    calls.clear();
    browserEvents().onCommandLine(commandLine);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"elibAddCmdAppendSwitchWithValue(21, 'ppapi-flash-version', '32.0.0.465')",
                                        "elibAddCmdAppendSwitchWithValue(21, 'ppapi-flash-path', '')",
                                        "elibAddCmdAppendSwitchWithValue(21, '--touch-events', 'enabled')"}));
}

TEST_F(BindingTest, InitialiseCreateAndEvents)
{
    use([](std::string_view entry, const std::vector<Arg>&) {
        CallResult r;
        r.integer = entry == "elibVersion" ? 103 : 0;
        return r;
    });
    BrowserSettings settings;
    initialiseBrowserLibrary(settings, browserEvents());
    createBrowser("http://jx/1?url=http://v/1.html", 31, 0, 25, 1301, 718);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "elibVersion()", "elibBasisInterface(103, settings, handler, 0)",
                         "elibCreateBrowser('http://jx/1?url=http://v/1.html', 31, 0, 0, 0, 25, 1301, 718)"}));

    std::string target;
    int created = 0;
    std::string frameHandle;
    browserEvents().setPlayerRoutines({[&](Browser&, const std::string& t) {
                                           target = t;
                                           return 1;
                                       },
                                       [&](Browser&) { ++created; },
                                       [&](BrowserFrame& f) {
                                           frameHandle = std::to_string(f.handle());
                                           return 1;
                                       }});
    Browser browser;
    BrowserFrame frame;
    frame.setHandle(0);
    EXPECT_EQ(browserEvents().raise(9, {&browser, std::int64_t{0}, std::string("http://pop/up"), std::int64_t{0},
                                        std::int64_t{0}}),
              1);
    EXPECT_EQ(target, "http://pop/up");
    browserEvents().raise(10, {&browser});
    EXPECT_EQ(created, 1);
    EXPECT_EQ(browserEvents().raise(17, {std::int64_t{0}, &frame, std::int64_t{0}}), 1);
    EXPECT_EQ(frameHandle, "0");
    for (int quiet : {2, 3, 11, 18, 19, 22, 23})
        EXPECT_EQ(browserEvents().raise(quiet, {}), 0);

    // The load events: progress, and how the load ended with the engine's text.
    std::vector<std::string> loads;
    BrowserEventHandler::PlayerRoutines routines;
    routines.onLoadProgress = [&](Browser&, int progress) { loads.push_back(std::to_string(progress)); };
    routines.onLoadEnd = [&](Browser&, BrowserEventHandler::LoadEnd end, const std::string& error) {
        loads.push_back("end " + std::to_string(end) + " " + error);
    };
    browserEvents().setPlayerRoutines(routines);
    browserEvents().raise(4, {&browser, std::int64_t{40}, std::int64_t{0}});
    browserEvents().raise(5, {&browser, std::int64_t{BrowserEventHandler::LoadFailed}, std::string("net::ERR_X")});
    browserEvents().raise(5, {&browser, std::int64_t{7}, std::string()}); // unknown: a failure
    browserEvents().raise(5, {std::int64_t{0}});                          // no browser: ignored
    EXPECT_EQ(loads, (std::vector<std::string>{"40", "end 0 net::ERR_X", "end 0 "}));
    browserEvents().setPlayerRoutines({});
}
