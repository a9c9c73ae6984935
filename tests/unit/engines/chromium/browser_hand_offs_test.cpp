// Hand-offs from other processes that start a browser on the client's profile:
// answered as a browser answers them, and kept from the browser.
#include "engines/chromium/browser_hand_offs.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace quill::host::test {
namespace {

namespace fs = std::filesystem;

// A profile as a running browser leaves it: the cookie and the socket it links to.
class HandOffProfile : public ::testing::Test {
  protected:
    void SetUp() override {
        char folder[] = "/tmp/quill-hand-offs-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        profile_ = folder;
        fs::create_symlink("6475057850041502302", profile_ / "SingletonCookie");
        fs::create_symlink("/tmp/browser-folder/SingletonSocket", profile_ / "SingletonSocket");
    }
    void TearDown() override { fs::remove_all(profile_); }

    // What a handing process gets back for `message`: it connects where the
    // profile's link points, sends, shuts its side down when `ends`, and reads
    // until the connection ends. The main loop runs meanwhile.
    std::string handOff(const std::string& message, bool ends) {
        const fs::path socketPath = fs::read_symlink(profile_ / "SingletonSocket");
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        UniqueFd connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0));
        EXPECT_EQ(::connect(connection.get(), reinterpret_cast<const sockaddr*>(&address),
                            sizeof address),
                  0)
            << std::strerror(errno);
        std::size_t sent = 0;
        while (sent < message.size()) {
            const ssize_t wrote = ::send(connection.get(), message.data() + sent,
                                         message.size() - sent, MSG_NOSIGNAL);
            if (wrote > 0) {
                sent += static_cast<std::size_t>(wrote);
            } else if (errno == EAGAIN) {
                g_main_context_iteration(nullptr, TRUE);
            } else {
                break;  // the host closed the connection
            }
        }
        if (ends) ::shutdown(connection.get(), SHUT_WR);
        std::string answer;
        for (;;) {
            char buffer[64];
            const ssize_t got = ::recv(connection.get(), buffer, sizeof buffer, 0);
            if (got > 0) {
                answer.append(buffer, static_cast<std::size_t>(got));
            } else if (got < 0 && errno == EAGAIN) {
                g_main_context_iteration(nullptr, TRUE);
            } else {
                return answer;
            }
        }
    }

    fs::path profile_;
};

TEST_F(HandOffProfile, AnswersAHandOffAsTakenAndLinksTheProfileToItsOwnSocket) {
    auto handOffs = BrowserHandOffs::take(profile_.string());
    ASSERT_TRUE(handOffs) << handOffs.error().message;
    const fs::path socketPath = fs::read_symlink(profile_ / "SingletonSocket");
    EXPECT_NE(socketPath, "/tmp/browser-folder/SingletonSocket");
    // A handing process finds the profile's cookie beside the socket.
    EXPECT_EQ(fs::read_symlink(socketPath.parent_path() / "SingletonCookie"),
              "6475057850041502302");
    EXPECT_EQ((fs::status(socketPath.parent_path()).permissions() & fs::perms::all),
              fs::perms::owner_all);

    const std::string message =
        std::string("START\0/home/someone\0chromium\0http://example.test/", 50);
    EXPECT_EQ(handOff(message, true), BrowserHandOffs::kTakenAnswer);
    // Another, on the same socket.
    EXPECT_EQ(handOff(message, true), BrowserHandOffs::kTakenAnswer);

    // More than a hand-off: closed unanswered, nothing of it kept.
    EXPECT_EQ(handOff(std::string(BrowserHandOffs::kMaxHandOffBytes + 1, 'x'), false), "");

    // Its folder goes with it.
    handOffs->reset();
    EXPECT_FALSE(fs::exists(socketPath.parent_path()));
}

TEST_F(HandOffProfile, NeedsTheBrowsersCookieUnlessTheBrowserKeepsNoSocket) {
    fs::remove(profile_ / "SingletonCookie");
    auto handOffs = BrowserHandOffs::take(profile_.string());
    ASSERT_FALSE(handOffs);
    EXPECT_NE(handOffs.error().message.find("SingletonCookie"), std::string::npos)
        << handOffs.error().message;
    // The browser's own socket stays linked.
    EXPECT_EQ(fs::read_symlink(profile_ / "SingletonSocket"),
              "/tmp/browser-folder/SingletonSocket");

    // No socket: nothing to take, and nothing wrong.
    fs::remove(profile_ / "SingletonSocket");
    auto none = BrowserHandOffs::take(profile_.string());
    ASSERT_TRUE(none) << none.error().message;
    EXPECT_EQ(*none, nullptr);
    EXPECT_FALSE(fs::exists(profile_ / "SingletonSocket"));
}

}  // namespace
}  // namespace quill::host::test
