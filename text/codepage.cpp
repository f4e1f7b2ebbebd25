#include "text/codepage.h"

#include "text/cp936_tables.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <vector>

namespace pelizo {
namespace {

// -- iconv descriptors ---------------------------------------------------------

// iconv_t is a pointer type in glibc; wrap it so every path closes it.
class Iconv {
public:
    Iconv(const std::string& to, const std::string& from)
        : to_(to), from_(from), handle_(iconv_open(to.c_str(), from.c_str()))
    {
    }
    ~Iconv()
    {
        if (valid())
            iconv_close(handle_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return handle_; }
    bool is(const std::string& to, const std::string& from) const { return to_ == to && from_ == from; }
    void reset() const { iconv(handle_, nullptr, nullptr, nullptr, nullptr); }

private:
    std::string to_;
    std::string from_;
    iconv_t handle_;
};

// Opening a descriptor costs far more than most conversions, so each thread
// keeps the few it has used, reset to the initial state on every hand-out.
// Returns nullptr for a pair iconv does not know.
const Iconv* threadIconv(const std::string& to, const std::string& from)
{
    thread_local std::vector<std::unique_ptr<Iconv>> cache;
    for (const auto& cd : cache)
        if (cd->is(to, from)) {
            if (!cd->valid())
                return nullptr;
            cd->reset();
            return cd.get();
        }
    if (cache.size() >= 16)
        cache.erase(cache.begin());
    cache.push_back(std::make_unique<Iconv>(to, from));
    return cache.back()->valid() ? cache.back().get() : nullptr;
}

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalsAnyCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i]))
            return false;
    return true;
}

bool isDoubleByteChineseName(std::string_view name)
{
    return isCodePage936Name(name) || equalsAnyCase(name, "GB18030") || equalsAnyCase(name, "BIG5")
        || equalsAnyCase(name, "BIG5-HKSCS");
}

// The name iconv is asked for.
std::string iconvName(const std::string& name)
{
    if (isCodePage936Name(name))
        return "CP936";
    if (isUtf8Name(name))
        return "UTF-8";
    return name;
}

// How many input bytes make up the unreadable character at `p`, so that it
// can be skipped whole.
size_t badCharLength(std::string_view from, const unsigned char* p, size_t left)
{
    if (left == 0)
        return 0;
    if (isUtf8Name(from)) {
        size_t want = 1;
        if (p[0] >= 0xF0 && p[0] <= 0xF4)
            want = 4;
        else if (p[0] >= 0xE0)
            want = 3;
        else if (p[0] >= 0xC2 && p[0] <= 0xDF)
            want = 2;
        size_t n = 1;
        while (n < want && n < left && (p[n] & 0xC0) == 0x80)
            ++n;
        return n;
    }
    if (isDoubleByteChineseName(from)) {
        const bool pair = p[0] >= 0x81 && p[0] <= 0xFE && left >= 2 && p[1] >= 0x40 && p[1] <= 0xFE && p[1] != 0x7F;
        return pair ? 2 : 1;
    }
    return 1;
}

// -- code page 936 ---------------------------------------------------------------

using cp936::kBad;
using cp936::kLead;

// One character read from the input: its code point, or unreadable; in both
// cases the number of bytes it takes.
struct Decoded {
    uint32_t codePoint;
    size_t length;
    bool readable;
};

Decoded decodeCp936(const unsigned char* p, size_t left)
{
    const uint32_t s = cp936::kSingle[p[0]];
    if (s != kBad && s != kLead)
        return {s, 1, true};
    if (s == kLead) {
        if (left < 2)
            return {0, left, false}; // cut off at the end: the rest goes
        const uint32_t pair = cp936::kPairs[(p[0] - 0x80) * 256 + p[1]];
        if (pair != 0)
            return {pair, 2, true};
    }
    return {0, badCharLength("CP936", p, left), false};
}

// Well-formed UTF-8 is read here; anything else is handed to iconv, so that
// what counts as unreadable, and how much of it is skipped, stays its answer.
Decoded decodeUtf8(const unsigned char* p, size_t left)
{
    const unsigned char b = p[0];
    if (b < 0x80)
        return {b, 1, true};
    if (b >= 0xC2 && b <= 0xDF && left >= 2 && (p[1] & 0xC0) == 0x80)
        return {static_cast<uint32_t>((b & 0x1F) << 6 | (p[1] & 0x3F)), 2, true};
    if (b >= 0xE0 && b <= 0xEF && left >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
        const uint32_t c = (b & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
        if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF))
            return {c, 3, true};
    }
    if (b >= 0xF0 && b <= 0xF4 && left >= 4 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80
        && (p[3] & 0xC0) == 0x80) {
        const uint32_t c = (b & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
        if (c >= 0x10000 && c <= 0x10FFFF)
            return {c, 4, true};
    }
    const Iconv* cd = threadIconv("UTF-32LE", "UTF-8");
    if (!cd)
        return {0, badCharLength("UTF-8", p, left), false};
    auto* in = reinterpret_cast<char*>(const_cast<unsigned char*>(p));
    size_t window = left < 8 ? left : 8;
    size_t inLeft = window;
    uint32_t codePoint = 0;
    auto* out = reinterpret_cast<char*>(&codePoint);
    size_t outLeft = sizeof codePoint;
    const size_t rc = iconv(cd->get(), &in, &inLeft, &out, &outLeft);
    if (outLeft == 0) // one character read (rc, or E2BIG for the next one)
        return {codePoint, window - inLeft, true};
    if (rc == static_cast<size_t>(-1) && errno == EINVAL && window == left)
        return {0, left, false};
    return {0, badCharLength("UTF-8", p, left), false};
}

void appendUtf8(uint32_t c, std::string& out)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        const char b[2] = {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(b, 2);
    } else if (c < 0x10000) {
        const char b[3] = {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                           static_cast<char>(0x80 | (c & 0x3F))};
        out.append(b, 3);
    } else {
        const char b[4] = {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
                           static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(b, 4);
    }
}

void appendCp936(uint32_t c, std::string& out)
{
    const uint16_t code = c < 0x10000 ? cp936::kEncoded[c] : 0;
    if (code == 0 && c != 0)
        out.push_back('?');
    else if (code < 0x100)
        out.push_back(static_cast<char>(code));
    else
        out.append({static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)});
}

// Length of the run of ASCII bytes at the start of [p, end).
size_t asciiRun(const unsigned char* p, const unsigned char* end)
{
    const unsigned char* q = p;
    while (end - q >= 8) {
        uint64_t word;
        std::memcpy(&word, q, 8);
        if (word & 0x8080808080808080ull)
            break;
        q += 8;
    }
    while (q < end && *q < 0x80)
        ++q;
    return static_cast<size_t>(q - p);
}

// Between code page 936 and UTF-8 in either direction (or to the same one).
void convertByTables(std::string_view bytes, bool from936, bool to936, std::string& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    out.reserve(out.size() + (to936 || !from936 ? bytes.size() : bytes.size() + bytes.size() / 2));
    while (p < end) {
        if (cp936::kAsciiIsItself) {
            const size_t run = asciiRun(p, end);
            out.append(reinterpret_cast<const char*>(p), run);
            p += run;
            if (p == end)
                break;
        }
        const Decoded d = from936 ? decodeCp936(p, static_cast<size_t>(end - p))
                                  : decodeUtf8(p, static_cast<size_t>(end - p));
        p += d.length;
        if (!d.readable)
            out.push_back('?');
        else if (to936)
            appendCp936(d.codePoint, out);
        else
            appendUtf8(d.codePoint, out);
    }
}

// -- any other pair: iconv through UTF-32 -----------------------------------------

// Decodes into UTF-32LE code units; unreadable characters become '?'.
bool decode(std::string_view bytes, const std::string& from, std::u32string& out)
{
    const Iconv* cd = threadIconv("UTF-32LE", from);
    if (!cd)
        return false;
    out.clear();
    out.reserve(bytes.size());
    auto* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    std::array<char32_t, 4096> buffer;
    while (inLeft > 0) {
        auto* outPtr = reinterpret_cast<char*>(buffer.data());
        size_t outLeft = buffer.size() * sizeof(char32_t);
        const size_t rc = iconv(cd->get(), &in, &inLeft, &outPtr, &outLeft);
        const size_t produced = (buffer.size() * sizeof(char32_t) - outLeft) / sizeof(char32_t);
        out.append(buffer.data(), produced);
        if (rc != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (a character cut off at the end): one '?' for it.
        out.push_back(U'?');
        const size_t skip = errno == EINVAL ? inLeft
                                            : badCharLength(from, reinterpret_cast<unsigned char*>(in), inLeft);
        in += skip;
        inLeft -= skip;
        cd->reset();
    }
    return true;
}

// Encodes UTF-32 code points; characters the target lacks become '?'. The
// closing call writes what a stateful charset still owes (ISO-2022-JP's
// return to ASCII, UTF-7's end of a base64 run).
bool encode(const std::u32string& text, const std::string& to, std::string& out)
{
    const Iconv* cd = threadIconv(to, "UTF-32LE");
    if (!cd)
        return false;
    out.clear();
    out.reserve(text.size() * 2);
    auto* in = reinterpret_cast<char*>(const_cast<char32_t*>(text.data()));
    size_t inLeft = text.size() * sizeof(char32_t);
    std::array<char, 16384> buffer;
    for (;;) {
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        const bool flushing = inLeft == 0;
        const size_t rc = flushing ? iconv(cd->get(), nullptr, nullptr, &outPtr, &outLeft)
                                   : iconv(cd->get(), &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), buffer.size() - outLeft);
        if (rc != static_cast<size_t>(-1)) {
            if (flushing)
                break;
            continue;
        }
        if (errno == E2BIG)
            continue;
        if (flushing)
            break;
        // A character the target lacks: a '?' in the target's own state
        // (iconv converts it, so a stateful charset shifts back first).
        const size_t skip = inLeft < sizeof(char32_t) ? inLeft : sizeof(char32_t);
        in += skip;
        inLeft -= skip;
        char32_t question = U'?';
        auto* qIn = reinterpret_cast<char*>(&question);
        size_t qLeft = sizeof question;
        char* qOut = buffer.data();
        size_t qOutLeft = buffer.size();
        if (iconv(cd->get(), &qIn, &qLeft, &qOut, &qOutLeft) == static_cast<size_t>(-1))
            out.push_back('?');
        else
            out.append(buffer.data(), buffer.size() - qOutLeft);
    }
    return true;
}

} // namespace

bool isCodePage936Name(std::string_view name)
{
    static constexpr std::string_view kFamily[] = {
        "GBK",       "CP936",      "MS936",     "WINDOWS-936",     "GB2312",   "GB_2312-80",
        "GB2312-80", "GB231280",   "EUC-CN",    "EUCCN",           "X-EUC-CN", "X-GBK",
        "CSGB2312",  "CSGB231280", "ISO-IR-58", "CSISO58GB231280", "CHINESE",  "CN-GB",
    };
    for (const auto family : kFamily)
        if (equalsAnyCase(name, family))
            return true;
    return false;
}

bool isUtf8Name(std::string_view name) { return equalsAnyCase(name, "UTF-8") || equalsAnyCase(name, "UTF8"); }

bool isKnownCharset(const std::string& charset)
{
    if (charset.empty())
        return false;
    if (isCodePage936Name(charset) || isUtf8Name(charset))
        return true;
    return threadIconv("UTF-32LE", charset) != nullptr;
}

std::string convertEncoding(std::string_view bytes, const std::string& fromCharset, const std::string& toCharset,
                            bool* ok)
{
    const std::string from = iconvName(fromCharset);
    const std::string to = iconvName(toCharset);
    const bool tables = (from == "CP936" || from == "UTF-8") && (to == "CP936" || to == "UTF-8");
    std::string out;
    bool good = true;
    if (tables) {
        convertByTables(bytes, from == "CP936", to == "CP936", out);
    } else {
        std::u32string units;
        good = !from.empty() && !to.empty() && decode(bytes, from, units) && encode(units, to, out);
    }
    if (ok)
        *ok = good;
    return good ? out : std::string(bytes);
}

std::string utf8ToGbk(std::string_view utf8)
{
    std::string out;
    convertByTables(utf8, false, true, out);
    return out;
}

std::string gbkToUtf8(std::string_view gbk)
{
    std::string out;
    convertByTables(gbk, true, false, out);
    return out;
}

void appendGbkAsUtf8(std::string_view gbk, std::string& out) { convertByTables(gbk, true, false, out); }

} // namespace pelizo
