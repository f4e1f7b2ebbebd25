/*
 * Checks, normalises and reads back the five sources without Qt. sourceRefusal screens a typed
 * value byte by byte and then hands it to hostRefusal or addressRefusal, which both rest on
 * isHostAndPort. normalSource trims a value and lower-cases a host before it is saved.
 * readSavedSources opens the preferences file only inside a private folder and passes its text to
 * parseSavedSources. That parser follows QSettings' INI reading line by line and section by
 * section, decodes keys with unescapeKey and values with unescapeValue, and keeps only the
 * [sources] keys that kInfo names.
 */
#include "app/sources.h"

#include "app/data_folder.h"
#include "app/settings.h"
#include "text/gbk_literal.h"
#include "text/text.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace pelizo {
namespace {

// A code page 936 literal as a string of its own.
std::string words(std::string_view gbk) { return std::string(gbk); }

// Indexed by sourceIndex, so the rows must stay in the Source enum's order. The host flag chooses
// between hostRefusal and addressRefusal, and decides whether normalSource lower-cases the value.
constexpr SourceInfo kInfo[kSourceCount] = {
    {"filmHost", "PELIZO_FILM_HOST", true},        {"seriesHost", "PELIZO_SERIES_HOST", true},
    {"searchHost", "PELIZO_SEARCH_HOST", true},    {"configUrl", "PELIZO_CONFIG_URL", false},
    {"parsePrefix", "PELIZO_PARSE_PREFIX", false},
};

// No preferences file of the program's own comes near this.
constexpr off_t kLargestFile = 1 << 20;
// No address a user types, nor one a browser takes, is longer.
constexpr size_t kLongestAddress = 2048;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetterOrDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Expects a hex digit: OR-ing with 0x20 folds 'A'..'F' onto 'a'..'f', so 'C' gives 12.
int hexValue(char c) { return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// A name of dot-separated labels of letters, digits and inner hyphens, at
// most 253 characters; an IPv4 address is one too.
bool isHostName(std::string_view name)
{
    // 253 bounds the whole name; each label is held to 63 below.
    if (name.empty() || name.size() > 253)
        return false;
    size_t start = 0;
    while (true) {
        const size_t dot = name.find('.', start);
        // The last label runs to the end of the name.
        const std::string_view label = name.substr(start, dot == std::string_view::npos ? name.npos : dot - start);
        // An empty label refuses a leading, trailing or doubled dot, as in "a..b".
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (const char c : label)
            if (!isLetterOrDigit(c) && c != '-')
                return false;
        if (dot == std::string_view::npos)
            return true;
        start = dot + 1;
    }
}

// "[" hex digits, colons and dots "]": an IPv6 address as an address writes it.
bool isBracketedAddress(std::string_view text)
{
    // Four characters is the shortest that can pass, as in "[::]".
    if (text.size() < 4 || text.front() != '[' || text.back() != ']')
        return false;
    const std::string_view inner = text.substr(1, text.size() - 2);
    if (inner.find(':') == std::string_view::npos)
        return false;
    for (const char c : inner)
        if (!isHexDigit(c) && c != ':' && c != '.')
            return false;
    return true;
}

// host[:port], the port 1 to 65535.
bool isHostAndPort(std::string_view text)
{
    std::string_view host = text;
    const size_t colon = text.rfind(':');
    const size_t bracket = text.rfind(']');
    // The last colon separates a port only when it comes after the last ']'. So "[::1]" keeps its
    // colons, while "[::1]:8080" splits at the final one.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        const std::string_view port = text.substr(colon + 1);
        // With at most five digits the number cannot overflow before the range test, which still
        // refuses "0" and "65536".
        if (port.empty() || port.size() > 5)
            return false;
        long number = 0;
        for (const char c : port) {
            if (!isDigit(c))
                return false;
            number = number * 10 + (c - '0');
        }
        if (number < 1 || number > 65535)
            return false;
        host = text.substr(0, colon);
    }
    // A leading '[' selects the bracketed IPv6 form; anything else must be a dotted name.
    return host.front() == '[' ? isBracketedAddress(host) : isHostName(host);
}

// Only `text` is folded to lower case, so every prefix passed in must already be lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// The length of "http://" or "https://" at the start, or 0.
size_t schemeLength(std::string_view text)
{
    if (startsWithNoCase(text, "http://"))
        return 7;
    if (startsWithNoCase(text, "https://"))
        return 8;
    return 0;
}

std::string hostRefusal(const std::string& value)
{
    if (value.find("://") != std::string::npos)
        return words(u8"主机不带 http://，应像 example.com:8080"_gbk);
    if (value.find_first_of("/?#") != std::string::npos)
        return words(u8"主机后面不能带路径"_gbk);
    if (!isHostAndPort(value))
        return words(u8"不是主机名，应像 example.com:8080"_gbk);
    return {};
}

std::string addressRefusal(const std::string& value)
{
    const size_t scheme = schemeLength(value);
    if (scheme == 0)
        return words(u8"不是 http 地址，应以 http:// 或 https:// 开头"_gbk);
    const size_t end = value.find_first_of("/?#", scheme);
    const std::string_view authority = std::string_view(value).substr(scheme, end == std::string::npos
                                                                                  ? std::string::npos
                                                                                  : end - scheme);
    // A '@' is refused, so nothing can stand before the host in the authority.
    if (authority.find('@') != std::string_view::npos || authority.empty() || !isHostAndPort(authority))
        return words(u8"地址中的主机名不对"_gbk);
    return {};
}

// A file descriptor, closed when it goes.
class Descriptor {
public:
    // Takes ownership of `fd`; the -1 from a failed open leaves nothing to close.
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Copying is deleted so that the descriptor is closed exactly once.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    bool valid() const { return fd_ >= 0; }
    int get() const { return fd_; }

private:
    int fd_;
};

// A character of an escape as UTF-8, cut to 16 bits as QSettings cuts it.
void appendCodePoint(std::string& out, unsigned long code)
{
    // For example "\x1F600" keeps 0xF600, which is then written in three bytes.
    code &= 0xFFFF; // QSettings keeps a UTF-16 unit of an escape
    // The one-, two- and three-byte UTF-8 forms; after the mask, three bytes always suffice.
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// QSettings' reading of one value (QSettingsPrivate::iniUnescapedStringList
// and stringToVariant): quotes and escapes resolved, blanks at the ends of an
// unquoted value dropped; false when an unquoted comma makes it a list or
// it is not text.
bool unescapeValue(std::string_view raw, std::string& out)
{
    out.clear();
    bool quoted = false;    // inside quotes now
    bool wasQuoted = false; // the value had quotes
    // Output up to `keep` came from escapes or quotes and is protected from the trailing-blank
    // trim.
    size_t keep = 0;        // blanks before this length are not dropped
    size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t'))
            ++i;
    };
    // Leading blanks are dropped even when a quote follows them.
    skipBlanks();
    while (i < raw.size()) {
        const char c = raw[i];
        if (c == '\\') {
            ++i;
            // A lone backslash at the very end is dropped.
            if (i >= raw.size())
                break;
            const char e = raw[i++];
            // Parallel tables: the position of the letter in kNamed picks the character in kMeant,
            // so 'n', at position 4, gives a newline.
            static constexpr std::string_view kNamed = "abfnrtv\"?'\\";
            static constexpr std::string_view kMeant = "\a\b\f\n\r\t\v\"?'\\";
            if (const size_t named = kNamed.find(e); named != std::string_view::npos) {
                out.push_back(kMeant[named]);
            } else if (e == 'x') {
                // "\x" with no digit after it is dropped, as QSettings drops it.
                unsigned long code = 0;
                bool digits = false;
                for (; i < raw.size() && isHexDigit(raw[i]); ++i, digits = true)
                    code = ((code << 4) + static_cast<unsigned long>(hexValue(raw[i]))) & 0xFFFFFFFFUL;
                if (digits)
                    appendCodePoint(out, code);
            } else if (e >= '0' && e <= '7') {
                // An octal escape takes every octal digit that follows, with no limit on the
                // count: "\101" gives 'A'.
                unsigned long code = static_cast<unsigned long>(e - '0');
                for (; i < raw.size() && raw[i] >= '0' && raw[i] <= '7'; ++i)
                    code = ((code << 3) + static_cast<unsigned long>(raw[i] - '0')) & 0xFFFFFFFFUL;
                appendCodePoint(out, code);
            } else if (e == '\n' || e == '\r') {
                if (i < raw.size() && (raw[i] == '\n' || raw[i] == '\r') && raw[i] != e)
                    ++i;
            }
            // The escape's output is marked as kept, so an escaped blank at the end survives the
            // trim.
            keep = out.size();
        } else if (c == '"') {
            ++i;
            wasQuoted = true;
            // Blanks inside quotes stay. After the closing quote, blanks are skipped, so "\"a b\"
            // " gives "a b".
            quoted = !quoted;
            if (!quoted) {
                skipBlanks();
                keep = out.size();
            }
        } else if (c == ',' && !quoted) {
            // An unquoted comma would make QSettings read a list, so the whole value counts as
            // nothing.
            return false;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    // Trailing blanks are trimmed only when the value had no quote anywhere.
    if (!wasQuoted)
        while (out.size() > keep && (out.back() == ' ' || out.back() == '\t'))
            out.pop_back();
    // QSettings' own forms of a value that is not plain text.
    if (!out.empty() && out.front() == '@') {
        const std::string_view text(out);
        // "@@" escapes a leading '@': "@@x" gives "@x".
        if (text.substr(0, 2) == "@@") {
            out.erase(0, 1);
        } else if (text.back() == ')' && text.substr(0, 8) == "@String(") {
            // "@String(abc)" gives "abc": 8 is the length of "@String(", and 9 also counts the
            // closing ')'.
            out = out.substr(8, out.size() - 9);
        } else if (text.back() == ')' && text.substr(0, 11) == "@ByteArray(") {
            // A byte array's contents are kept byte for byte as text.
            out = out.substr(11, out.size() - 12);
        } else if (text.back() == ')') {
            // A value that starts with '@' but does not end in ')' falls through and stays as
            // plain text.
            return false; // a number, a size, a serialised value, @Invalid()
        }
    }
    return true;
}

// QSettings' reading of a key (iniUnescapedKey): "%XX" and "%UXXXX" escapes,
// a backslash for a slash.
std::string unescapeKey(std::string_view raw)
{
    std::string key;
    for (size_t i = 0; i < raw.size();) {
        const char c = raw[i];
        if (c == '\\') {
            // A backslash in a key stands for the '/' between groups.
            key.push_back('/');
            ++i;
        } else if (c == '%' && i + 5 < raw.size() && raw[i + 1] == 'U' && isHexDigit(raw[i + 2])
                   && isHexDigit(raw[i + 3]) && isHexDigit(raw[i + 4]) && isHexDigit(raw[i + 5])) {
            // "%U" needs exactly four hex digits: "%U0041" gives 'A'.
            appendCodePoint(key, std::stoul(std::string(raw.substr(i + 2, 4)), nullptr, 16));
            i += 6;
        } else if (c == '%' && i + 2 < raw.size() && isHexDigit(raw[i + 1]) && isHexDigit(raw[i + 2])) {
            // Two hex digits after '%', as in "%2F", which gives '/'; a '%' followed by anything
            // else is kept as it is.
            appendCodePoint(key, std::stoul(std::string(raw.substr(i + 1, 2)), nullptr, 16));
            i += 3;
        } else {
            key.push_back(c);
            ++i;
        }
    }
    return key;
}

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

const SourceInfo& sourceInfo(Source source) { return kInfo[sourceIndex(source)]; }

std::string sourceDefault(Source source)
{
    // All five defaults share kDefaultDemoPort.
    const std::string port = std::to_string(kDefaultDemoPort);
    switch (source) {
    case Source::FilmHost:
        return "dianying.localhost:" + port;
    case Source::SeriesHost:
        return "tv.localhost:" + port;
    case Source::SearchHost:
        return "so.localhost:" + port;
    case Source::ConfigUrl:
        return "http://app.localhost:" + port + "/rz1.txt";
    case Source::ParsePrefix:
        return "http://jx.localhost:" + port + "/jiexi/5.html?url=";
    }
    // Reached only for a value outside the enum, which gets an empty default.
    return {};
}

const char* originName(SourceOrigin origin)
{
    switch (origin) {
    case SourceOrigin::Setting:
        return "setting";
    case SourceOrigin::Environment:
        return "environment";
    case SourceOrigin::Default:
        break;
    }
    // Default falls through to the shared return, as does any value outside the enum.
    return "default";
}

std::string trimSource(const std::string& value)
{
    // Only spaces, tabs, CR and LF count as blanks; a value of nothing but blanks becomes "".
    const size_t first = value.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const size_t last = value.find_last_not_of(" \t\r\n");
    return value.substr(first, last - first + 1);
}

std::string normalSource(Source source, const std::string& value)
{
    std::string normal = trimSource(value);
    // Only hosts are lower-cased; an address keeps its case, path included.
    return sourceInfo(source).host ? lowerAscii(std::move(normal)) : normal;
}

std::string sourceRefusal(Source source, const std::string& value)
{
    // The order of the checks: emptiness, then length, then each byte, then the shape the source
    // needs.
    if (value.empty())
        return words(u8"不能为空"_gbk);
    if (value.size() > kLongestAddress)
        return words(u8"太长了，最多 2048 个字符"_gbk);
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // A blank gets its own message before the general range test catches it.
        if (byte == ' ' || byte == '\t')
            return words(u8"不能含有空格"_gbk);
        // Refuses control bytes, DEL and every byte above 0x7E, so any UTF-8 text is refused here.
        if (byte < 0x21 || byte > 0x7E)
            return words(u8"只能用英文字母、数字和符号"_gbk);
    }
    return sourceInfo(source).host ? hostRefusal(value) : addressRefusal(value);
}

SavedSources parseSavedSources(const std::string& text)
{
    SavedSources saved;
    std::string_view data(text);
    // These three leading bytes are removed, so that the first key or section is read cleanly.
    if (data.substr(0, 3) == "\xEF\xBB\xBF")
        data.remove_prefix(3);
    // After "[sources]" the prefix is "sources/", so the key "filmHost" becomes
    // "sources/filmHost", which is the form the loop below matches.
    std::string section; // "" for [General], else the section's name and "/"
    size_t at = 0;
    while (at < data.size()) {
        // One logical line, as QConfFileSettingsPrivate::readIniLine finds it:
        // a line break inside quotes or after a backslash does not end it, and
        // a ';' outside quotes does (a ';' that starts it makes it a comment).
        while (at < data.size() && std::string_view(" \t\n\r\f\v").find(data[at]) != std::string_view::npos)
            ++at;
        const size_t start = at;
        // A comment runs to the end of its physical line.
        if (at < data.size() && data[at] == ';') {
            while (at < data.size() && data[at] != '\n' && data[at] != '\r')
                ++at;
            continue;
        }
        bool quoted = false;
        size_t equals = std::string_view::npos;
        while (at < data.size()) {
            const char c = data[at];
            if (c == '\\') {
                // A backslash hides the byte after it, so an escaped quote does not toggle quoting
                // and an escaped line break does not end the line; a CR LF pair after the
                // backslash is consumed whole.
                at += 1;
                if (at < data.size()) {
                    const char e = data[at++];
                    if (at < data.size() && ((e == '\n' && data[at] == '\r') || (e == '\r' && data[at] == '\n')))
                        ++at;
                }
                continue;
            }
            // A ';' ends the line but stays in place, so the next pass reads it as a comment: "a=1
            // ;x" gives the value "1 ", which is trimmed to "1".
            if ((c == '\n' || c == '\r' || c == ';') && !quoted)
                break;
            if (c == '"')
                quoted = !quoted;
            else if (c == '=' && !quoted && equals == std::string_view::npos)
                equals = at;
            ++at;
        }
        const std::string_view line = data.substr(start, at - start);
        if (line.empty())
            continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            // The name runs from after '[' to the first ']', or to the end of the line when there
            // is none, and is then trimmed.
            const std::string name = trimSource(
                std::string(line.substr(1, close == std::string_view::npos ? line.npos : close - 1)));
            // "general" in any case is the root group; "%general" names a real group called
            // "general"; any other name is unescaped like a key.
            if (lowerAscii(name) == "general")
                section.clear();
            else if (lowerAscii(name) == "%general")
                section = name.substr(1) + "/";
            else
                section = unescapeKey(name) + "/";
            continue;
        }
        // A line with no '=' is ignored.
        if (equals == std::string_view::npos)
            continue;
        size_t keyEnd = equals - start;
        // Blanks before the '=' are dropped; blanks at the start were skipped already.
        while (keyEnd > 0 && (line[keyEnd - 1] == ' ' || line[keyEnd - 1] == '\t'))
            --keyEnd;
        const std::string key = section + unescapeKey(line.substr(0, keyEnd));
        for (const Source source : kSources) {
            if (key != std::string("sources/") + sourceInfo(source).key)
                continue;
            std::string value;
            // The later of two lines for one key wins, as in QSettings.
            saved[sourceIndex(source)] = unescapeValue(line.substr(equals - start + 1), value) ? value : std::string();
        }
    }
    return saved;
}

SavedSources readSavedSources(const std::string& file)
{
    const std::string folder = folderOf(file);
    // The folder is checked before anything is opened; an empty folder or one that is not private
    // gives nothing.
    if (folder.empty() || !isPrivateFolder(folder))
        return {};
    // O_NOFOLLOW refuses a symbolic link as the last component, O_NONBLOCK keeps the open from
    // waiting on a FIFO, and O_CLOEXEC keeps the descriptor from any child process.
    const Descriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid())
        return {};
    std::string text;
    struct stat info {};
    // The checks run on the open descriptor, so the file that is checked is the file that is read.
    // If any check fails, the text stays empty.
    if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
        && info.st_size <= kLargestFile) {
        // The buffer is sized from fstat. The loop retries on EINTR and stops at end of file or an
        // error, and the final resize keeps only the bytes read.
        text.resize(static_cast<size_t>(info.st_size));
        size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        text.resize(got);
    }
    // Every path, including each failure that left the text empty, goes through the parser; empty
    // text yields an empty value for each source.
    return parseSavedSources(text);
}

} // namespace pelizo
