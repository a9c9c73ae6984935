#include "engines/chromium/chromium_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace quill::host {
namespace {

// The browser's side of the pipe, as Chromium's --remote-debugging-pipe expects.
constexpr int kBrowserCommandsFd = 3;  // it reads our commands here
constexpr int kBrowserRepliesFd = 4;   // and writes replies and events here
constexpr auto kTerminateGrace = std::chrono::seconds(3);

Result<std::pair<UniqueFd, UniqueFd>> socketPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        return fail(std::string("cannot make the DevTools pipe: ") + std::strerror(errno));
    }
    return std::pair{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// In the forked child: only async-signal-safe calls until exec. A failure is
// written to `report` as the errno value.
[[noreturn]] void runBrowser(char* const* argv, int commands, int replies, int report,
                             int standardError, pid_t parent) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have gone before the line above took effect.
    if (getppid() != parent) _exit(127);
    if (standardError >= 0) (void)dup2(standardError, STDERR_FILENO);
    // Moved out of the way first: either end may already sit on fd 3 or 4. The
    // copies close on exec; dup2 gives 3 and 4 without that flag.
    const int high = 100;
    commands = fcntl(commands, F_DUPFD_CLOEXEC, high);
    replies = fcntl(replies, F_DUPFD_CLOEXEC, high);
    if (commands < 0 || replies < 0 || dup2(commands, kBrowserCommandsFd) < 0 ||
        dup2(replies, kBrowserRepliesFd) < 0) {
        const int error = errno;
        (void)!write(report, &error, sizeof error);
        _exit(127);
    }
    execv(argv[0], argv);
    const int error = errno;
    (void)!write(report, &error, sizeof error);
    _exit(127);
}

}  // namespace

std::string describeBrowserEnd(pid_t pid, int waitStatus) {
    const std::string who = "the browser (pid " + std::to_string(pid) + ")";
    if (WIFEXITED(waitStatus)) {
        return who + " exited with status " + std::to_string(WEXITSTATUS(waitStatus));
    }
    if (WIFSIGNALED(waitStatus)) {
        const int signal = WTERMSIG(waitStatus);
        return who + " was killed by signal " + std::to_string(signal) + " (" + strsignal(signal) +
               ")";
    }
    return who + " ended";
}

SpawnedBrowser::~SpawnedBrowser() {
    if (pid_ <= 0) return;
    // Not taken by anyone: nothing would follow or end it.
    toBrowser_.reset();
    fromBrowser_.reset();
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);  // should it not lead its group yet
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

Result<SpawnedBrowser> spawnBrowser(const std::vector<std::string>& argv, UniqueFd standardError) {
    if (argv.empty()) return fail("no browser to start");
    QUILL_TRY(commands, socketPair());
    QUILL_TRY(replies, socketPair());
    int reportFds[2];
    if (::pipe2(reportFds, O_CLOEXEC) != 0) {
        return fail(std::string("cannot start the browser: ") + std::strerror(errno));
    }
    UniqueFd reportRead(reportFds[0]), reportWrite(reportFds[1]);

    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) return fail(std::string("cannot start the browser: ") + std::strerror(errno));
    if (pid == 0) {
        runBrowser(args.data(), commands.second.get(), replies.second.get(), reportWrite.get(),
                   standardError.get(), parent);
    }
    // Also set here, so that the group exists before anything is sent to it.
    setpgid(pid, pid);
    reportWrite.reset();
    int childError = 0;
    ssize_t got;
    do {
        got = ::read(reportRead.get(), &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    if (got == sizeof childError) {
        int status = 0;
        waitpid(pid, &status, 0);
        return fail("cannot start the browser " + argv[0] + ": " + std::strerror(childError));
    }
    return SpawnedBrowser(pid, std::move(commands.first), std::move(replies.first));
}

Result<std::unique_ptr<ChromiumProcess>> ChromiumProcess::start(
    const std::vector<std::string>& argv, std::function<void(std::string)> exited,
    UniqueFd standardError) {
    QUILL_TRY(spawned, spawnBrowser(argv, std::move(standardError)));
    return adopt(std::move(spawned), std::move(exited));
}

std::unique_ptr<ChromiumProcess> ChromiumProcess::adopt(SpawnedBrowser spawned,
                                                        std::function<void(std::string)> exited) {
    std::unique_ptr<ChromiumProcess> process(new ChromiumProcess());
    process->pid_ = std::exchange(spawned.pid_, -1);
    process->running_ = true;
    process->toBrowser_ = std::move(spawned.toBrowser_);
    process->fromBrowser_ = std::move(spawned.fromBrowser_);
    process->exited_ = std::move(exited);
    // An end that came before this is reported on the loop's first turn.
    process->childWatch_ = g_child_watch_add(process->pid_, onChildExit, process.get());
    return process;
}

void ChromiumProcess::onChildExit(GPid pid, gint status, gpointer data) {
    auto* self = static_cast<ChromiumProcess*>(data);
    self->childWatch_ = 0;
    self->running_ = false;
    g_spawn_close_pid(pid);
    if (self->exited_) {
        auto exited = std::move(self->exited_);
        exited(describeBrowserEnd(pid, status));
    }
}

ChromiumProcess::~ChromiumProcess() {
    if (childWatch_) g_source_remove(childWatch_);
    // Closing the pipe first lets the browser see that its client is gone.
    toBrowser_.reset();
    fromBrowser_.reset();
    if (running_) {
        kill(-pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + kTerminateGrace;
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(-pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Helpers the browser left behind in its group.
    kill(-pid_, SIGKILL);
}

}  // namespace quill::host
