// The word list the rendered line tests draw their texts from, testdata/render/words.txt under
// LUMEN_SOURCE_DIR (else the working folder), read once. Test code only.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/render/WordText.h"

namespace pagetest {

inline const std::vector<std::string>& Words() {
    static const std::vector<std::string> words = [] {
        const char* root = std::getenv("LUMEN_SOURCE_DIR");
        std::ifstream in(std::string(root ? root : ".") + "/testdata/render/words.txt");
        std::stringstream s;
        s << in.rdbuf();
        return LumenRender::ParseWordList(s.str());
    }();
    return words;
}

}  // namespace pagetest
