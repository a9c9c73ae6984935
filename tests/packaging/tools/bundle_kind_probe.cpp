// Prints a package kind, or "null": with no argument the kind this program itself was
// marked with, with a file argument the kind marked in that file.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "config/bundle_kind.h"

int main(int argc, char** argv) {
    std::optional<std::string> kind;
    if (argc == 1) {
        kind = quill::config::bundleKind();
    } else if (argc == 2) {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 2;
        }
        const std::string image{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        kind = quill::config::bundleKindInImage(image);
    } else {
        std::fprintf(stderr, "usage: bundle_kind_probe [FILE]\n");
        return 2;
    }
    std::printf("%s\n", kind ? kind->c_str() : "null");
    return 0;
}
