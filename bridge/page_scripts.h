// The bridge's page-start scripts, filled once per run and handed to every web view.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bridge/invocation_key.h"
#include "shell/engine.h"
#include "shell/window_request.h"

namespace quill::bridge {

// The operating-system name the page sees: the one the client runs on, whatever
// its engine.
enum class HostOs { Windows, Linux };

#ifdef _WIN32
inline constexpr HostOs kThisHostOs = HostOs::Windows;
#else
inline constexpr HostOs kThisHostOs = HostOs::Linux;
#endif

// How the pages reach the host is the engine's matter (Platform::pageAddressing);
// this is the form of the engine each build has by default.
inline constexpr host::PageAddressing kDefaultAddressing =
    kThisHostOs == HostOs::Windows ? host::PageAddressing::LocalhostNames
                                   : host::PageAddressing::OwnSchemes;

struct KeyedDocuments {
    std::vector<std::string> origins;      // "scheme://host[:port]", as location.origin
    std::vector<std::string> urlPatterns;  // the engine's allow-list for the same documents
    // Added by these documents to every call's address (Platform::callRequestMark).
    std::string requestMark;
};

struct PageScriptSettings {
    HostOs os = kThisHostOs;
    host::PageAddressing addressing = kDefaultAddressing;
    host::CallRoute callRoute = host::CallRoute::RequestsFirst;
    bool freezePrototype = false;
    // "http" unless a window uses the https form of the host schemes.
    std::string protocolScheme = "http";
    // Page-start scripts of the plug-ins, in registration order.
    std::vector<std::string> pluginScripts;
    // Where set, the key goes only to top-level documents of these origins; every
    // other document gets the sender without it. For an engine that does not say
    // which document posted a message (WebKitGTK): a key that a remote page saw
    // once would let its frames post as the local page. For an engine that picks
    // calls out by their address (Chromium): only these documents get the mark.
    std::optional<KeyedDocuments> keyedDocuments;
};

std::string_view osName(HostOs os);

class PageScripts {
  public:
    // The key is written into the invocation script here, once.
    PageScripts(const InvocationKey& key, PageScriptSettings settings);

    // Marker, invocation, metadata, core bundle, plug-in scripts: in the order the
    // web view must run them, before the window's own scripts. With keyed
    // documents the invocation script comes twice: the copy with the key for
    // those documents only, then the copy without it for every document (a
    // document keeps the first sender it gets).
    std::vector<host::PageScript> forWebview(const std::string& windowLabel,
                                             const std::string& webviewLabel) const;

  private:
    std::optional<host::PageScript> keyedInvocation_;
    std::string invocation_;
    std::string coreBundle_;
    std::vector<std::string> pluginScripts_;
};

}  // namespace quill::bridge
