/*
 * Keeps the installed browser library and its opened flag together in one function-local static,
 * built on first use and shared by every caller.
 */
#include "browser/binding/installed_library.h"

namespace pelizo::browser {
namespace {

struct InstalledLibrary {
    std::unique_ptr<BrowserLibrary> library = std::make_unique<AbsentLibrary>();
    bool opened = false;
};

InstalledLibrary& installed()
{
    static InstalledLibrary slot;
    return slot;
}

} // namespace

BrowserLibrary& browserLibrary() { return *installed().library; }

void installBrowserLibrary(std::unique_ptr<BrowserLibrary> library)
{
    // A null library falls back to an AbsentLibrary, and any replacement counts as not yet opened.
    installed().library = library ? std::move(library) : std::make_unique<AbsentLibrary>();
    installed().opened = false;
}

bool libraryOpened() { return installed().opened; }

void markLibraryOpened() { installed().opened = true; }

} // namespace pelizo::browser
