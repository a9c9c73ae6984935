#include "base/sized_thread.h"

#include <pthread.h>

#include <cstring>
#include <memory>

namespace quill::host {
namespace {

struct ThreadStart {
    std::function<void()> work;
};

void* threadMain(void* raw) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
    start->work();
    return nullptr;
}

struct AttrGuard {
    pthread_attr_t attr;
    bool live = false;
    ~AttrGuard() {
        if (live) pthread_attr_destroy(&attr);
    }
};

}  // namespace

Result<void> runOnSizedThread(const std::string& name, std::size_t stackBytes,
                              std::function<void()> work) {
    const std::string prefix = "unable to create thread with " +
                               std::to_string(stackBytes / (1024 * 1024)) + "MiB stack: ";
    AttrGuard guard;
    if (int rc = pthread_attr_init(&guard.attr); rc != 0) return fail(prefix + std::strerror(rc));
    guard.live = true;
    if (int rc = pthread_attr_setstacksize(&guard.attr, stackBytes); rc != 0) {
        return fail(prefix + std::strerror(rc));
    }
    auto start = std::make_unique<ThreadStart>(ThreadStart{std::move(work)});
    pthread_t thread;
    if (int rc = pthread_create(&thread, &guard.attr, threadMain, start.get()); rc != 0) {
        return fail(prefix + std::strerror(rc));
    }
    start.release();  // the thread owns it now
    // Linux allows 15 characters plus the terminator.
    pthread_setname_np(thread, name.substr(0, 15).c_str());
    pthread_join(thread, nullptr);
    return {};
}

}  // namespace quill::host
