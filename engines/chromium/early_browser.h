// The browser started before the client is loaded. The launcher (src/launcher.cpp)
// holds no GTK, so it starts the browser at once and then executes the client,
// which loads GTK while the browser starts. The browser passes to the client in
// one environment variable that names its process and descriptors; the client
// removes it before anything else and takes the browser for its first window only
// when it was started with the very command line that window would use.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/posix/unique_fd.h"
#include "base/result.h"
#include "engines/chromium/chromium_process.h"

namespace quill::host {

inline constexpr char kEarlyBrowserVariable[] = "QUILLVANE_EARLY_BROWSER";

// Names the command line in the hand-off (FNV-1a over the arguments and their ends).
std::uint64_t commandLineDigest(const std::vector<std::string>& argv);

// The variable's content: the browser's process, our ends of its pipe, its log
// file and the pipe its output comes on (-1 when there is no log), and the digest.
struct EarlyBrowserHandOff {
    pid_t pid = -1;
    int toBrowser = -1, fromBrowser = -1;
    int logFile = -1, logOutput = -1;
    std::uint64_t commandLine = 0;
};
std::string formatHandOff(const EarlyBrowserHandOff& handOff);
// nullopt for anything but six numbers in range, the pipe's descriptors past
// the standard streams and distinct, and a log given with both its descriptors or none.
std::optional<EarlyBrowserHandOff> parseHandOff(std::string_view text);

class EarlyBrowser {
  public:
    // The launcher's side (and ChromiumBrowser::start's): starts `argv` with its
    // output in a log at `logPath` (BrowserLog::open), or on our standard error
    // when there is none or it cannot be opened.
    static Result<EarlyBrowser> start(const std::vector<std::string>& argv,
                                      const std::string& logPath);
    // The client's side: reads and removes the variable. nullopt when there is
    // none, or when it does not name a child of this process with open
    // descriptors; a child it names is then ended.
    static std::optional<EarlyBrowser> take();

    EarlyBrowser(EarlyBrowser&&) = default;
    EarlyBrowser& operator=(EarlyBrowser&&) = delete;

    // The variable's value for the program this process executes next, which
    // takes the browser over: the descriptors it names stay open across that exec,
    // and nothing here ends the browser any more (should the exec fail, the
    // kernel's parent-death signal does, with this process).
    Result<std::string> passOn() &&;

    bool startedWith(const std::vector<std::string>& argv) const {
        return commandLine_ == commandLineDigest(argv);
    }
    SpawnedBrowser& process() { return process_; }
    UniqueFd takeLogFile() { return std::move(logFile_); }
    UniqueFd takeLogOutput() { return std::move(logOutput_); }

  private:
    EarlyBrowser(SpawnedBrowser process, UniqueFd logFile, UniqueFd logOutput,
                 std::uint64_t commandLine)
        : process_(std::move(process)),
          logFile_(std::move(logFile)),
          logOutput_(std::move(logOutput)),
          commandLine_(commandLine) {}

    SpawnedBrowser process_;
    UniqueFd logFile_, logOutput_;
    std::uint64_t commandLine_;
};

}  // namespace quill::host
