#include "bridge/host_bridge.h"

#include "bridge/commands/builtin_plugins.h"
#include "bridge/names.h"

namespace quill::bridge {

HostBridge::HostBridge(InvocationKey key, const config::ConfigurationBundle& configuration,
                       host::PageHost& engine, const host::WindowDirectory& windows,
                       HostBridgeOptions options)
    : configuration_(configuration),
      windows_(windows),
      schemes_{std::string(names::kIpcScheme), std::string(names::kAppScheme)},
      events_(engine),
      channels_(engine),
      dispatcher_(std::move(key), configuration_,
                  // No window here uses the https form of the host schemes.
                  LocalOrigins(configuration_.app, schemes_,
                               options.addressing == host::PageAddressing::OwnSchemes
                                   ? SchemeAddress::OwnScheme
                                   : SchemeAddress::LocalhostName,
                               "http"),
                  options.diagnostics ? std::move(options.diagnostics)
                                      : host::LineSink(host::writeStandardErrorLine)),
      transports_(configuration_, engine, windows, dispatcher_, channels_, *this) {
    if (options.registerPlugins) {
        options.registerPlugins(dispatcher_.plugins());
    } else {
        registerBuiltInPlugins(dispatcher_.plugins());
    }
    PageScriptSettings settings;
    settings.os = options.os;
    settings.addressing = options.addressing;
    settings.callRoute = options.callRoute;
    settings.freezePrototype = configuration_.app.freezePrototype;
    settings.pluginScripts = dispatcher_.plugins().pageStartScripts();
    // WebKitGTK (the engine of the own-schemes form) credits every posted message to the
    // view's top document: a key in any other document would let its frames post as that
    // document. An engine with a call mark needs it kept from every other document, or
    // the mark would pick out nothing.
    if (options.addressing == host::PageAddressing::OwnSchemes ||
        !options.callRequestMark.empty()) {
        const LocalOrigins& origins = dispatcher_.origins();
        settings.keyedDocuments = KeyedDocuments{origins.serialized(), origins.documentPatterns(),
                                                 std::move(options.callRequestMark)};
    }
    scripts_.emplace(dispatcher_.key(), std::move(settings));
}

std::vector<std::string> HostBridge::servedFiles() const {
    std::vector<std::string> files;
    for (const auto& [name, content] : configuration_.pageFiles) files.push_back(name);
    return files;
}

std::vector<host::PageScript> HostBridge::pageStartScripts(const std::string& windowLabel,
                                                           const std::string& webviewLabel) {
    return scripts_->forWebview(windowLabel, webviewLabel);
}

void HostBridge::windowCreated(const std::string& windowLabel) {
    (void)events_.emit(std::string(names::kEventWindowCreated),
                       toJsonText(AnswerJson{{"label", windowLabel}}));
}

void HostBridge::webviewCreated(const std::string&, const std::string& webviewLabel) {
    (void)events_.emit(std::string(names::kEventWebviewCreated),
                       toJsonText(AnswerJson{{"label", webviewLabel}}));
}

void HostBridge::documentStarted(const std::string& webviewLabel) {
    // The count of drops not yet reported is written before the next document begins.
    dispatcher_.flushDropped();
    // The page's listener table and any pending fetch went with the old document.
    events_.dropDocument(webviewLabel);
    channels_.dropDocument(webviewLabel);
    // So do the menus, tray icons and images it made: a page that reloads all day
    // must not leave its objects behind.
    resources_.dropOwner(webviewLabel);
}

void HostBridge::windowDestroyed(const std::string& windowLabel) {
    events_.windowEvent(windowLabel, host::WindowEvent{host::WindowEvent::Kind::Destroyed});
    // One web view per window, under the window's label; its state goes only after
    // the window's Destroyed event went out to it.
    webviewDestroyed(windowLabel);
}

void HostBridge::webviewDestroyed(const std::string& webviewLabel) {
    documentStarted(webviewLabel);
}

}  // namespace quill::bridge
