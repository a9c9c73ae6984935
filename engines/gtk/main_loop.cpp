#include "engines/gtk/main_loop.h"

#include <gtk/gtk.h>

namespace quill::host {

void GtkMainLoop::run(std::function<void()> firstReady) {
    firstReady_ = std::move(firstReady);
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
