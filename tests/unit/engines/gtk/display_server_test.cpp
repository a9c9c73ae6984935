// Which display server the client and its browser use, from the session's variables.
#include "engines/gtk/display_server.h"

#include <gtest/gtest.h>

namespace quill::host {
namespace {

// A usable GDK_BACKEND decides first, then the session type, then which display variables are set.
// A preference whose server has no display variable is passed over: GDK_BACKEND=x11 without
// DISPLAY still gives Wayland.
TEST(ChooseDisplayServer, FollowsTheSessionThenWhatIsReachable) {
    constexpr auto X11 = DisplayServer::X11;
    constexpr auto Wayland = DisplayServer::Wayland;
    struct Case {
        const char* name;
        DisplayEnvironment environment;  // WAYLAND_DISPLAY, DISPLAY, XDG_SESSION_TYPE, GDK_BACKEND
        // No value when neither display variable is set, even if the session type says `wayland`.
        std::optional<DisplayServer> expected;
    };
    // Where both servers are reachable, these rows give Wayland only if the session or GDK_BACKEND
    // asks for it: type `tty` with wayland-0 and :0 gives X11, and adding GDK_BACKEND=wayland,x11
    // turns that into Wayland.
    const Case cases[] = {
        {"X11 session", {{}, ":0", "x11", {}}, X11},
        {"X server only, no session type", {{}, ":0", {}, {}}, X11},
        {"Wayland session with Xwayland", {"wayland-0", ":0", "wayland", {}}, Wayland},
        {"Wayland session without Xwayland", {"wayland-0", {}, "wayland", {}}, Wayland},
        // A compositor started from a console: the session type is "tty".
        {"compositor from a console, no Xwayland", {"wayland-0", {}, "tty", {}}, Wayland},
        {"compositor from a console, with Xwayland", {"wayland-0", ":0", "tty", {}}, X11},
        {"empty values count as unset", {"", ":0", "wayland", ""}, X11},
        {"the user's GDK_BACKEND first", {"wayland-0", ":0", "wayland", "x11"}, X11},
        {"the first of a GDK_BACKEND list", {"wayland-0", ":0", "tty", "wayland,x11"}, Wayland},
        {"a GDK_BACKEND that cannot be reached", {"wayland-0", {}, "wayland", "x11"}, Wayland},
        {"an unknown GDK_BACKEND", {"wayland-0", ":0", "x11", "broadway"}, X11},
        {"nothing to draw on", {{}, {}, "wayland", {}}, std::nullopt},
        {"nothing at all", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chooseDisplayServer(c.environment), c.expected) << c.name;
    }
}

TEST(ChooseDisplayServer, NamesTheServerAsGdkDoes) {
    // These are the lower-case spellings GDK_BACKEND itself takes.
    EXPECT_EQ(gdkBackendName(DisplayServer::Wayland), "wayland");
    EXPECT_EQ(gdkBackendName(DisplayServer::X11), "x11");
}

}  // namespace
}  // namespace quill::host
