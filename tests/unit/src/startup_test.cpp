// The start-up road with a fake platform in place of the window system.
#include "src/lib/startup.h"

#include <gtest/gtest.h>

#include <string_view>

#include "base/environment.h"
#include "src/lib/main_window.h"
#include "tests/support/page_requests.h"

namespace quill::startup {
namespace {

// Runs the first-ready hook at once and records the windows it is asked for.
class FakePlatform final : public host::Platform {
  public:
    // Asks the host scheme at once, as an engine may before the bridge exists.
    explicit FakePlatform(host::WindowLifecycle& windows) : Platform(windows) { askTheHost(); }

    Result<void> createWindow(const host::NativeWindowSpec& windowSpec) override {
        if (failCreation) return fail("the native window could not be created");
        created.push_back(windowSpec);
        return {};
    }
    void run(std::function<void()> firstReady) override {
        ++runs;
        firstReady();
        askTheHost();
        // Close every window the setup opened, as a user would.
        if (!quitCalled) {
            for (const auto& windowSpec : created) reportWindowDestroyed(windowSpec.label);
        }
    }
    void quit() override { quitCalled = true; }
    void showFailure(const std::string& message) override { shown.push_back(message); }
    void post(std::function<void()> task) override { task(); }
    Result<void> evaluateScript(const std::string&, const std::string&,
                                const std::string&) override {
        return {};
    }

    static inline std::vector<host::NativeWindowSpec> created;
    static inline bool failCreation = false;
    static inline bool quitCalled = false;
    static inline int runs = 0;
    static inline std::vector<std::string> shown;  // what the user was shown
    // The status each page request was answered with, in order.
    static inline std::vector<int> answers;

  private:
    void askTheHost() {
        host::PageResponse response{0, {}, {}};
        pages().schemeRequest(test_support::schemeRequest("main", "ipc", "GET", "/ping"),
                              test_support::respondInto(response));
        answers.push_back(response.status);
    }
};

host::PlatformFactory fakeFactory() {
    return [](host::WindowLifecycle& windows,
              const config::ConfigurationBundle&) -> Result<std::unique_ptr<host::Platform>> {
        return std::make_unique<FakePlatform>(windows);
    };
}

class StartupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FakePlatform::created.clear();
        FakePlatform::failCreation = false;
        FakePlatform::quitCalled = false;
        FakePlatform::runs = 0;
        FakePlatform::shown.clear();
        FakePlatform::answers.clear();
    }
    // What the client wrote to its error stream, one line per message.
    std::string errors;
    host::LineSink errorLines = [this](std::string_view line) { errors.append(line).append("\n"); };
};

TEST_F(StartupTest, AClientThatEndsNormallyShowsNoFailure) {
    StartupSeams seams;
    seams.platformFactory = fakeFactory();
    seams.errors = errorLines;
    EXPECT_EQ(runClient(seams), 0);
    EXPECT_EQ(FakePlatform::shown, std::vector<std::string>{});
}

TEST_F(StartupTest, OpensTheMainWindowAndEndsWithStatusZero) {
    StartupSeams seams;
    seams.platformFactory = fakeFactory();
    seams.errors = errorLines;
    EXPECT_EQ(runClient(seams), 0);
    EXPECT_EQ(errors, "");
    ASSERT_EQ(FakePlatform::created.size(), 1u);
    const auto& windowSpec = FakePlatform::created[0];
    EXPECT_EQ(windowSpec.label, "main");
    EXPECT_EQ(windowSpec.title, "Quillvane");
    EXPECT_EQ(windowSpec.url, config::compiledFrontendOrigin());
    EXPECT_EQ(windowSpec.innerSize.width, 1180);
    EXPECT_EQ(windowSpec.innerSize.height, 800);
    ASSERT_TRUE(windowSpec.minInnerSize);
    EXPECT_EQ(windowSpec.minInnerSize->width, 940);
    EXPECT_EQ(windowSpec.minInnerSize->height, 600);
    ASSERT_FALSE(windowSpec.pageStartScripts.empty());
    // The bootstrap script is the last page-start script.
    EXPECT_EQ(windowSpec.pageStartScripts.back().source.rfind("window.QUILLVANE_SERVER = \"", 0),
              0u);
    EXPECT_EQ(windowSpec.icon != nullptr, true);
    EXPECT_EQ(host::readEnvironmentVariable(kBrowserArgumentsVariable), kBrowserArguments);
}

TEST_F(StartupTest, PageRequestsAreAnsweredBeforeAndAfterTheBridgeExists) {
    StartupSeams seams;
    seams.platformFactory = fakeFactory();
    seams.errors = errorLines;
    EXPECT_EQ(runClient(seams), 0);
    // Before the bridge: not found, never left hanging. After: the bridge's own
    // answer to a GET on its call scheme, straight from the platform.
    EXPECT_EQ(FakePlatform::answers, (std::vector<int>{404, 405}));
}

TEST_F(StartupTest, ReplacesAnInheritedBrowserArgumentsValue) {
    // Through the host's own environment calls: on Windows the C runtime keeps a
    // copy of the environment that the engine never sees.
    ASSERT_TRUE(host::setEnvironmentVariable(kBrowserArgumentsVariable, "--inherited-flag"));
    StartupSeams seams;
    seams.platformFactory = fakeFactory();
    seams.errors = errorLines;
    EXPECT_EQ(runClient(seams), 0);
    EXPECT_EQ(host::readEnvironmentVariable(kBrowserArgumentsVariable), kBrowserArguments);
}

TEST_F(StartupTest, SetupFailureEndsWithTheSetupMessage) {
    StartupSeams seams;
    seams.platformFactory = fakeFactory();
    seams.errors = errorLines;
    seams.setupStep = [](host::App&) -> Result<void> { return fail("no engine here"); };
    EXPECT_NE(runClient(seams), 0);
    EXPECT_EQ(errors, "Failed to setup app: error encountered during setup hook: no engine here\n");
    EXPECT_TRUE(FakePlatform::quitCalled);
    // The platform shows the same text, for a program without a console.
    EXPECT_EQ(FakePlatform::shown, std::vector<std::string>{"Failed to setup app: error "
                                                            "encountered during setup hook: no "
                                                            "engine here"});
}

TEST_F(StartupTest, WindowCreationFailureIsTheSetupError) {
    FakePlatform::failCreation = true;
    StartupSeams seams;
    seams.platformFactory = fakeFactory();
    seams.errors = errorLines;
    EXPECT_NE(runClient(seams), 0);
    EXPECT_EQ(errors,
              "Failed to setup app: error encountered during setup hook: the native window could "
              "not be created\n");
}

TEST_F(StartupTest, ShellBuildFailureNamesTheDiagnostic) {
    StartupSeams seams;
    seams.platformFactory = [](host::WindowLifecycle&, const config::ConfigurationBundle&)
        -> Result<std::unique_ptr<host::Platform>> { return fail("no display"); };
    seams.errors = errorLines;
    EXPECT_NE(runClient(seams), 0);
    EXPECT_EQ(errors, "error while running the application: no display\n");
}

TEST_F(StartupTest, SetupRunsOnceAndRefusesASecondMainWindow) {
    int calls = 0;
    std::optional<Error> second;
    StartupSeams seams;
    seams.platformFactory = fakeFactory();
    seams.errors = errorLines;
    seams.setupStep = [&](host::App& app) -> Result<void> {
        ++calls;
        auto request = mainWindowRequest(app.configuration().app, "void 0;");
        if (auto first = app.createWindow(request); !first) return first;
        if (auto again = app.createWindow(request); !again) second = again.error();
        return {};
    };
    EXPECT_EQ(runClient(seams), 0);
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->message, "a window with label `main` already exists");
    EXPECT_EQ(FakePlatform::created.size(), 1u);
}

}  // namespace
}  // namespace quill::startup
