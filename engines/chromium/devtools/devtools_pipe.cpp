#include "engines/chromium/devtools/devtools_pipe.h"

#include <glib-unix.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace quill::host {

DevtoolsPipe::DevtoolsPipe(UniqueFd fromBrowser, UniqueFd toBrowser,
                           devtools::Client::ProblemSink problems,
                           std::function<void(std::string)> ended)
    : fromBrowser_(std::move(fromBrowser)),
      toBrowser_(std::move(toBrowser)),
      ended_(std::move(ended)),
      client_([this](std::string framed) { write(std::move(framed)); }, std::move(problems)) {
    g_unix_set_fd_nonblocking(fromBrowser_.get(), TRUE, nullptr);
    g_unix_set_fd_nonblocking(toBrowser_.get(), TRUE, nullptr);
    readWatch_ =
        g_unix_fd_add(fromBrowser_.get(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                      onReadable, this);
}

DevtoolsPipe::~DevtoolsPipe() {
    if (readWatch_) g_source_remove(readWatch_);
    if (writeWatch_) g_source_remove(writeWatch_);
    if (endedIdle_) g_source_remove(endedIdle_);
}

gboolean DevtoolsPipe::onReadable(gint fd, GIOCondition, gpointer data) {
    auto* self = static_cast<DevtoolsPipe*>(data);
    static thread_local std::vector<char> buffer(devtools::kPipeReadChunkBytes);
    // One read per wake-up keeps the loop free for the window while a large
    // message comes in; the watch fires again while bytes wait.
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got > 0) {
        self->client_.receive(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        return G_SOURCE_CONTINUE;
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return G_SOURCE_CONTINUE;
    self->readWatch_ = 0;
    self->end(got == 0 ? "the browser closed its DevTools pipe"
                       : std::string("reading the browser's DevTools pipe failed: ") +
                             std::strerror(errno));
    return G_SOURCE_REMOVE;
}

gboolean DevtoolsPipe::onWritable(gint, GIOCondition, gpointer data) {
    auto* self = static_cast<DevtoolsPipe*>(data);
    if (self->flush() && !self->outgoing_.empty()) return G_SOURCE_CONTINUE;
    self->writeWatch_ = 0;
    return G_SOURCE_REMOVE;
}

void DevtoolsPipe::write(std::string framed) {
    if (over_) return;
    outgoing_.push_back(std::move(framed));
    if (outgoing_.size() > 1 || writeWatch_) return;  // the watch sends it in turn
    if (flush() && !outgoing_.empty()) {
        writeWatch_ = g_unix_fd_add(toBrowser_.get(), G_IO_OUT, onWritable, this);
    }
}

bool DevtoolsPipe::flush() {
    while (!outgoing_.empty()) {
        const std::string& front = outgoing_.front();
        // A socket, so a browser that has gone raises EPIPE here, not SIGPIPE.
        const ssize_t sent = ::send(toBrowser_.get(), front.data() + sentOfFront_,
                                    front.size() - sentOfFront_, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EINTR) return true;
            end(std::string("writing to the browser's DevTools pipe failed: ") +
                std::strerror(errno));
            return false;
        }
        sentOfFront_ += static_cast<std::size_t>(sent);
        if (sentOfFront_ == front.size()) {
            outgoing_.pop_front();
            sentOfFront_ = 0;
        }
    }
    return true;
}

void DevtoolsPipe::end(std::string reason) {
    if (over_) return;
    over_ = true;
    outgoing_.clear();
    client_.close(reason);
    // Reported from the loop, never inside the read or write that found the end:
    // the owner may destroy the pipe in its handler.
    endedReason_ = std::move(reason);
    endedIdle_ = g_idle_add(
        [](gpointer data) -> gboolean {
            auto* self = static_cast<DevtoolsPipe*>(data);
            self->endedIdle_ = 0;
            if (self->ended_) {
                auto ended = std::move(self->ended_);
                ended(std::move(self->endedReason_));  // may destroy self
            }
            return G_SOURCE_REMOVE;
        },
        this);
}

}  // namespace quill::host
