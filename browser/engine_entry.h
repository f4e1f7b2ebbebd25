// The browser module's boundary: what the program lends the module, and the
// module's one entry point. Nothing else passes between them; the module
// resolves no symbol of the program.
#pragma once

#include "browser/library_interface.h"

#include <memory>
#include <string>
#include <string_view>

class QWidget;

namespace pelizo::browser {

// The program's services the library needs: the code page 936 conversions
// (its texts are code page 936, Qt's are not) and the window handles by which
// the binding names the windows browsers live in, and where the steps of the
// engine's start are told.
struct EngineHost {
    std::string (*gbkToUtf8)(std::string_view gbk) = nullptr;
    std::string (*utf8ToGbk)(std::string_view utf8) = nullptr;
    int (*windowHandleOf)(QWidget* widget) = nullptr;
    QWidget* (*widgetOfHandle)(int handle) = nullptr;
    // A step of the engine's start reached (the program may print when).
    void (*milestone)(const char* step) = nullptr;
};

// The module's entry point, looked up by this name: makes the library over
// the engine, which uses `host` for as long as it lives.
inline constexpr const char* kEngineModuleEntry = "pelizoMakeBrowserLibrary";
using EngineModuleEntry = void (*)(const EngineHost& host, std::unique_ptr<BrowserLibrary>& out);

} // namespace pelizo::browser
