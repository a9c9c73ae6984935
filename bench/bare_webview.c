/* The floor for start-up figures: a bare GTK window with a WebKitGTK view that
 * publishes the same page-global as the client and loads the same page.
 * Usage: bare_webview URL SERVER */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static void on_destroy(GtkWidget* widget, gpointer data) {
    (void)widget;
    (void)data;
    gtk_main_quit();
}

int main(int argc, char** argv) {
    if (argc != 3) {
        g_printerr("usage: %s URL SERVER\n", argv[0]);
        return 2;
    }
    gtk_init(&argc, &argv);
    gchar* script = g_strdup_printf("window.QUILLVANE_SERVER = \"%s\";", argv[2]);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitUserScript* user_script =
        webkit_user_script_new(script, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
    g_free(script);

    GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1180, 800);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), NULL);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_main();
    return 0;
}
