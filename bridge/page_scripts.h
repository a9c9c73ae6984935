// The bridge's page-start scripts, filled once per run and handed to every web view.
#pragma once

#include <string>
#include <vector>

#include "bridge/invocation_key.h"

namespace quill::bridge {

// The scripts carry their host's operating-system name and address form.
enum class HostOs { Windows, Linux };

#ifdef _WIN32
inline constexpr HostOs kThisHostOs = HostOs::Windows;
#else
inline constexpr HostOs kThisHostOs = HostOs::Linux;
#endif

struct PageScriptSettings {
    HostOs os = kThisHostOs;
    bool freezePrototype = false;
    // "http" unless a window uses the https form of the host schemes.
    std::string protocolScheme = "http";
    // Page-start scripts of the plug-ins, in registration order.
    std::vector<std::string> pluginScripts;
};

std::string_view osName(HostOs os);

class PageScripts {
  public:
    // The key is written into the invocation script here, once.
    PageScripts(const InvocationKey& key, PageScriptSettings settings);

    // Marker, invocation, metadata, core bundle, plug-in scripts: in the order the
    // web view must run them, before the window's own scripts.
    std::vector<std::string> forWebview(const std::string& windowLabel,
                                        const std::string& webviewLabel) const;

  private:
    std::string invocation_;
    std::string coreBundle_;
    std::vector<std::string> pluginScripts_;
};

}  // namespace quill::bridge
