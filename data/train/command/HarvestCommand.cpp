// lumen-harvest: renders lines of locked fonts and writes the character samples recognition
// sees in them as a sample-set file.
#include <algorithm>
#include <cstdio>
#include <exception>

#include "data/train/HarvestRun.h"
#include "data/train/Workers.h"
#include "data/train/command/Arguments.h"
#include "platform/Marrow/UnicodeString.h"

namespace {

const char kUsage[] =
    "usage: lumen-harvest --out FILE [--set small|core] [--splits training,validation]\n"
    "                     [--faces FILE-NAME,...] [--sizes 10,11,12] [--lines 12] [--dpi 300]\n"
    "                     [--seed 1] [--workers JOBS or 0: one per core] [--lock data/fonts.lock]\n"
    "                     [--variants clean,embolden=EM,blur=PX/jitter=LEVELS/noise=LEVELS,...]\n"
    "                     [--characters TEXT (each of its characters instead of the set's)]\n"
    "each line is rendered once for each variant (default: clean); a negative embolden thins\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace LumenTrain;
    const CArguments args(
        argc, argv, {"out", "set", "splits", "faces", "sizes", "lines", "dpi", "seed", "workers", "lock", "variants",
                     "characters"},
        kUsage);
    const std::string out = args.Text("out", "");
    if (out.empty()) args.Usage();
    try {
        SHarvestPlan plan;
        plan.lockPath = args.Text("lock", "");
        plan.faces = args.List("faces", "");
        for (const std::string& s : args.List("splits", "training")) {
            LumenRender::EFontSplit split = LumenRender::EFontSplit::unassigned;
            for (auto c : {LumenRender::EFontSplit::training, LumenRender::EFontSplit::validation,
                           LumenRender::EFontSplit::test})
                if (s == LumenRender::FontSplitName(c)) split = c;
            if (split == LumenRender::EFontSplit::unassigned) args.Usage();
            plan.splits.push_back(split);
        }
        for (const std::string& s : args.List("sizes", "10,11,12")) plan.sizes.push_back(args.Parse(s));
        plan.options.characters = CharacterSet(args.Text("set", "small"));
        if (const std::string text = args.Text("characters", ""); !text.empty()) {
            plan.options.characters.clear();
            const Mrw::CUnicodeString units = Mrw::CUnicodeString::FromUtf8(text);
            for (char16_t c : units.View()) {
                const std::string character = Mrw::CUnicodeString(&c, 1).ToUtf8();
                if (std::find(plan.options.characters.begin(), plan.options.characters.end(), character) ==
                    plan.options.characters.end())
                    plan.options.characters.push_back(character);
            }
        }
        plan.options.lines = int(args.Number("lines", 12));
        plan.options.dpi = int(args.Number("dpi", 300));
        plan.options.seed = uint64_t(args.Number("seed", 1));
        for (const std::string& v : args.List("variants", "")) plan.options.variants.push_back(ParseHarvestVariant(v));
        plan.workers = args.Text("workers", "").empty() ? WorkersFromEnvironment() : int(args.Number("workers", 0));
        plan.scratch = out + ".jobs";
        SHarvestCounts counts;
        const SSampleSet set = RunHarvest(plan, counts);
        WriteSampleSet(out, set);
        std::fprintf(stderr, "%s: %zu samples of %d glyphs (%d outside one segment), %d lines dropped\n", out.c_str(),
                     set.samples.size(), counts.glyphs, counts.outsideSegment, counts.droppedLines);
        return set.samples.empty() ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumen-harvest: %s\n", e.what());
        return 1;
    }
}
