#include "engines/gtk/main_loop.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <utility>
#include <vector>

namespace quill::host {

namespace {

// The loop's signal sources, removed when the loop returns.
class SignalSources {
  public:
    SignalSources(GSourceFunc handler, gpointer data) {
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            ids_.push_back(g_unix_signal_add(signal, handler, data));
        }
    }
    ~SignalSources() {
        for (const guint id : ids_) g_source_remove(id);
    }
    SignalSources(const SignalSources&) = delete;
    SignalSources& operator=(const SignalSources&) = delete;

  private:
    std::vector<guint> ids_;
};

}  // namespace

gboolean GtkMainLoop::onSignal(gpointer data) {
    auto* self = static_cast<GtkMainLoop*>(data);
    if (auto terminated = std::exchange(self->terminated_, nullptr)) {
        terminated();
    } else {
        self->quit();
    }
    return G_SOURCE_CONTINUE;
}

void GtkMainLoop::run(std::function<void()> firstReady, std::function<void()> terminated) {
    firstReady_ = std::move(firstReady);
    terminated_ = std::move(terminated);
    const SignalSources signals(&GtkMainLoop::onSignal, this);
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<GtkMainLoop*>(data);
            if (self->firstReady_) {
                auto ready = std::move(self->firstReady_);
                self->firstReady_ = nullptr;
                ready();
            }
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
    quitRequested_ = false;
    gtk_main();
}

void GtkMainLoop::quit() {
    if (quitRequested_) return;
    quitRequested_ = true;
    if (gtk_main_level() > 0) gtk_main_quit();
}

MainThread GtkMainLoop::mainThread() {
    return MainThread([](std::function<void()> task) {
        post(std::move(task));
        return true;
    });
}

void GtkMainLoop::post(std::function<void()> task) {
    auto* heap = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace quill::host
