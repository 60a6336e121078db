// The letter-trigram checker on English words: a grapheme sequence checked against the general
// set, and a word variant weighed with one ambiguous letter in three resolved. The tables are
// the build's bin/lang/en.amt (lumen --setup writes it). No other library does this job.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lumen/Context/Trigramms/TrigrammChecker.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/engine/MessageIds.h"

namespace {

struct CSample {
    std::unique_ptr<Trigramms::CTrigrammChecker> checker;
    std::vector<std::vector<int>> graphemes;  // each word from its end
    std::vector<std::vector<std::u16string>> cells;
};

std::filesystem::path TablesFile() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "lang" / "en.amt";
}

const CSample& Sample() {
    static const CSample sample = [] {
        CGraphemeSet::InitAllocator();
        CreateTranslationPool();
        if (!ERR_LU_MB_INVALID_FILE.IsBuilt()) BuildMessageIds();
        CreateGlobalTranslationTable();
        Lumen::BuildStartupConstants();
        CSample s;
        const std::filesystem::path file = TablesFile();
        std::ifstream in(file, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        uint32_t root = 0;
        int16_t language = 0;
        if (bytes.size() > 92) std::memcpy(&root, bytes.data() + 24, 4);
        if (root + 30 <= bytes.size()) std::memcpy(&language, bytes.data() + root + 28, 2);
        s.checker = std::make_unique<Trigramms::CTrigrammChecker>(Mrw::CUnicodeString::FromUtf8(file.string()), language);
        std::ifstream words("/usr/share/dict/american-english");
        std::mt19937 random(3);
        std::string line;
        while (std::getline(words, line) && s.cells.size() < 20000) {
            if (line.size() < 3 || line.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) continue;
            if (random() % 4 != 0) continue;
            std::vector<int> g;
            std::vector<std::u16string> cells;
            for (auto it = line.rbegin(); it != line.rend(); ++it) {
                const char16_t text[2] = {char16_t(*it), 0};
                int id = 0;
                FindGraphemeByText(text, id);
                g.push_back(id);
            }
            for (size_t i = 0; i < line.size(); ++i) {
                std::u16string c(1, char16_t(line[i]));
                if (i % 3 == 1) c += char16_t(u'a' + random() % 26);
                cells.push_back(c);
            }
            s.graphemes.push_back(std::move(g));
            s.cells.push_back(std::move(cells));
        }
        return s;
    }();
    return sample;
}

void BM_CheckGridSequence(benchmark::State& state) {
    const CSample& s = Sample();
    size_t i = 0;
    for (auto _ : state) {
        const auto& g = s.graphemes[i++ % s.graphemes.size()];
        benchmark::DoNotOptimize(s.checker->CheckGridSequence(int(g.size()), 0, g.data()));
    }
}
BENCHMARK(BM_CheckGridSequence);

void BM_CheckVariant(benchmark::State& state) {
    const CSample& s = Sample();
    size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto& cells = s.cells[i++ % s.cells.size()];
        LineFrag::CContextVariant v;
        size_t total = 0;
        for (const auto& c : cells) total += c.size() + 1;
        v.Length = int16_t(cells.size());
        v.Letters = new LineFrag::CContextVariant::SLetter[cells.size()];
        v.Characters = new char16_t[total];
        char16_t* at = v.Characters;
        for (size_t k = 0; k < cells.size(); ++k) {
            v.Letters[k].Text = at;
            at = std::copy(cells[k].begin(), cells[k].end(), at);
            *at++ = 0;
        }
        v.CoreEnd = v.Length;
        state.ResumeTiming();
        s.checker->CheckVariant(v, nullptr, true, false);
        benchmark::DoNotOptimize(v.TrigramMisses);
    }
}
BENCHMARK(BM_CheckVariant);

}  // namespace
