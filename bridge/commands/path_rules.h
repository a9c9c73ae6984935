// Lexical path operations under one operating system's rules. Nothing here
// touches the file system, except that resolve() takes the working folder as an
// argument.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace quill::bridge {

enum class PathStyle {
    Posix,    // "/" and ":"
    Windows,  // "\" (and "/" when reading) and ";"; drive letters and UNC roots
};

// The style of the system this build runs on.
PathStyle nativePathStyle();

char pathSeparator(PathStyle style);
char pathDelimiter(PathStyle style);

bool isAbsolutePath(std::string_view path, PathStyle style);

// Drops "." and empty components and folds ".." into the component before it;
// ".." that climbs above a root is dropped, above a relative start it is kept.
// An empty result is ".".
std::string normalizePath(std::string_view path, PathStyle style);

// All non-empty parts joined with the separator, then normalized.
std::string joinPaths(const std::vector<std::string>& parts, PathStyle style);

// Resolves right to left until a part is absolute, starting from `workingFolder`
// when none is; the result is normalized and absolute.
std::string resolvePaths(const std::vector<std::string>& parts, std::string_view workingFolder,
                         PathStyle style);

// "path does not have a parent" for an empty path or a bare root.
Result<std::string> pathDirname(std::string_view path, PathStyle style);

// The text after the last "." of the last component, without the dot; "path does
// not have an extension" when there is none (".profile" has none).
Result<std::string> pathExtname(std::string_view path, PathStyle style);

// The last component, without `ext` when it ends with it; "path does not have a
// basename" for an empty path, a root or a trailing "..".
Result<std::string> pathBasename(std::string_view path, std::string_view ext, PathStyle style);

}  // namespace quill::bridge
