// The structural stages on a rendered page read with the small trained set, with structural
// files of test programs that always answer: the runs of each stage are counted (the programs
// by module through the interpretation log, the substitution estimates around their hook, the
// raster recognizer's structural passes by its tally). The omnifont recognizer's checks, the
// differential sorter and the estimates of the "rn" pairs run on a page of normal print; the
// raster recognizer's structural pass runs where the road completes its fragments structurally,
// on typewriter lines. Without the files the page reads as before and no program runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "data/render/Renderer.h"
#include "data/render/TextTypes.h"
#include "host/Layout.h"
#include "host/PageRecognition.h"
#include "host/PageText.h"
#include "host/RenderedPage_test.h"
#include "host/TestSmallSet.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/ImageSplitter.h"
#include "lumen/LineFrag/RasterImageRecognizer.h"
#include "lumen/Spl/StructPatternSet.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/RelationsLog.h"
#include "lumen/public/PatternsManager.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/MemoryFile.h"
#include "platform/Marrow/Setup.h"

namespace {

namespace fs = std::filesystem;

// Programs that always answer: every check approves, every approval pattern approves, every
// differential program (of every pair of kLetters) gives one feature, and the estimate of "r" "n" for "m" is 1.
const char kPrograms[] = R"(module check_comma
function красивая_запятая bool (context ctx)
    var bool verdict = true
end

module HelveticOne
function красивая_единица bool (context ctx)
    var bool verdict = true
end

module letter_or_digit
function буква_или_цифра number (context ctx)
    var number answer = 1.0
end

module check_merge_m
function проверить_графему bool (context ctx)
    var bool verdict = true
end

module approve
pattern a
pattern e
pattern m
pattern n
pattern o
pattern r
pattern s
pattern t
function judge bool (context ctx decision d decision e)
    var bool v = true
    Discard:E25 (ApproveDecision d)
end

module tell
{pairs}function measure bool (context ctx features p features o)
    var bool v = true
    FeatureOfInteger o 3
end

module estimate_substitution_r_n_for_m
function оценить_подстановку number (image left image right context ctx)
    var number v = 1.0
end
)";

// The letters whose pairs have a differential program.
const char16_t kLetters[] = u"acehilmnorstu";

// The pairs of kLetters, the grapheme of the smaller number first, in ascending order.
std::vector<std::pair<int16_t, int16_t>> Pairs() {
    std::vector<std::pair<int16_t, int16_t>> pairs;
    for (const char16_t* a = kLetters; *a; ++a)
        for (const char16_t* b = a + 1; *b; ++b) {
            const char16_t x[2] = {*a, 0}, y[2] = {*b, 0};
            const int16_t g = int16_t(GetGraphemeByText(x)), h = int16_t(GetGraphemeByText(y));
            pairs.push_back(g < h ? std::pair(g, h) : std::pair(h, g));
        }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

std::string Output(const std::string& command) {
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    for (size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (p) pclose(p);
    return out;
}

// The substitution estimates, counted around the session's own hook (installed at its
// start-up, so wrapped from within its first program run); the raster recognizer's structural
// passes by its own tally.
int g_rasterPasses = 0;
const LineFrag::SSubstitutionHook* g_hook = nullptr;
LineFrag::SSubstitutionHook g_countingHook{};
int g_estimates = 0;
int CountingEstimate(const LineFrag::SSubstitutionRequest& request) {
    ++g_estimates;
    return g_hook->estimate(request);
}
void WrapHooks() {
    const LineFrag::SSubstitutionHook* hook = LineFrag::GetSubstitutionHook();
    if (hook != nullptr && hook != &g_countingHook) {
        g_hook = hook;
        g_countingHook = *hook;
        g_countingHook.estimate = &CountingEstimate;
        LineFrag::SetSubstitutionHook(&g_countingHook);
    }
}

// Program runs by the name of the module run (the first line of its source).
class CRunCounter final : public Spl::IDebuggerCallback {
public:
    std::map<std::string, int> runs;

    uint32_t GetEventMask() override { return 1; }
    void OnEnterCall(const Spl::CProgramState& state) override {
        WrapHooks();
        if (state.GetModule() == nullptr) return;
        std::string source = state.GetModule()->GetSourceText().ToUtf8();
        source = source.substr(0, source.find('\n'));
        if (source.rfind("module ", 0) == 0) ++runs[source.substr(7)];
    }
    void OnLeaveCall(const Spl::CProgramState&) override {}
    void OnStep(const Spl::CProgramState&) override {}
    void OnOutput(const Spl::CProgramState&, const Mrw::CUnicodeString&) override {}
    void OnError(const Spl::CProgramState&, const Mrw::CException&) override {}
    void OnOtherEvent(int32_t) override {}
};

// A page of lines whose words hold the letters the programs judge, "rn" pairs among them.
LumenRender::SRenderResult RenderPage(const std::string& textType) {
    LumenRender::SRenderRequest r = PageRequest(
        "Modern turns of a corn stern burn on eastern barns, one, two.\n"
        "The stones are in order; 1 or 0 remain at noon.",
        textType == "Normal" ? 2000 : 2600,  // typewriter letters are wider
        420, textType, textType == "Normal" ? 1 : 0);
    return LumenRender::Render(r);
}

class StructuralStages : public host_test::CScratchTest {
protected:
    void SetUp() override {
        host_test::CScratchTest::SetUp();
        trained = host_test::BuildSmallSet(dir);
        ASSERT_TRUE(fs::exists(trained / "Raster.pts"));
        plain = dir / "plain";
        programs = dir / "programs";
        for (const fs::path& f : {plain, programs}) fs::create_directories(f);
        for (const auto& e : fs::directory_iterator(trained)) {
            const std::string name = e.path().filename().string();
            if (name == "StructCo.spt" || name == "Structur.str") continue;
            fs::create_symlink(e.path(), plain / name);
            fs::create_symlink(e.path(), programs / name);
        }
        std::string text = kPrograms, pairs;
        for (const auto& [a, b] : Pairs())
            pairs += "differential " + GetGraphemeName(a).ToUtf8() + " " + GetGraphemeName(b).ToUtf8() + "\n";
        text.replace(text.find("{pairs}"), 7, pairs);
        host_test::WriteAll(dir / "stages.spl", text);
        const fs::path code = programs / "StructCo.spt";
        ASSERT_EQ(std::system((std::string(LUMEN_BUILD_DIR) + "/bin/splasm -o " + code.string() + " " +
                               (dir / "stages.spl").string())
                                  .c_str()),
                  0);
        // The weights name the assembly by its hash, which the independent reader prints.
        const std::string listing = Output("python3 " + std::string(LUMEN_SOURCE) + "/tools/read_spt.py " + code.string());
        const size_t at = listing.find("\nhash ");
        ASSERT_NE(at, std::string::npos) << listing;
        const uint32_t hash = uint32_t(std::stoul(listing.substr(at + 6, 8), nullptr, 16));
        std::vector<CStructDiffRecord> records;
        for (const auto& [a, b] : Pairs()) {
            CStructDiffRecord r;
            r.first = {a, -1};
            r.second = {b, -1};
            r.coefficients = {1};
            r.bias = 0;
            r.divisor = 256;
            records.push_back(r);
        }
        Mrw::CMemoryFile file;
        Mrw::CArchive archive(file, Mrw::CArchive::store);
        CStructPatternSet::Write(archive, hash, records);
        archive.Close();
        host_test::WriteAll(programs / "Structur.str",
                            std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize()));
        Mrw::SetConfigurationOverride(u"Lumen\\Structural", u"UseStructMergeEstimations2", u"1");
    }
    void TearDown() override {
        Mrw::RemoveConfigurationOverride(u"Lumen\\Structural", u"UseStructMergeEstimations2");
        CRecognizerPatternsManager::Instance().Empty();
        host_test::CScratchTest::TearDown();
    }

    // The page's text, rendered and read as textType with the patterns of folder, the runs of
    // its programs counted.
    std::string Read(const fs::path& folder, std::map<std::string, int>& runs, const std::string& textType = "Normal") {
        CRecognizerPatternsManager& manager = CRecognizerPatternsManager::Instance();
        manager.Empty();
        manager.SetPatternsFolder(Mrw::CUnicodeString::FromUtf8(folder.string()));
        const CPageImage page = PageOf(RenderPage(textType).bits);
        const SPageLayout layout = FindLayout(page.Bits(), 300);
        Mrw::CPtr<CRunCounter> counter(new CRunCounter);
        CInterpretationLog* log = GetInterpretationLog();
        if (log) log->AddObserver(counter.Get());
        g_estimates = 0;
        const int passes = LineFrag::StructuralPassCounter();
        SRecognitionSettings settings;
        settings.textType = LumenRender::TextTypeCode(textType);
        const SRecognitionResult result = RecognizePageImage(page, layout, settings, nullptr);
        g_rasterPasses = LineFrag::StructuralPassCounter() - passes;
        if (LineFrag::GetSubstitutionHook() == &g_countingHook) LineFrag::SetSubstitutionHook(g_hook);
        if (log) log->RemoveObserver(counter.Get());
        EXPECT_TRUE(result.completed);
        runs = counter->runs;
        return WritePlainText(result.text);
    }

    fs::path trained, plain, programs;
};

TEST_F(StructuralStages, EachStageRunsOnARenderedPage) {
    std::map<std::string, int> before, with, without;
    const std::string text = Read(plain, before);
    EXPECT_TRUE(before.empty());
    Read(programs, with);
    int checks = 0;
    for (const char* m : {"check_comma", "HelveticOne", "letter_or_digit", "check_merge_m", "approve"}) {
        std::printf("%s: %d runs\n", m, with[m]);
        checks += with[m];
    }
    std::printf("tell: %d, estimate: %d (asked %d)\n", with["tell"], with["estimate_substitution_r_n_for_m"],
                g_estimates);
    EXPECT_GT(checks, 0);
    EXPECT_GT(with["tell"], 0);
    EXPECT_GT(g_estimates, 0);
    EXPECT_GT(with["estimate_substitution_r_n_for_m"], 0);
    std::map<std::string, int> typed;
    Read(programs, typed, "Typewriter");
    std::printf("raster passes on typewriter lines: %d\n", g_rasterPasses);
    EXPECT_GT(g_rasterPasses, 0);
    EXPECT_EQ(Read(plain, without), text);
    EXPECT_TRUE(without.empty());
}

}  // namespace
