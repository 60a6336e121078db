// Bilevel pictures drawn as text for the tests: one string a row, '#' for ink and any other
// character for paper, as the run words of the format. Test code only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lumen/VidOvide/images/RLEImage.h"

// The run words of the drawn rows, each run moved right by dx; every row ends with its
// line-end word.
inline std::vector<uint32_t> DrawnRowWords(const std::vector<std::string>& rows, int dx = 0) {
    std::vector<uint32_t> words;
    for (const std::string& row : rows) {
        for (size_t x = 0; x < row.size();) {
            if (row[x] != '#') {
                ++x;
                continue;
            }
            size_t e = x;
            while (e < row.size() && row[e] == '#') ++e;
            words.push_back(MakeRLERun(int(x) + dx, int(e) + dx));
            x = e;
        }
        words.push_back(RLE_LINE_END);
    }
    return words;
}
