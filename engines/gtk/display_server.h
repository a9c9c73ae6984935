// Which display server the client and its browser draw on: X11 or Wayland. A
// Wayland session with Xwayland offers both; both engines, GTK in the client
// and the browser's processes must agree on one, or the client's menus and
// window lookups look on a server where the browser's window is not.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quill::host {

enum class DisplayServer { X11, Wayland };

inline constexpr char kGdkBackendVariable[] = "GDK_BACKEND";

// The variables the choice reads; empty ones count as unset.
struct DisplayEnvironment {
    std::optional<std::string> waylandDisplay;  // WAYLAND_DISPLAY
    std::optional<std::string> display;         // DISPLAY
    std::optional<std::string> sessionType;     // XDG_SESSION_TYPE
    std::optional<std::string> gdkBackend;      // GDK_BACKEND, the user's pick
};

// GDK_BACKEND's first entry when that server is reachable; else Wayland when the
// session is a Wayland one or offers nothing else; else X11. nullopt when
// neither is named: nothing can show a window then, and GTK's start says so.
std::optional<DisplayServer> chooseDisplayServer(const DisplayEnvironment& environment);

// GDK_BACKEND's value for the server ("x11", "wayland").
std::string_view gdkBackendName(DisplayServer server);

DisplayEnvironment processDisplayEnvironment();

// Makes GTK (and the processes the client starts) use `server`, unless the
// user set GDK_BACKEND. Call before any other thread starts.
void applyDisplayServer(DisplayServer server);

}  // namespace quill::host
