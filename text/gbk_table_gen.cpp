// Writes gbk_encode_table.h: how iconv writes each code point of the basic
// plane in code page 936, as constants that u8"…"_gbk literals (text/gbk_literal.h)
// look up while compiling. Fails, and so fails the build, when iconv lacks the
// code page or answers with something the table cannot hold.
//
// Only the code points iconv can write are kept, as runs of consecutive code
// points and one string literal of their codes: a string literal is a single
// token, which every translation unit parses about ten times faster than the
// same codes written as numbers.
//
//   pelizo-gbk-table OUTPUT.h
#include <cstdint>
#include <cstdio>
#include <iconv.h>
#include <memory>
#include <string>
#include <vector>

namespace {

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

IconvHandle open(const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    return IconvHandle(cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd);
}

// The bytes iconv writes for one code point; empty when it cannot write it.
std::string encodeOne(iconv_t cd, uint32_t codePoint)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    auto* in = reinterpret_cast<char*>(&codePoint);
    size_t inLeft = sizeof codePoint;
    char bytes[8];
    char* out = bytes;
    size_t outLeft = sizeof bytes;
    if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
        return {};
    // Flush any shift state too, so nothing iconv would still write is missed.
    if (iconv(cd, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1))
        return {};
    return std::string(bytes, sizeof bytes - outLeft);
}

struct Run {
    uint32_t first;
    uint32_t start; // index of its first code in the codes
};

// Two bytes per code, as a sequence of adjacent string literals. Octal escapes
// stop after three digits, so a following digit can never join one.
void writeCodes(FILE* out, const std::vector<uint16_t>& codes)
{
    std::fprintf(out, "inline constexpr const char* kCodes =");
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i % 32 == 0)
            std::fprintf(out, "%s\n    \"", i == 0 ? "" : "\"");
        for (const unsigned byte : {static_cast<unsigned>(codes[i] >> 8), static_cast<unsigned>(codes[i] & 0xFF)}) {
            if (byte >= 0x20 && byte < 0x7F && byte != '\\' && byte != '"' && byte != '?')
                std::fputc(static_cast<int>(byte), out);
            else
                std::fprintf(out, "\\%03o", byte);
        }
    }
    std::fprintf(out, "%s;\n\n", codes.empty() ? " \"\"" : "\"");
}

void writeNumbers(FILE* out, const char* declaration, const std::vector<uint32_t>& values)
{
    std::fprintf(out, "%s = {", declaration);
    for (size_t i = 0; i < values.size(); ++i)
        std::fprintf(out, "%s0x%X,", i % 12 == 0 ? "\n    " : "", static_cast<unsigned>(values[i]));
    std::fprintf(out, "\n};\n\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pelizo-gbk-table OUTPUT.h\n");
        return 2;
    }
    const IconvHandle encoder = open("CP936", "UTF-32LE");
    if (!encoder) {
        std::fprintf(stderr, "pelizo-gbk-table: iconv knows no CP936\n");
        return 1;
    }
    const auto enc = static_cast<iconv_t>(encoder.get());

    std::vector<Run> runs;
    std::vector<uint16_t> codes;
    for (uint32_t u = 0; u < 0x10000; ++u) {
        if (u >= 0xD800 && u < 0xE000)
            continue;
        const std::string bytes = encodeOne(enc, u);
        if (bytes.empty())
            continue;
        const auto lead = static_cast<unsigned char>(bytes[0]);
        uint16_t code = lead;
        if (bytes.size() == 2 && lead != 0)
            code = static_cast<uint16_t>(lead << 8 | static_cast<unsigned char>(bytes[1]));
        else if (bytes.size() != 1) { // the lookup tells one byte from two by a zero high byte
            std::fprintf(stderr, "pelizo-gbk-table: iconv writes U+%04X as %zu bytes\n", u, bytes.size());
            return 1;
        }
        const size_t utf8Length = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        if (bytes.size() > utf8Length) { // a literal's converted bytes must fit in its own length
            std::fprintf(stderr, "pelizo-gbk-table: iconv writes U+%04X longer than UTF-8 does\n", u);
            return 1;
        }
        if (runs.empty() || runs.back().first + (codes.size() - runs.back().start) != u)
            runs.push_back({u, static_cast<uint32_t>(codes.size())});
        codes.push_back(code);
    }
    if (codes.size() > 0xFFFF) { // starts are written as 16-bit numbers
        std::fprintf(stderr, "pelizo-gbk-table: %zu codes do not fit the table\n", codes.size());
        return 1;
    }
    std::vector<uint32_t> firsts, starts;
    for (const Run& run : runs) {
        firsts.push_back(run.first);
        starts.push_back(run.start);
    }
    starts.push_back(static_cast<uint32_t>(codes.size())); // so run i ends where run i + 1 starts

    const std::string path = argv[1];
    const std::string partial = path + ".part";
    FILE* out = std::fopen(partial.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "pelizo-gbk-table: cannot write %s\n", partial.c_str());
        return 1;
    }
    std::fprintf(out, "// Generated by pelizo-gbk-table from the build machine's iconv; do not edit.\n"
                      "// Code page 936 as iconv writes each code point of the basic plane: run i\n"
                      "// covers the code points kRunFirst[i] ... kRunFirst[i] + kRunStart[i + 1]\n"
                      "// - kRunStart[i] - 1, whose codes begin at code kRunStart[i] of kCodes. A\n"
                      "// code is two bytes, lead then trail; a zero lead means a single byte.\n"
                      "#pragma once\n\n#include <cstddef>\n#include <cstdint>\n\n"
                      "namespace pelizo::gbk_encode {\n\n");
    std::fprintf(out, "inline constexpr std::size_t kRunCount = %zu;\n\n", runs.size());
    writeNumbers(out, "inline constexpr std::uint16_t kRunFirst[kRunCount]", firsts);
    writeNumbers(out, "inline constexpr std::uint16_t kRunStart[kRunCount + 1]", starts);
    writeCodes(out, codes);
    std::fprintf(out, "} // namespace pelizo::gbk_encode\n");
    const bool written = std::ferror(out) == 0;
    if (std::fclose(out) != 0 || !written || std::rename(partial.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "pelizo-gbk-table: cannot write %s\n", path.c_str());
        std::remove(partial.c_str());
        return 1;
    }
    return 0;
}
