#include "app/app_state.h"

#include <cstdio>
#include <cstdlib>

namespace pelizo {
namespace {

std::unique_ptr<AppState>& slot()
{
    static std::unique_ptr<AppState> state;
    return state;
}

} // namespace

void createGlobalState() { slot() = std::make_unique<AppState>(); }

void releaseGlobalState() { slot().reset(); }

AppState& appState()
{
    // Everything that uses the state runs between its creation and the exit
    // routine: workers are joined before it is released. A use outside that
    // span is a fault of the program, not something to paper over with a
    // fresh state.
    if (!slot()) {
        std::fputs("pelizo: the global state was used before it was created or after it was released\n", stderr);
        std::abort();
    }
    return *slot();
}

} // namespace pelizo
