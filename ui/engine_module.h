// The browser library as a module of its own. Opening it at start-up only
// settles where it is and what Qt must know before the application object
// exists; the module (and with it Qt WebEngine) is loaded the first time the
// engine is needed, when the player initialises the library. Until then
// the program carries none of the engine's code, memory or start-up work.
#pragma once

#include "browser/binding/library_interface.h"

#include <memory>
#include <string>
#include <vector>

namespace pelizo::browser {

class EngineModuleLibrary : public BrowserLibrary {
public:
    // `candidates`: paths of the module, the first that exists is taken.
    explicit EngineModuleLibrary(std::vector<std::string> candidates);
    ~EngineModuleLibrary() override;

    CallResult call(std::string_view entryPoint, const std::vector<Arg>& args) override;

    // True once the module has been loaded.
    bool loaded() const { return library_ != nullptr; }

private:
    BrowserLibrary* load();

    struct ModuleHandle {
        void operator()(void* handle) const;
    };
    std::vector<std::string> candidates_;
    std::vector<Arg> installerArgs_;
    bool opened_ = false;
    bool tried_ = false;
    std::unique_ptr<void, ModuleHandle> module_;
    std::unique_ptr<BrowserLibrary> library_;
};

// Where the module is looked for: next to the executable (the build tree),
// then in the installed library folder relative to it.
std::vector<std::string> engineModuleCandidates();

// The module's one entry point, looked up by this name.
inline constexpr const char* kEngineModuleEntry = "pelizoMakeBrowserLibrary";
using EngineModuleEntry = void (*)(std::unique_ptr<BrowserLibrary>& out);

} // namespace pelizo::browser
