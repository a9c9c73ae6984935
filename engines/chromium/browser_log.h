// The browser's own standard error (its D-Bus, GPU and sandbox chatter) goes to
// a log file in the client's data folder instead of the terminal, where the
// client's own lines stay readable. The file of the run before is kept beside
// it; each holds at most kMaxBytes.
#pragma once

#include <glib.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/posix/unique_fd.h"
#include "base/result.h"

namespace quill::host {

class BrowserLog {
  public:
    static constexpr std::size_t kMaxBytes = std::size_t{4} << 20;
    static constexpr std::string_view kCutLine = "[the rest of this run's output is left out]\n";

    // Moves `path` to `path`.old and starts `path` afresh.
    static Result<std::unique_ptr<BrowserLog>> open(const std::string& path);
    // A log that open() made in another process (the launcher), passed on as its file.
    static std::unique_ptr<BrowserLog> adopt(UniqueFd file);
    // The file, for another process to adopt; this log writes nothing more.
    UniqueFd releaseFile() { return std::move(file_); }
    ~BrowserLog();
    BrowserLog(const BrowserLog&) = delete;
    BrowserLog& operator=(const BrowserLog&) = delete;

    // Writes what fits; past kMaxBytes only kCutLine, once.
    void append(std::string_view text);

    // Copies what arrives on `output` (the browser's end of a pipe is elsewhere)
    // into the log from the main loop, until the pipe ends or this goes.
    void follow(UniqueFd output);

  private:
    explicit BrowserLog(UniqueFd file) : file_(std::move(file)) {}
    static gboolean onOutput(gint fd, GIOCondition condition, gpointer data);

    UniqueFd file_;
    std::size_t written_ = 0;
    bool cut_ = false;
    UniqueFd output_;
    guint watch_ = 0;
};

}  // namespace quill::host
