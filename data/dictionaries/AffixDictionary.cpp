#include "data/dictionaries/AffixDictionary.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "modules/Morphology/Automaton.h"

namespace Dictionaries {

namespace {

// Decodes UTF-8; a malformed sequence throws (the sources are all UTF-8).
std::u16string FromUtf8(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        uint32_t cp;
        int n;
        if (c < 0x80) cp = c, n = 1;
        else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, n = 2;
        else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, n = 3;
        else if ((c & 0xF8) == 0xF0) cp = c & 0x07, n = 4;
        else throw std::runtime_error("invalid UTF-8");
        if (i + n > s.size()) throw std::runtime_error("invalid UTF-8");
        for (int k = 1; k < n; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) throw std::runtime_error("invalid UTF-8");
            cp = cp << 6 | (s[i + k] & 0x3F);
        }
        i += n;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string f;
    while (in >> f) out.push_back(f);
    return out;
}

// A condition: characters, "." any, "[...]" a class, "[^...]" its complement.
void ParseCondition(const std::u16string& text, std::vector<std::u16string>& classes, std::vector<bool>& negated) {
    if (text == u".") return;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'[') {
            const size_t end = text.find(u']', i);
            if (end == text.npos) throw std::runtime_error("unclosed condition class");
            const bool neg = i + 1 < end && text[i + 1] == u'^';
            classes.push_back(text.substr(i + 1 + neg, end - i - 1 - neg));
            negated.push_back(neg);
            i = end;
        } else if (text[i] == u'.') {
            classes.emplace_back();
            negated.push_back(true);  // the complement of nothing: any character
        } else {
            classes.emplace_back(1, text[i]);
            negated.push_back(false);
        }
    }
}

}  // namespace

std::vector<uint32_t> CAffixDictionary::ParseFlags(const std::string& text) const {
    std::vector<uint32_t> flags;
    switch (m_flagType) {
        case TFlagType::Byte:
            for (unsigned char c : text) flags.push_back(c);
            break;
        case TFlagType::Long:
            for (size_t i = 0; i + 1 < text.size(); i += 2)
                flags.push_back(uint32_t((unsigned char)text[i]) << 8 | (unsigned char)text[i + 1]);
            break;
        case TFlagType::Utf8:
            for (char16_t c : FromUtf8(text)) flags.push_back(c);
            break;
        case TFlagType::Number: {
            size_t at = 0;
            while (at < text.size()) {
                uint32_t v = 0;
                const auto [p, ec] = std::from_chars(text.data() + at, text.data() + text.size(), v);
                if (ec != std::errc()) throw std::runtime_error("bad number flag");
                flags.push_back(v);
                at = size_t(p - text.data()) + 1;
            }
            break;
        }
    }
    std::sort(flags.begin(), flags.end());
    flags.erase(std::unique(flags.begin(), flags.end()), flags.end());
    return flags;
}

void CAffixDictionary::StripIgnored(std::u16string& text) const {
    if (m_ignore.empty()) return;
    std::erase_if(text, [this](char16_t c) { return m_ignore.find(c) != m_ignore.npos; });
}

void CAffixDictionary::ReadAffixes(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot be opened");
    std::string line;
    int number = 0;
    auto single = [this](const std::string& f) {
        const auto flags = ParseFlags(f);
        if (flags.size() != 1) throw std::runtime_error("a flag option names one flag");
        return flags[0];
    };
    try {
        while (std::getline(in, line)) {
            ++number;
            if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
            const auto f = Fields(line);
            if (f.empty() || f[0][0] == '#') continue;
            const std::string& key = f[0];
            if (key == "SET") {
                if (f.size() < 2 || f[1] != "UTF-8") throw std::runtime_error("only UTF-8 sets are read");
            } else if (key == "FLAG" && f.size() >= 2) {
                if (f[1] == "long") m_flagType = TFlagType::Long;
                else if (f[1] == "UTF-8") m_flagType = TFlagType::Utf8;
                else if (f[1] == "num") m_flagType = TFlagType::Number;
                else throw std::runtime_error("unknown flag type " + f[1]);
            } else if (key == "AF" || key == "AM") {
                throw std::runtime_error(key + " aliases are not read");
            } else if (f.size() >= 2 && (key == "CIRCUMFIX" || key == "NEEDAFFIX" || key == "FORBIDDENWORD" ||
                                         key == "KEEPCASE" || key == "ONLYINCOMPOUND" || key == "COMPOUNDFLAG" ||
                                         key == "COMPOUNDBEGIN" || key == "COMPOUNDMIDDLE" ||
                                         key == "COMPOUNDEND" || key == "COMPOUNDPERMITFLAG")) {
                const uint32_t flag = single(f[1]);
                (key == "CIRCUMFIX"        ? m_circumfix
                 : key == "NEEDAFFIX"      ? m_needAffix
                 : key == "FORBIDDENWORD"  ? m_forbidden
                 : key == "KEEPCASE"       ? m_keepCase
                 : key == "ONLYINCOMPOUND" ? m_onlyInCompound
                 : key == "COMPOUNDFLAG"   ? m_compound
                 : key == "COMPOUNDBEGIN"  ? m_compoundBegin
                 : key == "COMPOUNDMIDDLE" ? m_compoundMiddle
                 : key == "COMPOUNDEND"    ? m_compoundEnd
                                           : m_permit) = flag;
            } else if (key == "FULLSTRIP") {
                m_fullStrip = true;
            } else if (key == "IGNORE" && f.size() >= 2) {
                m_ignore = FromUtf8(f[1]);
            } else if (key == "ICONV" && f.size() >= 3) {
                const std::u16string from = FromUtf8(f[1]), to = FromUtf8(f[2]);
                if (from.size() == 1 && to.size() == 1) m_iconv.emplace_back(from[0], to[0]);
                else ++m_longIconv;
            } else if ((key == "PFX" || key == "SFX") && f.size() >= 4) {
                const uint32_t flag = single(f[1]);
                CGroup& group = m_groups[flag];
                if (group.entries.empty() && (f[2] == "Y" || f[2] == "N")) {
                    group.prefix = key == "PFX";
                    group.cross = f[2] == "Y";
                    continue;  // the group's header line: flag, cross product, count
                }
                if (group.prefix != (key == "PFX")) throw std::runtime_error("a flag names a prefix and a suffix");
                CEntry e;
                e.strip = f[2] == "0" ? u"" : FromUtf8(f[2]);
                std::string add = f[3];
                const size_t slash = add.find('/');
                if (slash != add.npos) {
                    e.flags = ParseFlags(add.substr(slash + 1));
                    add.erase(slash);
                }
                e.add = add == "0" ? u"" : FromUtf8(add);
                StripIgnored(e.add);
                ParseCondition(f.size() >= 5 ? FromUtf8(f[4]) : u".", e.condition, e.negated);
                group.entries.push_back(std::move(e));
            }
        }
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(path + ":" + std::to_string(number) + ": " + e.what());
    }
}

bool CAffixDictionary::Matches(const CEntry& e, bool prefix, const std::u16string& word) const {
    if (word.size() < e.strip.size() || (!m_fullStrip && word.size() == e.strip.size())) return false;
    if (word.size() < e.condition.size()) return false;
    const size_t base = prefix ? 0 : word.size() - e.condition.size();
    for (size_t i = 0; i < e.condition.size(); ++i) {
        const bool in = e.condition[i].find(word[base + i]) != std::u16string::npos;
        if (in == e.negated[i]) return false;
    }
    return prefix ? word.compare(0, e.strip.size(), e.strip) == 0
                  : word.compare(word.size() - e.strip.size(), e.strip.size(), e.strip) == 0;
}

std::u16string CAffixDictionary::Apply(const CEntry& e, bool prefix, const std::u16string& word) const {
    return prefix ? e.add + word.substr(e.strip.size()) : word.substr(0, word.size() - e.strip.size()) + e.add;
}

uint8_t CAffixDictionary::MarksOf(const std::vector<uint32_t>& flags) const {
    uint8_t marks = 0;
    if (Has(flags, m_compound)) marks |= Morphology::kMarkBegin | Morphology::kMarkMiddle | Morphology::kMarkEnd;
    if (Has(flags, m_compoundBegin)) marks |= Morphology::kMarkBegin;
    if (Has(flags, m_compoundMiddle)) marks |= Morphology::kMarkMiddle;
    if (Has(flags, m_compoundEnd)) marks |= Morphology::kMarkEnd;
    if (Has(flags, m_permit)) marks |= Morphology::kMarkPermit;
    if (Has(flags, m_onlyInCompound)) marks |= Morphology::kMarkOnlyCompound;
    return marks;
}

void CAffixDictionary::ExpandStem(std::u16string stem, const std::string& flagText,
                                  const std::function<void(const CForm&)>& sink) const {
    StripIgnored(stem);
    if (stem.empty()) return;
    const std::vector<uint32_t> flags = ParseFlags(flagText);
    if (Has(flags, m_forbidden)) return;
    const uint8_t stemMarks = MarksOf(flags);
    if (!Has(flags, m_needAffix)) sink({stem, stemMarks, Morphology::kTierStem});
    // A form made by affixes keeps the stem's compound marks, with those its affixes add.
    auto emit = [&](const std::u16string& w, uint8_t marks, bool complete) {
        if (complete && !w.empty()) sink({w, marks, Morphology::kTierAffixed});
    };
    auto standsAlone = [this](const CEntry& e) { return !Has(e.flags, m_needAffix) && !Has(e.flags, m_circumfix); };
    // Prefixes: the stem's, then the prefixes named by a suffix's continuation classes.
    auto prefixes = [&](const std::vector<uint32_t>& from, const std::u16string& w, uint8_t marks,
                        bool suffixCircumfix, bool suffixComplete, bool viaSuffix) {
        for (uint32_t flag : from) {
            const auto g = m_groups.find(flag);
            if (g == m_groups.end() || !g->second.prefix || (viaSuffix && !g->second.cross)) continue;
            for (const CEntry& p : g->second.entries) {
                if (!Matches(p, true, w)) continue;
                const bool pCircumfix = Has(p.flags, m_circumfix);
                if (pCircumfix != suffixCircumfix) continue;
                const bool complete = !Has(p.flags, m_needAffix) || suffixComplete;
                emit(Apply(p, true, w), uint8_t(marks | MarksOf(p.flags)), complete && (viaSuffix ? true : !pCircumfix));
            }
        }
    };
    for (uint32_t flag : flags) {
        const auto g = m_groups.find(flag);
        if (g == m_groups.end()) continue;
        const CGroup& group = g->second;
        if (group.prefix) {
            prefixes({flag}, stem, stemMarks, false, false, false);
            // A prefix's continuation suffixes.
            for (const CEntry& p : group.entries) {
                if (!Matches(p, true, stem)) continue;
                const std::u16string pw = Apply(p, true, stem);
                for (uint32_t c : p.flags) {
                    const auto sg = m_groups.find(c);
                    if (sg == m_groups.end() || sg->second.prefix) continue;
                    for (const CEntry& s : sg->second.entries)
                        if (Matches(s, false, pw)) emit(Apply(s, false, pw), uint8_t(stemMarks | MarksOf(s.flags)), standsAlone(s));
                }
            }
            continue;
        }
        for (const CEntry& s : group.entries) {
            if (!Matches(s, false, stem)) continue;
            const std::u16string sw = Apply(s, false, stem);
            const uint8_t marks = uint8_t(stemMarks | MarksOf(s.flags));
            const bool sCircumfix = Has(s.flags, m_circumfix);
            emit(sw, marks, standsAlone(s));
            // A second suffix named by the first one's continuation classes.
            for (uint32_t c : s.flags) {
                const auto sg = m_groups.find(c);
                if (sg == m_groups.end() || sg->second.prefix) continue;
                for (const CEntry& s2 : sg->second.entries)
                    if (Matches(s2, false, sw)) {
                        const std::u16string w2 = Apply(s2, false, sw);
                        emit(w2, uint8_t(marks | MarksOf(s2.flags)), standsAlone(s2) || !Has(s2.flags, m_circumfix));
                        if (group.cross) prefixes(flags, w2, marks, false, true, true);
                    }
            }
            // The cross product with the stem's prefixes, and with the suffix's own ones.
            if (group.cross) {
                prefixes(flags, sw, marks, sCircumfix, !Has(s.flags, m_needAffix), true);
                prefixes(s.flags, sw, marks, sCircumfix, true, true);
            }
        }
    }
}

void CAffixDictionary::ExpandWords(const std::string& path, const std::function<void(const CForm&)>& sink) const {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot be opened");
    std::string line;
    int number = 0;
    try {
        while (std::getline(in, line)) {
            ++number;
            if (number == 1) {
                if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
                continue;  // the word count
            }
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // The word and its flags end at a tab or a space (morphological fields follow).
            const size_t end = line.find_first_of("\t ");
            if (end != line.npos) line.erase(end);
            if (line.empty()) continue;
            std::string word, flagText;
            size_t i = 0;
            for (; i < line.size(); ++i) {
                if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '/') {
                    word += '/';
                    ++i;
                } else if (line[i] == '/' && i > 0) {
                    flagText = line.substr(i + 1);
                    break;
                } else {
                    word += line[i];
                }
            }
            ExpandStem(FromUtf8(word), flagText, sink);
        }
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(path + ":" + std::to_string(number) + ": " + e.what());
    }
}

}  // namespace Dictionaries
