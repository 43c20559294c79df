// Build step: turns data/builtin_constants.txt into a C++ source file that holds its bytes,
// scrambled with the built-in constants key, as the program's built-in resource.
//   scramble_resource <input file> <output .cpp>
#include "tavrel/frame/builtin_constants_key.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: scramble_resource <input> <output.cpp>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "scramble_resource: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string plain((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (plain.empty()) {
        std::fprintf(stderr, "scramble_resource: %s is empty\n", argv[1]);
        return 1;
    }
    const std::string scrambled = tavrel::ScrambleBuiltInBytes(plain);

    std::ostringstream code;
    code << "// Generated from " << argv[1] << " by scramble_resource; do not edit.\n"
         << "#include \"tavrel/frame/builtin_resource.h\"\n\n"
         << "namespace tavrel {\nnamespace {\nconstexpr unsigned char kBytes[] = {";
    for (size_t i = 0; i < scrambled.size(); ++i) {
        if (i % 20 == 0) code << "\n   ";
        code << ' ' << static_cast<unsigned>(static_cast<unsigned char>(scrambled[i])) << ',';
    }
    code << "\n};\n} // namespace\n\n"
         << "std::string_view BuiltInConstantsResource() {\n"
         << "    return {reinterpret_cast<const char*>(kBytes), sizeof kBytes};\n}\n\n"
         << "} // namespace tavrel\n";

    const std::string text = code.str();
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "scramble_resource: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
