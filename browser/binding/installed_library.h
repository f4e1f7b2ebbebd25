// The browser library the binding talks to, installed once at start-up (or
// by a test), and whether it has been opened.
#pragma once

#include "browser/library_interface.h"

#include <memory>

namespace pelizo::browser {

// Until a library is installed, an AbsentLibrary answers every call.
BrowserLibrary& browserLibrary();
void installBrowserLibrary(std::unique_ptr<BrowserLibrary> library);
// Whether the installed library has been opened (OpenInstaller was called on
// it); a newly installed library has not.
bool libraryOpened();
void markLibraryOpened();

} // namespace pelizo::browser
