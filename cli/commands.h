// The scraper commands of pelizo-cli. Each takes its arguments in code page
// 936, prints one JSON value and returns the exit code: 0 something found,
// 1 empty result, 2 bad arguments.
#pragma once

#include "app/settings.h"

#include <string>
#include <vector>

namespace pelizo::cli {

int listingCommand(const Settings& settings, const std::vector<std::string>& args);
int searchCommand(const Settings& settings, const std::vector<std::string>& args);
int filmCommand(const Settings& settings, const std::vector<std::string>& args);
int seriesCommand(const Settings& settings, const std::vector<std::string>& args);
// history [--clear]: the watch history below the data folder, or erased.
int historyCommand(const Settings& settings, const std::vector<std::string>& args);
// lines: each line's recent attempts and their record, from the same file.
int linesCommand(const Settings& settings, const std::vector<std::string>& args);
// sources [--test]: the five sources in force and where each came from; with
// --test, the listing, search and details checks of the sources page
// (0 all well, 1 one failed).
int sourcesCommand(const Settings& settings, const std::vector<std::string>& args);

// pelizo-cli image FILE [--proc NAME]... [--call NAME] [--occupy-preferred]:
// its arguments as given (UTF-8; export names are bytes); 0 loaded,
// 1 not loaded, 2 bad arguments or an unreadable file.
int imageCommand(const std::vector<std::string>& args);

} // namespace pelizo::cli
