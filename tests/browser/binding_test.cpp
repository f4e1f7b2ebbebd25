// The binding's protocol with the browser library, against a recording fake.
#include "browser/binding/binding.h"
#include "browser/binding/registry.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>
#include <type_traits>

using namespace pelizo::browser;

namespace {

// What a scripted answer gives back: a number, or a real for the zoom level.
struct CallResult {
    // Recorder casts this to the entry point's own result type for every result that is neither
    // void nor double, so a default CallResult makes such a call answer 0.
    std::int64_t integer = 0;
    // Given back only by entry points whose result is double.
    double real = 0;
};
// One call the fake received: the entry point, and the buffers and wrappers
// among its arguments, for the answer to fill in.
struct Call {
    // Holds the literal the macro makes from the entry point's name, so it stays valid for the
    // whole run.
    std::string_view entry;
    // Filled by shown in argument order, so an answer can reach the first buffer argument as
    // buffers.at(0).
    std::vector<OutBuffer> buffers;
    // Wrapper pointers the call received, in order, so an answer can set the handle the library
    // would hand back, as the GetMainFrame answer does.
    std::vector<HandleHolder*> holders;
};
using Answer = std::function<CallResult(const Call&)>;

// An argument as the fake writes it down, noting buffers and wrappers.
template <typename T>
std::string shown(const T& value, Call& call)
{
    // The branch is picked at compile time from the argument's type; settings and the event
    // handler are written as fixed words rather than as addresses, which would differ from run to
    // run, and any other type must be one std::to_string takes.
    if constexpr (std::is_same_v<T, std::string>)
        return "'" + value + "'";
    else if constexpr (std::is_same_v<T, OutBuffer>) {
        call.buffers.push_back(value);
        return "buffer(" + std::to_string(value.size) + ")";
    } else if constexpr (std::is_same_v<T, HandleHolder*>) {
        call.holders.push_back(value);
        return "wrapper(" + std::to_string(value->classId()) + ")";
    } else if constexpr (std::is_same_v<T, const BrowserSettings*>)
        return "settings";
    else if constexpr (std::is_same_v<T, BrowserEvents*>)
        return "handler";
    else
        return std::to_string(value);
}

// "entry(arg, arg, ...)", filling in `call`.
template <typename... A>
std::string callLine(Call& call, const A&... args)
{
    std::string line = std::string(call.entry) + "(";
    // Empty before the first argument and ", " after it; marked maybe_unused because with no
    // arguments the fold expands to nothing, as for "elibVersion()".
    [[maybe_unused]] const char* separator = "";
    ((line += separator + shown(args, call), separator = ", "), ...);
    return line + ")";
}

// Records every call as "entry(arg, arg, ...)" and answers as scripted.
class RecordingLibrary : public BrowserLibrary {
public:
    // Only a reference to calls is kept, so the vector must outlive the fake; the fixture's own
    // vector does.
    explicit RecordingLibrary(std::vector<std::string>& calls, Answer answer)
        : calls_(calls), answer_(std::move(answer))
    {
    }

// Each entry point in the shared list becomes an override that builds a Recorder for its result
// type and name and calls it with that entry point's arguments, so the fake never names a single
// entry point itself.
#define RECORD_ENTRY_POINT(Result, name, parameters, arguments)                                                        \
    Result name parameters override { return Recorder<Result>{*this, #name} arguments; }
    PELIZO_BROWSER_LIBRARY_ENTRY_POINTS(RECORD_ENTRY_POINT)
#undef RECORD_ENTRY_POINT

private:
    template <typename Result>
    struct Recorder {
        RecordingLibrary& library;
        std::string_view entry;

        template <typename... A>
        Result operator()(const A&... args) const
        {
            Call call{entry, {}, {}};
            library.calls_.push_back(callLine(call, args...));
            // The call is recorded before the answer runs; with no answer, every result that is
            // not void is zero.
            const CallResult r = library.answer_ ? library.answer_(call) : CallResult{};
            // A void entry point falls through both branches and only records.
            if constexpr (std::is_same_v<Result, double>)
                return r.real;
            else if constexpr (!std::is_void_v<Result>)
                return static_cast<Result>(r.integer);
        }
    };

    // Shared with the fixture, which reads and clears it between steps.
    std::vector<std::string>& calls_;
    Answer answer_;
};

class BindingTest : public ::testing::Test {
protected:
    // Every test starts on an opened fake with no answer, and with the calls made by opening
    // already cleared.
    void SetUp() override { use(nullptr); }
    void TearDown() override
    {
        // Resets the process-wide state the binding keeps (library, registry reader, player
        // routines), so no test sees what an earlier one set.
        installBrowserLibrary(nullptr);
        browserEvents().setRegistryReader(nullptr);
        browserEvents().setPlayerRoutines({});
    }

    // Installs a fresh fake; the library counts as opened unless asked otherwise.
    void use(Answer answer, bool opened = true)
    {
        // Installed before it is opened, so the opening calls go to the fake just made.
        installBrowserLibrary(std::make_unique<RecordingLibrary>(calls, std::move(answer)));
        // Passing false leaves the opening to the code under test, as the start test needs.
        if (opened)
            openBrowserLibrary();
        // Cleared after opening, so OpenInstaller and the class announcements it causes stay out
        // of what a test checks.
        calls.clear();
    }

    template <typename W>
    static W withHandle(std::int64_t handle)
    {
        W w;
        w.setHandle(handle);
        // The returned copy is a second wrapper over the same handle; the local w is released when
        // the function returns, so each use shows one more elibRelease of that handle, as the
        // command-line case in TextGetterAsksForTheSizeFirst expects.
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
    // The fake is left unopened, so startBrowserBinding has to open it itself.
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
    // Making any wrapper on an unopened library opens it first, then announces only that wrapper's
    // class, 32002.
    Browser early;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rfind("OpenInstaller(", 0), 0u);
    EXPECT_EQ(calls[1], "elibNewClass(wrapper(32002), 32002)");
}

TEST_F(BindingTest, TextGetterAsksForTheSizeFirst)
{
    // The size probe (a buffer of size 0) is answered with 6; the second call gets 6 bytes with a
    // NUL at index 3, and the getter keeps only "ab&".
    use([](const Call& call) {
        CallResult r;
        if (call.entry == "elibGetName") {
            const OutBuffer buffer = call.buffers.at(0);
            if (buffer.size == 0)
                r.integer = 6;
            else
                std::memcpy(buffer.data, "ab&\0zz", 6);
        }
        return r;
    });
    // Made before the clear, so announcing and copying the frame stay out of the checked calls.
    const auto frame = withHandle<BrowserFrame>(3);
    calls.clear();
    EXPECT_EQ(frame.GetName(), "ab&");
    EXPECT_EQ(calls, (std::vector<std::string>{"elibGetName(3, buffer(0), 0)", "elibGetName(3, buffer(6), 6)"}));

    calls.clear();
    // With no answer the size probe gets 0, so no second call follows and the text is empty; the
    // two releases of handle 2 are withHandle's local and the returned temporary.
    EXPECT_EQ(withHandle<BrowserCommandLine>(2).GetCmdSwitchValue("lang"), "");
    // Two literals joined by the compiler into the usual "elibNewClass" prefix.
    EXPECT_EQ(without(calls, "elib"
                             "NewClass"),
              (std::vector<std::string>{"elibRelease(2, 32001)", "elibGetCmdSwitchValue(2, 'lang', buffer(0), 0)",
                                        "elibRelease(2, 32001)"}));

    calls.clear();
    // A wrapper with no handle calls nothing, not even the size probe.
    EXPECT_EQ(BrowserFrame().GetURL(), "");
    EXPECT_EQ(without(calls, "elibNewClass"), std::vector<std::string>{});
}

TEST_F(BindingTest, ObjectGetterReturnsACopyThatOutlivesTheTemporary)
{
    // GetMainFrame's answer writes 9 into the wrapper it was given and GetBrowserObject's writes
    // 5, as the library would fill them.
    use([](const Call& call) {
        if (call.entry == "elibGetMainFrame" || call.entry == "elibGetBrowserObject")
            call.holders.at(0)->setHandle(call.entry == "elibGetMainFrame" ? 9 : 5);
        return CallResult{};
    });
    {
        const auto browser = withHandle<Browser>(7);
        calls.clear();
        // The getter announces a temporary frame wrapper, lets the library fill it, copies it into
        // frame and releases the temporary, so frame still holds 9 after the release of 9.
        const BrowserFrame frame = browser.GetMainFrame();
        EXPECT_EQ(frame.handle(), 9);
        EXPECT_EQ(calls, (std::vector<std::string>{"elibNewClass(wrapper(32003), 32003)",
                                                   "elibGetMainFrame(7, wrapper(32003))", "elibRelease(9, 32003)"}));
        calls.clear();
    }
    // Leaving the scope releases frame (9), then browser (7), the reverse of construction.
    EXPECT_EQ(calls, (std::vector<std::string>{"elibRelease(9, 32003)", "elibRelease(7, 32002)"}));

    calls.clear();
    // With no handle the getter returns a null frame without asking the library.
    EXPECT_TRUE(Browser().GetMainFrame().IsNull());
    EXPECT_EQ(without(calls, "elibNewClass"), std::vector<std::string>{});

    calls.clear();
    EXPECT_EQ(browserFromWindow(55).handle(), 5);
    // calls[0] is the new wrapper's announcement; calls[1] passes the window handle 55 with that
    // wrapper to be filled.
    EXPECT_EQ(calls[1], "elibGetBrowserObject(55, wrapper(32002))");
}

TEST_F(BindingTest, RequestCreateReleasesWhatItHeldAndGetsNone)
{
    // No library creates requests: Create gives back the one held and
    // leaves the request empty.
    BrowserRequest request;
    request.setHandle(4);
    calls.clear();
    // This overload releases the held handle 4 and returns false; the second, on the now empty
    // request, makes no call at all.
    EXPECT_FALSE(request.Create(std::int64_t{1}, std::string("GET"), std::int64_t{3}, std::int64_t{4}, "a=1"));
    EXPECT_EQ(calls, (std::vector<std::string>{"elibRelease(4, 32004)"}));
    EXPECT_TRUE(request.IsNull());
    calls.clear();
    EXPECT_FALSE(request.Create(std::int64_t{1}, std::int64_t{2}, std::int64_t{3}, std::int64_t{4}));
    EXPECT_EQ(calls, std::vector<std::string>{});
}

TEST_F(BindingTest, OperationsNoLibraryServesCallNothingAndAnswerZero)
{
    // Every call would answer 99 or 9.5, so a zero or unchanged result below shows the call never
    // reached the library.
    use([](const Call&) { return CallResult{99, 9.5}; });
    const auto browser = withHandle<Browser>(7);
    const auto frame = withHandle<BrowserFrame>(8);
    const auto request = withHandle<BrowserRequest>(9);
    const auto evaluator = withHandle<ScriptEvaluator>(10);
    calls.clear();
    // Starts at -1 and "before", so an unchanged holder shows ExecuteJavaScriptEx2 did not write
    // to it.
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
    // Only announcements and releases may remain once these are removed; none of the operations
    // above may appear.
    EXPECT_EQ(without(without(calls, "elibNewClass"), "elibRelease"), std::vector<std::string>{});

    // The served ones still reach the library.
    calls.clear();
    // 9.5 and 99 come straight from the answer, so these two do reach the library.
    EXPECT_EQ(browser.GetZoomLevel(), 9.5);
    EXPECT_EQ(browser.CanGoBack(), 99);
    EXPECT_EQ(calls, (std::vector<std::string>{"elibGetZoomLevel(7)", "elibCanGoBack(7)"}));
}

TEST_F(BindingTest, CommandLineSwitches)
{
    // As the library raises it: a command-line wrapper over its handle.
    browserEvents().commandLineReady(21);
    // commandLineReady wraps handle 21, adds the touch-events switch through it, then releases it.
    EXPECT_EQ(without(calls, "elibNewClass"),
              (std::vector<std::string>{"elibAddCmdAppendSwitchWithValue(21, '--touch-events', 'enabled')",
                                        "elibRelease(21, 32001)"}));

    auto commandLine = withHandle<BrowserCommandLine>(21);

    // Only the Flash version path yields a value; any other path reads as empty.
    browserEvents().setRegistryReader([](const std::string& path) {
        return path == "SOFTWARE\\Macromedia\\FlashPlayerPepper\\Version" ? std::string("32.0.0.465") : std::string();
    });
    calls.clear();
    // No release follows: the wrapper belongs to the test and stays alive.
    browserEvents().onCommandLine(commandLine);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"elibAddCmdAppendSwitchWithValue(21, 'ppapi-flash-version', '32.0.0.465')",
                                        "elibAddCmdAppendSwitchWithValue(21, 'ppapi-flash-path', '')",
                                        "elibAddCmdAppendSwitchWithValue(21, '--touch-events', 'enabled')"}));
}

TEST_F(BindingTest, InitialiseAndCreate)
{
    // elibVersion answers 103, which initialiseBrowserLibrary passes on as the first argument of
    // elibBasisInterface.
    use([](const Call& call) { return CallResult{call.entry == "elibVersion" ? 103 : 0, 0}; });
    BrowserSettings settings;
    initialiseBrowserLibrary(settings, browserEvents());
    // The library's call gets the URL, 31 and 0, then two zeros, then 25, 1301 and 718.
    createBrowser("http://jx/1?url=http://v/1.html", 31, 0, 25, 1301, 718);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "elibVersion()", "elibBasisInterface(103, settings, handler, 0)",
                         "elibCreateBrowser('http://jx/1?url=http://v/1.html', 31, 0, 0, 0, 25, 1301, 718)"}));
}

// Each event reaches the player's routine with a wrapper of the right class
// over the library's handle, which is announced and given back; the answer
// is the routine's, or the event's own without a routine.
TEST_F(BindingTest, EventsReachThePlayerAsWrappers)
{
    std::vector<std::string> seen;
    // Writes "what classId/handle", so the checks show which wrapper class each routine received
    // over which handle.
    const auto note = [&seen](const std::string& what, const Wrapper& w) {
        seen.push_back(what + " " + std::to_string(w.classId()) + "/" + std::to_string(w.handle()));
    };
    BrowserEventHandler::PlayerRoutines routines;
    routines.onNewWindow = [&](Browser& b, const std::string& target) {
        note("new window " + target, b);
        // 7 differs from the event's own answer without routines (1), so getting 7 back shows the
        // routine's answer is returned.
        return 7;
    };
    routines.onBrowserCreated = [&](Browser& b) { note("created", b); };
    routines.onFrameEvent = [&](BrowserFrame& f) {
        note("frame", f);
        return 1;
    };
    routines.onLoadProgress = [&](Browser& b, int progress) { note("progress " + std::to_string(progress), b); };
    routines.onLoadEnd = [&](Browser& b, BrowserEventHandler::LoadEnd end, const std::string& error) {
        note("end " + std::to_string(end) + " " + error, b);
    };
    routines.onMedia = [&](Browser& b, const MediaReport& report) {
        note("media " + std::to_string(report.position), b);
    };
    browserEvents().setPlayerRoutines(routines);

    BrowserEvents& events = browserEvents();
    EXPECT_EQ(events.newWindowRequested(5, "http://pop/up"), 7);
    events.browserCreated(5);
    EXPECT_EQ(events.frameLoaded(8), 1);
    events.loadProgress(5, 40);
    events.loadEnded(5, BrowserEvents::LoadFailed, "net::ERR_X");
    events.loadEnded(5, BrowserEvents::LoadStopped, "");
    events.loadEnded(5, static_cast<BrowserEvents::LoadEnd>(7), ""); // an end not named: a failure
    MediaReport report;
    report.position = 12;
    events.mediaChanged(5, report);
    // LoadFailed shows as 0 and LoadStopped as 2; the unnamed value 7 also shows as 0.
    EXPECT_EQ(seen, (std::vector<std::string>{"new window http://pop/up 32002/5", "created 32002/5", "frame 32003/8",
                                              "progress 40 32002/5", "end 0 net::ERR_X 32002/5", "end 2  32002/5",
                                              "end 0  32002/5", "media 12.000000 32002/5"}));
    // Each event wraps its handle, and gives it back after.
    ASSERT_GE(calls.size(), 2u);
    // The first event announces its wrapper and releases handle 5 right after the routine has run.
    EXPECT_EQ(calls[0], "elibNewClass(wrapper(32002), 32002)");
    EXPECT_EQ(calls[1], "elibRelease(5, 32002)");
    // Eight events, one release each, once announcements are removed.
    EXPECT_EQ(without(calls, "elibNewClass").size(), 8u);

    // Without routines: the events' own answers; the video's wraps nothing.
    browserEvents().setPlayerRoutines({});
    calls.clear();
    // Without routines, newWindowRequested answers 1 and frameLoaded answers 0.
    EXPECT_EQ(events.newWindowRequested(5, "http://pop/up"), 1);
    EXPECT_EQ(events.frameLoaded(8), 0);
    events.browserCreated(5);
    events.mediaChanged(5, report);
    // Three releases for four events: mediaChanged wraps nothing without a routine.
    EXPECT_EQ(without(calls, "elibNewClass"),
              (std::vector<std::string>{"elibRelease(5, 32002)", "elibRelease(8, 32003)", "elibRelease(5, 32002)"}));
}

// The one list of entry points makes both the library that serves nothing
// and the one that hands calls on: each passes every argument in its place
// (told apart by distinct values), and hands the answer back.
TEST_F(BindingTest, EveryEntryPointForwardsItsArgumentsInOrder)
{
    // Nonzero answers let the direct and forwarded results be compared with each other and against
    // the absent library's zero.
    RecordingLibrary recorder(calls, [](const Call&) { return CallResult{42, 4.25}; });
    // Sends every entry point on to whatever target() returns, here the recorder.
    struct Forwarder : ForwardingLibrary {
        explicit Forwarder(BrowserLibrary& to) : to_(to) {}
        BrowserLibrary& target() override { return to_; }
        BrowserLibrary& to_;
    } forwarder(recorder);
    // Serves nothing: it must record no call and answer the result type's default.
    AbsentLibrary absent;

    // Gives HandleHolder's constructor a public form, so each wrapper argument can carry its own
    // distinct class id.
    struct Holder : HandleHolder {
        explicit Holder(int id) : HandleHolder(id) {}
    };
    std::vector<std::unique_ptr<Holder>> holders;
    BrowserSettings record;
    // Counts up across all parameters of a call, which makes every value in one call different.
    int next = 0;
    // A value of the parameter's type unlike every other in the call.
    const auto distinct = [&]<typename T>(std::type_identity<T>) -> T {
        ++next;
        if constexpr (std::is_same_v<T, std::string>)
            return "s" + std::to_string(next);
        else if constexpr (std::is_same_v<T, OutBuffer>)
            return OutBuffer{nullptr, next};
        else if constexpr (std::is_same_v<T, HandleHolder*>)
            return holders.emplace_back(std::make_unique<Holder>(next)).get();
        else if constexpr (std::is_same_v<T, const BrowserSettings*>)
            return &record;
        else if constexpr (std::is_same_v<T, BrowserEvents*>)
            return &browserEvents();
        else
            return static_cast<T>(next);
    };
    const auto check = [&]<typename Result, typename... P>(std::string_view name, auto direct, auto forwarded,
                                                           auto fromAbsent, std::type_identity<Result (*)(P...)>) {
        // Braced initialisation evaluates the distinct calls left to right, so the values follow
        // the parameter order and a swapped pair of arguments would change the recorded line.
        const std::tuple<std::decay_t<P>...> args{distinct(std::type_identity<std::decay_t<P>>{})...};
        Call expected{name, {}, {}};
        // callLine records the expected line from the same values through the same formatting the
        // recorder uses.
        const std::string line = std::apply([&](const auto&... a) { return callLine(expected, a...); }, args);
        calls.clear();
        if constexpr (std::is_void_v<Result>) {
            std::apply(direct, args);
            std::apply(forwarded, args);
            std::apply(fromAbsent, args);
        } else {
            // The direct and the forwarded call must give the same answer; the absent library must
            // give the default.
            EXPECT_EQ(std::apply(forwarded, args), std::apply(direct, args)) << name;
            EXPECT_EQ(std::apply(fromAbsent, args), Result{}) << name;
        }
        // Exactly two lines, the direct call and the forwarded one, both equal to the expected
        // line; the absent library adds none.
        EXPECT_EQ(calls, (std::vector<std::string>{line, line})) << name;
    };
// Builds three lambdas with the entry point's own parameter list, one per library, and passes its
// signature as a function-pointer type so check can read the parameter types.
#define CHECK_ENTRY_POINT(Result, name, parameters, arguments)                                                         \
    check(                                                                                                             \
        #name, [&] parameters { return recorder.name arguments; },                                                     \
        [&] parameters { return forwarder.name arguments; }, [&] parameters { return absent.name arguments; },         \
        std::type_identity<Result(*) parameters>{});
    PELIZO_BROWSER_LIBRARY_ENTRY_POINTS(CHECK_ENTRY_POINT)
#undef CHECK_ENTRY_POINT
}
