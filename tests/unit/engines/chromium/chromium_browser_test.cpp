// The browser's start-up handshake and its end: on a scripted browser, and on
// processes that end the way a browser can.
#include "engines/chromium/chromium_browser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engines/chromium/browser_log.h"
#include "engines/chromium/chromium_process.h"
#include "tests/unit/engines/chromium/scripted_browser.h"

namespace quill::host::test {
namespace {

using devtools::Json;

TEST(BrowserEnd, SettlesOnceOnWhatSaysMost) {
    const std::string pipe = "the browser closed its DevTools pipe";
    const std::string crash = "the browser (pid 12) was killed by signal 11 (Segmentation fault)";
    const std::string exit = "the browser (pid 12) exited with status 1";
    struct Case {
        const char* name;
        std::vector<std::string> steps;  // "pipe", "crash", "exit" or "window"
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"exit status alone", {"exit"}, exit},
        // The exit status that comes after the pipe's end says more than it.
        {"pipe, then exit status", {"pipe", "exit"}, exit},
        {"first end stays", {"crash", "pipe", "exit"}, crash},
        // Once the window closed, the browser going is no loss.
        {"window closed first", {"window", "pipe", "exit"}, std::nullopt},
        {"window closed, exit status alone", {"window", "crash"}, std::nullopt},
        {"window closed while waiting for the exit status",
         {"pipe", "window", "exit"},
         std::nullopt},
    };
    for (const auto& c : cases) {
        int lost = 0;
        BrowserEnd end([&] { ++lost; });
        for (const auto& step : c.steps) {
            if (step == "pipe") end.pipeEnded(pipe);
            if (step == "crash") end.exited(crash);
            if (step == "exit") end.exited(exit);
            if (step == "window") end.windowClosed();
        }
        EXPECT_EQ(end.what(), c.expected) << c.name;
        EXPECT_EQ(lost, c.expected ? 1 : 0) << c.name;
    }
}

TEST(BrowserEnd, PutsTheEndDownToThePipeWhenNoExitStatusComes) {
    int lost = 0;
    BrowserEnd end([&] { ++lost; });
    end.pipeEnded("the browser closed its DevTools pipe");
    end.pipeEnded("writing to the browser's DevTools pipe failed: Broken pipe");
    EXPECT_FALSE(end.what());
    while (!end.what()) g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(*end.what(), "the browser closed its DevTools pipe");
    EXPECT_EQ(lost, 1);
}

class Handshake : public testing::Test {
  protected:
    ScriptedBrowser browser;
    BrowserEnd end{[] {}};
    StartupWait startup{browser.client(), end};
};

TEST_F(Handshake, GivesTheAnswersInTheOrderSent) {
    browser.answer("Target.attachToTarget", {{"sessionId", "S1"}});
    // The first command's answer comes last.
    browser.hold("Target.setAutoAttach");
    browser.onCommand("Browser.getWindowForTarget", [&](const SentCommand& command) {
        browser.reply(command, {{"windowId", 3}});
        browser.reply(browser.sent("Target.setAutoAttach").front(), {{"first", true}});
    });
    std::vector<PendingReply> commands;
    commands.push_back(startup.send("Target.setAutoAttach", {{"autoAttach", true}}, ""));
    commands.push_back(startup.send("Target.attachToTarget", {{"targetId", "T"}}, ""));
    commands.push_back(startup.send("Browser.getWindowForTarget", {{"targetId", "T"}}, ""));
    auto replies = startup.awaitReplies(std::move(commands));
    ASSERT_TRUE(replies) << replies.error().message;
    EXPECT_EQ(*replies,
              (std::vector<Json>{{{"first", true}}, {{"sessionId", "S1"}}, {{"windowId", 3}}}));
    EXPECT_TRUE(browser.problems().empty());
}

TEST_F(Handshake, FailsWithTheFirstRefusalInTheOrderSent) {
    browser.refuse("Runtime.enable", "Not allowed");
    browser.refuse("Runtime.addBinding", "Cannot add binding");
    std::vector<PendingReply> commands;
    commands.push_back(startup.send("Page.enable", Json::object(), "S"));
    commands.push_back(startup.send("Runtime.enable", Json::object(), "S"));
    commands.push_back(startup.send("Runtime.addBinding", {{"name", "f"}}, "S"));
    auto replies = startup.awaitReplies(std::move(commands));
    ASSERT_FALSE(replies);
    EXPECT_EQ(replies.error().message, "the browser refused Runtime.enable: Not allowed (-32000)");
}

TEST_F(Handshake, NamesWhatEndedTheBrowserWhenThePipeEndsMidWait) {
    const std::string status = "the browser (pid 12) exited with status 3";
    // The pipe ends first; the exit status follows, as the main loop reports both.
    browser.onCommand("Page.navigate", [&](const SentCommand&) {
        browser.endPipe("the browser closed its DevTools pipe");
        end.pipeEnded("the browser closed its DevTools pipe");
        browser.later([&] { end.exited(status); });
    });
    auto reply = startup.await("Page.navigate", {{"url", "http://127.0.0.1:47801/"}}, "S");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().message, status + " while waiting for Page.navigate");
}

TEST_F(Handshake, StopsWaitingForAnEventOnceTheBrowserHasEnded) {
    browser.onCommand("Target.setDiscoverTargets", [&](const SentCommand&) {
        end.exited("the browser (pid 12) exited with status 1");
    });
    browser.client().send("Target.setDiscoverTargets", {{"discover", true}}, "",
                          [](Result<Json>) {});
    auto waited = startup.waitFor([] { return false; }, "the browser's app window");
    ASSERT_FALSE(waited);
    EXPECT_EQ(
        waited.error().message,
        "the browser (pid 12) exited with status 1 while waiting for the browser's app window");
}

// The process and its pipe: programs that end as a browser can, before it has
// answered anything.
TEST(ChromiumBrowser, ReportsHowTheBrowserEndedDuringStartUp) {
    struct Case {
        std::vector<std::string> argv;
        std::string expectedEnd;  // after "the browser (pid N) "
    };
    const Case cases[] = {
        {{"/bin/sh", "-c", "exit 3"}, "exited with status 3"},
        {{"/bin/sh", "-c", "kill -KILL $$"}, "was killed by signal 9 (Killed)"},
    };
    for (const auto& c : cases) {
        int lost = 0;
        auto browser = ChromiumBrowser::start(c.argv, [&] { ++lost; });
        ASSERT_TRUE(browser) << browser.error().message;
        auto reply =
            (*browser)->startup().await("Target.setDiscoverTargets", {{"discover", true}}, "");
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error().message, "the browser (pid " + std::to_string((*browser)->pid()) +
                                             ") " + c.expectedEnd +
                                             " while waiting for Target.setDiscoverTargets");
        EXPECT_EQ(lost, 1);
    }
    auto missing = ChromiumBrowser::start({"/nonexistent/chromium"}, [] {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message,
              "cannot start the browser /nonexistent/chromium: No such file or directory");
}

// The browser keeps the pipe on fds 3 and 4 and no other copy of it: the
// copies the child makes on its way there close when it becomes the browser.
TEST(ChromiumProcess, HandsTheBrowserThePipeOnItsTwoDescriptorsOnly) {
    // Each open descriptor with what it refers to ("socket:[1234]").
    auto process = ChromiumProcess::start({"/usr/bin/python3", "-c",
                                           "import os\n"
                                           "fds = os.listdir('/proc/self/fd')\n"
                                           "links = [f + ' ' + os.readlink('/proc/self/fd/' + f) "
                                           "for f in fds if os.path.exists('/proc/self/fd/' + f)]\n"
                                           "os.write(4, '\\n'.join(links).encode())"},
                                          nullptr);
    ASSERT_TRUE(process) << process.error().message;
    UniqueFd listing = (*process)->takeFromBrowser();
    std::string text;
    char buffer[512];
    ssize_t got;
    while ((got = ::read(listing.get(), buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    std::istringstream lines(text);
    std::map<int, std::string> open;
    for (std::string fd, link; lines >> fd >> link;) open[std::stoi(fd)] = link;
    ASSERT_TRUE(open.contains(3) && open.contains(4)) << text;
    for (const auto& [fd, link] : open) {
        if (fd == 3 || fd == 4) continue;
        EXPECT_NE(link, open[3]) << "fd " << fd << "\n" << text;
        EXPECT_NE(link, open[4]) << "fd " << fd << "\n" << text;
    }
}

std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The browser's chatter: the run before kept, each run's file bounded, and
// what the browser writes copied in from the main loop until its end of the
// pipe is closed.
TEST(BrowserLog, KeepsTheRunBeforeAndHoldsAtMostItsBound) {
    char folder[] = "/tmp/quill-browser-log-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/chromium.log";
    {
        auto log = BrowserLog::open(path);
        ASSERT_TRUE(log) << log.error().message;
        (*log)->append("first run\n");
    }
    auto log = BrowserLog::open(path);
    ASSERT_TRUE(log) << log.error().message;
    EXPECT_EQ(fileText(path + ".old"), "first run\n");

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    (*log)->follow(UniqueFd(fds[0]));
    {
        UniqueFd browserEnd(fds[1]);
        const std::string line = "[1:1:ERROR:bus.cc] Failed to connect to the bus\n";
        ASSERT_EQ(::write(browserEnd.get(), line.data(), line.size()),
                  static_cast<ssize_t>(line.size()));
    }
    // Until the watch has seen the pipe's end.
    while (fileText(path).empty() || g_main_context_pending(nullptr)) {
        g_main_context_iteration(nullptr, TRUE);
    }
    EXPECT_EQ(fileText(path), "[1:1:ERROR:bus.cc] Failed to connect to the bus\n");

    const std::string big(BrowserLog::kMaxBytes, 'x');
    (*log)->append(big);
    (*log)->append("more\n");
    const std::string text = fileText(path);
    EXPECT_TRUE(text.ends_with(BrowserLog::kCutLine)) << text.substr(0, 200);
    EXPECT_LE(text.size(), BrowserLog::kMaxBytes + BrowserLog::kCutLine.size());
    EXPECT_EQ(text.find("more"), std::string::npos);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quill::host::test
