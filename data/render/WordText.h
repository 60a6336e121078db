// Texts drawn from a word list with a seed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace LumenRender {

// The words of a UTF-8 word list, one a line; blank lines and surrounding blanks are dropped.
std::vector<std::string> ParseWordList(const std::string& text);
// count words drawn uniformly from words with the seed, joined by spaces; a paragraph break
// ("\n") follows every wordsPerParagraph words when that is positive. Raises
// ERR_RENDER_BAD_PARAMETER when words is empty or count is negative.
std::string MakeWordText(const std::vector<std::string>& words, std::uint64_t seed, int count,
                         int wordsPerParagraph = 0);

}  // namespace LumenRender
