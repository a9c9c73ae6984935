// The floor for start-up figures on the Chromium engine: the system's Chromium
// started as the client starts it (the same command line, process and DevTools
// pipe code), with nothing of the client's bridge. Like bare_webview.c it
// publishes the same page-global in every document and loads the same page.
// Usage: bare_chromium URL SERVER
#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "engines/chromium/chromium_arguments.h"
#include "engines/chromium/chromium_process.h"
#include "engines/chromium/devtools/devtools_pipe.h"
#include "engines/chromium/devtools/devtools_protocol.h"
#include "engines/chromium/host_scheme_requests.h"
#include "engines/gtk/display_server.h"
#include "engines/gtk/engine_choice.h"

namespace {

using quill::host::devtools::Json;

struct Bare {
    GMainLoop* loop = nullptr;
    std::unique_ptr<quill::host::ChromiumProcess> process;
    std::unique_ptr<quill::host::DevtoolsPipe> pipe;
    std::string url, script, pageTarget;
    int status = 0;

    void stop(const std::string& problem) {
        std::fprintf(stderr, "bare_chromium: %s\n", problem.c_str());
        status = 1;
        g_main_loop_quit(loop);
    }

    // Once the app window's page exists: the global in every document, then the page.
    void attach() {
        pipe->client().send(
            "Target.attachToTarget", {{"targetId", pageTarget}, {"flatten", true}}, "",
            [this](quill::Result<Json> attached) {
                if (!attached) return stop(attached.error().message);
                auto session = quill::host::devtools::AttachedSession::read(*attached);
                if (!session) return stop(session.error().message);
                // The browser runs page-start scripts only in a page whose domain is
                // enabled, and registers them once the blank first page's renderer
                // has answered; a navigation sent before that commits a document
                // without them.
                pipe->client().send("Page.enable", Json::object(), session->sessionId,
                                    [](quill::Result<Json>) {});
                pipe->client().send(
                    "Page.addScriptToEvaluateOnNewDocument", {{"source", script}},
                    session->sessionId,
                    [this, sessionId = session->sessionId](quill::Result<Json> added) {
                        if (!added) return stop(added.error().message);
                        pipe->client().send("Page.navigate", {{"url", url}}, sessionId,
                                            [this](quill::Result<Json> navigated) {
                                                if (!navigated) stop(navigated.error().message);
                                            });
                    });
            });
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s URL SERVER\n", argv[0]);
        return 2;
    }
    // The browser the client would take: QUILLVANE_CHROMIUM, else the one on PATH.
    quill::host::EngineEnvironment environment = quill::host::processEngineEnvironment();
    environment.engine = "chromium";
    auto choice = quill::host::chooseEngine(environment);
    if (!choice) {
        std::fprintf(stderr, "bare_chromium: %s\n", choice.error().message.c_str());
        return 1;
    }
    Bare bare;
    bare.loop = g_main_loop_new(nullptr, FALSE);
    bare.url = argv[1];
    bare.script = std::string("window.QUILLVANE_SERVER = \"") + argv[2] + "\";";
    const std::string profile =
        std::string(g_get_user_data_dir()) + "/quillvane-bare-chromium/chromium";
    g_mkdir_with_parents(profile.c_str(), 0700);
    const quill::host::ChromiumLaunch launch{
        choice->chromium, profile, 1180, 800, geteuid() == 0, false,
        quill::host::hostResolverRules(""),
        // The display server the client would use.
        quill::host::chooseDisplayServer(quill::host::processDisplayEnvironment())};
    auto process = quill::host::ChromiumProcess::start(
        quill::host::chromiumArguments(launch), [&bare](std::string what) { bare.stop(what); });
    if (!process) {
        std::fprintf(stderr, "bare_chromium: %s\n", process.error().message.c_str());
        return 1;
    }
    bare.process = std::move(*process);
    bare.pipe = std::make_unique<quill::host::DevtoolsPipe>(
        bare.process->takeFromBrowser(), bare.process->takeToBrowser(), [](std::string_view) {},
        [&bare](std::string reason) { bare.stop(reason); });
    auto& client = bare.pipe->client();
    client.onEvent("", "Target.targetCreated", [&bare](const quill::host::devtools::Event& e) {
        const Json& info = e.params.value("targetInfo", Json::object());
        if (!bare.pageTarget.empty() || info.value("type", "") != "page") return;
        bare.pageTarget = info.value("targetId", "");
        bare.attach();
    });
    client.send("Target.setDiscoverTargets", {{"discover", true}}, "",
                [&bare](quill::Result<Json> done) {
                    if (!done) bare.stop(done.error().message);
                });
    // Ended by the benchmark: the browser's process group goes with us.
    g_unix_signal_add(
        SIGTERM,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        bare.loop);
    g_main_loop_run(bare.loop);
    bare.pipe.reset();
    bare.process.reset();
    g_main_loop_unref(bare.loop);
    return bare.status;
}
