// Our reader of the affix (.aff) and word (.dic) text files of a spelling dictionary, for what
// the languages we build use: UTF-8 sets; byte, long and UTF-8 flags; prefixes and suffixes with
// cross products, strips and conditions; continuation classes (one more suffix, or a prefix on
// a suffixed form); CIRCUMFIX, FULLSTRIP, NEEDAFFIX, FORBIDDENWORD, KEEPCASE, ONLYINCOMPOUND,
// the compound flags, IGNORE and ICONV; a byte-order mark before the word count. It expands
// every stem into its forms, each with a weight tier and compound marks.
//
// Number rules (COMPOUNDRULE) are not expanded: numbers are the number models' part.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Dictionaries {

struct CForm {
    std::u16string word;
    uint8_t marks = 0;  // Morphology::kMark*
    uint8_t tier = 0;   // Morphology::kTier*
};

class CAffixDictionary {
public:
    // Reads the affix file; an unknown encoding, flag type or a malformed rule throws
    // std::runtime_error naming the file and line.
    void ReadAffixes(const std::string& path);
    // Expands every stem of the word file into sink(form). Stems and affixes lose their IGNORE
    // characters; forbidden stems give nothing.
    void ExpandWords(const std::string& path, const std::function<void(const CForm&)>& sink) const;
    // The ICONV pairs of one character to one character, and how many longer ones were left out.
    const std::vector<std::pair<char16_t, char16_t>>& IconvPairs() const noexcept { return m_iconv; }
    int LongIconvPairs() const noexcept { return m_longIconv; }
    const std::u16string& Ignore() const noexcept { return m_ignore; }

    // Expands one stem with its flag text (as in the word file); the fixture tests call it.
    void ExpandStem(std::u16string stem, const std::string& flags,
                    const std::function<void(const CForm&)>& sink) const;

private:
    struct CEntry {
        std::u16string strip, add;
        std::vector<uint32_t> flags;               // continuation classes, sorted
        std::vector<std::u16string> condition;     // one character class a position
        std::vector<bool> negated;
    };
    struct CGroup {
        bool prefix = false;
        bool cross = false;
        std::vector<CEntry> entries;
    };
    enum class TFlagType { Byte, Long, Utf8, Number };

    std::vector<uint32_t> ParseFlags(const std::string& text) const;
    bool Has(const std::vector<uint32_t>& flags, uint32_t flag) const {
        return flag != 0 && std::binary_search(flags.begin(), flags.end(), flag);
    }
    bool Matches(const CEntry& e, bool prefix, const std::u16string& word) const;
    std::u16string Apply(const CEntry& e, bool prefix, const std::u16string& word) const;
    void StripIgnored(std::u16string& text) const;
    uint8_t MarksOf(const std::vector<uint32_t>& flags) const;

    TFlagType m_flagType = TFlagType::Byte;
    std::map<uint32_t, CGroup> m_groups;
    uint32_t m_circumfix = 0, m_needAffix = 0, m_forbidden = 0, m_keepCase = 0, m_onlyInCompound = 0;
    uint32_t m_compound = 0, m_compoundBegin = 0, m_compoundMiddle = 0, m_compoundEnd = 0, m_permit = 0;
    bool m_fullStrip = false;
    std::u16string m_ignore;
    std::vector<std::pair<char16_t, char16_t>> m_iconv;
    int m_longIconv = 0;
};

}  // namespace Dictionaries
