/* A drag source for the end-to-end tests: a window titled "drag source" whose
 * whole area can be dragged. With file paths as arguments it offers them as a
 * text/uri-list in that order; with --text WORDS it offers plain text only.
 * Prints "drag ended" on standard output when a drag is over, whatever the
 * target made of it.
 * Usage: drag_source PATH... | drag_source --text WORDS */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>

static gchar** uris = NULL;
static const gchar* text = NULL;

static void on_drag_data_get(GtkWidget* widget, GdkDragContext* context, GtkSelectionData* data,
                             guint info, guint time, gpointer user_data) {
    (void)widget, (void)context, (void)info, (void)time, (void)user_data;
    if (text) {
        gtk_selection_data_set_text(data, text, -1);
    } else {
        gtk_selection_data_set_uris(data, uris);
    }
}

static void on_drag_end(GtkWidget* widget, GdkDragContext* context, gpointer user_data) {
    (void)widget, (void)context, (void)user_data;
    fputs("drag ended\n", stdout);
    fflush(stdout);
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc < 2) {
        g_printerr("usage: %s PATH... | %s --text WORDS\n", argv[0], argv[0]);
        return 2;
    }
    GtkTargetList* targets = gtk_target_list_new(NULL, 0);
    if (strcmp(argv[1], "--text") == 0 && argc == 3) {
        text = argv[2];
        gtk_target_list_add_text_targets(targets, 0);
    } else {
        uris = g_new0(gchar*, (gsize)argc);
        for (int i = 1; i < argc; ++i) uris[i - 1] = g_filename_to_uri(argv[i], NULL, NULL);
        gtk_target_list_add_uri_targets(targets, 0);
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "drag source");
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    GtkWidget* area = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window), area);
    gtk_drag_source_set(area, GDK_BUTTON1_MASK, NULL, 0, GDK_ACTION_COPY);
    gtk_drag_source_set_target_list(area, targets);
    gtk_target_list_unref(targets);
    g_signal_connect(area, "drag-data-get", G_CALLBACK(on_drag_data_get), NULL);
    g_signal_connect(area, "drag-end", G_CALLBACK(on_drag_end), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    gtk_main();
    g_strfreev(uris);
    return 0;
}
