// Plug-ins: named sets of commands, each command a function of its call. A plug-in
// file (bridge/commands/) adds its commands and page-start script to the registry.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "bridge/arguments.h"
#include "bridge/call.h"
#include "bridge/command_services.h"
#include "bridge/reply.h"

namespace quill::bridge {

// What a command sees of its call: the call itself, which it owns, its arguments
// and the host's services. Movable, so that a command that finishes later keeps
// it (with its Reply) for as long as it needs; the services outlive every call.
class CommandContext {
  public:
    CommandContext(CommandServices& services, Call call, std::string commandName)
        : services_(&services), call_(std::move(call)), args_(std::move(commandName), call_.body) {}
    // The arguments read the moved call's body.
    CommandContext(CommandContext&& other) noexcept
        : services_(other.services_),
          call_(std::move(other.call_)),
          args_(other.args_.command(), call_.body) {}
    CommandContext& operator=(CommandContext&&) = delete;
    CommandContext(const CommandContext&) = delete;
    CommandContext& operator=(const CommandContext&) = delete;

    const Call& call() const { return call_; }
    const Arguments& args() const { return args_; }
    CommandServices& services() { return *services_; }

  private:
    CommandServices* services_;
    Call call_;
    Arguments args_;
};

// A command that answers before it returns.
using CommandHandler = std::function<CommandResult(CommandContext&)>;
// A command that may answer later, from any thread: it owns its context and its
// reply and sends the reply once, when it is done.
using AsyncCommandHandler = std::function<void(CommandContext context, Reply reply)>;

class Plugin {
  public:
    explicit Plugin(std::string name) : name_(std::move(name)) {}

    Plugin& command(std::string name, CommandHandler handler);
    Plugin& asyncCommand(std::string name, AsyncCommandHandler handler);
    Plugin& pageStartScript(std::string source);

    const std::string& name() const { return name_; }
    const AsyncCommandHandler* find(std::string_view command) const;
    const std::string& script() const { return script_; }

  private:
    std::string name_;
    std::map<std::string, AsyncCommandHandler, std::less<>> commands_;
    std::string script_;
};

class PluginRegistry {
  public:
    // Adds (or returns) the plug-in of that name; registration order is kept.
    Plugin& plugin(std::string_view name);
    const Plugin* find(std::string_view name) const;
    // The plug-ins' page-start scripts, in registration order.
    std::vector<std::string> pageStartScripts() const;

  private:
    std::vector<std::unique_ptr<Plugin>> plugins_;
};

}  // namespace quill::bridge
