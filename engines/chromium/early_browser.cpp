#include "engines/chromium/early_browser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "base/environment.h"
#include "engines/chromium/browser_log.h"

namespace quill::host {
namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

bool keepOpenAcrossExec(const UniqueFd& fd) {
    if (!fd) return true;
    const int flags = fcntl(fd.get(), F_GETFD);
    return flags >= 0 && fcntl(fd.get(), F_SETFD, flags & ~FD_CLOEXEC) == 0;
}

// Ours from now on, and kept from what this process starts later.
UniqueFd claim(int fd) {
    if (fd < 0) return {};
    const int flags = fcntl(fd, F_GETFD);
    if (flags < 0) return {};
    (void)fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    return UniqueFd(fd);
}

bool isSocket(const UniqueFd& fd) {
    struct stat status {};
    return fd && fstat(fd.get(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// Whether `pid` is a child of this process (running, or ended and not yet reaped).
bool isOwnChild(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

}  // namespace

std::uint64_t commandLineDigest(const std::vector<std::string>& argv) {
    std::uint64_t hash = kFnvOffset;
    for (const auto& argument : argv) {
        for (const char c : argument) {
            hash = (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
        }
        hash *= kFnvPrime;  // the argument's end, as a zero byte
    }
    return hash;
}

std::string formatHandOff(const EarlyBrowserHandOff& h) {
    return std::to_string(h.pid) + ":" + std::to_string(h.toBrowser) + ":" +
           std::to_string(h.fromBrowser) + ":" + std::to_string(h.logFile) + ":" +
           std::to_string(h.logOutput) + ":" + std::to_string(h.commandLine);
}

std::optional<EarlyBrowserHandOff> parseHandOff(std::string_view text) {
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
        const std::size_t colon = text.find(':', at);
        fields.push_back(text.substr(at, colon == std::string_view::npos ? colon : colon - at));
        if (colon == std::string_view::npos) break;
        at = colon + 1;
    }
    if (fields.size() != 6) return std::nullopt;
    const auto read = [](std::string_view field, auto& into) {
        const char* last = field.data() + field.size();
        const auto [at, error] = std::from_chars(field.data(), last, into);
        return !field.empty() && error == std::errc() && at == last;
    };
    EarlyBrowserHandOff h;
    if (!read(fields[0], h.pid) || !read(fields[1], h.toBrowser) ||
        !read(fields[2], h.fromBrowser) || !read(fields[3], h.logFile) ||
        !read(fields[4], h.logOutput) || !read(fields[5], h.commandLine)) {
        return std::nullopt;
    }
    const auto past = [](int fd) { return fd > STDERR_FILENO; };
    if (h.pid <= 1 || !past(h.toBrowser) || !past(h.fromBrowser) || h.toBrowser == h.fromBrowser) {
        return std::nullopt;
    }
    const bool noLog = h.logFile == -1 && h.logOutput == -1;
    const bool log = past(h.logFile) && past(h.logOutput) && h.logFile != h.logOutput &&
                     h.logFile != h.toBrowser && h.logFile != h.fromBrowser &&
                     h.logOutput != h.toBrowser && h.logOutput != h.fromBrowser;
    if (!noLog && !log) return std::nullopt;
    return h;
}

Result<EarlyBrowser> EarlyBrowser::start(const std::vector<std::string>& argv,
                                         const std::string& logPath) {
    UniqueFd logFile, logOutput, standardError;
    auto log = logPath.empty() ? nullptr : BrowserLog::open(logPath).value_or(nullptr);
    int fds[2];
    if (log && ::pipe2(fds, O_CLOEXEC) == 0) {
        logOutput = UniqueFd(fds[0]);
        standardError = UniqueFd(fds[1]);
        logFile = log->releaseFile();
    }
    QUILL_TRY(spawned, spawnBrowser(argv, std::move(standardError)));
    return EarlyBrowser(std::move(spawned), std::move(logFile), std::move(logOutput),
                        commandLineDigest(argv));
}

Result<std::string> EarlyBrowser::passOn() && {
    const UniqueFd* const passed[] = {&process_.toBrowser(), &process_.fromBrowser(), &logFile_,
                                      &logOutput_};
    for (const UniqueFd* fd : passed) {
        if (!keepOpenAcrossExec(*fd)) {
            return fail(std::string("cannot pass the browser on: ") + std::strerror(errno));
        }
    }
    const std::string value =
        formatHandOff({process_.pid(), process_.toBrowser().get(), process_.fromBrowser().get(),
                       logFile_.get(), logOutput_.get(), commandLine_});
    process_.release();
    (void)logFile_.release();
    (void)logOutput_.release();
    return value;
}

std::optional<EarlyBrowser> EarlyBrowser::take() {
    const auto value = readEnvironmentVariable(kEarlyBrowserVariable);
    if (!value) return std::nullopt;
    // Nothing this process starts sees it.
    unsetenv(kEarlyBrowserVariable);
    const auto h = parseHandOff(*value);
    if (!h || !isOwnChild(h->pid)) return std::nullopt;
    // A child of ours from here on: ended when the hand-off is not whole.
    SpawnedBrowser process(h->pid, claim(h->toBrowser), claim(h->fromBrowser));
    if (!isSocket(process.toBrowser()) || !isSocket(process.fromBrowser())) return std::nullopt;
    UniqueFd logFile = claim(h->logFile);
    UniqueFd logOutput = claim(h->logOutput);
    if (h->logFile >= 0 && (!logFile || !logOutput)) return std::nullopt;
    return EarlyBrowser(std::move(process), std::move(logFile), std::move(logOutput),
                        h->commandLine);
}

}  // namespace quill::host
