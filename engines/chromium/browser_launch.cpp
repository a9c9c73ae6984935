#include "engines/chromium/browser_launch.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace

Result<BrowserLaunchPlan> planBrowserLaunch(const BrowserLaunchInputs& inputs) {
    // The profile lives in the client's data folder, beside WebKitGTK's data.
    GCharPtr profile(
        g_build_filename(g_get_user_data_dir(), inputs.identifier.c_str(), "chromium", nullptr));
    if (g_mkdir_with_parents(profile.get(), 0700) != 0) {
        return fail(std::string("cannot create the profile folder ") + profile.get() + ": " +
                    g_strerror(errno));
    }
    // Its own chatter goes to a log beside the profile, not to the terminal.
    GCharPtr log(g_build_filename(g_get_user_data_dir(), inputs.identifier.c_str(), "chromium.log",
                                  nullptr));
    BrowserLaunchPlan plan;
    plan.profileFolder = profile.get();
    plan.logPath = log.get();
    plan.runningAsRoot = geteuid() == 0;
    const ChromiumLaunch launch{inputs.executable,
                                plan.profileFolder,
                                inputs.width,
                                inputs.height,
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
