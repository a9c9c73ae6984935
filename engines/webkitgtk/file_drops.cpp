#include "engines/webkitgtk/file_drops.h"

#include "engines/gtk/gobject_ptr.h"

namespace quill::host {
namespace {

constexpr char kFileDropsKey[] = "quill-file-drops";
constexpr char kUriList[] = "text/uri-list";

struct DropState {
    std::function<void(WindowEvent)> report;
    GdkDragContext* tracked = nullptr;  // the file drag in progress, not owned
    bool entered = false;               // enter has been reported for it
    bool dropping = false;              // its data is being read for the drop
    int x = 0, y = 0;                   // physical pixels
    guint pendingLeave = 0;
};

bool offersFiles(GtkWidget* view, GdkDragContext* context) {
    GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_uri_targets(targets, 0);
    const GdkAtom found = gtk_drag_dest_find_target(view, context, targets);
    gtk_target_list_unref(targets);
    return found != GDK_NONE;
}

// A drag that another program started: the view may only ever see its files.
bool fromAnotherProgram(GdkDragContext* context) {
    return gtk_drag_get_source_widget(context) == nullptr;
}

// Text, links or images that another program drags onto the view, with no files:
// the drop is refused and the page never hears of it (nothing lands in a field).
bool isForeignNonFileDrag(GtkWidget* view, GdkDragContext* context) {
    return fromAnotherProgram(context) && !offersFiles(view, context);
}

void setPosition(DropState& state, GtkWidget* view, int x, int y) {
    const int scale = gtk_widget_get_scale_factor(view);
    state.x = x * scale;
    state.y = y * scale;
}

WindowEvent eventOf(WindowEvent::Kind kind, const DropState& state) {
    WindowEvent event{kind};
    event.x = state.x;
    event.y = state.y;
    return event;
}

void untrack(DropState& state) {
    state.tracked = nullptr;
    state.entered = false;
    state.dropping = false;
}

gboolean reportLeave(gpointer data) {
    auto* state = static_cast<DropState*>(data);
    state->pendingLeave = 0;
    if (state->entered) state->report(WindowEvent{WindowEvent::Kind::DragLeft});
    untrack(*state);
    return G_SOURCE_REMOVE;
}

void cancelPendingLeave(DropState& state) {
    if (state.pendingLeave != 0) {
        g_source_remove(state.pendingLeave);
        state.pendingLeave = 0;
    }
}

gboolean onMotion(GtkWidget* view, GdkDragContext* context, gint x, gint y, guint time,
                  gpointer data) {
    auto* state = static_cast<DropState*>(data);
    if (state->tracked != context) {
        if (isForeignNonFileDrag(view, context)) {
            gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
            return TRUE;
        }
        if (!offersFiles(view, context)) return FALSE;  // the view's own drag
        cancelPendingLeave(*state);
        untrack(*state);
        state->tracked = context;
    }
    cancelPendingLeave(*state);
    setPosition(*state, view, x, y);
    if (state->entered) {
        state->report(eventOf(WindowEvent::Kind::DragOver, *state));
    } else if (!state->dropping) {
        // The paths arrive in drag-data-received, which reports the enter.
        gtk_drag_get_data(view, context, gdk_atom_intern_static_string(kUriList), time);
    }
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

gboolean onDrop(GtkWidget* view, GdkDragContext* context, gint x, gint y, guint time,
                gpointer data) {
    auto* state = static_cast<DropState*>(data);
    if (state->tracked != context) {
        if (!isForeignNonFileDrag(view, context)) return FALSE;
        gtk_drag_finish(context, FALSE, FALSE, time);
        return TRUE;
    }
    cancelPendingLeave(*state);  // GTK sends leave just before the drop
    setPosition(*state, view, x, y);
    state->dropping = true;
    gtk_drag_get_data(view, context, gdk_atom_intern_static_string(kUriList), time);
    return TRUE;
}

void onDataReceived(GtkWidget* view, GdkDragContext* context, gint, gint,
                    GtkSelectionData* selection, guint, guint time, gpointer data) {
    auto* state = static_cast<DropState*>(data);
    if (state->tracked != context) {
        if (isForeignNonFileDrag(view, context)) {
            g_signal_stop_emission_by_name(view, "drag-data-received");
        }
        return;
    }
    // The view must never see the files: it would open them.
    g_signal_stop_emission_by_name(view, "drag-data-received");

    std::vector<std::string> uris;
    if (gchar** list = gtk_selection_data_get_uris(selection)) {
        for (gchar** uri = list; *uri; ++uri) uris.emplace_back(*uri);
        g_strfreev(list);
    }
    const std::vector<std::string> paths = pathsFromUriList(uris);

    if (state->dropping) {
        if (state->entered && !paths.empty()) {
            WindowEvent drop = eventOf(WindowEvent::Kind::DragDropped, *state);
            drop.paths = paths;
            state->report(drop);
        }
        gtk_drag_finish(context, !paths.empty(), FALSE, time);
        untrack(*state);
        return;
    }
    if (!state->entered && !paths.empty()) {
        state->entered = true;
        WindowEvent enter = eventOf(WindowEvent::Kind::DragEntered, *state);
        enter.paths = paths;
        state->report(enter);
    }
}

void onLeave(GtkWidget* view, GdkDragContext* context, guint, gpointer data) {
    auto* state = static_cast<DropState*>(data);
    if (state->tracked != context) {
        if (isForeignNonFileDrag(view, context)) g_signal_stop_emission_by_name(view, "drag-leave");
        return;
    }
    g_signal_stop_emission_by_name(view, "drag-leave");
    // A drop follows a leave at once; report the leave only if none came.
    cancelPendingLeave(*state);
    state->pendingLeave = g_idle_add(reportLeave, state);
}

void freeState(gpointer data) {
    auto* state = static_cast<DropState*>(data);
    cancelPendingLeave(*state);
    delete state;
}

}  // namespace

std::vector<std::string> pathsFromUriList(const std::vector<std::string>& uris) {
    std::vector<std::string> paths;
    for (const auto& uri : uris) {
        GCharPtr path(g_filename_from_uri(uri.c_str(), nullptr, nullptr));
        if (path) paths.emplace_back(path.get());
    }
    return paths;
}

void installFileDrops(GtkWidget* view, std::function<void(WindowEvent)> report) {
    auto* state = new DropState{std::move(report)};
    g_object_set_data_full(G_OBJECT(view), kFileDropsKey, state, freeState);
    g_signal_connect(view, "drag-motion", G_CALLBACK(onMotion), state);
    g_signal_connect(view, "drag-drop", G_CALLBACK(onDrop), state);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(onDataReceived), state);
    g_signal_connect(view, "drag-leave", G_CALLBACK(onLeave), state);
}

}  // namespace quill::host
