#include "ui/engine_module.h"

#include "browser/binding/binding.h"

#include <QCoreApplication>
#include <cstdio>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef PELIZO_ENGINE_MODULE_NAME
#define PELIZO_ENGINE_MODULE_NAME "libpelizo-webengine.so"
#endif
#ifndef PELIZO_ENGINE_MODULE_DIR_FROM_BIN
#define PELIZO_ENGINE_MODULE_DIR_FROM_BIN "../lib/pelizo"
#endif

namespace pelizo::browser {
namespace {

bool isFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

void EngineModuleLibrary::ModuleHandle::operator()(void* handle) const
{
    // Loaded with RTLD_NODELETE: the engine stays mapped until the process
    // ends, as its own exit handlers expect.
    ::dlclose(handle);
}

std::vector<std::string> engineModuleCandidates()
{
    const std::string dir = runDirectory();
    return {dir + "/" PELIZO_ENGINE_MODULE_NAME, dir + "/" PELIZO_ENGINE_MODULE_DIR_FROM_BIN "/" PELIZO_ENGINE_MODULE_NAME};
}

EngineModuleLibrary::EngineModuleLibrary(std::vector<std::string> candidates) : candidates_(std::move(candidates)) {}

EngineModuleLibrary::~EngineModuleLibrary()
{
    library_.reset(); // before the module's handle goes
}

BrowserLibrary* EngineModuleLibrary::load()
{
    if (library_ || tried_)
        return library_.get();
    tried_ = true;
    for (const std::string& path : candidates_) {
        if (!isFile(path))
            continue;
        // Qt WebEngine wants OpenGL contexts shared with its threads. Set at
        // start-up, this attribute makes the application object create a
        // shared context in software at once, which costs start-up time and
        // tens of megabytes for a player that may never open; set here, the
        // engine's own set-up (in the module's entry point) creates it.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        // Lazy binding: only the engine functions actually called get resolved.
        std::unique_ptr<void, ModuleHandle> module(::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE));
        if (!module) {
            std::fprintf(stderr, "pelizo: cannot load the browser module %s: %s\n", path.c_str(), ::dlerror());
            continue;
        }
        auto entry = reinterpret_cast<EngineModuleEntry>(::dlsym(module.get(), kEngineModuleEntry));
        if (!entry)
            continue;
        std::unique_ptr<BrowserLibrary> library;
        entry(library);
        if (!library)
            continue;
        module_ = std::move(module);
        library_ = std::move(library);
        if (opened_)
            library_->call("OpenInstaller", installerArgs_);
        return library_.get();
    }
    std::fprintf(stderr, "pelizo: the browser module %s was not found; the player shows nothing\n",
                 PELIZO_ENGINE_MODULE_NAME);
    return nullptr;
}

CallResult EngineModuleLibrary::call(std::string_view entry, const std::vector<Arg>& args)
{
    if (entry == "OpenInstaller" && !library_) {
        // What the engine needs settled before anything else runs, without
        // loading it: Chromium's sandbox off for the root user, where it
        // cannot start. (Its shared OpenGL context comes when it loads.)
        if (::geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        opened_ = true;
        installerArgs_ = args;
        return {};
    }
    // The engine is needed from the library's initialisation on; before it,
    // no browser exists and every other entry point answers 0.
    const bool needsEngine = entry == "elibVersion" || entry == "elibBasisInterface" || entry == "elibCreateBrowser";
    BrowserLibrary* library = needsEngine ? load() : library_.get();
    return library ? library->call(entry, args) : CallResult{};
}

} // namespace pelizo::browser
