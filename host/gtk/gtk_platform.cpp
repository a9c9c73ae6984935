// Linux platform: a GTK 3 main loop, windows with a WebKitGTK 4.1 web view.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>

#include "host/gtk/engine_environment.h"
#include "host/gtk/gobject_ptr.h"
#include "host/gtk/media_permissions.h"
#include "host/gtk/page_policies.h"
#include "host/gtk/webrtc_notice.h"
#include "host/platform.h"

namespace quill::host {
namespace {

std::string dataFolderFor(const std::string& identifier) {
    // g_get_user_data_dir follows $XDG_DATA_HOME with the ~/.local/share default.
    GCharPtr path(g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr));
    return path.get();
}

class GtkPlatform;

struct GtkWindowEntry {
    GtkPlatform* platform = nullptr;
    std::string label;
    GtkWidget* window = nullptr;  // owned by GTK's toplevel list until destroyed
    WebKitWebView* webView = nullptr;
};

class GtkPlatform final : public Platform {
  public:
    GtkPlatform(PlatformEvents& events, const config::ConfigurationBundle& configuration)
        : events_(events), configuration_(configuration) {}

    ~GtkPlatform() override {
        for (auto& [label, entry] : windows_) {
            g_signal_handlers_disconnect_by_data(entry->window, entry.get());
            gtk_widget_destroy(entry->window);
        }
    }

    Result<void> init() {
        const std::string folder = dataFolderFor(configuration_.app.identifier);
        if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
            return fail("failed to create the data folder " + folder + ": " + g_strerror(errno));
        }
        GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
            "base-data-directory", folder.c_str(), "base-cache-directory",
            (folder + "/cache").c_str(), nullptr));
        context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));
        applyUserLanguages(context_.get());
        return {};
    }

    Result<void> createWindow(const NativeWindowSpec& spec) override {
        auto entry = std::make_unique<GtkWindowEntry>();
        entry->platform = this;
        entry->label = spec.label;

        WebKitUserContentManager* content = webkit_user_content_manager_new();
        for (const auto& source : spec.pageStartScripts) {
            // Every page-start script runs in all frames, at document start, in order.
            WebKitUserScript* script = webkit_user_script_new(
                source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
            webkit_user_content_manager_add_script(content, script);
            webkit_user_script_unref(script);
        }

        WebKitWebsitePolicies* policies =
            webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
        GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                                  context_.get(), "user-content-manager", content,
                                                  "website-policies", policies, nullptr));
        g_object_unref(policies);
        g_object_unref(content);  // the view holds its own reference
        entry->webView = WEBKIT_WEB_VIEW(view);

        WebKitSettings* settings = webkit_web_view_get_settings(entry->webView);
        webkit_settings_set_enable_webrtc(settings, TRUE);
        webkit_settings_set_enable_media_stream(settings, TRUE);
        webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
        webkit_settings_set_enable_developer_extras(settings, FALSE);
#ifdef QUILLVANE_MOCK_CAPTURE_DEVICES
        // Test builds: fake microphone and camera so media requests reach the prompt.
        webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
#endif

        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        entry->window = window;
        gtk_window_set_title(GTK_WINDOW(window), spec.title.c_str());
        // GTK sizes are logical pixels; the display's scale applies on its own.
        gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(spec.innerSize.width),
                                    static_cast<int>(spec.innerSize.height));
        if (spec.minInnerSize) {
            GdkGeometry hints{};
            hints.min_width = static_cast<int>(spec.minInnerSize->width);
            hints.min_height = static_cast<int>(spec.minInnerSize->height);
            gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
        }
        if (spec.icon && !spec.icon->rgba.empty()) setIcon(GTK_WINDOW(window), *spec.icon);
        gtk_container_add(GTK_CONTAINER(window), view);
        GtkWindowEntry* entryPtr = entry.get();
        installPagePolicies(GTK_WINDOW(window), entry->webView,
                            PagePolicyEvents{[entryPtr] { entryPtr->webView = nullptr; }});
        installPermissionPrompts(GTK_WINDOW(window), entry->webView, permissions_);
        checkWebRtcSupport(GTK_WINDOW(window), entry->webView, webRtcNoticeShown_);
        g_signal_connect(window, "destroy", G_CALLBACK(onDestroy), entry.get());

        gtk_widget_show_all(window);
        // Scripts are registered above, before the page is requested.
        webkit_web_view_load_uri(entry->webView, spec.url.c_str());
        gtk_widget_grab_focus(view);
        windows_.emplace(spec.label, std::move(entry));
        return {};
    }

    void run(std::function<void()> firstReady) override {
        firstReady_ = std::move(firstReady);
        g_idle_add_full(G_PRIORITY_HIGH, onFirstReady, this, nullptr);
        quitRequested_ = false;
        gtk_main();
    }

    void quit() override {
        if (quitRequested_) return;
        quitRequested_ = true;
        if (gtk_main_level() > 0) gtk_main_quit();
    }

    void post(std::function<void()> task) override {
        auto* heap = new std::function<void()>(std::move(task));
        g_main_context_invoke_full(
            nullptr, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }

  private:
    static gboolean onFirstReady(gpointer data) {
        auto* self = static_cast<GtkPlatform*>(data);
        if (self->firstReady_) {
            auto ready = std::move(self->firstReady_);
            self->firstReady_ = nullptr;
            ready();
        }
        return G_SOURCE_REMOVE;
    }

    static void onDestroy(GtkWidget*, gpointer data) {
        auto* entry = static_cast<GtkWindowEntry*>(data);
        GtkPlatform* self = entry->platform;
        const std::string label = entry->label;
        self->windows_.erase(label);  // frees entry
        self->events_.windowDestroyed(label);
    }

    static void setIcon(GtkWindow* window, const config::WindowIcon& icon) {
        GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8,
                                                      icon.width, icon.height, icon.width * 4);
        g_bytes_unref(bytes);
        gtk_window_set_icon(window, pixbuf);
        g_object_unref(pixbuf);
    }

    PlatformEvents& events_;
    const config::ConfigurationBundle& configuration_;
    GObjectPtr<WebKitWebContext> context_;
    std::map<std::string, std::unique_ptr<GtkWindowEntry>> windows_;
    std::function<void()> firstReady_;
    bool quitRequested_ = false;
    PermissionMemory permissions_;
    bool webRtcNoticeShown_ = false;
};

}  // namespace

Result<std::unique_ptr<Platform>> createPlatform(PlatformEvents& events,
                                                 const config::ConfigurationBundle& configuration) {
    // Before GTK starts threads of its own.
    applyRendererWorkaround();
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = g_getenv("DISPLAY");
        return fail(std::string("failed to initialize GTK: cannot open display ") +
                    (display ? display : "(DISPLAY is not set)"));
    }
    auto platform = std::make_unique<GtkPlatform>(events, configuration);
    if (auto ready = platform->init(); !ready) return std::unexpected(ready.error());
    return platform;
}

}  // namespace quill::host
