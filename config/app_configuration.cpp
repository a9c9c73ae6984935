#include "config/app_configuration.h"

#include "config/default_window_icon.h"

namespace quill::config {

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
    bundle.app.identifier = "org.quillvane.desktop";
    bundle.app.frontendOrigin = compiledFrontendOrigin();
    bundle.app.bundleIcons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                              "icons/icon.icns", "icons/icon.ico"};
    bundle.package.name = bundle.app.productName;
    bundle.package.version = SemanticVersion{0, 1, 1, {}, {}};
    bundle.package.authors = {"Quillvane authors"};
    bundle.package.description = "Quillvane \u2014 sala de voz, v\u00EDdeo e tela sobre WebRTC";
    bundle.package.packageName = "quillvane";
    bundle.defaultWindowIcon = defaultWindowIcon();
    return bundle;
}

Result<std::string> resolvePagePath(const AppConfiguration& app, const std::string& path) {
    const std::string base = app.frontendOrigin.value_or("http://quill.localhost/");
    if (path == "index.html") return base;
    return fail("unsupported page path: " + path);
}

}  // namespace quill::config
