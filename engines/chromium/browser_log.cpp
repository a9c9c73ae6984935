#include "engines/chromium/browser_log.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quill::host {
namespace {

void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t wrote = ::write(fd, text.data(), text.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

}  // namespace

Result<std::unique_ptr<BrowserLog>> BrowserLog::open(const std::string& path) {
    // No previous file is no failure.
    (void)std::rename(path.c_str(), (path + ".old").c_str());
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!file) return fail("cannot open the browser's log " + path + ": " + std::strerror(errno));
    return std::unique_ptr<BrowserLog>(new BrowserLog(std::move(file)));
}

std::unique_ptr<BrowserLog> BrowserLog::adopt(UniqueFd file) {
    return std::unique_ptr<BrowserLog>(new BrowserLog(std::move(file)));
}

BrowserLog::~BrowserLog() {
    if (watch_) g_source_remove(watch_);
}

void BrowserLog::append(std::string_view text) {
    if (cut_) return;
    const std::size_t room = kMaxBytes - written_;
    if (text.size() > room) {
        writeAll(file_.get(), kCutLine);
        cut_ = true;
        return;
    }
    writeAll(file_.get(), text);
    written_ += text.size();
}

void BrowserLog::follow(UniqueFd output) {
    if (watch_) g_source_remove(watch_);
    output_ = std::move(output);
    watch_ = g_unix_fd_add(output_.get(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                           &BrowserLog::onOutput, this);
}

gboolean BrowserLog::onOutput(gint fd, GIOCondition, gpointer data) {
    auto* self = static_cast<BrowserLog*>(data);
    char buffer[16384];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return G_SOURCE_CONTINUE;
    if (got <= 0) {
        self->watch_ = 0;
        self->output_.reset();
        return G_SOURCE_REMOVE;
    }
    self->append(std::string_view(buffer, static_cast<std::size_t>(got)));
    return G_SOURCE_CONTINUE;
}

}  // namespace quill::host
