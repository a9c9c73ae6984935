// The browser the launcher starts and the client takes: the hand-off's text, and
// a real child passed through the variable within one process, as across exec.
#include "engines/chromium/early_browser.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/environment.h"
#include "engines/chromium/browser_launch.h"
#include "engines/chromium/browser_log.h"
#include "engines/chromium/chromium_process.h"

namespace quill::host::test {
namespace {

TEST(EarlyBrowserHandOff, ReadsBackWhatItWritesAndNothingElse) {
    const EarlyBrowserHandOff written{4321, 7, 8, 9, 10, 18446744073709551615ull};
    const auto read = parseHandOff(formatHandOff(written));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pid, 4321);
    EXPECT_EQ(read->toBrowser, 7);
    EXPECT_EQ(read->fromBrowser, 8);
    EXPECT_EQ(read->logFile, 9);
    EXPECT_EQ(read->logOutput, 10);
    EXPECT_EQ(read->commandLine, 18446744073709551615ull);
    EXPECT_TRUE(parseHandOff("4321:7:8:-1:-1:5")) << "without a log";

    for (const char* bad : {
             "",
             "4321:7:8:9:10",
             "4321:7:8:9:10:5:6",
             "4321:7:8:9:10:",
             ":7:8:9:10:5",
             "4321:7:8:9:10:x",
             "4321:7:8:9:10: 5",
             "4321:+7:8:9:10:5",
             "4321:7:8:9:10:-5",
             "1:7:8:9:10:5",     // never init
             "0:7:8:9:10:5",     // no process
             "4321:2:8:9:10:5",  // a standard stream
             "4321:7:7:9:10:5",  // one descriptor twice
             "4321:7:8:9:-1:5",  // half a log
             "4321:7:8:8:10:5",  // the log on the pipe
             "4321:7:8:9:10:99999999999999999999",
         }) {
        EXPECT_FALSE(parseHandOff(bad)) << bad;
    }
}

TEST(EarlyBrowserHandOff, NamesTheCommandLineArgumentByArgument) {
    EXPECT_EQ(commandLineDigest({"chromium", "--app=x"}),
              commandLineDigest({"chromium", "--app=x"}));
    EXPECT_NE(commandLineDigest({"chromium", "--app=x"}),
              commandLineDigest({"chromium", "--app=y"}));
    // Where one argument ends counts.
    EXPECT_NE(commandLineDigest({"ab", "c"}), commandLineDigest({"a", "bc"}));
    EXPECT_NE(commandLineDigest({"a"}), commandLineDigest({"a", ""}));
}

TEST(WindowFrame, ReadsBackWhatItWritesAndNothingElse) {
    const WindowFrame frame{4, 56};
    EXPECT_EQ(parseWindowFrame(formatWindowFrame(frame)), frame);
    EXPECT_EQ(parseWindowFrame("0 0"), (WindowFrame{0, 0}));
    EXPECT_EQ(parseWindowFrame("999 999\n"), (WindowFrame{999, 999}));
    for (const char* bad :
         {"", "56", "0 56 1", "0  56", "-1 56", "0 1000", "0 56\n\n", "a b", " 0 56", "0 56 "}) {
        EXPECT_FALSE(parseWindowFrame(bad)) << bad;
    }
}

std::string logText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

bool closesOnExec(const UniqueFd& fd) {
    return (fcntl(fd.get(), F_GETFD) & FD_CLOEXEC) != 0;
}

class EarlyBrowserPassed : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(::mkdtemp(folder_), nullptr);
        logPath_ = std::string(folder_) + "/chromium.log";
    }
    void TearDown() override {
        unsetenv(kEarlyBrowserVariable);
        std::filesystem::remove_all(folder_);
    }

    char folder_[40] = "/tmp/quill-early-browser-XXXXXX";
    std::string logPath_;
};

// Passes what the launcher started on, as exec would: through the variable alone.
std::optional<EarlyBrowser> passedOn(const std::vector<std::string>& argv,
                                     const std::string& logPath) {
    auto started = EarlyBrowser::start(argv, logPath);
    EXPECT_TRUE(started) << started.error().message;
    if (!started) return std::nullopt;
    auto value = std::move(*started).passOn();
    EXPECT_TRUE(value) << value.error().message;
    if (!value) return std::nullopt;
    setenv(kEarlyBrowserVariable, value->c_str(), 1);
    return EarlyBrowser::take();
}

std::string readAll(const UniqueFd& fd) {
    std::string text;
    char buffer[256];
    ssize_t got;
    while ((got = ::read(fd.get(), buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

// What the launcher starts reaches the client whole: the same child with its
// pipe (commands in on its fd 3, answers out on its fd 4), its output in the
// log, its end followed; and nothing of the variable is left for what the
// client starts later.
TEST_F(EarlyBrowserPassed, TheClientTakesTheBrowserWithItsPipeAndLog) {
    const std::vector<std::string> argv = {
        "/bin/sh", "-c", "echo started >&2; read line <&3; echo \"answer $line\" >&4"};
    auto taken = passedOn(argv, logPath_);
    ASSERT_TRUE(taken);
    EXPECT_FALSE(readEnvironmentVariable(kEarlyBrowserVariable));
    EXPECT_TRUE(taken->startedWith(argv));
    EXPECT_FALSE(taken->startedWith({"/bin/sh", "-c", "other"}));
    EXPECT_TRUE(closesOnExec(taken->process().toBrowser()));
    EXPECT_TRUE(closesOnExec(taken->process().fromBrowser()));

    const std::string command = "hello\n";
    ASSERT_EQ(::write(taken->process().toBrowser().get(), command.data(), command.size()),
              static_cast<ssize_t>(command.size()));
    UniqueFd log = taken->takeLogFile();
    ASSERT_TRUE(log);
    auto followed = BrowserLog::adopt(std::move(log));
    followed->follow(taken->takeLogOutput());
    SpawnedBrowser& spawned = taken->process();
    UniqueFd answers(::dup(spawned.fromBrowser().get()));
    std::optional<std::string> ended;
    auto process = ChromiumProcess::adopt(std::move(spawned),
                                          [&](std::string what) { ended = std::move(what); });
    EXPECT_EQ(readAll(answers), "answer hello\n");
    while (!ended || logText(logPath_).empty() || g_main_context_pending(nullptr)) {
        g_main_context_iteration(nullptr, TRUE);
    }
    EXPECT_TRUE(ended->ends_with("exited with status 0")) << *ended;
    EXPECT_EQ(logText(logPath_), "started\n");
}

// The variable is the client's word only for a child of its own with the pipe's
// descriptors open: anything else leaves it to start its own browser.
TEST_F(EarlyBrowserPassed, TakesNothingThatIsNotAChildWithItsPipe) {
    EXPECT_FALSE(EarlyBrowser::take()) << "no variable";
    const std::string notOurs = std::to_string(getppid()) + ":7:8:-1:-1:1";
    for (const std::string& value : {std::string("garbage"), notOurs}) {
        setenv(kEarlyBrowserVariable, value.c_str(), 1);
        EXPECT_FALSE(EarlyBrowser::take()) << value;
        EXPECT_FALSE(readEnvironmentVariable(kEarlyBrowserVariable)) << value;
    }

    // A child of ours whose pipe is not there: it is ended, not left behind.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pause();
        _exit(0);
    }
    const std::string closedPipe = std::to_string(child) + ":998:999:-1:-1:1";
    setenv(kEarlyBrowserVariable, closedPipe.c_str(), 1);
    EXPECT_FALSE(EarlyBrowser::take());
    siginfo_t info{};
    EXPECT_EQ(waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG), -1)
        << "reaped already";
    EXPECT_EQ(errno, ECHILD);
}

// A browser started for another command line (the client's first window is not
// the launcher's) is ended when dropped.
TEST_F(EarlyBrowserPassed, ABrowserDroppedUntakenIsEnded) {
    auto taken = passedOn({"/bin/sleep", "60"}, logPath_);
    ASSERT_TRUE(taken);
    const pid_t pid = taken->process().pid();
    taken.reset();
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

}  // namespace
}  // namespace quill::host::test
