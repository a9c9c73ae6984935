#include "config/app_configuration.h"

#include "config/default_window_icon.h"
#include "config/url.h"

namespace quill::config {
namespace {

// The application scheme's origin, used as the base when no frontend origin is set.
constexpr const char* kLocalOrigin = "http://quill.localhost/";

// The frontend origin must be a plain http(s) origin: the page is loaded from it and
// the local-page rule compares against it.
Result<void> checkFrontendOrigin(std::string_view text) {
    QUILL_TRY(url, parseUrl(text));
    if (url.scheme != "http" && url.scheme != "https") return fail("scheme is not http or https");
    if (!url.userinfo.empty() || url.path != "/" || url.query || url.fragment) {
        return fail("not an origin followed by \"/\"");
    }
    return {};
}

}  // namespace

const char* compiledFrontendOrigin() {
    return QUILLVANE_FRONTEND_ORIGIN;
}

std::string defaultServerOrigin() {
    std::string origin = compiledFrontendOrigin();
    if (!origin.empty() && origin.back() == '/') origin.pop_back();
    return origin;
}

Result<ConfigurationBundle> buildConfiguration() {
    ConfigurationBundle bundle;
    bundle.app.productName = "Quillvane";
    bundle.app.version = QUILLVANE_VERSION;
    bundle.app.identifier = kAppIdentifier;
    if (auto origin = checkFrontendOrigin(compiledFrontendOrigin()); !origin) {
        return fail("invalid frontend origin `" + std::string(compiledFrontendOrigin()) +
                    "`: " + origin.error().message);
    }
    bundle.app.frontendOrigin = compiledFrontendOrigin();
    bundle.app.bundleIcons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                              "icons/icon.icns", "icons/icon.ico"};
    QUILL_TRY(version, parseSemanticVersion(bundle.app.version));
    bundle.package.name = bundle.app.productName;
    bundle.package.version = std::move(version);
    bundle.package.authors = {"Quillvane authors"};
    bundle.package.description = "Quillvane \u2014 sala de voz, v\u00EDdeo e tela sobre WebRTC";
    bundle.package.packageName = "quillvane";
    bundle.defaultWindowIcon = defaultWindowIcon();
    QUILL_TRY(access, buildAccessControl());
    bundle.access = std::move(access);
    return bundle;
}

std::string pageBase(const AppConfiguration& app) {
    return app.frontendOrigin.value_or(kLocalOrigin);
}

Result<std::string> resolvePagePath(const AppConfiguration& app, const std::string& path) {
    const std::string base = pageBase(app);
    if (path == "index.html") return base;
    auto baseUrl = parseUrl(base);
    if (!baseUrl) return fail("invalid page base `" + base + "`: " + baseUrl.error().message);
    auto resolved = tryResolveReference(*baseUrl, path);
    if (!resolved) return fail("invalid page path `" + path + "`: " + resolved.error().message);
    // A reference can be well formed and still resolve to no usable URL, such as
    // "https:////x" (an https URL without a host): the result must parse too.
    std::string url = resolved->serialize();
    if (auto checked = parseUrl(url); !checked) {
        return fail("invalid page path `" + path + "`: " + checked.error().message);
    }
    return url;
}

}  // namespace quill::config
