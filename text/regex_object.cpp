#define PCRE2_CODE_UNIT_WIDTH 8
#include "text/regex_object.h"

#include "text/cancellation.h"
#include "text/codepage.h"
#include "text/gbk_literal.h"
#include "text/regex_dialect.h"
#include "text/text.h"

#include <atomic>
#include <mutex>
#include <pcre2.h>
#include <unordered_map>

namespace pelizo {
namespace {

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct CompileContextDeleter {
    void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};
struct MatchContextDeleter {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct JitStackDeleter {
    void operator()(pcre2_jit_stack* stack) const { pcre2_jit_stack_free(stack); }
};

// -- the step budget ------------------------------------------------------------
//
// The engine counts its steps per start position (its match limit) but not
// over a whole walk, and says nothing of the steps a finished attempt took.
// So every attempt is first run under a small limit and charged that limit;
// an attempt that needs more is run again alone under four times the limit,
// and again, each run charged in full. A match gives its first charge back:
// matches are what the walk is for, and each takes at least one character.
// What is charged is then at least what was spent, less the small limit per
// match, and at most about five times it plus the small limit per failed
// attempt, whatever the pattern and the subject. When the next charge does
// not fit in what is left, the walk ends there.
//
// The scrapers' patterns over real pages are charged a few steps per byte;
// the budget allows 128 per byte and 16 million more, so a hostile page
// costs at most some hundred steps per byte (about half a second per MB)
// before it is cut.

constexpr uint32_t kAttemptSteps = 256;
constexpr RegexObject::WalkBudget kDefaultBudget{1ull << 24, 128};
std::atomic<unsigned long long> gBaseSteps{kDefaultBudget.baseSteps};
std::atomic<unsigned long long> gStepsPerByte{kDefaultBudget.stepsPerByte};

struct WalkState {
    unsigned long long left = 0; // steps not yet charged
    PCRE2_SIZE attemptStart = 0; // where the latest attempt began
    bool oneAttempt = false;     // a rerun: stop before a second attempt
    bool attempted = false;
    bool outOfSteps = false;
};

// Called by the engine at the start of every attempt (the pattern begins
// with a callout).
int onAttempt(pcre2_callout_block* block, void* data)
{
    auto* walk = static_cast<WalkState*>(data);
    if (walk->oneAttempt) {
        if (walk->attempted)
            return PCRE2_ERROR_CALLOUT; // the rerun attempt failed; the walk goes on after it
        walk->attempted = true;
        walk->attemptStart = block->start_match;
        return 0;
    }
    if (walk->left < kAttemptSteps) {
        walk->outOfSteps = true;
        return PCRE2_ERROR_CALLOUT;
    }
    walk->left -= kAttemptSteps;
    walk->attemptStart = block->start_match;
    return 0;
}

// -- compiled patterns, shared -----------------------------------------------------

struct CompiledPattern {
    std::unique_ptr<pcre2_code, CodeDeleter> code; // null when the pattern is rejected
    uint32_t groups = 0;
};

std::shared_ptr<const CompiledPattern> compilePattern(const std::string& utf8Pattern, uint32_t options)
{
    auto compiled = std::make_shared<CompiledPattern>();
    std::unique_ptr<pcre2_compile_context, CompileContextDeleter> context(pcre2_compile_context_create(nullptr));
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    const auto compile = [&](const std::string& text) {
        return std::unique_ptr<pcre2_code, CodeDeleter>(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()),
                                                                      text.size(), options, &errorCode, &errorOffset,
                                                                      context.get()));
    };
    // The pattern must stand on its own: checked as written before it is
    // wrapped, so that a stray ")" cannot close the wrapper.
    if (dialectRejects(utf8Pattern) || !compile(utf8Pattern))
        return compiled;
    // The leading callout counts attempts so that a walk can be charged.
    compiled->code = compile("(?C1)(?:" + utf8Pattern + ")");
    if (!compiled->code)
        return compiled;
    pcre2_jit_compile(compiled->code.get(), PCRE2_JIT_COMPLETE); // without JIT the interpreter runs it
    pcre2_pattern_info(compiled->code.get(), PCRE2_INFO_CAPTURECOUNT, &compiled->groups);
    return compiled;
}

// One compilation per (pattern, options) for the whole process.
std::shared_ptr<const CompiledPattern> sharedPattern(const std::string& utf8Pattern, uint32_t options)
{
    static std::mutex mutex;
    static std::unordered_map<std::string, std::shared_ptr<const CompiledPattern>> cache;
    std::string key(reinterpret_cast<const char*>(&options), sizeof options);
    key += utf8Pattern;
    {
        std::lock_guard lock(mutex);
        if (const auto it = cache.find(key); it != cache.end())
            return it->second;
    }
    auto compiled = compilePattern(utf8Pattern, options);
    std::lock_guard lock(mutex);
    if (cache.size() >= 512)
        cache.clear(); // the system uses a handful; objects keep theirs alive
    return cache.emplace(std::move(key), std::move(compiled)).first->second;
}

// -- per-thread matching state ---------------------------------------------------------

// Match data, match context and JIT stack must not be shared between threads.
struct ThreadMatcher {
    std::unique_ptr<pcre2_jit_stack, JitStackDeleter> jitStack{
        pcre2_jit_stack_create(32 * 1024, 4 * 1024 * 1024, nullptr)};
    std::unique_ptr<pcre2_match_context, MatchContextDeleter> context{pcre2_match_context_create(nullptr)};
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data;
    uint32_t dataPairs = 0;

    ThreadMatcher()
    {
        if (jitStack)
            pcre2_jit_stack_assign(context.get(), nullptr, jitStack.get());
    }

    pcre2_match_data* matchData(uint32_t pairs)
    {
        if (pairs > dataPairs) {
            data.reset(pcre2_match_data_create(pairs, nullptr));
            dataPairs = pairs;
        }
        return data.get();
    }
};

ThreadMatcher& threadMatcher()
{
    thread_local ThreadMatcher matcher;
    return matcher;
}

size_t nextCharacter(const std::string& utf8, size_t offset)
{
    ++offset;
    while (offset < utf8.size() && (static_cast<unsigned char>(utf8[offset]) & 0xC0) == 0x80)
        ++offset;
    return offset;
}

long characterPosition(const std::string& utf8, size_t byteOffset)
{
    long characters = 0;
    for (size_t i = 0; i < byteOffset && i < utf8.size(); ++i)
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80)
            ++characters;
    return characters + 1;
}

} // namespace

struct RegexObject::Engine {
    std::shared_ptr<const CompiledPattern> compiled;
    std::string pattern; // as given, code page 936
};

struct RegexObject::MatchList {
    std::string subjectUtf8;
    uint32_t groups = 0;
    // (start, end) byte pairs for the whole match and each group, match
    // after match.
    std::vector<PCRE2_SIZE> spans;

    size_t count() const { return spans.size() / (2 * (groups + 1)); }
    const PCRE2_SIZE* span(size_t match) const { return spans.data() + match * 2 * (groups + 1); }

    std::string text(size_t match, size_t slot, long* position) const
    {
        const PCRE2_SIZE start = span(match)[2 * slot];
        const PCRE2_SIZE end = span(match)[2 * slot + 1];
        if (start == PCRE2_UNSET || end < start) {
            if (position)
                *position = 0;
            return {};
        }
        if (position)
            *position = characterPosition(subjectUtf8, start);
        return utf8ToGbk(std::string_view(subjectUtf8).substr(start, end - start));
    }
};

RegexObject::RegexObject() = default;
RegexObject::~RegexObject() = default;
RegexObject::RegexObject(RegexObject&&) noexcept = default;
RegexObject& RegexObject::operator=(RegexObject&&) noexcept = default;

RegexObject::WalkBudget RegexObject::defaultWalkBudget() { return kDefaultBudget; }

void RegexObject::setWalkBudget(WalkBudget budget)
{
    gBaseSteps = budget.baseSteps;
    gStepsPerByte = budget.stepsPerByte;
}

bool RegexObject::walkCut() const { return walkCut_; }

RegexObject RegexObject::copy() const
{
    RegexObject other;
    other.engine_ = engine_;
    other.matches_ = matches_;
    other.subject_ = subject_;
    other.walkCut_ = walkCut_;
    return other;
}

bool RegexObject::create(const std::string& pattern, std::string_view subject, bool caseSensitive, bool multiline,
                         bool global, bool quoteMarker)
{
    engine_.reset();
    matches_.reset();
    walkCut_ = false;

    auto engine = std::make_shared<Engine>();
    engine->pattern = quoteMarker ? replaceText(pattern, u8"#引号"_gbk, "\"", 1, -1, true) : pattern;
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS
                     | PCRE2_MATCH_UNSET_BACKREF;
    if (!caseSensitive)
        options |= PCRE2_CASELESS;
    options |= multiline ? PCRE2_MULTILINE : PCRE2_DOLLAR_ENDONLY;
    engine->compiled = sharedPattern(gbkToUtf8(engine->pattern), options);
    subject_.clear();
    const CompiledPattern& compiled = *engine->compiled;
    if (!compiled.code) {
        subject_ = subject; // what replace gives back
        return false;
    }

    auto list = std::make_shared<MatchList>();
    appendGbkAsUtf8(subject, list->subjectUtf8);
    list->groups = compiled.groups;

    // The thread's match data and context serve every run of this walk.
    ThreadMatcher& matcher = threadMatcher();
    WalkState walk;
    const auto* subjectBytes = reinterpret_cast<PCRE2_SPTR>(list->subjectUtf8.data());
    const PCRE2_SIZE length = list->subjectUtf8.size();
    walk.left = gBaseSteps.load() + gStepsPerByte.load() * length;
    pcre2_match_data* const data = matcher.matchData(compiled.groups + 1);
    pcre2_match_context* const context = matcher.context.get();
    const auto run = [&](PCRE2_SIZE offset, uint32_t limit) {
        pcre2_set_callout(context, onAttempt, &walk);
        pcre2_set_match_limit(context, limit);
        const int rc = pcre2_match(compiled.code.get(), subjectBytes, length, offset, 0, data, context);
        pcre2_set_callout(context, nullptr, nullptr);
        return rc;
    };
    bool cut = false;
    PCRE2_SIZE offset = 0;
    while (offset <= length && !cut) {
        walk.oneAttempt = false;
        int rc = run(offset, kAttemptSteps);
        if (rc == PCRE2_ERROR_MATCHLIMIT) {
            // The attempt at attemptStart needs more: run it alone under a
            // growing limit, each run charged in full.
            const PCRE2_SIZE start = walk.attemptStart;
            for (uint64_t limit = 4ull * kAttemptSteps;; limit *= 4) {
                if (limit > walk.left || limit > UINT32_MAX) {
                    cut = true;
                    break;
                }
                walk.left -= limit;
                walk.oneAttempt = true;
                walk.attempted = false;
                rc = run(start, static_cast<uint32_t>(limit));
                if (rc != PCRE2_ERROR_MATCHLIMIT)
                    break;
            }
            if (cut)
                break;
            if (rc == PCRE2_ERROR_CALLOUT) { // that attempt failed: go on after it
                offset = nextCharacter(list->subjectUtf8, start);
                continue;
            }
        }
        if (rc == PCRE2_ERROR_NOMATCH)
            break;
        if (rc < 0) { // out of steps, or another of the engine's limits
            cut = true;
            break;
        }
        walk.left += kAttemptSteps;
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        list->spans.insert(list->spans.end(), ovector, ovector + 2 * (compiled.groups + 1));
        if (!global)
            break;
        if (cancellationRequested()) { // the rest would be thrown away
            cut = true;
            break;
        }
        const PCRE2_SIZE end = ovector[1];
        // An empty match moves the next search on by one character.
        offset = end > ovector[0] ? end : nextCharacter(list->subjectUtf8, end);
    }
    walkCut_ = cut;
    engine_ = std::move(engine);
    matches_ = std::move(list);
    return true;
}

std::string RegexObject::patternText() const { return engine_ ? engine_->pattern : std::string(); }

int RegexObject::matchCount() const { return matches_ ? static_cast<int>(matches_->count()) : 0; }

std::string RegexObject::matchText(int index, long* position) const
{
    if (index < 1 || index > matchCount())
        return {};
    return matches_->text(static_cast<size_t>(index - 1), 0, position);
}

std::string RegexObject::subMatchText(int index, int group, long* position) const
{
    if (index < 1 || index > matchCount() || group < 1 || static_cast<uint32_t>(group) > matches_->groups)
        return {};
    return matches_->text(static_cast<size_t>(index - 1), static_cast<size_t>(group), position);
}

int RegexObject::subMatchCount() const { return matchCount() > 0 ? static_cast<int>(matches_->groups) : 0; }

std::string RegexObject::replace(const std::string& replacement) const
{
    if (!matches_)
        return subject_;
    const std::string& s = matches_->subjectUtf8;
    const std::string r = gbkToUtf8(replacement);
    const uint32_t groups = matches_->groups;
    const auto groupText = [&](const PCRE2_SIZE* span, size_t g) {
        const PCRE2_SIZE a = span[2 * g];
        const PCRE2_SIZE b = span[2 * g + 1];
        return (a == PCRE2_UNSET || b < a) ? std::string_view() : std::string_view(s).substr(a, b - a);
    };
    std::string out;
    PCRE2_SIZE copied = 0;
    for (size_t m = 0; m < matches_->count(); ++m) {
        const PCRE2_SIZE* span = matches_->span(m);
        out.append(s, copied, span[0] - copied);
        for (size_t i = 0; i < r.size(); ++i) {
            if (r[i] != '$' || i + 1 == r.size()) {
                out.push_back(r[i]);
                continue;
            }
            const char next = r[i + 1];
            if (next == '$') {
                out.push_back('$');
                ++i;
            } else if (next == '&') {
                out.append(groupText(span, 0));
                ++i;
            } else if (next == '`') {
                out.append(s, 0, span[0]);
                ++i;
            } else if (next == '\'') {
                out.append(s, span[1], std::string::npos);
                ++i;
            } else if (next >= '0' && next <= '9') {
                size_t group = static_cast<size_t>(next - '0');
                size_t used = 1;
                if (i + 2 < r.size() && r[i + 2] >= '0' && r[i + 2] <= '9') {
                    const size_t two = group * 10 + static_cast<size_t>(r[i + 2] - '0');
                    if (two >= 1 && two <= groups) {
                        group = two;
                        used = 2;
                    }
                }
                if (group >= 1 && group <= groups) {
                    out.append(groupText(span, group));
                    i += used;
                } else {
                    out.push_back('$');
                }
            } else {
                out.push_back('$');
            }
        }
        copied = span[1];
    }
    out.append(s, copied, std::string::npos);
    return utf8ToGbk(out);
}

} // namespace pelizo
