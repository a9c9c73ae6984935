#include "engines/chromium/browser_hand_offs.h"

#include <glib-unix.h>
#include <glib/gstdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/diagnostics.h"

namespace quill::host {
namespace {

constexpr const char* kSocketName = "SingletonSocket";
constexpr const char* kCookieName = "SingletonCookie";

std::string joinPath(const std::string& folder, const char* name) {
    return folder + "/" + name;
}

Result<std::string> readLink(const std::string& path) {
    std::vector<char> target(4096);
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
        return fail("cannot read the link " + path + ": " + std::strerror(errno));
    }
    return std::string(target.data(), static_cast<std::size_t>(length));
}

// `link` points at `target` afterwards, in one step: no process sees it missing.
Result<void> relink(const std::string& link, const std::string& target) {
    const std::string fresh = link + ".quillvane";
    (void)::unlink(fresh.c_str());
    if (::symlink(target.c_str(), fresh.c_str()) != 0 ||
        ::rename(fresh.c_str(), link.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        (void)::unlink(fresh.c_str());
        return fail("cannot link " + link + " to " + target + ": " + reason);
    }
    return {};
}

}  // namespace

struct BrowserHandOffs::HandOff {
    UniqueFd connection;
    guint watch = 0;
    std::size_t received = 0;
    BrowserHandOffs* owner = nullptr;
};

BrowserHandOffs::BrowserHandOffs()
    : lines_(writeStandardErrorLine, [](std::uint64_t count) {
          return "quillvane: " + std::to_string(count) +
                 " more hand-offs to the browser from other processes were refused";
      }) {}

Result<std::unique_ptr<BrowserHandOffs>> BrowserHandOffs::take(const std::string& profile) {
    struct stat link {};
    if (::lstat(joinPath(profile, kSocketName).c_str(), &link) != 0 && errno == ENOENT) {
        return std::unique_ptr<BrowserHandOffs>();
    }
    QUILL_TRY(cookie, readLink(joinPath(profile, kCookieName)));
    std::unique_ptr<BrowserHandOffs> handOffs(new BrowserHandOffs());
    QUILL_TRY(folder, handOffs->folder_.path());
    const std::string socketPath = joinPath(folder, kSocketName);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof address.sun_path) {
        return fail("the socket path " + socketPath + " is too long");
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    handOffs->listener_ =
        UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!handOffs->listener_ ||
        ::bind(handOffs->listener_.get(), reinterpret_cast<const sockaddr*>(&address),
               sizeof address) != 0 ||
        ::listen(handOffs->listener_.get(), 8) != 0) {
        return fail("cannot listen on " + socketPath + ": " + std::strerror(errno));
    }
    if (::symlink(cookie.c_str(), joinPath(folder, kCookieName).c_str()) != 0) {
        return fail("cannot place the browser's cookie beside " + socketPath + ": " +
                    std::strerror(errno));
    }
    QUILL_TRY(relink(joinPath(profile, kSocketName), socketPath));
    handOffs->listenerWatch_ = g_unix_fd_add(handOffs->listener_.get(), G_IO_IN,
                                             &BrowserHandOffs::onConnection, handOffs.get());
    return handOffs;
}

BrowserHandOffs::~BrowserHandOffs() {
    if (listenerWatch_) g_source_remove(listenerWatch_);
    for (auto& handOff : handOffs_) g_source_remove(handOff->watch);
}

gboolean BrowserHandOffs::onConnection(gint fd, GIOCondition, gpointer data) {
    auto* self = static_cast<BrowserHandOffs*>(data);
    UniqueFd connection(::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!connection) return G_SOURCE_CONTINUE;
    auto handOff = std::make_unique<HandOff>();
    handOff->connection = std::move(connection);
    handOff->owner = self;
    handOff->watch = g_unix_fd_add(handOff->connection.get(),
                                   static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                   &BrowserHandOffs::onHandOffData, handOff.get());
    self->handOffs_.push_back(std::move(handOff));
    return G_SOURCE_CONTINUE;
}

// The handing process writes its message and then shuts its side down: the
// end of its data is the end of the hand-off. It reads the answer after that,
// so the whole message is read first (a socket closed with data unread would
// reset the connection before the answer is read).
gboolean BrowserHandOffs::onHandOffData(gint fd, GIOCondition, gpointer data) {
    auto* handOff = static_cast<HandOff*>(data);
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return G_SOURCE_CONTINUE;
    if (got > 0) {
        handOff->received += static_cast<std::size_t>(got);
        if (handOff->received <= kMaxHandOffBytes) return G_SOURCE_CONTINUE;
    }
    handOff->watch = 0;  // removed by the return below
    handOff->owner->finish(handOff, got == 0);
    return G_SOURCE_REMOVE;
}

void BrowserHandOffs::finish(HandOff* handOff, bool answer) {
    if (answer) {
        // A few bytes into an empty socket buffer; a peer that does not read
        // them loses them.
        (void)::send(handOff->connection.get(), kTakenAnswer.data(), kTakenAnswer.size(),
                     MSG_NOSIGNAL | MSG_DONTWAIT);
        lines_.write("quillvane: another process handed the browser what to open; it was refused");
    }
    std::erase_if(handOffs_, [handOff](const auto& held) { return held.get() == handOff; });
}

}  // namespace quill::host
