// The client (with the test-only `probe` plug-in) and, in the same web view, the
// engine's own floor and a host that does nothing, for every bridge benchmark:
// bench/bridge_page_bench.py drives it.
//
// The floor is set up straight on WebKitGTK, beside the client's platform layer, so
// that it costs what the engine costs and nothing of ours:
// - the scheme `floor`, whose handler answers at once from memory: "{}" for a small
//   call, a 16 MiB byte body at /bytes, a 1 MiB JSON body at /json;
// - the script message handler `floor`: a message that starts with {"floor":<id>,
//   is answered at once by evaluating window.__floorReply(<id>, {}) (the id makes
//   each reply script new to the engine, as the bridge's replies are).
//
// The do-nothing host (DoNothingBridge) is the client with nothing of the bridge
// behind the engine: the same platform code reads the page's requests and
// messages, the page calls it through the bridge's own page-start scripts and
// invoke, and every call of the plug-in `inert` is answered at once with one fixed
// reply, on either transport. A decorator of the platform (DoNothingRoute) hands it
// those calls; every other one goes on to the bridge.
//
// On the Chromium engine (QUILLVANE_ENGINE=chromium) the floor sits on the same
// DevTools pipe, between the engine layer and the bridge (ChromiumFloor below):
// requests to http://floor.localhost/ are intercepted like the host schemes and
// fulfilled at once, and binding calls that start with {"floor":<id>, are answered
// by one Runtime.evaluate of window.__floorReply(<id>, {}). Neither reaches the
// bridge.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/names.h"
#include "engines/gtk/engine_choice.h"
#include "shell/engine.h"
#include "src/lib/linux_engines.h"
#include "src/lib/setup_step.h"
#include "src/lib/startup.h"
#include "tests/support/probe_plugin.h"

namespace {

constexpr std::size_t kLargeBytes = 16 * 1024 * 1024;
constexpr std::size_t kLargeJson = 1024 * 1024;

// Made once, before the page asks: the floor serves them without copying.
struct FloorBodies {
    std::vector<std::uint8_t> bytes;
    std::string json;
};

const FloorBodies& floorBodies() {
    static const FloorBodies bodies = [] {
        FloorBodies made;
        made.bytes.resize(kLargeBytes);
        for (std::size_t i = 0; i < made.bytes.size(); ++i) {
            made.bytes[i] = static_cast<std::uint8_t>(i % 251);
        }
        made.json = "[\"" + std::string(kLargeJson - 4, 'x') + "\"]";
        return made;
    }();
    return bodies;
}

void answer(WebKitURISchemeRequest* request, const void* data, std::size_t size,
            const char* contentType, bool preflight) {
    GBytes* bytes = g_bytes_new_static(data, size);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    if (preflight) {
        soup_message_headers_append(headers, "Access-Control-Allow-Headers", "*");
    } else {
        webkit_uri_scheme_response_set_content_type(response, contentType);
        soup_message_headers_append(headers, "Content-Type", contentType);
        soup_message_headers_append(headers, "Quill-Response", "ok");
    }
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    soup_message_headers_append(headers, "Access-Control-Expose-Headers", "Quill-Response");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

void onFloorRequest(WebKitURISchemeRequest* request, gpointer) {
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    const std::string_view path = webkit_uri_scheme_request_get_path(request);
    const FloorBodies& bodies = floorBodies();
    if (method && std::strcmp(method, "OPTIONS") == 0) {
        answer(request, "", 0, "", true);
    } else if (path == "/bytes") {
        answer(request, bodies.bytes.data(), bodies.bytes.size(), "application/octet-stream",
               false);
    } else if (path == "/json") {
        answer(request, bodies.json.data(), bodies.json.size(), "application/json", false);
    } else {
        answer(request, "{}", 2, "application/json", false);
    }
}

void onFloorMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
    constexpr std::string_view kPrefix = "{\"floor\":";
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    gchar* text = jsc_value_to_string(value);
    const unsigned long id = std::string_view(text).starts_with(kPrefix)
                                 ? std::strtoul(text + kPrefix.size(), nullptr, 10)
                                 : 0;
    g_free(text);
    const std::string script = "window.__floorReply(" + std::to_string(id) + ", {})";
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

WebKitWebView* findWebView(GtkWidget* widget) {
    if (WEBKIT_IS_WEB_VIEW(widget)) return WEBKIT_WEB_VIEW(widget);
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    WebKitWebView* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child && !found; child = child->next) {
        found = findWebView(GTK_WIDGET(child->data));
    }
    g_list_free(children);
    return found;
}

// Runs right after the window `main` is made, before its page runs any script.
quill::Result<void> installFloor() {
    WebKitWebView* view = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* window = windows; window && !view; window = window->next) {
        view = findWebView(GTK_WIDGET(window->data));
    }
    g_list_free(windows);
    if (!view) return quill::fail("no web view to install the floor in");

    floorBodies();
    WebKitWebContext* context = webkit_web_view_get_context(view);
    webkit_web_context_register_uri_scheme(context, "floor", onFloorRequest, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "floor");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "floor");

    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    webkit_user_content_manager_register_script_message_handler(content, "floor");
    g_signal_connect(content, "script-message-received::floor", G_CALLBACK(onFloorMessage), view);
    return {};
}

// ---- Decorators of the platform: the client's own engine layer, unchanged,
// with some page events answered before they reach the bridge.

// Forwards everything to the inner platform and takes its page events first;
// whatever a subclass does not answer itself goes on to the bridge the shell
// connects to this platform.
class PlatformDecorator : public quill::host::Platform, public quill::host::PageEvents {
  public:
    explicit PlatformDecorator(quill::host::WindowLifecycle& windows) : Platform(windows) {}
    void adopt(std::unique_ptr<quill::host::Platform> inner) {
        inner_ = std::move(inner);
        inner_->connectPages(*this);
    }

    // Platform
    quill::host::PageAddressing pageAddressing() const override { return inner_->pageAddressing(); }
    std::string callRequestMark() const override { return inner_->callRequestMark(); }
    quill::host::CallRoute callRoute() const override { return inner_->callRoute(); }
    quill::Result<void> createWindow(const quill::host::NativeWindowSpec& windowSpec) override {
        return inner_->createWindow(windowSpec);
    }
    void run(std::function<void()> firstReady) override { inner_->run(std::move(firstReady)); }
    void quit() override { inner_->quit(); }
    void post(std::function<void()> task) override { inner_->post(std::move(task)); }
    quill::Result<void> evaluateScript(const std::string& webviewLabel, const std::string& context,
                                       const std::string& script) override {
        return inner_->evaluateScript(webviewLabel, context, script);
    }
    quill::host::Desktop* desktop() override { return inner_->desktop(); }
    std::optional<std::string> engineLost() const override { return inner_->engineLost(); }

    // PageEvents
    void schemeRequest(quill::host::SchemeRequest request,
                       quill::host::Responder respond) override {
        pages().schemeRequest(std::move(request), std::move(respond));
    }
    void postedMessage(quill::host::PostedMessage message) override {
        pages().postedMessage(std::move(message));
    }
    void documentStarted(const std::string& webviewLabel) override {
        pages().documentStarted(webviewLabel);
    }
    void windowEvent(const std::string& windowLabel,
                     const quill::host::WindowEvent& event) override {
        pages().windowEvent(windowLabel, event);
    }
    void windowDestroyed(const std::string& windowLabel) override {
        pages().windowDestroyed(windowLabel);
    }

  protected:
    quill::host::Platform& inner() { return *inner_; }

  private:
    std::unique_ptr<quill::host::Platform> inner_;
};

// ---- The do-nothing host.

// Answers every scheme request and every posted message at once with one fixed
// reply: no check, no dispatch, no command. The reply is the one the client gives a
// small call ({} with the bridge's headers, or the script that runs the call's
// callback with {}), so that the page sees the same answer from either host.
class DoNothingBridge final : public quill::host::PageEvents {
  public:
    explicit DoNothingBridge(quill::host::PageHost& engine) : engine_(engine) {}

    void schemeRequest(quill::host::SchemeRequest, quill::host::Responder respond) override {
        std::move(respond).send(reply_);
    }
    // Only the callback id is cut out of the text; nothing is parsed.
    void postedMessage(quill::host::PostedMessage message) override {
        constexpr std::string_view kField = "\"callback\":";
        const std::string_view text(message.text);
        const std::size_t field = text.find(kField);
        const std::size_t start = field == std::string_view::npos ? 0 : field + kField.size();
        const std::size_t end = text.find(',', start);
        const std::string script = "window." + std::string(quill::bridge::names::kInternals) +
                                   ".runCallback(" + std::string(text.substr(start, end - start)) +
                                   ", {})";
        (void)engine_.evaluateScript(message.webviewLabel, message.context, script);
    }
    void documentStarted(const std::string&) override {}
    void windowEvent(const std::string&, const quill::host::WindowEvent&) override {}
    void windowDestroyed(const std::string&) override {}

  private:
    quill::host::PageHost& engine_;
    // One reply for every request, preflights included.
    const quill::host::PageResponse reply_{200,
                                           {{"Quill-Response", "ok"},
                                            {"Content-Type", "application/json"},
                                            {"Access-Control-Allow-Origin", "*"},
                                            {"Access-Control-Expose-Headers", "Quill-Response"},
                                            {"Access-Control-Allow-Headers", "*"}},
                                           {'{', '}'}};
};

// Hands the do-nothing host the calls of the plug-in `inert`, which the page makes
// with invoke as it makes any other call; every other event goes on to the bridge.
// Both hosts' calls pass the same two comparisons here.
class DoNothingRoute final : public PlatformDecorator {
  public:
    explicit DoNothingRoute(quill::host::WindowLifecycle& windows)
        : PlatformDecorator(windows), nothing_(*this) {}

    void schemeRequest(quill::host::SchemeRequest request,
                       quill::host::Responder respond) override {
        // The command is the path, as invoke encodes it.
        constexpr std::string_view kPath = "/plugin%3Ainert%7C";
        if (std::string_view(request.path).starts_with(kPath)) {
            return nothing_.schemeRequest(std::move(request), std::move(respond));
        }
        pages().schemeRequest(std::move(request), std::move(respond));
    }
    void postedMessage(quill::host::PostedMessage message) override {
        // invoke's messages name their command first.
        constexpr std::string_view kStart = "{\"cmd\":\"plugin:inert|";
        if (std::string_view(message.text).starts_with(kStart)) {
            return nothing_.postedMessage(std::move(message));
        }
        pages().postedMessage(std::move(message));
    }

  private:
    DoNothingBridge nothing_;
};

// ---- The floor on the Chromium engine.

constexpr char kFloorScheme[] = "floor";

quill::host::Bytes bytesOf(const void* data, std::size_t size) {
    const auto* first = static_cast<const std::uint8_t*>(data);
    return quill::host::Bytes(first, first + size);
}

class ChromiumFloor final : public PlatformDecorator {
  public:
    explicit ChromiumFloor(quill::host::WindowLifecycle& windows) : PlatformDecorator(windows) {}

    // The window's intercepted hosts get the floor's name.
    quill::Result<void> createWindow(const quill::host::NativeWindowSpec& windowSpec) override {
        quill::host::NativeWindowSpec withFloor = windowSpec;
        withFloor.hostSchemes.emplace_back(kFloorScheme);
        return PlatformDecorator::createWindow(withFloor);
    }

    // The floor's requests and messages are answered here.
    void schemeRequest(quill::host::SchemeRequest request,
                       quill::host::Responder respond) override {
        if (request.scheme == kFloorScheme) return std::move(respond).send(floorResponse(request));
        pages().schemeRequest(std::move(request), std::move(respond));
    }
    void postedMessage(quill::host::PostedMessage message) override {
        constexpr std::string_view kPrefix = "{\"floor\":";
        const std::string_view text(message.text);
        if (text.starts_with(kPrefix)) {
            const std::string id(text.substr(kPrefix.size(), text.find(',') - kPrefix.size()));
            // In the context that posted, as the bridge's replies are.
            (void)inner().evaluateScript(message.webviewLabel, message.context,
                                         "window.__floorReply(" + id + ", {})");
            return;
        }
        pages().postedMessage(std::move(message));
    }

  private:
    // The same answers as the WebKitGTK floor's, with the same headers.
    static quill::host::PageResponse floorResponse(const quill::host::SchemeRequest& request) {
        quill::host::PageResponse response;
        response.headers = {{"Access-Control-Allow-Origin", "*"},
                            {"Access-Control-Expose-Headers", "Quill-Response"}};
        if (request.method == "OPTIONS") {
            response.headers.emplace_back("Access-Control-Allow-Headers", "*");
            return response;
        }
        const FloorBodies& bodies = floorBodies();
        const char* contentType = "application/json";
        if (request.path == "/bytes") {
            contentType = "application/octet-stream";
            response.body = bytesOf(bodies.bytes.data(), bodies.bytes.size());
        } else if (request.path == "/json") {
            response.body = bytesOf(bodies.json.data(), bodies.json.size());
        } else {
            response.body = bytesOf("{}", 2);
        }
        response.headers.emplace_back("Content-Type", contentType);
        response.headers.emplace_back("Quill-Response", "ok");
        return response;
    }
};

bool chromiumEngine() {
    const auto choice = quill::host::chooseEngine(quill::host::processEngineEnvironment());
    return choice && choice->engine == quill::host::Engine::Chromium;
}

}  // namespace

int main() {
    const bool chromium = chromiumEngine();
    quill::startup::StartupSeams seams;
    seams.adjustConfiguration = quill::test_support::allowProbeCommands;
    seams.extraPlugins = quill::test_support::registerProbePlugin;
    seams.platformFactory = [chromium](quill::host::WindowLifecycle& windows,
                                       const quill::config::ConfigurationBundle& configuration)
        -> quill::Result<std::unique_ptr<quill::host::Platform>> {
        QUILL_TRY(inner, quill::startup::createPlatformWithLinkedWebKitGtk(windows, configuration));
        auto route = std::make_unique<DoNothingRoute>(windows);
        route->adopt(std::move(inner));
        if (!chromium) return route;
        auto floor = std::make_unique<ChromiumFloor>(windows);
        floor->adopt(std::move(route));
        return floor;
    };
    if (!chromium) {
        seams.setupStep = [setup = quill::startup::makeSetupStep()](quill::host::App& app) mutable {
            if (auto made = setup(app); !made) return made;
            return installFloor();
        };
    }
    return quill::startup::runClient(seams);
}
