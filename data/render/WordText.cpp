// Word lists and the seeded texts drawn from them.
#include "data/render/WordText.h"

#include <sstream>

#include "data/render/RenderErrors.h"
#include "data/render/RenderRandom.h"

namespace LumenRender {

// Trims a word list into words and draws seeded texts from it; the bytes are passed on without a
// UTF-8 check.
std::vector<std::string> ParseWordList(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t a = line.find_first_not_of(" \t\r"), b = line.find_last_not_of(" \t\r");
        // A blank line has no first character to find and is skipped.
        if (a != std::string::npos) words.push_back(line.substr(a, b - a + 1));
    }
    return words;
}

std::string MakeWordText(const std::vector<std::string>& words, std::uint64_t seed, int count,
                         int wordsPerParagraph) {
    if (words.empty()) Mrw::GenerateCheck(ERR_RENDER_BAD_PARAMETER, u"word list", u"empty");
    if (count < 0)
        Mrw::GenerateCheck(ERR_RENDER_BAD_PARAMETER, u"word count", Mrw::CUnicodeString::FromUtf8(std::to_string(count)));
    CRenderRandom random(seed, 0x776f726473ull);
    std::string text;
    for (int i = 0; i < count; ++i) {
        // The separator precedes each word but the first, so the text never ends in one: with 3
        // words a paragraph, the words at index 3 and 6 open new paragraphs.
        if (i) text += wordsPerParagraph > 0 && i % wordsPerParagraph == 0 ? "\n" : " ";
        text += words[random.Below(words.size())];
    }
    return text;
}

}  // namespace LumenRender
