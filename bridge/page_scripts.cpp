#include "bridge/page_scripts.h"

#include <nlohmann/json.hpp>

#include "bridge/names.h"
#include "bridge/script_template.h"
#include "bridge/script_texts.h"

namespace quill::bridge {
namespace {

std::string jsonString(std::string_view text) {
    return nlohmann::json(std::string(text))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string_view osName(HostOs os) {
    return os == HostOs::Windows ? "windows" : "linux";
}

PageScripts::PageScripts(const InvocationKey& key, PageScriptSettings settings)
    : pluginScripts_(std::move(settings.pluginScripts)) {
    const std::string os = jsonString(osName(settings.os));
    const std::string ownSchemes =
        settings.addressing == host::PageAddressing::OwnSchemes ? "true" : "false";
    const std::string postedFirst =
        settings.callRoute == host::CallRoute::PostedFirst ? "true" : "false";
    const auto invocation = [&](std::string_view keyText, const nlohmann::json& localOrigins,
                                std::string_view requestMark) {
        return fillTemplate(script_text::invoke,
                            {{"invoke_key", jsonString(keyText)},
                             {"request_mark", jsonString(requestMark)},
                             {"local_origins", localOrigins.dump()},
                             {"os_name", os},
                             {"own_schemes", ownSchemes},
                             {"posted_first", postedFirst},
                             {"fetch_channel_data_command", jsonString(names::kFetchCommand)}},
                            {{"message_encoder", std::string(script_text::message_encoder)}});
    };
    if (!settings.keyedDocuments) {
        invocation_ = invocation(key.text(), nullptr, "");
    } else {
        // An empty allow-list would let the engine run the script everywhere.
        if (!settings.keyedDocuments->urlPatterns.empty()) {
            keyedInvocation_ =
                host::PageScript{invocation(key.text(), settings.keyedDocuments->origins,
                                            settings.keyedDocuments->requestMark),
                                 settings.keyedDocuments->urlPatterns};
        }
        invocation_ = invocation("", nullptr, "");
    }

    std::string bundle = "(function () {\n";
    if (settings.freezePrototype) bundle += script_text::freeze_prototype;
    bundle += fillTemplate(script_text::pattern, {{"pattern", R"({"pattern":"brownfield"})"}});
    bundle += fillTemplate(script_text::pattern_dispatcher, {{"isolation_origin", "\"\""}});
    bundle += fillTemplate(script_text::core, {{"os_name", os},
                                               {"own_schemes", ownSchemes},
                                               {"protocol", jsonString(settings.protocolScheme)}});
    bundle += script_text::event_init;
    bundle += "})()\n";
    coreBundle_ = std::move(bundle);
}

std::vector<host::PageScript> PageScripts::forWebview(const std::string& windowLabel,
                                                      const std::string& webviewLabel) const {
    std::vector<host::PageScript> scripts;
    scripts.reserve(5 + pluginScripts_.size());
    scripts.push_back({std::string(script_text::marker)});
    if (keyedInvocation_) scripts.push_back(*keyedInvocation_);
    scripts.push_back({invocation_});
    scripts.push_back({fillTemplate(
        script_text::metadata, {},
        {{"window_label", jsonString(windowLabel)}, {"webview_label", jsonString(webviewLabel)}})});
    scripts.push_back({coreBundle_});
    for (const auto& plugin : pluginScripts_) scripts.push_back({plugin});
    return scripts;
}

}  // namespace quill::bridge
