#include "config/app_configuration.h"

#include <gtest/gtest.h>

#include <string>

#include "config/url.h"

namespace quill::config {
namespace {

TEST(AppConfiguration, CompiledInRecord) {
    const auto bundle = buildConfiguration();
    ASSERT_TRUE(bundle.has_value()) << bundle.error().message;
    const AppConfiguration& app = bundle->app;
    EXPECT_EQ(app.productName, "Quillvane");
    EXPECT_EQ(app.version, "0.1.1");
    EXPECT_EQ(app.identifier, "org.quillvane.desktop");
    ASSERT_TRUE(app.frontendOrigin.has_value());
    EXPECT_EQ(*app.frontendOrigin, compiledFrontendOrigin());
    const auto origin = parseUrl(*app.frontendOrigin);
    ASSERT_TRUE(origin.has_value());
    EXPECT_EQ(origin->path, "/");
    EXPECT_EQ(defaultServerOrigin() + "/", *app.frontendOrigin);
    EXPECT_FALSE(app.contentSecurityPolicy.has_value());
    EXPECT_FALSE(app.freezePrototype);

    const PackageRecord& package = bundle->package;
    EXPECT_EQ(package.name, "Quillvane");
    EXPECT_EQ(package.version, (SemanticVersion{0, 1, 1, {}, {}}));
    EXPECT_EQ(formatSemanticVersion(package.version), app.version);
    ASSERT_EQ(package.authors.size(), 1u);
    EXPECT_EQ(package.authors.front().size(), 17u);
    EXPECT_EQ(package.description,
              "Quillvane \xE2\x80\x94 sala de voz, v\xC3\xAD"
              "deo e tela sobre WebRTC");
    EXPECT_EQ(package.description.size(), 53u);
    EXPECT_EQ(package.packageName, "quillvane");
    EXPECT_TRUE(bundle->pageFiles.empty());

    EXPECT_EQ(bundle->access.allowList.size(), 92u);
    EXPECT_EQ(bundle->access.catalogue.size(), 11u);
    EXPECT_FALSE(bundle->access.guardAppCommands);
}

TEST(PagePath, ResolvesAgainstTheFrontendOrigin) {
    AppConfiguration app;
    app.frontendOrigin = "https://sala.quillvane.com.br/";
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"index.html", "https://sala.quillvane.com.br/"},
        {"rooms/lobby.html", "https://sala.quillvane.com.br/rooms/lobby.html"},
        {"./a/../b.html?x=1#y", "https://sala.quillvane.com.br/b.html?x=1#y"},
        {"../../up.html", "https://sala.quillvane.com.br/up.html"},
        {"/abs/index.html", "https://sala.quillvane.com.br/abs/index.html"},
        {"sub/index.html", "https://sala.quillvane.com.br/sub/index.html"},
        {"", "https://sala.quillvane.com.br/"},
        {"//elsewhere.example/x", "https://elsewhere.example/x"},
        {"http://127.0.0.1:9/p", "http://127.0.0.1:9/p"},
    };
    for (const auto& [path, expected] : cases) {
        const auto url = resolvePagePath(app, path);
        ASSERT_TRUE(url.has_value()) << path << ": " << url.error().message;
        EXPECT_EQ(*url, expected) << path;
    }

    const auto bad = resolvePagePath(app, "a b.html");
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().message, "invalid page path `a b.html`: invalid character in URL");

    // Found by fuzzing: a well-formed reference whose result is no URL.
    const auto hostless = resolvePagePath(app, "https:////ev");
    ASSERT_FALSE(hostless.has_value()) << *hostless;
    EXPECT_EQ(hostless.error().message, "invalid page path `https:////ev`: empty host");
}

TEST(PagePath, CompiledOriginAndLocalFallback) {
    const auto bundle = buildConfiguration();
    ASSERT_TRUE(bundle.has_value());
    EXPECT_EQ(resolvePagePath(bundle->app, "index.html"), std::string(compiledFrontendOrigin()));
    EXPECT_EQ(resolvePagePath(bundle->app, "a/b.html"),
              std::string(compiledFrontendOrigin()) + "a/b.html");

    const AppConfiguration withoutOrigin;
    EXPECT_EQ(resolvePagePath(withoutOrigin, "index.html"), pageBase(withoutOrigin));
    EXPECT_EQ(resolvePagePath(withoutOrigin, "a/b.html"), pageBase(withoutOrigin) + "a/b.html");
}

}  // namespace
}  // namespace quill::config
