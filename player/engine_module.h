// The browser library as a module of its own. Opening it at start-up only
// settles where it is and what Qt must know before the application object
// exists; the module (and with it Qt WebEngine) is loaded the first time the
// engine is needed, when the player initialises the library. Until then
// the program carries none of the engine's code, memory or start-up work,
// and every entry point answers as an absent library does.
#pragma once

#include "browser/engine_command_line.h"
#include "browser/library_interface.h"

#include <memory>
#include <string>
#include <vector>

namespace pelizo::browser {

class EngineModuleLibrary : public ForwardingLibrary {
public:
    // `candidates`: paths of the module, the first that exists is taken.
    explicit EngineModuleLibrary(std::vector<std::string> candidates);
    ~EngineModuleLibrary() override;

    // True once the module has been loaded.
    bool loaded() const { return library_ != nullptr; }

    // Raises the command-line event (event 1) to `handler`, and puts the
    // switches it added after `userFlags` (those the user gave the engine),
    // with the interface language, where the engine reads them when it
    // starts. Call it at start-up, on the UI thread, before any other thread
    // runs: the engine reads its switches from the environment, and writing
    // the environment is safe only while nothing else can read it. Once.
    void settleCommandLine(BrowserEvents& handler, const std::string& userFlags, const std::string& locale);

    // Settled here without the engine.
    void OpenInstaller(const std::string& folder, const std::string& file) override;
    // These three need the engine: the first of them loads it.
    std::int64_t elibVersion() override;
    void elibBasisInterface(std::int64_t version, const BrowserSettings* settings, BrowserEvents* handler,
                            std::int64_t reserved) override;
    std::int64_t elibCreateBrowser(const std::string& address, int parentWindow, int reserved1, int reserved2, int left,
                                   int top, int width, int height) override;

    // The engine's command line, served here while the handler fills it.
    std::int64_t elibGetCmdString(std::int64_t commandLine, OutBuffer buffer, std::int64_t size) override;
    std::int64_t elibHasCmdSwitchs(std::int64_t commandLine) override;
    std::int64_t elibHasCmdSwitch(std::int64_t commandLine, const std::string& name) override;
    std::int64_t elibGetCmdSwitchValue(std::int64_t commandLine, const std::string& name, OutBuffer buffer,
                                       std::int64_t size) override;
    void elibAddCmdAppendSwitch(std::int64_t commandLine, const std::string& name) override;
    void elibAddCmdAppendSwitchWithValue(std::int64_t commandLine, const std::string& name,
                                         const std::string& value) override;

protected:
    // The rest go to the loaded library, or to an absent one before it is
    // there: nothing is prepared then, no browser exists, and they answer 0.
    BrowserLibrary& target() override { return current(); }

private:
    // The loaded library, loading it first; nullptr when it cannot be had.
    BrowserLibrary& load();
    // The loaded library, or an absent one before it is loaded.
    BrowserLibrary& current();
    // The command line being filled, or nullptr.
    EngineCommandLine* commandLineOf(std::int64_t handle);

    struct ModuleHandle {
        void operator()(void* handle) const;
    };
    std::vector<std::string> candidates_;
    std::string installerFolder_;
    std::string installerFile_;
    bool opened_ = false;
    bool tried_ = false;
    // The one command line, filled while its event is raised.
    static constexpr std::int64_t kCommandLineHandle = 1;
    EngineCommandLine commandLine_;
    bool fillingCommandLine_ = false;
    bool commandLineSettled_ = false;
    AbsentLibrary absent_;
    std::unique_ptr<void, ModuleHandle> module_;
    std::unique_ptr<BrowserLibrary> library_;
};

// Where the module is looked for: next to the executable (the build tree),
// then in the installed library folder relative to it.
std::vector<std::string> engineModuleCandidates();

} // namespace pelizo::browser
