// The global state the windows share, created at start-up and released by
// the exit routine.
//
// Everything but the atomics is read and written on the user-interface
// thread only; workers receive copies of what they need and hand their
// results back to that thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace pelizo {

// What the program keeps for the whole run and the windows share: the parse
// interfaces and the latest version from the configuration file, where the
// library's listing stands, and the player's browser. Titles, addresses and
// episodes are not kept here: they travel as values (TitleRef, PlayRequest)
// from the window that found them to the one that shows them.
struct AppState {
    std::vector<std::string> InterfaceList;
    std::string latestVersion;

    std::atomic<int> currentPage{0};
    std::atomic<int> pageCount{0};
    int listingCategory = 0;
    std::string typeCode;
    std::string yearCode;
    std::atomic<bool> listLoading{false};

    // The live browser's window handle, which the browser's events write.
    std::atomic<int> browserWindowHandle{0};
    // The one fallback to the built-in parse service has been made.
    std::atomic<bool> fallbackUsed{false};
};

// Creates the global state (replacing any earlier one).
void createGlobalState();
// The exit routine: releases everything the global state holds.
void releaseGlobalState();
// The state between createGlobalState and releaseGlobalState; anywhere else
// the program stops with a message.
AppState& appState();

} // namespace pelizo
