/*
 * Keeps the installed library in a function-local static pointer that starts as an AbsentLibrary,
 * so browserLibrary always has an object to dereference.
 */
#include "browser/binding/library_interface.h"

namespace pelizo::browser {
namespace {

class AbsentLibrary : public BrowserLibrary {
public:
    // Every entry point answers a zeroed CallResult: integer 0 and real 0.
    CallResult call(std::string_view, const std::vector<Arg>&) override { return {}; }
};

std::unique_ptr<BrowserLibrary>& slot()
{
    static std::unique_ptr<BrowserLibrary> library = std::make_unique<AbsentLibrary>();
    return library;
}

} // namespace

BrowserLibrary& browserLibrary() { return *slot(); }

void installBrowserLibrary(std::unique_ptr<BrowserLibrary> library)
{
    slot() = library ? std::move(library) : std::make_unique<AbsentLibrary>();
}

} // namespace pelizo::browser
