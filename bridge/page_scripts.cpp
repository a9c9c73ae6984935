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
    invocation_ = fillTemplate(script_text::invoke,
                               {{"invoke_key", jsonString(key.text())},
                                {"os_name", os},
                                {"fetch_channel_data_command", jsonString(names::kFetchCommand)}},
                               {{"message_encoder", std::string(script_text::message_encoder)}});

    std::string bundle = "(function () {\n";
    if (settings.freezePrototype) bundle += script_text::freeze_prototype;
    bundle += fillTemplate(script_text::pattern, {{"pattern", R"({"pattern":"brownfield"})"}});
    bundle += fillTemplate(script_text::pattern_dispatcher, {{"isolation_origin", "\"\""}});
    bundle += fillTemplate(script_text::core,
                           {{"os_name", os}, {"protocol", jsonString(settings.protocolScheme)}});
    bundle += script_text::event_init;
    bundle += "})()\n";
    coreBundle_ = std::move(bundle);
}

std::vector<std::string> PageScripts::forWebview(const std::string& windowLabel,
                                                 const std::string& webviewLabel) const {
    std::vector<std::string> scripts;
    scripts.reserve(4 + pluginScripts_.size());
    scripts.emplace_back(script_text::marker);
    scripts.push_back(invocation_);
    scripts.push_back(fillTemplate(
        script_text::metadata, {},
        {{"window_label", jsonString(windowLabel)}, {"webview_label", jsonString(webviewLabel)}}));
    scripts.push_back(coreBundle_);
    scripts.insert(scripts.end(), pluginScripts_.begin(), pluginScripts_.end());
    return scripts;
}

}  // namespace quill::bridge
