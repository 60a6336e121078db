// Build-time tool: copies character-names.txt, giving each line that holds a name alone the code
// point ICU's Unicode name table has for it, so that the library does not search that table
// when it starts (each search walks the whole table). The rule is the library's own: the name
// in upper case with spaces for underscores.
//
//     ResolveCharacterNames <input> <output>
//
// A name ICU does not know, or one outside the Basic Multilingual Plane, fails the build.
#include <unicode/uchar.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <character-names.txt> <output>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    std::ostringstream out;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::string body = line;
        if (!body.empty() && body.back() == '\r') body.pop_back();
        const bool comment = body.empty() || (body[0] == '#' && body.rfind("#\t", 0) != 0);
        if (!comment && body.find('\t') == std::string::npos) {
            std::string icu;
            for (char c : body) icu += c == '_' ? ' ' : static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            UErrorCode status = U_ZERO_ERROR;
            UChar32 c = u_charFromName(U_UNICODE_CHAR_NAME, icu.c_str(), &status);
            if (U_FAILURE(status) || c < 0 || c > 0xFFFF) {
                std::fprintf(stderr, "%s:%d: character name not in the Unicode name table: %s\n", argv[1],
                             lineNumber, body.c_str());
                return 1;
            }
            char code[16];
            std::snprintf(code, sizeof code, "\tU+%04X", static_cast<unsigned>(c));
            line = body + code + (body.size() < line.size() ? "\r" : "");
        }
        out << line << '\n';
    }
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file.flush()) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
