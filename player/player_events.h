// The player's answers to the browser's events: the browser created, a page
// asking for a new window, a frame loading (the one fallback to the built-in
// parse service), the main page's load progress and end, and what its video
// does, which the player window shows.
#pragma once

#include "browser/binding/binding.h"

#include <string>

namespace pelizo {

void onBrowserCreated(browser::Browser& browser);
int onNewWindow(browser::Browser& browser, const std::string& target);
int onFrameEvent(browser::BrowserFrame& frame, const std::string& parsePrefix);
void onLoadProgress(browser::Browser& browser, int progress);
void onLoadEnd(browser::Browser& browser, browser::BrowserEventHandler::LoadEnd end, const std::string& error);
void onMedia(browser::Browser& browser, const browser::MediaReport& report);

// The target of the latest pop-up of any page this run ("" before the first).
std::string lastPopupAddress();

// The episode the player loads now: the built-in service's page when the
// fallback comes before any pop-up.
void setPlayingEpisode(const std::string& episodeAddress);

// Hands these routines to the binding's event handler, with no pop-up seen yet; `parsePrefix` is the
// built-in parse service of the one fallback.
void installPlayerRoutines(const std::string& parsePrefix);

} // namespace pelizo
