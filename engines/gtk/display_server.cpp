/*
 * Picks X11 or Wayland from the environment and passes the pick to GTK through GDK_BACKEND.
 * Reading the variables, deciding and writing are separate steps, so the decision depends on its
 * argument alone.
 */
#include "engines/gtk/display_server.h"

#include <cstdlib>

#include "base/environment.h"

namespace quill::host {
namespace {

bool named(const std::optional<std::string>& value) {
    return value && !value->empty();
}

}  // namespace

std::optional<DisplayServer> chooseDisplayServer(const DisplayEnvironment& environment) {
    const bool wayland = named(environment.waylandDisplay);
    const bool x11 = named(environment.display);
    if (named(environment.gdkBackend)) {
        const std::string& backends = *environment.gdkBackend;
        // Without a comma, find() gives npos and the whole value is taken. An entry that is
        // neither server, or whose server is not named, falls through to the session rules.
        const std::string first = backends.substr(0, backends.find(','));
        if (first == "wayland" && wayland) return DisplayServer::Wayland;
        if (first == "x11" && x11) return DisplayServer::X11;
    }
    // With both servers named and a session type of "x11" or none, this fails and X11 is chosen.
    if (wayland && (environment.sessionType == "wayland" || !x11)) return DisplayServer::Wayland;
    if (x11) return DisplayServer::X11;
    return std::nullopt;
}

std::string_view gdkBackendName(DisplayServer server) {
    return server == DisplayServer::Wayland ? "wayland" : "x11";
}

DisplayEnvironment processDisplayEnvironment() {
    return DisplayEnvironment{
        readEnvironmentVariable("WAYLAND_DISPLAY"), readEnvironmentVariable("DISPLAY"),
        readEnvironmentVariable("XDG_SESSION_TYPE"), readEnvironmentVariable(kGdkBackendVariable)};
}

void applyDisplayServer(DisplayServer server) {
    setenv(kGdkBackendVariable, std::string(gdkBackendName(server)).c_str(), /*overwrite=*/0);
}

}  // namespace quill::host
