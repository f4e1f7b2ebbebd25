/*
 * Compiles skin source text into the engine's binary block in two passes. Parser first blanks out
 * comments, then walks the text line by line. Directive lines fill the colour, metric, palette and
 * password tables of a Source. Any other text is read as a selector with a brace block, whose
 * values are rewritten into escape bytes that refer to those tables by index. compileSkin checks
 * the UTF-8, runs the parser, then lays out a header, the tables, rule and declaration records and
 * a string pool, and ends with the total size and a checksum; names must be declared above the
 * lines that use them.
 */
#include "skin/skin_compiler.h"

#include "skin/engine/skin_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>

namespace pelizo::skin {
namespace {

// The index is the role number, which goes into the low byte of a palette entry; the empty slot
// matches no name, because the search in directive skips empty entries.
constexpr std::array<std::string_view, 21> kRoles = {
    "WindowText", "Button",      "Light",         "Midlight", "Dark",        "Mid",         "Text",
    "BrightText", "ButtonText",  "Base",          "Window",   "Shadow",      "Highlight",   "HighlightedText",
    "Link",       "LinkVisited", "AlternateBase", "",         "ToolTipBase", "ToolTipText", "PlaceholderText"};
// Index 0, the empty group, is what a palette line without "GROUP:" matches.
constexpr std::array<std::string_view, 4> kGroups = {"", "Active", "Disabled", "Inactive"};

// One selector block; its declarations keep source order, and their records in the output follow
// that order.
struct Rule {
    std::string selector;
    std::vector<std::pair<std::string, std::string>> declarations; // property, encoded value
};

// Everything a parse collects. Each name and its value sit at the same index in their paired
// vectors, and that index is what escapes and palette entries store.
struct Source {
    std::string password;
    std::vector<std::string> colourNames, metricNames;
    std::vector<uint32_t> colours;
    std::vector<int32_t> metrics;
    // Each pair is (role | group << 8, colour index).
    std::vector<std::pair<uint16_t, uint16_t>> palette;
    std::vector<Rule> rules;
};

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Blanks out "//" comments (at a line's start or after a blank, outside
// quotes), keeping every line break so that line numbers stay right.
std::string withoutComments(std::string_view text)
{
    std::string out(text);
    bool quoted = false;
    for (size_t i = 0; i < out.size(); ++i) {
        // Quoting switches on and off within a line, so an unclosed quote never hides comments on
        // later lines.
        if (out[i] == '\n')
            quoted = false;
        else if (out[i] == '"')
            quoted = !quoted;
        else if (!quoted && out[i] == '/' && i + 1 < out.size() && out[i + 1] == '/'
                 && (i == 0 || out[i - 1] == ' ' || out[i - 1] == '\t' || out[i - 1] == '\n')) {
            while (i < out.size() && out[i] != '\n')
                out[i++] = ' ';
            // Steps back onto the newline so the loop's next pass sees it and resets quoting.
            if (i < out.size())
                --i;
        }
    }
    return out;
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(withoutComments(text)) {}

    std::optional<Source> parse()
    {
        while (true) {
            // A line whose first word is a directive keyword is handled on its own; any other text
            // starts a rule, whose selector may run over several lines up to its "{".
            skipBlanks();
            if (pos_ >= text_.size())
                return std::move(source_);
            const size_t lineEnd = std::min(text_.find('\n', pos_), text_.size());
            const std::string_view line = trim(std::string_view(text_).substr(pos_, lineEnd - pos_));
            const std::string_view word = line.substr(0, line.find_first_of(" \t"));
            bool ok;
            if (word == "colour" || word == "metric" || word == "palette" || word == "password") {
                ok = directive(word, trim(line.substr(word.size())));
                pos_ = lineEnd;
            } else {
                ok = rule();
            }
            if (!ok)
                return std::nullopt;
        }
    }

    std::string error() const { return error_; }

private:
    // Only the first message is kept. Its line is 1 plus the newlines before pos_, which sits at
    // the start of a directive's line or on the ";" or "}" that ends a failing declaration.
    bool fail(const std::string& message)
    {
        if (error_.empty()) {
            const size_t line = 1
                              + static_cast<size_t>(
                                    std::count(text_.begin(),
                                               text_.begin() + static_cast<long>(std::min(pos_, text_.size())), '\n'));
            error_ = "line " + std::to_string(line) + ": " + message;
        }
        return false;
    }

    void skipBlanks()
    {
        while (pos_ < text_.size()
               && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' || text_[pos_] == '\n'))
            ++pos_;
    }

    // Accepts a leading "+", which from_chars alone refuses; trailing text fails, so "+12" gives
    // 12 and "12px" gives nothing.
    static std::optional<int> number(std::string_view s)
    {
        int value = 0;
        if (!s.empty() && s.front() == '+')
            s.remove_prefix(1);
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
        if (ec != std::errc() || end != s.data() + s.size())
            return std::nullopt;
        return value;
    }

    // Linear search returning the first match, or -1.
    static int indexOf(const std::vector<std::string>& names, std::string_view name)
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return static_cast<int>(i);
        return -1;
    }

    // rest is the line after the keyword: name is its first word and value the trimmed remainder,
    // empty when there is none. A password keeps the whole of rest, blanks included.
    bool directive(std::string_view word, std::string_view rest)
    {
        const size_t blank = rest.find_first_of(" \t");
        const std::string_view name = rest.substr(0, blank);
        const std::string_view value = blank == std::string_view::npos ? std::string_view() : trim(rest.substr(blank));
        if (word == "password") {
            if (rest.empty())
                return fail("password without text");
            source_.password = std::string(rest);
            return true;
        }
        if (word == "palette") {
            const size_t colon = name.find(':');
            const std::string_view group = colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
            const std::string_view role = colon == std::string_view::npos ? name : name.substr(colon + 1);
            // Example: "Disabled:Text" gives group 2 and role 6, stored as 6 | 2 << 8 = 0x0206;
            // "Base" on its own gives group 0 and role 9.
            size_t r = 0, g = 0;
            while (r < kRoles.size() && (kRoles[r].empty() || kRoles[r] != role))
                ++r;
            while (g < kGroups.size() && kGroups[g] != group)
                ++g;
            if (r == kRoles.size() || g == kGroups.size())
                return fail("unknown palette role " + std::string(name));
            if (value.size() < 2 || value.front() != '@' || indexOf(source_.colourNames, value.substr(1)) < 0)
                return fail("palette wants a known @colour");
            source_.palette.emplace_back(static_cast<uint16_t>(r | (g << 8)),
                                         static_cast<uint16_t>(indexOf(source_.colourNames, value.substr(1))));
            return true;
        }
        if (name.empty() || !std::all_of(name.begin(), name.end(), isNameChar))
            return fail("bad name");
        if (word == "colour") {
            // Duplicates fail, so each name keeps a single index.
            if (indexOf(source_.colourNames, name) >= 0)
                return fail("colour " + std::string(name) + " twice");
            if ((value.size() != 7 && value.size() != 9) || value.front() != '#')
                return fail("colour wants #rrggbb or #rrggbbaa");
            uint32_t rgba = 0;
            const auto [end, ec] = std::from_chars(value.data() + 1, value.data() + value.size(), rgba, 16);
            if (ec != std::errc() || end != value.data() + value.size())
                return fail("colour wants #rrggbb or #rrggbbaa");
            // Six digits get full alpha, so #112233 becomes 0xFF112233; with eight, the last byte
            // moves to the top, so #11223344 becomes 0x44112233.
            const uint32_t argb = value.size() == 7 ? (0xFF000000u | rgba) : ((rgba & 0xFF) << 24) | (rgba >> 8);
            source_.colourNames.emplace_back(name);
            source_.colours.push_back(argb);
            // The count is checked after the push, and going over fails the whole parse, so no
            // table that leaves the parser is over its limit.
            return source_.colours.size() <= SKIN_MAX_COLOURS || fail("too many colours");
        }
        if (indexOf(source_.metricNames, name) >= 0)
            return fail("metric " + std::string(name) + " twice");
        const auto pixels = number(value);
        // Metric values must lie within -10000 to 10000.
        if (!pixels || *pixels < -10000 || *pixels > 10000)
            return fail("metric wants a whole number of pixels");
        source_.metricNames.emplace_back(name);
        source_.metrics.push_back(*pixels);
        return source_.metrics.size() <= SKIN_MAX_METRICS || fail("too many metrics");
    }

    // The value with its references turned into the engine's escapes.
    bool encodeValue(std::string_view value, std::string& out)
    {
        // Each reference becomes an escape byte followed by a one-byte table index. Runs of blanks
        // fold into one space and trailing blanks are dropped, so "1px  solid @fg" gives "1px
        // solid ", then SKIN_ESC_COLOUR and fg's index.
        size_t i = 0;
        const auto name = [&](size_t from) {
            size_t end = from;
            while (end < value.size() && isNameChar(value[end]))
                ++end;
            return value.substr(from, end - from);
        };
        while (i < value.size()) {
            const char c = value[i];
            // shade( uses the first "," and the first ")" after it; a comma past the close, or no
            // comma at all, fails.
            if (value.substr(i, 6) == "shade(") {
                const size_t close = value.find(')', i);
                const size_t comma = value.find(',', i);
                if (close == std::string_view::npos || comma == std::string_view::npos || comma > close)
                    return fail("shade wants (@colour, percent)");
                const std::string_view colour = trim(value.substr(i + 6, comma - i - 6));
                const auto percent = number(trim(value.substr(comma + 1, close - comma - 1)));
                const int index = colour.size() > 1 && colour.front() == '@'
                                    ? indexOf(source_.colourNames, colour.substr(1))
                                    : -1;
                if (index < 0 || !percent || *percent < -100 || *percent > 100)
                    return fail("shade wants (@colour, percent)");
                out += static_cast<char>(SKIN_ESC_SHADE);
                out += static_cast<char>(index);
                // Three bytes in all: the escape, the colour index and the percent as a signed
                // byte, so shade(@fg, -20) stores -20 in the last one.
                out += static_cast<char>(static_cast<int8_t>(*percent));
                i = close + 1;
            } else if (c == '@' || c == '$' || c == '%') {
                // The name covers name characters only, so "$gap)" reads gap and leaves ")" as
                // plain text. @ looks in colours; $ and % both look in metrics and differ only in
                // the escape byte.
                const std::string_view n = name(i + 1);
                const int index = indexOf(c == '@' ? source_.colourNames : source_.metricNames, n);
                if (index < 0)
                    return fail("unknown name " + std::string(1, c) + std::string(n));
                out += static_cast<char>(c == '@' ? SKIN_ESC_COLOUR : (c == '$' ? SKIN_ESC_PIXELS : SKIN_ESC_NUMBER));
                out += static_cast<char>(index);
                i += 1 + n.size();
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                if (!out.empty() && out.back() != ' ')
                    out += ' ';
                ++i;
            } else {
                out += c;
                ++i;
            }
        }
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        // A value that encodes to nothing, such as one made only of blanks, fails.
        return !out.empty() || fail("empty value");
    }

    bool rule()
    {
        // The selector is everything from pos_ to the next "{", newlines included, with blanks
        // folded to single spaces, so "QPushButton,\n  QLabel" becomes "QPushButton, QLabel".
        const size_t open = text_.find('{', pos_);
        if (open == std::string::npos)
            return fail("selector without a block");
        Rule rule;
        for (char c : trim(std::string_view(text_).substr(pos_, open - pos_))) {
            if (c == '\r' || c == '\n' || c == '\t')
                c = ' ';
            if (c != ' ' || (!rule.selector.empty() && rule.selector.back() != ' '))
                rule.selector += c;
        }
        // Selector text holding ";" or "}" comes from a stray declaration or brace ahead of the
        // "{", and is refused.
        if (rule.selector.empty() || rule.selector.find_first_of("};") != std::string::npos)
            return fail("bad selector");
        pos_ = open + 1;
        bool quoted = false;
        size_t start = pos_;
        // Declarations end at ";" or "}" outside double quotes; empty ones, as from ";;" or a ";"
        // just before "}", are skipped.
        for (; pos_ < text_.size(); ++pos_) {
            const char c = text_[pos_];
            if (c == '"')
                quoted = !quoted;
            if (quoted || (c != ';' && c != '}'))
                continue;
            const std::string_view declaration = trim(std::string_view(text_).substr(start, pos_ - start));
            if (!declaration.empty()) {
                const size_t colon = declaration.find(':');
                // The property is the text before the first colon; any later colons belong to the
                // value.
                if (colon == std::string_view::npos)
                    return fail("declaration without a colon");
                std::string encoded;
                if (!encodeValue(trim(declaration.substr(colon + 1)), encoded))
                    return false;
                rule.declarations.emplace_back(std::string(trim(declaration.substr(0, colon))), encoded);
            }
            start = pos_ + 1;
            if (c == '}') {
                // Moves past the "}" so that parse resumes after the block.
                ++pos_;
                if (rule.declarations.empty())
                    return fail("empty rule");
                source_.rules.push_back(std::move(rule));
                return true;
            }
        }
        return fail("block without its closing brace");
    }

    std::string text_;
    size_t pos_ = 0;
    Source source_;
    std::string error_;
};

// Writes the low 16 bits of v, low byte first; any higher bits are dropped.
void put16(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Little-endian, low byte first.
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void append32(std::vector<uint8_t>& out, uint32_t v)
{
    out.resize(out.size() + 4);
    put32(out, out.size() - 4, v);
}

void append16(std::vector<uint8_t>& out, uint32_t v)
{
    out.resize(out.size() + 2);
    put16(out, out.size() - 2, v);
}

// The line of the first byte that is not well-formed UTF-8; 0 when all are.
size_t firstBadUtf8Line(std::string_view text)
{
    // Walks code points, counting newlines for the report. It fails on lead bytes C0, C1 and above
    // F4, truncated sequences, bad continuation bytes, overlong 3- and 4-byte forms, surrogates
    // and values above 0x10FFFF.
    size_t line = 1;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t n = c < 0x80                 ? 1
                 : (c >= 0xC2 && c <= 0xDF) ? 2
                 : (c >= 0xE0 && c <= 0xEF) ? 3
                 : (c >= 0xF0 && c <= 0xF4) ? 4
                                            : 0;
        if (n == 0 || i + n > text.size())
            return line;
        // The lead byte keeps its low bits through the mask 0x7F >> n: 0x1F for two bytes, 0x0F
        // for three, 0x07 for four. For example, E2 82 AC gives 0x20AC.
        uint32_t value = n == 1 ? c : c & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return line;
            value = value << 6 | (next & 0x3F);
        }
        if ((n == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF)))
            || (n == 4 && (value < 0x10000 || value > 0x10FFFF)))
            return line;
        if (c == '\n')
            ++line;
        i += n;
    }
    return 0;
}

} // namespace

uint32_t skinHash(const uint8_t* data, size_t size)
{
    // 32-bit FNV-1a: start from the offset basis, then for each byte XOR it in and multiply by the
    // prime, wrapping mod 2^32. Empty input returns the basis.
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= 16777619u;
    }
    return hash;
}

CompiledSkin compileSkin(std::string_view text)
{
    // Skins are UTF-8, as Qt reads the style sheet; one saved in another
    // encoding stops the build instead of being refused at run time.
    if (const size_t line = firstBadUtf8Line(text))
        return {{}, "line " + std::to_string(line) + ": not UTF-8 text"};
    Parser parser(text);
    const std::optional<Source> parsed = parser.parse();
    if (!parsed)
        return {{}, parser.error()};
    const Source& s = *parsed;
    // Rule, palette and declaration counts go into 16-bit header fields and rule records, hence
    // the 0xFFFF caps.
    size_t declarationCount = 0;
    for (const Rule& rule : s.rules)
        declarationCount += rule.declarations.size();
    if (s.palette.size() > 0xFFFF || s.rules.size() > 0xFFFF || declarationCount > 0xFFFF)
        return {{}, "too many entries"};

    std::string pool;
    // Appends each piece to the pool and returns its offset. Nothing is shared or terminated, so
    // every record carries both an offset and a length.
    const auto intern = [&pool](const std::string& piece) {
        const size_t at = pool.size();
        pool += piece;
        return static_cast<uint32_t>(at);
    };
    // The header starts as SKIN_HEADER_SIZE zero bytes filled in at fixed offsets; fields left
    // unwritten, such as the password hash when there is no password, stay 0.
    std::vector<uint8_t> out(SKIN_HEADER_SIZE, 0);
    out[0] = SKIN_MAGIC0;
    out[1] = SKIN_MAGIC1;
    out[2] = SKIN_MAGIC2;
    out[3] = SKIN_MAGIC3;
    put16(out, 4, SKIN_VERSION);
    put16(out, 6, SKIN_HEADER_SIZE);
    if (!s.password.empty())
        put32(out, 16, skinHash(reinterpret_cast<const uint8_t*>(s.password.data()), s.password.size()));
    put16(out, 20, static_cast<uint32_t>(s.colours.size()));
    put16(out, 22, static_cast<uint32_t>(s.metrics.size()));
    put16(out, 24, static_cast<uint32_t>(s.palette.size()));
    put16(out, 26, static_cast<uint32_t>(s.rules.size()));
    put16(out, 28, static_cast<uint32_t>(declarationCount));

    // Each section's start offset is written just before its bytes are appended: colours at 32,
    // metrics 36, palette 40, rules 44, declarations 48 and pool 52, with the pool size at 56.
    put32(out, 32, static_cast<uint32_t>(out.size()));
    for (uint32_t colour : s.colours)
        append32(out, colour);
    put32(out, 36, static_cast<uint32_t>(out.size()));
    for (int32_t metric : s.metrics)
        append32(out, static_cast<uint32_t>(metric));
    put32(out, 40, static_cast<uint32_t>(out.size()));
    for (const auto& [role, colour] : s.palette) {
        append16(out, role);
        append16(out, colour);
    }
    put32(out, 44, static_cast<uint32_t>(out.size()));
    // Each rule record is 12 bytes: pool offset, selector length, declaration count, index of its
    // first declaration and a zero 16-bit field. For example, rules with 2 and 3 declarations get
    // first 0 and 2.
    uint32_t first = 0;
    for (const Rule& rule : s.rules) {
        if (rule.selector.size() > 0xFFFF)
            return {{}, "selector too long"};
        append32(out, intern(rule.selector));
        append16(out, static_cast<uint32_t>(rule.selector.size()));
        append16(out, static_cast<uint32_t>(rule.declarations.size()));
        append16(out, first);
        append16(out, 0);
        first += static_cast<uint32_t>(rule.declarations.size());
    }
    put32(out, 48, static_cast<uint32_t>(out.size()));
    for (const Rule& rule : s.rules)
        for (const auto& [property, value] : rule.declarations) {
            if (property.size() > 0xFFFF || value.size() > 0xFFFF)
                return {{}, "declaration too long"};
            append32(out, intern(property));
            append16(out, static_cast<uint32_t>(property.size()));
            append16(out, static_cast<uint32_t>(value.size()));
            append32(out, intern(value));
        }
    put32(out, 52, static_cast<uint32_t>(out.size()));
    put32(out, 56, static_cast<uint32_t>(pool.size()));
    out.insert(out.end(), pool.begin(), pool.end());
    // Size and checksum are written last, once the pool is in place. The checksum covers only the
    // bytes after the header, so storing it in the header leaves it valid.
    put32(out, 8, static_cast<uint32_t>(out.size()));
    put32(out, 12, skinHash(out.data() + SKIN_HEADER_SIZE, out.size() - SKIN_HEADER_SIZE));
    return {std::move(out), {}};
}

} // namespace pelizo::skin
