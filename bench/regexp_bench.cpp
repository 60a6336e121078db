// Whole words accepted by stepping our expression machines one letter at a time, against
// PCRE2's automaton matcher (pcre2_dfa_match, which does not backtrack either), on the same
// expressions and words.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <random>
#include <string>
#include <vector>

#include "modules/RegExp/RegExpEngine.h"

namespace {

// Every one of them accepts every word of 3 to 12 small letters.
const char16_t* const kExpressions[] = {
    u"[a-z]+",
    u"(re|un)?[a-z]+(ing|ed|s)?",
    u"[a-z]([a-z]|-)*[a-z]",
    u"(a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|t|u|v|w|x|y|z){3,12}",
};

const std::vector<std::u16string>& Words() {
    static const std::vector<std::u16string> words = [] {
        std::mt19937 rng(10000);
        std::vector<std::u16string> w(10000);
        for (auto& word : w)
            for (int i = 0, n = 3 + static_cast<int>(rng() % 10); i < n; ++i)
                word += static_cast<char16_t>(u'a' + rng() % 26);
        return w;
    }();
    return words;
}

void BM_RegExpStep_Lumen(benchmark::State& state) {
    std::vector<Mrw::CPtr<IMachine>> machines;
    for (const char16_t* e : kExpressions) machines.push_back(RegExp::CRegExpCompiler().Compile(e, nullptr, 0));
    const auto& words = Words();
    for (auto _ : state) {
        int accepted = 0;
        for (const auto& m : machines)
            for (const auto& word : words) {
                Mrw::CPtr<INondeterministicMachineState> s(new RegExp::CNondeterministicMachineState);
                s->Init(m->CreateState(nullptr).Get());
                for (char16_t c : word) {
                    const char16_t one[2] = {c, 0};
                    s = s->Step(one, MS_Normal);
                    if (!s) break;
                }
                accepted += s && s->IsAccepting();
            }
        if (accepted != static_cast<int>(machines.size() * words.size())) state.SkipWithError("a word was refused");
        benchmark::DoNotOptimize(accepted);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(machines.size() * words.size()));
}
BENCHMARK(BM_RegExpStep_Lumen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RegExpStep_Pcre2Dfa(benchmark::State& state) {
    std::vector<pcre2_code_16*> codes;
    for (const char16_t* e : kExpressions) {
        int error;
        PCRE2_SIZE offset;
        codes.push_back(pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(e), PCRE2_ZERO_TERMINATED,
                                         PCRE2_DOTALL | PCRE2_ANCHORED | PCRE2_ENDANCHORED, &error, &offset, nullptr));
    }
    pcre2_match_data_16* data = pcre2_match_data_create_16(16, nullptr);
    std::vector<int> workspace(4096);
    const auto& words = Words();
    for (auto _ : state) {
        int accepted = 0;
        for (pcre2_code_16* code : codes)
            for (const auto& word : words)
                accepted += pcre2_dfa_match_16(code, reinterpret_cast<PCRE2_SPTR16>(word.data()), word.size(), 0, 0,
                                               data, nullptr, workspace.data(), workspace.size()) >= 0;
        if (accepted != static_cast<int>(codes.size() * words.size())) state.SkipWithError("a word was refused");
        benchmark::DoNotOptimize(accepted);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(codes.size() * words.size()));
    pcre2_match_data_free_16(data);
    for (pcre2_code_16* code : codes) pcre2_code_free_16(code);
}
BENCHMARK(BM_RegExpStep_Pcre2Dfa)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
