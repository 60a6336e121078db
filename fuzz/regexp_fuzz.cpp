// The expression compiler on any text, and its machines on words drawn from the rest of the
// input, against PCRE2. The first line is the expression (one code unit a byte), each later
// line a word (one position a byte; a word holding a zero byte is skipped, as alternative lists
// end at a zero). Where the expression compiles, every word is accepted
// exactly when PCRE2 matches it whole; each word is stepped a second time with the next byte
// as a second alternative at every position, and is then accepted when one of the words the
// alternatives spell is. A text that does not compile raises ERR_REGEXP_SYNTAX.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "modules/RegExp/RegExpEngine.h"
#include "platform/Marrow/Exception.h"

namespace {

// 1 matched, 0 not, -1 PCRE2 gave up (a match limit).
int Pcre2Matches(pcre2_code_16* code, pcre2_match_data_16* data, const std::u16string& word) {
    const int rc = pcre2_match_16(code, reinterpret_cast<PCRE2_SPTR16>(word.data()), word.size(), 0, 0, data, nullptr);
    return rc >= 0 ? 1 : rc == PCRE2_ERROR_NOMATCH ? 0 : -1;
}

bool Accepts(IMachine& machine, const std::vector<std::u16string>& positions) {
    Mrw::CPtr<INondeterministicMachineState> s(new RegExp::CNondeterministicMachineState);
    s->Init(machine.CreateState(nullptr).Get());
    for (const auto& p : positions) {
        s = s->Step(p.c_str(), MS_Normal);
        if (!s) return false;
    }
    return s->IsAccepting();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::u16string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n' && lines.size() < 64) lines.emplace_back();
        else lines.back() += static_cast<char16_t>(data[i]);
    }
    const std::u16string& expression = lines[0];
    Mrw::CPtr<IMachine> machine;
    try {
        machine = RegExp::CRegExpCompiler().Compile(Mrw::CUnicodeString(expression), nullptr, 0);
    } catch (const Mrw::CErrorException& e) {
        if (e.Id() != Mrw::CUnicodeString(u"ERR_REGEXP_SYNTAX")) abort();
        return 0;
    }
    int error;
    PCRE2_SIZE offset;
    pcre2_code_16* code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(expression.data()), expression.size(),
                                           PCRE2_DOTALL | PCRE2_ANCHORED | PCRE2_ENDANCHORED | PCRE2_NEVER_UTF,
                                           &error, &offset, nullptr);
    if (!code) abort();  // we compiled what PCRE2 refuses
    pcre2_match_data_16* match = pcre2_match_data_create_from_pattern_16(code, nullptr);
    for (size_t w = 1; w < lines.size(); ++w) {
        const std::u16string word = lines[w].substr(0, 16);
        // An alternative list ends at its first zero: a word with one spells nothing.
        if (word.find(u'\0') != std::u16string::npos) continue;
        std::vector<std::u16string> single, pairs;
        for (size_t i = 0; i < word.size(); ++i) {
            single.emplace_back(1, word[i]);
            pairs.push_back(std::u16string{word[i], i + 1 < word.size() ? word[i + 1] : u'a'});
        }
        const int expected = Pcre2Matches(code, match, word);
        if (expected >= 0 && Accepts(*machine, single) != (expected == 1)) abort();
        if (word.size() > 8) continue;  // 2^8 expansions at most
        bool any = false, known = true;
        for (uint32_t bits = 0; bits < (1u << word.size()) && !any; ++bits) {
            std::u16string spelled;
            for (size_t i = 0; i < word.size(); ++i) spelled += pairs[i][(bits >> i) & 1];
            const int m = Pcre2Matches(code, match, spelled);
            known = known && m >= 0;
            any = m == 1;
        }
        if ((known || any) && Accepts(*machine, pairs) != any) abort();
    }
    pcre2_match_data_free_16(match);
    pcre2_code_free_16(code);
    return 0;
}
