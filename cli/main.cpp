// pelizo-cli: the system's web clients and scrapers from a terminal.
// Arguments arrive in UTF-8 and are converted to code page 936; everything
// printed is UTF-8, JSON on stdout.
#include "app/remote_config.h"
#include "app/settings.h"
#include "cli/commands.h"
#include "cli/json.h"
#include "net/http_access.h"
#include "text/codepage.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pelizo::cli {
namespace {

constexpr int kFound = 0;
constexpr int kEmpty = 1; // also a page that arrived only in part
constexpr int kBadArguments = 2;

// Help prints this on stdout; every exit with kBadArguments prints it on stderr.
const char* const kUsage = "usage:\n"
                           "  pelizo-cli fetch URL\n"
                           "  pelizo-cli config [URL]\n"
                           "  pelizo-cli listing --category 1|2 [--type CODE] [--year CODE] [--page N]\n"
                           "  pelizo-cli search KEYWORD\n"
                           "  pelizo-cli film URL\n"
                           "  pelizo-cli series URL\n"
                           "  pelizo-cli history [--clear]\n"
                           "  pelizo-cli lines\n"
                           "  pelizo-cli sources [--test]\n"
                           "  pelizo-cli image FILE [--proc NAME]... [--call NAME] [--occupy-preferred]\n";

// Writes code-page-936 text as UTF-8 a piece at a time, each piece ending
// on a character boundary, so that a large page is not held twice over.
void writeAsUtf8(std::string_view text)
{
    // The body goes out in pieces of about 1 MiB. The inner loop steps by whole characters, so a
    // piece may run one character past kPiece but never splits a two-byte character between two
    // conversions.
    constexpr size_t kPiece = 1u << 20;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = from;
        while (end < text.size() && end - from < kPiece)
            end += gbkCharLength(text, end);
        const std::string utf8 = gbkToUtf8(text.substr(from, end - from));
        std::fwrite(utf8.data(), 1, utf8.size(), stdout);
        from = end;
    }
}

// The body goes to stdout as UTF-8, and the status text from HttpAccess goes to stderr even on
// success.
int fetchCommand(const Settings&, const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return kBadArguments;
    std::string status;
    bool incomplete = false;
    HttpAccessArgs options;
    options.errorText = &status;
    options.incomplete = &incomplete;
    const std::string body = HttpAccess(args[0], options);
    writeAsUtf8(body);
    std::cerr << gbkToUtf8(status) << '\n';
    // A cut-short body is still printed in full, but the exit code is 1, so a script can tell a
    // partial page from a complete one.
    if (!body.empty() && incomplete) {
        std::cerr << "pelizo-cli: incomplete body: the transfer was cut short after " << body.size() << " bytes\n";
        return kEmpty;
    }
    return body.empty() ? kEmpty : kFound;
}

int configCommand(const Settings& settings, const std::vector<std::string>& args)
{
    if (args.size() > 1)
        return kBadArguments;
    // With no URL given, this uses the configured address from the settings.
    const std::string address = args.empty() ? settings.configUrl : args[0];
    std::string version;
    std::vector<std::string> interfaces;
    const int count = fetchRemoteConfig(address, version, interfaces);
    std::vector<std::string> encoded;
    encoded.reserve(interfaces.size());
    for (const auto& entry : interfaces)
        encoded.push_back(jsonText(entry));
    std::cout << jsonObject({{"interfaces", jsonArray(encoded)}, {"latestVersion", jsonText(version)}}) << '\n';
    // The exit code follows the count that fetchRemoteConfig returns, not the size of the printed
    // list.
    return count > 0 ? kFound : kEmpty;
}

} // namespace

int run(int argc, char** argv)
{
    // The image command is left out of this table because it takes no Settings and needs its own
    // argument handling.
    const std::map<std::string, int (*)(const Settings&, const std::vector<std::string>&)> commands = {
        {"fetch", fetchCommand},     {"config", configCommand},   {"listing", listingCommand},
        {"search", searchCommand},   {"film", filmCommand},       {"series", seriesCommand},
        {"history", historyCommand}, {"lines", linesCommand},     {"sources", sourcesCommand},
    };
    // A file path and export names are bytes: the image command takes its
    // arguments unconverted.
    if (argc >= 2 && std::string(argv[1]) == "image") {
        // This runs before any UTF-8 to 936 conversion and before the settings are read. The image
        // command's code 2 matches kBadArguments here, so a bad call still gets the usage text.
        const int code = imageCommand(std::vector<std::string>(argv + 2, argv + argc));
        if (code == kBadArguments)
            std::cerr << kUsage;
        return code;
    }
    // Help is recognised only as the sole argument; "-h" placed after a command name reaches that
    // command instead.
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << kUsage;
        return kFound;
    }
    if (argc < 2 || !commands.count(argv[1])) {
        std::cerr << kUsage;
        return kBadArguments;
    }
    std::vector<std::string> args;
    // Commands receive their arguments in code page 936, so scrapers and keywords see the same
    // encoding as the pages they fetch.
    for (int i = 2; i < argc; ++i)
        args.push_back(utf8ToGbk(argv[i]));
    // Settings are read from the environment only once a known command has been chosen.
    const int code = commands.at(argv[1])(settingsFromEnvironment(), args);
    if (code == kBadArguments)
        std::cerr << kUsage;
    return code;
}

} // namespace pelizo::cli

int main(int argc, char** argv) { return pelizo::cli::run(argc, argv); }
