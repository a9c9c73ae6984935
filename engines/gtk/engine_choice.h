// Which web engine the Linux client runs on: WebKitGTK in-process, or the
// system's Chromium driven over the DevTools protocol. The rules are pure; the
// caller supplies the environment and how executables are found.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quill::host {

enum class Engine { WebKitGtk, Chromium };

inline constexpr char kEngineVariable[] = "QUILLVANE_ENGINE";
inline constexpr char kChromiumVariable[] = "QUILLVANE_CHROMIUM";
// Looked up on PATH in this order when QUILLVANE_CHROMIUM is not set.
inline constexpr std::string_view kChromiumNames[] = {"chromium", "chromium-browser"};

// Without QUILLVANE_ENGINE, Chromium is chosen when one is found: WebKitGTK as
// distributions build it has no WebRTC, so only Chromium can hold a call.
inline constexpr bool kChromiumWhenFound = true;

struct EngineChoice {
    Engine engine = Engine::WebKitGtk;
    std::string chromium;  // the browser's executable, for Engine::Chromium
    // Chromium chosen by the client itself (QUILLVANE_ENGINE unset): a browser
    // that does not come up leaves the client on WebKitGTK, not ended.
    bool webKitGtkWhenBrowserFails = false;
};

struct EngineEnvironment {
    std::optional<std::string> engine;    // QUILLVANE_ENGINE
    std::optional<std::string> chromium;  // QUILLVANE_CHROMIUM
    // The executable's full path: a name with a "/" as it stands, any other on
    // PATH; nullopt when there is no executable file there.
    std::function<std::optional<std::string>(std::string_view name)> findExecutable;
};

// The engine to start, or the start-up error that explains why none can be.
// Empty variables count as unset.
Result<EngineChoice> chooseEngine(const EngineEnvironment& environment,
                                  bool chromiumWhenFound = kChromiumWhenFound);

// The one line on standard error when the client goes on with WebKitGTK
// because the browser it chose by itself did not come up.
std::string webKitGtkFallbackLine(std::string_view browser, std::string_view why);

// The process's own environment and PATH.
EngineEnvironment processEngineEnvironment();

}  // namespace quill::host
