#include "player/engine_module.h"

#include "app/timings.h"
#include "browser/binding/binding.h"
#include "browser/engine_entry.h"
#include "player/window_handles.h"
#include "text/codepage.h"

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
    return {dir + "/" PELIZO_ENGINE_MODULE_NAME,
            dir + "/" PELIZO_ENGINE_MODULE_DIR_FROM_BIN "/" PELIZO_ENGINE_MODULE_NAME};
}

EngineModuleLibrary::EngineModuleLibrary(std::vector<std::string> candidates) : candidates_(std::move(candidates)) {}

EngineModuleLibrary::~EngineModuleLibrary()
{
    library_.reset(); // before the module's handle goes
}

BrowserLibrary& EngineModuleLibrary::load()
{
    if (library_ || tried_)
        return current();
    tried_ = true;
    // Steps are told only when timings are on: watching for them costs.
    static const EngineHost host{gbkToUtf8, utf8ToGbk, windowHandleOf, widgetOfHandle,
                                 timingsEnabled() ? reportEngineMilestone : nullptr};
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
        reportEngineMilestone("engine module mapped");
        auto entry = reinterpret_cast<EngineModuleEntry>(::dlsym(module.get(), kEngineModuleEntry));
        if (!entry)
            continue;
        std::unique_ptr<BrowserLibrary> library;
        entry(host, library);
        if (!library)
            continue;
        reportEngineMilestone("engine module set up");
        module_ = std::move(module);
        library_ = std::move(library);
        if (opened_)
            library_->OpenInstaller(installerFolder_, installerFile_);
        return *library_;
    }
    std::fprintf(stderr, "pelizo: the browser module %s was not found; the player shows nothing\n",
                 PELIZO_ENGINE_MODULE_NAME);
    return current();
}

BrowserLibrary& EngineModuleLibrary::current() { return library_ ? *library_ : absent_; }

void EngineModuleLibrary::OpenInstaller(const std::string& folder, const std::string& file)
{
    if (library_) {
        library_->OpenInstaller(folder, file);
        return;
    }
    // What the engine needs settled before anything else runs, without
    // loading it: Chromium's sandbox off for the root user, where it cannot
    // start. (Its shared OpenGL context comes when it loads.)
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    opened_ = true;
    installerFolder_ = folder;
    installerFile_ = file;
}

std::int64_t EngineModuleLibrary::elibVersion() { return load().elibVersion(); }

void EngineModuleLibrary::elibBasisInterface(std::int64_t version, const BrowserSettings* settings,
                                             BrowserEvents* handler, std::int64_t reserved)
{
    load().elibBasisInterface(version, settings, handler, reserved);
}

std::int64_t EngineModuleLibrary::elibCreateBrowser(const std::string& address, int parentWindow, int reserved1,
                                                    int reserved2, int left, int top, int width, int height)
{
    return load().elibCreateBrowser(address, parentWindow, reserved1, reserved2, left, top, width, height);
}

} // namespace pelizo::browser
