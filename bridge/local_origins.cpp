#include "bridge/local_origins.h"

namespace quill::bridge {

LocalOrigins::LocalOrigins(const config::AppConfiguration& app,
                           const std::vector<std::string>& schemes, SchemeAddress address,
                           std::string_view protocolScheme) {
    // Without a frontend origin the page comes from the application scheme,
    // which is among the schemes below.
    if (app.frontendOrigin) {
        if (auto base = config::parseUrl(*app.frontendOrigin)) origins_.push_back(*base);
    }
    for (const auto& scheme : schemes) {
        const std::string text = address == SchemeAddress::OwnScheme
                                     ? scheme + "://localhost"
                                     : std::string(protocolScheme) + "://" + scheme + ".localhost";
        if (auto origin = config::parseUrl(text)) origins_.push_back(*origin);
    }
    // Each origin as the page writes it, and with the root path, when reading that
    // text gives the origin back; most calls name their origin in one of these forms.
    for (std::string& text : serialized()) {
        if (containsParsed(text)) exactTexts_.push_back(text);
        text += '/';
        if (containsParsed(text)) exactTexts_.push_back(std::move(text));
    }
}

bool LocalOrigins::containsParsed(std::string_view originText) const {
    const auto origin = config::parseUrl(originText);
    if (!origin) return false;
    for (const auto& local : origins_) {
        if (config::sameOrigin(*origin, local)) return true;
    }
    return false;
}

bool LocalOrigins::contains(std::string_view originText) const {
    for (const auto& text : exactTexts_) {
        if (originText == text) return true;
    }
    return containsParsed(originText);
}

std::vector<std::string> LocalOrigins::serialized() const {
    std::vector<std::string> texts;
    for (const auto& origin : origins_) {
        std::string text = origin.scheme + "://" + origin.host;
        if (origin.port && origin.port != config::defaultPort(origin.scheme)) {
            text += ':';
            text += std::to_string(*origin.port);
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

std::vector<std::string> LocalOrigins::documentPatterns() const {
    std::vector<std::string> patterns;
    for (const auto& origin : origins_)
        patterns.push_back(origin.scheme + "://" + origin.host + "/*");
    return patterns;
}

}  // namespace quill::bridge
