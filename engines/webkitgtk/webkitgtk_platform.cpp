// Linux platform on WebKitGTK: a GTK 3 main loop, windows with a WebKitGTK 4.1 web
// view. Built into the engine's loadable module (and, for the tests and benchmarks
// that drive the engine directly, into a static library).
#include "engines/webkitgtk/webkitgtk_platform.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>

#include "base/diagnostics.h"
#include "engines/gtk/desktop_theme.h"
#include "engines/gtk/gobject_ptr.h"
#include "engines/gtk/main_loop.h"
#include "engines/webkitgtk/file_drops.h"
#include "engines/webkitgtk/media_permissions.h"
#include "engines/webkitgtk/offline_page.h"
#include "engines/webkitgtk/page_policies.h"
#include "engines/webkitgtk/webkit_languages.h"
#include "engines/webkitgtk/webkitgtk_desktop.h"
#include "engines/webkitgtk/webrtc_notice.h"
#include "shell/engine.h"
#include "shell/engine_events.h"
#include "shell/renderer_recovery.h"

namespace quill::host {
namespace {

std::string dataFolderFor(const std::string& identifier) {
    // g_get_user_data_dir follows $XDG_DATA_HOME with the ~/.local/share default.
    GCharPtr path(g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr));
    return path.get();
}

class WebKitGtkPlatform;

struct GtkWindowEntry {
    WebKitGtkPlatform* platform = nullptr;
    std::string label;
    GtkWidget* window = nullptr;  // owned by GTK's toplevel list until destroyed
    GtkWidget* box = nullptr;     // the web view, and a menu bar above it when set
    WebKitWebView* webView = nullptr;
    WebKitUserContentManager* content = nullptr;  // owned by the view
    // The URL of the document the view shows, as of its last commit. The view's own
    // URI moves to a new address as soon as a navigation starts, while the old
    // document can still post messages.
    std::string committedUrl;
    // Last reported geometry, physical pixels: configure-event fires for both.
    std::optional<std::pair<int, int>> position, size;
    std::optional<bool> focused;
    std::string firstUrl;  // the window's first page
    PageRecovery recovery;
};

constexpr const char* kEntryKey = "quill-window-entry";

// The body up to kSchemeBodyReadLimit bytes: past that the bridge refuses it
// anyway, so the rest is not copied.
std::vector<std::uint8_t> readAll(GInputStream* stream) {
    std::vector<std::uint8_t> body;
    if (!stream) return body;
    // Most bodies are small: they gather on the stack and the body is made at its
    // size, without zeroing a read buffer first. A larger one is read straight
    // into the body from there on.
    constexpr std::size_t kStep = 16384;
    std::array<std::uint8_t, kStep> first;  // NOLINT: filled by the reads, never zeroed
    std::size_t gathered = 0;
    while (gathered < first.size()) {
        const gssize got = g_input_stream_read(stream, first.data() + gathered,
                                               first.size() - gathered, nullptr, nullptr);
        if (got <= 0) return {first.begin(), first.begin() + static_cast<std::ptrdiff_t>(gathered)};
        gathered += static_cast<std::size_t>(got);
    }
    body.assign(first.begin(), first.end());
    while (body.size() < kSchemeBodyReadLimit) {
        const std::size_t at = body.size();
        const std::size_t want = std::min(kStep, kSchemeBodyReadLimit - at);
        body.resize(at + want);
        const gssize got = g_input_stream_read(stream, body.data() + at, want, nullptr, nullptr);
        body.resize(at + (got > 0 ? static_cast<std::size_t>(got) : 0));
        if (got <= 0) break;
    }
    return body;
}

// Finishes a scheme request on the main thread with a response built there. The
// engine reads the body straight from the response's buffer, which it then owns.
void finishSchemeRequest(WebKitURISchemeRequest* request, PageResponse response) {
    const gsize size = response.body.size();
    auto* body = new std::vector<std::uint8_t>(std::move(response.body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), size,
        [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* answer =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
        if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
            webkit_uri_scheme_response_set_content_type(answer, value.c_str());
        }
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, answer);
    g_object_unref(answer);
}

class WebKitGtkPlatform final : public Platform {
  public:
    WebKitGtkPlatform(WindowLifecycle& windows, const config::ConfigurationBundle& configuration)
        : Platform(windows), configuration_(configuration), desktop_([this] {
              std::vector<DesktopWindow> list;
              for (const auto& [label, entry] : windows_) {
                  list.push_back(
                      {label, GTK_WINDOW(entry->window), GTK_BOX(entry->box), entry->webView});
              }
              return list;
          }) {}

    Desktop* desktop() override { return &desktop_; }

    ~WebKitGtkPlatform() override {
        for (auto& [label, entry] : windows_) {
            detach(*entry);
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
        theme_ = std::make_unique<DesktopTheme>([this](ColourTheme theme) {
            WindowEvent changed{WindowEvent::Kind::ThemeChanged};
            changed.dark = theme == ColourTheme::Dark;
            for (const auto& [label, entry] : windows_) pages().windowEvent(label, changed);
        });
        return {};
    }

    Result<void> createWindow(const NativeWindowSpec& windowSpec) override {
        auto entry = std::make_unique<GtkWindowEntry>();
        entry->platform = this;
        entry->label = windowSpec.label;

        for (const auto& scheme : windowSpec.hostSchemes) registerScheme(scheme);

        WebKitUserContentManager* content = webkit_user_content_manager_new();
        entry->content = content;
        // window.ipc.postMessage lands here, as window.webkit.messageHandlers.ipc.
        webkit_user_content_manager_register_script_message_handler(content, "ipc");
        g_signal_connect(content, "script-message-received::ipc", G_CALLBACK(onScriptMessage),
                         entry.get());
        for (const auto& pageScript : windowSpec.pageStartScripts) {
            // Page-start scripts run at document start, in order: in all frames,
            // except those for the client's own top-level documents only.
            const auto& only = pageScript.onlyInTopDocumentsAt;
            // An empty allow-list would mean every document.
            if (only && only->empty()) continue;
            std::vector<const char*> allowList;
            if (only) {
                for (const auto& pattern : *only) allowList.push_back(pattern.c_str());
                allowList.push_back(nullptr);
            }
            WebKitUserScript* script = webkit_user_script_new(
                pageScript.source.c_str(),
                only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, only ? allowList.data() : nullptr,
                nullptr);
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
        gtk_window_set_title(GTK_WINDOW(window), windowSpec.title.c_str());
        // GTK sizes are logical pixels; the display's scale applies on its own.
        gtk_window_set_default_size(GTK_WINDOW(window),
                                    static_cast<int>(windowSpec.innerSize.width),
                                    static_cast<int>(windowSpec.innerSize.height));
        if (windowSpec.minInnerSize) {
            GdkGeometry hints{};
            hints.min_width = static_cast<int>(windowSpec.minInnerSize->width);
            hints.min_height = static_cast<int>(windowSpec.minInnerSize->height);
            gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
        }
        if (windowSpec.icon && !windowSpec.icon->rgba.empty())
            setIcon(GTK_WINDOW(window), *windowSpec.icon);
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        entry->box = box;
        gtk_box_pack_end(GTK_BOX(box), view, TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(window), box);
        GtkWindowEntry* entryPtr = entry.get();
        installPagePolicies(GTK_WINDOW(window), entry->webView, PagePolicyEvents{[entryPtr] {
                                // The page closed itself: its view and document are gone.
                                detach(*entryPtr);
                                entryPtr->webView = nullptr;
                                entryPtr->committedUrl.clear();
                                entryPtr->platform->pages().documentStarted(entryPtr->label);
                                entryPtr->platform->reportWebviewClosed(entryPtr->label);
                            }});
        installWebRtcNotice(GTK_WINDOW(window), entry->webView, webRtcNotice_);
        installPermissionPrompts(GTK_WINDOW(window), entry->webView, permissions_);
        installOfflinePage(GTK_BOX(box), entry->webView);
        g_object_set_data(G_OBJECT(view), kEntryKey, entry.get());
        g_signal_connect(window, "destroy", G_CALLBACK(onDestroy), entry.get());
        g_signal_connect(window, "configure-event", G_CALLBACK(onConfigure), entry.get());
        g_signal_connect(window, "focus-in-event", G_CALLBACK(onFocusIn), entry.get());
        g_signal_connect(window, "focus-out-event", G_CALLBACK(onFocusOut), entry.get());
        g_signal_connect(window, "delete-event", G_CALLBACK(onDeleteEvent), entry.get());
        g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), entry.get());
        g_signal_connect(view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated),
                         entry.get());
        g_signal_connect(window, "notify::scale-factor", G_CALLBACK(onScaleFactor), entry.get());
        installFileDrops(view, [entryPtr](WindowEvent event) {
            entryPtr->platform->pages().windowEvent(entryPtr->label, event);
        });

        gtk_widget_show_all(window);
        // Scripts are registered above, before the page is requested.
        entry->firstUrl = windowSpec.url;
        webkit_web_view_load_uri(entry->webView, windowSpec.url.c_str());
        gtk_widget_grab_focus(view);
        windows_.emplace(windowSpec.label, std::move(entry));
        return {};
    }

    void run(std::function<void()> firstReady) override {
        loop_.run(std::move(firstReady), [this] {
            std::vector<GtkWidget*> open;
            for (const auto& [label, entry] : windows_) open.push_back(entry->window);
            if (open.empty()) quit();
            for (GtkWidget* window : open) gtk_window_close(GTK_WINDOW(window));
        });
    }
    void quit() override {
        loop_.quit();
    }
    void post(std::function<void()> task) override {
        GtkMainLoop::post(std::move(task));
    }

    // WebKitGTK does not say which frame posted a message: every script runs in
    // the view's current document.
    Result<void> evaluateScript(const std::string& webviewLabel, const std::string&,
                                const std::string& script) override {
        const auto found = windows_.find(webviewLabel);
        if (found == windows_.end() || !found->second->webView) {
            return fail("failed to acquire webview reference");
        }
        webkit_web_view_evaluate_javascript(found->second->webView, script.c_str(),
                                            static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
        return {};
    }

  private:
    // The view and its content manager may outlive the entry by a little: nothing
    // of theirs may reach it afterwards.
    static void detach(GtkWindowEntry& entry) {
        if (!entry.webView) return;
        g_object_set_data(G_OBJECT(entry.webView), kEntryKey, nullptr);
        g_signal_handlers_disconnect_by_data(entry.webView, &entry);
        g_signal_handlers_disconnect_by_data(entry.content, &entry);
    }

    void registerScheme(const std::string& scheme) {
        if (!schemes_.insert(scheme).second) return;
        webkit_web_context_register_uri_scheme(context_.get(), scheme.c_str(), onSchemeRequest,
                                               this, nullptr);
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    }

    static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
        auto* self = static_cast<WebKitGtkPlatform*>(data);
        WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
        auto* entry =
            view ? static_cast<GtkWindowEntry*>(g_object_get_data(G_OBJECT(view), kEntryKey))
                 : nullptr;
        SchemeRequest incoming;
        incoming.webviewLabel = entry ? entry->label : std::string();
        incoming.scheme = webkit_uri_scheme_request_get_scheme(request);
        const char* method = webkit_uri_scheme_request_get_http_method(request);
        incoming.method = method ? method : "GET";
        incoming.path = rawPath(webkit_uri_scheme_request_get_uri(request));
        if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
            SoupMessageHeadersIter iter;
            soup_message_headers_iter_init(&iter, headers);
            const char* name = nullptr;
            const char* value = nullptr;
            while (soup_message_headers_iter_next(&iter, &name, &value)) {
                incoming.headers.emplace_back(name, value);
            }
        }
        GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
        incoming.body = readAll(body);
        if (body) g_object_unref(body);

        // The responder may finish on any thread; it owns a reference to the
        // request and finishes it on the main thread. Dropped, it releases the
        // request there unanswered.
        g_object_ref(request);
        std::shared_ptr<WebKitURISchemeRequest> held(request, GObjectUnref());
        Responder respond([mainThread = self->mainThread_,
                           held = std::move(held)](std::optional<PageResponse> response) mutable {
            (void)mainThread.run(
                [held = std::move(held), response = std::move(response)]() mutable {
                    if (response) finishSchemeRequest(held.get(), std::move(*response));
                });
        });
        self->pages().schemeRequest(std::move(incoming), std::move(respond));
    }

    static void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                gpointer data) {
        auto* entry = static_cast<GtkWindowEntry*>(data);
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        if (!value || !jsc_value_is_string(value)) return;
        GCharPtr text(jsc_value_to_string(value));
        // The engine does not say which frame posted; the view's committed document
        // stands for it. Only the client's own top-level documents hold the
        // invocation key, so a call that any other frame posts is dropped.
        PostedMessage message;
        message.webviewLabel = entry->label;
        message.text = text.get();
        message.documentUrl = entry->committedUrl;
        entry->platform->pages().postedMessage(std::move(message));
    }

    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        auto* entry = static_cast<GtkWindowEntry*>(data);
        if (event != WEBKIT_LOAD_COMMITTED) return;
        // At the commit the view's URI is the new document's.
        const char* uri = webkit_web_view_get_uri(view);
        entry->committedUrl = uri ? uri : "";
        entry->platform->pages().documentStarted(entry->label);
    }

    // The dead document's state goes now, as for a new document; the page comes
    // back unless it has died too often of late.
    static void onWebProcessTerminated(WebKitWebView* view,
                                       WebKitWebProcessTerminationReason reason, gpointer data) {
        auto* entry = static_cast<GtkWindowEntry*>(data);
        entry->platform->pages().documentStarted(entry->label);
        const bool recovering = entry->recovery.rendererEnded() == PageRecovery::Next::LoadAgain;
        writeStandardErrorLine(RendererRecoveries::line(
            reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
            : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API   ? "ended by the client"
                                                               : "crashed",
            recovering));
        if (recovering) {
            webkit_web_view_reload(view);
            return;
        }
        // The last room page that committed, else the first page; the user's
        // Reload starts a fresh bound.
        showStoppedPage(view, stoppedPageReloadAddress(entry->committedUrl, entry->firstUrl),
                        [entry] { entry->recovery.reloaded(); });
    }

    static gboolean onConfigure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
        auto* entry = static_cast<GtkWindowEntry*>(data);
        const int scale = gtk_widget_get_scale_factor(widget);
        int x = 0, y = 0, width = 0, height = 0;
        gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
        gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
        const std::pair<int, int> position{x * scale, y * scale};
        const std::pair<int, int> size{width * scale, height * scale};
        PageEvents& events = entry->platform->pages();
        if (entry->size != size) {
            entry->size = size;
            WindowEvent resized{WindowEvent::Kind::Resized};
            resized.width = static_cast<std::uint32_t>(size.first);
            resized.height = static_cast<std::uint32_t>(size.second);
            events.windowEvent(entry->label, resized);
        }
        if (entry->position != position) {
            entry->position = position;
            WindowEvent moved{WindowEvent::Kind::Moved};
            moved.x = position.first;
            moved.y = position.second;
            events.windowEvent(entry->label, moved);
        }
        return FALSE;
    }

    // Focus and blur are reported once per change of the window's focus.
    static void reportFocus(GtkWindowEntry* entry, bool focused) {
        if (entry->focused == focused) return;
        entry->focused = focused;
        entry->platform->pages().windowEvent(
            entry->label,
            WindowEvent{focused ? WindowEvent::Kind::Focused : WindowEvent::Kind::Blurred});
    }

    static gboolean onFocusIn(GtkWidget*, GdkEventFocus*, gpointer data) {
        reportFocus(static_cast<GtkWindowEntry*>(data), true);
        return FALSE;
    }

    static gboolean onFocusOut(GtkWidget*, GdkEventFocus*, gpointer data) {
        reportFocus(static_cast<GtkWindowEntry*>(data), false);
        return FALSE;
    }

    static void onScaleFactor(GtkWidget* widget, GParamSpec*, gpointer data) {
        auto* entry = static_cast<GtkWindowEntry*>(data);
        const int scale = gtk_widget_get_scale_factor(widget);
        int width = 0, height = 0;
        gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
        WindowEvent changed{WindowEvent::Kind::ScaleChanged};
        changed.scaleFactor = scale;
        changed.width = static_cast<std::uint32_t>(width * scale);
        changed.height = static_cast<std::uint32_t>(height * scale);
        entry->platform->pages().windowEvent(entry->label, changed);
    }

    static gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
        auto* entry = static_cast<GtkWindowEntry*>(data);
        entry->platform->pages().windowEvent(entry->label,
                                             WindowEvent{WindowEvent::Kind::CloseRequested});
        return FALSE;  // nothing vetoes the close
    }

    static void onDestroy(GtkWidget*, gpointer data) {
        auto* entry = static_cast<GtkWindowEntry*>(data);
        WebKitGtkPlatform* self = entry->platform;
        const std::string label = entry->label;
        detach(*entry);
        self->desktop_.windowGone(label);
        self->windows_.erase(label);  // frees entry
        self->reportWindowDestroyed(label);
    }

    static void setIcon(GtkWindow* window, const config::WindowIcon& icon) {
        GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8,
                                                      icon.width, icon.height, icon.width * 4);
        g_bytes_unref(bytes);
        gtk_window_set_icon(window, pixbuf);
        g_object_unref(pixbuf);
    }

    const config::ConfigurationBundle& configuration_;
    GObjectPtr<WebKitWebContext> context_;
    std::map<std::string, std::unique_ptr<GtkWindowEntry>> windows_;
    GtkMainLoop loop_;
    MainThread mainThread_ = GtkMainLoop::mainThread();
    PermissionMemory permissions_;
    std::unique_ptr<DesktopTheme> theme_;
    WebRtcNoticeState webRtcNotice_;
    std::set<std::string> schemes_;
    WebKitGtkDesktop desktop_;
};

}  // namespace
}  // namespace quill::host

void quillvane_create_webkitgtk_platform(
    quill::host::WindowLifecycle& windows, const quill::config::ConfigurationBundle& configuration,
    quill::Result<std::unique_ptr<quill::host::Platform>>& created) {
    auto platform = std::make_unique<quill::host::WebKitGtkPlatform>(windows, configuration);
    if (auto ready = platform->init(); !ready) {
        created = std::unexpected(std::move(ready).error());
        return;
    }
    created = std::move(platform);
}
