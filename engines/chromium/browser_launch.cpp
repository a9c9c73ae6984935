#include "engines/chromium/browser_launch.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "config/url.h"
#include "engines/chromium/chromium_arguments.h"
#include "engines/chromium/host_scheme_requests.h"
#include "engines/gtk/gobject_ptr.h"

namespace quill::host {
namespace {

// The configured page's host, or nothing.
std::string pageHost(const std::optional<std::string>& frontendOrigin) {
    if (!frontendOrigin) return {};
    auto origin = config::parseUrl(*frontendOrigin);
    return origin ? origin->host : std::string();
}

// No frame is larger than this; a value past it is not the browser's.
constexpr std::int64_t kFrameBound = 999;

}  // namespace

std::optional<WindowFrame> parseWindowFrame(std::string_view text) {
    if (text.ends_with('\n')) text.remove_suffix(1);
    const auto space = text.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const auto number = [](std::string_view field) -> std::optional<std::int64_t> {
        std::int64_t value = 0;
        const char* last = field.data() + field.size();
        const auto [at, error] = std::from_chars(field.data(), last, value);
        if (field.empty() || error != std::errc() || at != last || value < 0 ||
            value > kFrameBound) {
            return std::nullopt;
        }
        return value;
    };
    const auto width = number(text.substr(0, space));
    const auto height = number(text.substr(space + 1));
    if (!width || !height) return std::nullopt;
    return WindowFrame{*width, *height};
}

std::string formatWindowFrame(const WindowFrame& frame) {
    return std::to_string(frame.width) + " " + std::to_string(frame.height) + "\n";
}

void keepWindowFrame(const std::string& framePath, const WindowFrame& frame) {
    const std::string text = formatWindowFrame(frame);
    // Written whole or not at all: the next plan never reads half a file.
    (void)g_file_set_contents(framePath.c_str(), text.c_str(), static_cast<gssize>(text.size()),
                              nullptr);
}

Result<BrowserLaunchPlan> planBrowserLaunch(const BrowserLaunchInputs& inputs) {
    // The profile lives in the client's data folder, beside WebKitGTK's data; its own
    // chatter goes to a log beside the profile, not to the terminal.
    GCharPtr folder(g_build_filename(g_get_user_data_dir(), inputs.identifier.c_str(), nullptr));
    GCharPtr profile(g_build_filename(folder.get(), "chromium", nullptr));
    if (g_mkdir_with_parents(profile.get(), 0700) != 0) {
        return fail(std::string("cannot create the profile folder ") + profile.get() + ": " +
                    g_strerror(errno));
    }
    GCharPtr log(g_build_filename(folder.get(), "chromium.log", nullptr));
    GCharPtr frame(g_build_filename(folder.get(), kWindowFrameFile, nullptr));
    BrowserLaunchPlan plan;
    plan.profileFolder = profile.get();
    plan.logPath = log.get();
    plan.framePath = frame.get();
    plan.runningAsRoot = geteuid() == 0;
    gchar* kept = nullptr;
    gsize keptLength = 0;
    if (g_file_get_contents(plan.framePath.c_str(), &kept, &keptLength, nullptr)) {
        const GCharPtr owned(kept);
        plan.frame = parseWindowFrame(std::string_view(kept, keptLength));
    }
    const WindowFrame added = plan.frame.value_or(WindowFrame{});
    const ChromiumLaunch launch{inputs.executable,
                                plan.profileFolder,
                                static_cast<int>(inputs.width + added.width),
                                static_cast<int>(inputs.height + added.height),
                                plan.runningAsRoot,
#ifdef QUILLVANE_MOCK_CAPTURE_DEVICES
                                true
#else
                                false
#endif
                                ,
                                hostResolverRules(pageHost(inputs.frontendOrigin)),
                                inputs.displayServer};
    plan.argv = chromiumArguments(launch);
    return plan;
}

}  // namespace quill::host
