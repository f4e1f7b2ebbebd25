// The history file as the CLI reads it: below the data folder, opened to
// read only, whatever state it is in.
#pragma once

#include "app/settings.h"
#include "history/history_store.h"

#include <memory>
#include <string>

namespace pelizo::cli {

// False, said on stderr, when the file's folder is not this user's own:
// nothing there is `notDone` ("read", "removed").
bool ownHistoryFolder(const Settings& settings, const char* notDone);
// The file opened to read (the caller has made the application object Qt
// SQL needs); null when there is none, or it cannot be read (said on stderr).
std::unique_ptr<HistoryStore> openHistoryToRead(const Settings& settings);
// A JSON number with three decimals; null for one that is not finite.
std::string number(double value);

} // namespace pelizo::cli
