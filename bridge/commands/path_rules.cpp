#include "bridge/commands/path_rules.h"

namespace quill::bridge {
namespace {

bool isSeparator(char c, PathStyle style) {
    return c == '/' || (style == PathStyle::Windows && c == '\\');
}

bool isDriveLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A path split into its root ("/", "C:\", "C:", "\\server\share\", "\") and
// the components after it.
struct SplitPath {
    std::string root;
    bool rooted = false;  // the root ends in a separator
    std::vector<std::string> components;
};

SplitPath splitPath(std::string_view path, PathStyle style) {
    SplitPath split;
    const char sep = pathSeparator(style);
    std::size_t i = 0;
    if (style == PathStyle::Windows) {
        if (path.size() >= 2 && isSeparator(path[0], style) && isSeparator(path[1], style)) {
            // UNC: \\server\share
            std::size_t end = 2;
            int parts = 0;
            while (end < path.size() && parts < 2) {
                std::size_t start = end;
                while (end < path.size() && !isSeparator(path[end], style)) ++end;
                if (end > start) {
                    split.root +=
                        std::string(1, sep) + std::string(path.substr(start, end - start));
                    ++parts;
                }
                if (end < path.size()) ++end;
            }
            split.root = std::string(1, sep) + split.root + sep;
            split.rooted = true;
            i = end;
        } else if (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':') {
            split.root = std::string(path.substr(0, 2));
            i = 2;
            if (i < path.size() && isSeparator(path[i], style)) {
                split.root += sep;
                split.rooted = true;
                ++i;
            }
        } else if (!path.empty() && isSeparator(path[0], style)) {
            split.root = std::string(1, sep);
            split.rooted = true;
            i = 1;
        }
    } else if (!path.empty() && path[0] == '/') {
        split.root = "/";
        split.rooted = true;
        i = 1;
    }
    while (i < path.size()) {
        std::size_t start = i;
        while (i < path.size() && !isSeparator(path[i], style)) ++i;
        if (i > start) split.components.emplace_back(path.substr(start, i - start));
        ++i;
    }
    return split;
}

std::string joinSplit(const SplitPath& split, PathStyle style) {
    std::string out = split.root;
    for (std::size_t k = 0; k < split.components.size(); ++k) {
        if (k > 0) out += pathSeparator(style);
        out += split.components[k];
    }
    if (out.empty()) out = ".";
    return out;
}

SplitPath normalized(std::string_view path, PathStyle style) {
    SplitPath split = splitPath(path, style);
    std::vector<std::string> kept;
    for (auto& component : split.components) {
        if (component == ".") continue;
        if (component == "..") {
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
            } else if (!split.rooted) {
                kept.push_back(component);
            }
            continue;
        }
        kept.push_back(std::move(component));
    }
    split.components = std::move(kept);
    return split;
}

}  // namespace

PathStyle nativePathStyle() {
#ifdef _WIN32
    return PathStyle::Windows;
#else
    return PathStyle::Posix;
#endif
}

char pathSeparator(PathStyle style) {
    return style == PathStyle::Windows ? '\\' : '/';
}

char pathDelimiter(PathStyle style) {
    return style == PathStyle::Windows ? ';' : ':';
}

bool isAbsolutePath(std::string_view path, PathStyle style) {
    const SplitPath split = splitPath(path, style);
    if (style == PathStyle::Posix) return split.rooted;
    // "\foo" is relative to the current drive and "C:foo" to that drive's folder.
    return split.rooted && split.root.size() > 1;
}

std::string normalizePath(std::string_view path, PathStyle style) {
    return joinSplit(normalized(path, style), style);
}

std::string joinPaths(const std::vector<std::string>& parts, PathStyle style) {
    std::string joined;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!joined.empty()) joined += pathSeparator(style);
        joined += part;
    }
    return normalizePath(joined, style);
}

std::string resolvePaths(const std::vector<std::string>& parts, std::string_view workingFolder,
                         PathStyle style) {
    std::vector<std::string> chain;
    bool absolute = false;
    for (auto it = parts.rbegin(); it != parts.rend() && !absolute; ++it) {
        if (it->empty()) continue;
        chain.insert(chain.begin(), *it);
        absolute = isAbsolutePath(*it, style);
    }
    if (!absolute) chain.insert(chain.begin(), std::string(workingFolder));
    return joinPaths(chain, style);
}

Result<std::string> pathDirname(std::string_view path, PathStyle style) {
    SplitPath split = splitPath(path, style);
    if (split.components.empty()) return fail("path does not have a parent");
    split.components.pop_back();
    if (split.components.empty() && split.root.empty()) return std::string(".");
    return joinSplit(split, style);
}

Result<std::string> pathExtname(std::string_view path, PathStyle style) {
    const SplitPath split = splitPath(path, style);
    if (split.components.empty()) return fail("path does not have an extension");
    const std::string& name = split.components.back();
    const std::size_t dot = name.rfind('.');
    if (name == ".." || dot == std::string::npos || dot == 0) {
        return fail("path does not have an extension");
    }
    return name.substr(dot + 1);
}

Result<std::string> pathBasename(std::string_view path, std::string_view ext, PathStyle style) {
    const SplitPath split = splitPath(path, style);
    if (split.components.empty() || split.components.back() == "..") {
        return fail("path does not have a basename");
    }
    std::string name = split.components.back();
    if (!ext.empty() && name.size() > ext.size() && name.ends_with(ext)) {
        name.resize(name.size() - ext.size());
    }
    return name;
}

}  // namespace quill::bridge
