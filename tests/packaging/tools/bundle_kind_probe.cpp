// Prints a package kind, or "null": with no argument the kind this program itself was
// marked with, with a file argument the kind marked in that file.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "config/bundle_kind.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::optional<std::string> readFile(const char* path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, got);
    if (std::ferror(file.get())) return std::nullopt;
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> kind;
    if (argc == 1) {
        kind = quill::config::bundleKind();
    } else if (argc == 2) {
        const auto image = readFile(argv[1]);
        if (!image) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 2;
        }
        kind = quill::config::bundleKindInImage(*image);
    } else {
        std::fprintf(stderr, "usage: bundle_kind_probe [FILE]\n");
        return 2;
    }
    std::printf("%s\n", kind ? kind->c_str() : "null");
    return 0;
}
