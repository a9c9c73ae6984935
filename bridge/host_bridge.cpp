#include "bridge/host_bridge.h"

#include <memory>
#include <thread>

#include "bridge/commands/builtin_plugins.h"
#include "bridge/http_transport.h"
#include "bridge/names.h"
#include "bridge/posted_transport.h"
#include "config/allow_list.h"

namespace quill::bridge {
namespace {

using nlohmann::json;

bool startsObjectOrArray(const std::string& text) {
    return !text.empty() && (text.front() == '{' || text.front() == '[');
}

}  // namespace

HostBridge::HostBridge(InvocationKey key, const config::ConfigurationBundle& configuration,
                       host::WebviewHost& webviews, HostBridgeOptions options)
    : configuration_(configuration),
      webviews_(webviews),
      dropped_(options.diagnostics ? std::move(options.diagnostics)
                                   : host::LineSink(host::writeStandardErrorLine)),
      key_(std::move(key)),
      schemes_{std::string(names::kIpcScheme), std::string(names::kAppScheme)},
      // No window here uses the https form of the host schemes.
      localOrigins_(
          configuration_.app, schemes_,
          options.os == HostOs::Linux ? SchemeAddress::OwnScheme : SchemeAddress::LocalhostName,
          "http") {
    if (options.registerPlugins) {
        options.registerPlugins(plugins_);
    } else {
        registerBuiltInPlugins(plugins_);
    }
    PageScriptSettings settings;
    settings.os = options.os;
    settings.freezePrototype = configuration_.app.freezePrototype;
    settings.pluginScripts = plugins_.pageStartScripts();
    if (options.os == HostOs::Linux) {
        // WebKitGTK credits every posted message to the view's top document: a
        // key in any other document would let its frames post as that document.
        settings.keyedDocuments =
            KeyedDocuments{localOrigins_.serialized(), localOrigins_.documentPatterns()};
    }
    scripts_.emplace(key_, std::move(settings));
}

std::vector<host::PageScript> HostBridge::pageStartScripts(const std::string& windowLabel,
                                                           const std::string& webviewLabel) {
    {
        // The web view exists for the bridge from here on: its first requests may
        // come before the platform reports it created.
        std::lock_guard lock(webviewsMutex_);
        webviewWindows_[webviewLabel] = windowLabel;
    }
    return scripts_->forWebview(windowLabel, webviewLabel);
}

std::vector<std::string> HostBridge::hostSchemes() const {
    return schemes_;
}

std::optional<std::string> HostBridge::windowOf(const std::string& webviewLabel) const {
    std::lock_guard lock(webviewsMutex_);
    const auto found = webviewWindows_.find(webviewLabel);
    if (found == webviewWindows_.end()) return std::nullopt;
    return found->second;
}

void HostBridge::handleRequest(host::PageRequest request, host::Responder respond) {
    if (request.kind == host::PageRequest::Kind::Posted) {
        handlePostedMessage(std::move(request));
        return;
    }
    handleSchemeRequest(std::move(request), std::move(respond));
}

void HostBridge::handleSchemeRequest(host::PageRequest request, host::Responder respond) {
    if (request.scheme == names::kAppScheme) {
        // The application's own files; the table is empty in this program.
        std::string path = config::percentDecode(request.path);
        if (!path.empty() && path.front() == '/') path.erase(0, 1);
        const auto file = configuration_.pageFiles.find(path);
        if (file == configuration_.pageFiles.end()) {
            std::move(respond).send(plainTextResponse(404, "not found"));
            return;
        }
        std::move(respond).send(host::PageResponse{200, {}, file->second});
        return;
    }

    std::optional<std::string> window;
    // OPTIONS and refused methods are answered before anything else is read.
    if (request.method == "POST") {
        window = windowOf(request.webviewLabel);
        if (!window) {
            std::move(respond).send(plainTextResponse(500, "failed to acquire webview reference"));
            return;
        }
    }
    auto call = readHttpCall(std::move(request), window.value_or(std::string()));
    if (!call) {
        std::move(respond).send(std::move(call).error());
        return;
    }
    // The reply answers the scheme request; the responder carries the response to
    // the main thread itself.
    dispatch(std::move(*call),
             Reply([respond = std::move(respond)](std::optional<CommandResult> result) mutable {
                 if (result) {
                     std::move(respond).send(httpReply(std::move(*result)));
                 } else {
                     std::move(respond).drop();
                 }
             }));
}

void HostBridge::handlePostedMessage(host::PageRequest message) {
    const auto window = windowOf(message.webviewLabel);
    if (!window) return;
    auto call = readPostedCall(
        std::string_view(reinterpret_cast<const char*>(message.body.data()), message.body.size()));
    if (!call) {
        (void)evaluate(message.webviewLabel, postedParseErrorScript(call.error().message));
        return;
    }
    call->windowLabel = *window;
    call->webviewLabel = std::move(message.webviewLabel);
    call->origin = std::move(message.documentUrl);
    const bool channelAllowed =
        !call->customProtocolIpcBlocked && call->command != names::kFetchCommand;
    // Replies are scripts, which only the main thread (the one delivering this
    // message) may run; a command that finishes elsewhere has its reply carried
    // there.
    Reply reply([this, webviewLabel = call->webviewLabel, callback = call->callback,
                 error = call->error, channelAllowed,
                 mainThread = std::this_thread::get_id()](std::optional<CommandResult> result) {
        if (!result) return;
        if (std::this_thread::get_id() == mainThread) {
            deliverPostedReply(webviewLabel, callback, error, channelAllowed, std::move(*result));
            return;
        }
        webviews_.postToMain([this, webviewLabel, callback, error, channelAllowed,
                              result = std::move(*result)]() mutable {
            deliverPostedReply(webviewLabel, callback, error, channelAllowed, std::move(result));
        });
    });
    dispatch(std::move(*call), std::move(reply));
}

void HostBridge::deliverPostedReply(const std::string& webviewLabel, std::uint32_t callback,
                                    std::uint32_t error, bool channelAllowed,
                                    CommandResult result) {
    if (result && channelAllowed && (result->isBytes() || startsObjectOrArray(result->text()))) {
        Channel channel(Channel::Kind::Reply, callback, webviewLabel);
        ChannelBody body = result->isBytes()
                               ? ChannelBody(std::move(std::get<Bytes>(result->body)))
                               : ChannelBody(std::move(std::get<std::string>(result->body)));
        (void)sendOnChannel(channel, std::move(body));
        return;
    }
    (void)evaluate(webviewLabel, postedReplyScript(result, callback, error));
}

bool HostBridge::isLocalOrigin(std::string_view originText) const {
    return localOrigins_.contains(originText);
}

void HostBridge::dispatch(Call call, Reply reply) {
    if (!key_.matches(call.invokeKey)) {
        dropped_.dropped();
        std::move(reply).drop();
        return;
    }
    if (call.refusal) {
        std::move(reply).send(fail(*call.refusal));
        return;
    }
    const bool local = isLocalOrigin(call.origin);
    const auto& access = configuration_.access;
    const bool allowed = !config::resolveAccess(access, call.command, call.windowLabel,
                                                call.webviewLabel, local, call.origin)
                              .empty();

    constexpr std::string_view kPluginPrefix = "plugin:";
    const bool isPlugin = call.command.starts_with(kPluginPrefix);
    if (!allowed) {
        const bool exempt = call.command == names::kFetchCommand ||
                            (!isPlugin && local && !access.guardAppCommands);
        if (!exempt) {
            std::move(reply).send(fail("Command " + call.command + " not allowed by ACL"));
            return;
        }
    }
    if (!isPlugin) {
        // This program defines no application commands.
        std::move(reply).send(fail("Command " + call.command + " not found"));
        return;
    }
    const std::string_view rest = std::string_view(call.command).substr(kPluginPrefix.size());
    const std::size_t bar = rest.find('|');
    const std::string pluginName(rest.substr(0, bar));
    std::string commandName(bar == std::string_view::npos ? std::string_view()
                                                          : rest.substr(bar + 1));
    const Plugin* plugin = plugins_.find(pluginName);
    if (!plugin) {
        std::move(reply).send(fail("plugin " + pluginName + " not found"));
        return;
    }
    const AsyncCommandHandler* handler = plugin->find(commandName);
    if (!handler) {
        std::move(reply).send(fail("Command " + commandName + " not found"));
        return;
    }
    // The command owns its call from here on.
    (*handler)(CommandContext(*this, std::move(call), std::move(commandName)), std::move(reply));
}

Result<void> HostBridge::evaluate(const std::string& webviewLabel, const std::string& script) {
    return webviews_.evaluateScript(webviewLabel, script);
}

Result<std::uint32_t> HostBridge::listen(const std::string& webviewLabel, const std::string& event,
                                         const EventAddress& target, std::uint32_t handlerId) {
    QUILL_TRY(listeners_.checkRoom(webviewLabel, event));
    const std::uint32_t eventId = nextEventId_.fetch_add(1, std::memory_order_relaxed);
    // The page learns of the listener first, so no delivery names an id it lacks.
    QUILL_TRY(evaluate(webviewLabel, listenScript(event, eventId, target, handlerId)));
    QUILL_TRY(listeners_.add(webviewLabel, event, eventId, target));
    return eventId;
}

void HostBridge::unlisten(const std::string& webviewLabel, const std::string& event,
                          std::uint32_t eventId) {
    listeners_.remove(webviewLabel, event, eventId);
}

template <typename Filter>
Result<void> HostBridge::deliver(const std::string& event,
                                 const std::optional<std::string>& payload, Filter&& accepts) {
    for (const auto& delivery : listeners_.select(event, accepts)) {
        if (auto sent =
                evaluate(delivery.webviewLabel, deliveryScript(event, payload, delivery.eventIds));
            !sent) {
            return sent;
        }
    }
    return {};
}

Result<void> HostBridge::emit(const std::string& event, const std::optional<std::string>& payload) {
    return deliver(event, payload, [](const EventAddress&) { return true; });
}

Result<void> HostBridge::emitTo(const EventAddress& target, const std::string& event,
                                const std::optional<std::string>& payload) {
    return deliver(event, payload,
                   [&](const EventAddress& listener) { return targetReaches(target, listener); });
}

Result<void> HostBridge::emitWindowEvent(const std::string& windowLabel, const std::string& event,
                                         const std::optional<std::string>& payload) {
    return deliver(event, payload, [&](const EventAddress& listener) {
        return windowEventReaches(windowLabel, listener);
    });
}

Result<void> HostBridge::sendOnChannel(Channel& channel, ChannelBody body) {
    return evaluate(channel.webviewLabel(), channel.messageScript(cache_, std::move(body)));
}

Result<void> HostBridge::closeChannel(Channel& channel) {
    return evaluate(channel.webviewLabel(), channel.closeScript());
}

void HostBridge::windowCreated(const std::string& windowLabel) {
    (void)emit(std::string(names::kEventWindowCreated),
               toJsonText(AnswerJson{{"label", windowLabel}}));
}

void HostBridge::webviewCreated(const std::string& windowLabel, const std::string& webviewLabel) {
    {
        std::lock_guard lock(webviewsMutex_);
        webviewWindows_[webviewLabel] = windowLabel;
    }
    (void)emit(std::string(names::kEventWebviewCreated),
               toJsonText(AnswerJson{{"label", webviewLabel}}));
}

void HostBridge::documentStarted(const std::string& webviewLabel) {
    // The count of drops not yet reported is written before the next document begins.
    dropped_.flush();
    // The page's listener table and any pending fetch went with the old document.
    listeners_.dropWebview(webviewLabel);
    cache_.dropWebview(webviewLabel);
    // So do the menus, tray icons and images it made: a page that reloads all day
    // must not leave its objects behind.
    resources_.dropOwner(webviewLabel);
}

void HostBridge::webviewDestroyed(const std::string& webviewLabel) {
    documentStarted(webviewLabel);
    std::lock_guard lock(webviewsMutex_);
    webviewWindows_.erase(webviewLabel);
}

void HostBridge::windowEvent(const std::string& windowLabel, const host::WindowEvent& event) {
    using Kind = host::WindowEvent::Kind;
    std::string name;
    std::optional<std::string> payload;
    switch (event.kind) {
        case Kind::Resized:
            name = names::kEventResize;
            payload = toJsonText(AnswerJson{{"width", event.width}, {"height", event.height}});
            break;
        case Kind::Moved:
            name = names::kEventMove;
            payload = toJsonText(AnswerJson{{"x", event.x}, {"y", event.y}});
            break;
        case Kind::Focused:
            name = names::kEventFocus;
            break;
        case Kind::Blurred:
            name = names::kEventBlur;
            break;
        case Kind::CloseRequested:
            name = names::kEventCloseRequested;
            break;
        case Kind::Destroyed:
            name = names::kEventDestroyed;
            break;
        case Kind::ThemeChanged:
            name = names::kEventThemeChanged;
            payload = toJsonText(AnswerJson(event.dark ? "dark" : "light"));
            break;
        case Kind::ScaleChanged:
            name = names::kEventScaleChange;
            payload = toJsonText(
                AnswerJson{{"scaleFactor", event.scaleFactor},
                           {"size", AnswerJson{{"width", event.width}, {"height", event.height}}}});
            break;
        case Kind::DragEntered:
        case Kind::DragDropped: {
            name = event.kind == Kind::DragEntered ? names::kEventDragEnter : names::kEventDragDrop;
            AnswerJson drag = AnswerJson::object();
            drag["paths"] = event.paths;
            drag["position"] = AnswerJson{{"x", event.x}, {"y", event.y}};
            payload = toJsonText(drag);
            break;
        }
        case Kind::DragOver:
            name = names::kEventDragOver;
            payload =
                toJsonText(AnswerJson{{"position", AnswerJson{{"x", event.x}, {"y", event.y}}}});
            break;
        case Kind::DragLeft:
            name = names::kEventDragLeave;
            payload = "null";
            break;
    }
    (void)emitWindowEvent(windowLabel, name, payload);
}

}  // namespace quill::bridge
