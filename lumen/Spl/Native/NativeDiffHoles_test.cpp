// The differential routines of assembly B on the halves, the middle band and the contours of
// a character's extreme points, against their bytecode twins on crafted characters; and such a
// routine run as the program of a differential pattern, natively and interpreted.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lumen/Spl/Native/DiffPairs_test.h"
#include "lumen/Spl/Native/NativeTwins_test.h"
#include "lumen/Spl/StructPatternSet.h"
#include "lumen/engine/AssemblyRegistry.h"
#include "lumen/engine/InterpreterError.h"
#include "lumen/VidOvide/results/RelationsLog.h"

namespace {

using namespace NativeTest;
using namespace DiffPairs;
namespace B = SplNative::AssemblyB;

SRun RunBoth(int32_t id, TDiffRoutine routine, const TImageRef& image, SRun* twin) {
    SPair n(image), t(image);
    const SRun native = Native(routine, n);
    *twin = TwinRun(id, t);
    return native;
}

// rows rows of width columns, white but for a bar of ink in columns 1 to width - 2 from row
// first through row last, with a white square hole of side hole (0: none) at its middle.
std::vector<std::string> Bar(int rows, int width, int first, int last, int hole = 0) {
    std::vector<std::string> r(size_t(rows), std::string(size_t(width), '.'));
    for (int y = first; y <= last; ++y)
        for (int x = 1; x < width - 1; ++x) r[size_t(y)][size_t(x)] = '#';
    const int top = (first + last + 1 - hole) / 2, left = (width - hole) / 2;
    for (int y = top; y < top + hole; ++y)
        for (int x = left; x < left + hole; ++x) r[size_t(y)][size_t(x)] = '.';
    return r;
}

// The frame of a character of R rows is R + 1 high (it is grown by one pixel above), and a
// contour of k rows is k high: 19 rows make 0.75 of the height exactly 15, 255 rows make 0.7
// of it exactly 179.
TEST(NativeDiffEntries, EdgeCasesOfTheHoleAndHalfRoutines) {
    const std::string kCheck = "VidOvide/InterpreterCheck:36";
    const struct {
        const char* name;
        int32_t id;
        TDiffRoutine routine;
        std::vector<std::string> rows;
        std::string text, shape;
        int32_t verdict = 0;
        int32_t g1 = kU;  // the first feature, when told
    } cases[] = {
        {"646: a contour exactly 0.75 of the height fails", 646, &B::Routine646, Bar(19, 6, 1, 15), "true", "U...."},
        {"646: one row taller passes, no hole", 646, &B::Routine646, Bar(19, 6, 1, 16), "true", ".....", 0, 0},
        {"646: a hole of 3 pixels does not count", 646, &B::Routine646, Bar(19, 9, 1, 17, 3), "true", ".....", 0, 0},
        {"646: a hole of 4 pixels counts", 646, &B::Routine646, Bar(19, 9, 1, 17, 4), "true", ".....", 0, 1024},
        {"646: no contour", 646, &B::Routine646, Bar(19, 6, 1, 0), kCheck, ""},
        {"652: a contour exactly 0.7 of the height fails", 652, &B::Routine652, Bar(255, 6, 1, 179), "true", "U........"},
        {"652: one row taller passes", 652, &B::Routine652, Bar(255, 6, 1, 180), "true", ".........", 0, 0},
        {"652: a hole of 3 pixels does not count", 652, &B::Routine652, Bar(19, 9, 1, 17, 3), "true", ".........", 0, 0},
        {"652: a hole of 4 pixels counts", 652, &B::Routine652, Bar(19, 9, 1, 17, 4), "true", ".........", 0, 1024},
        {"652: no contour", 652, &B::Routine652, Bar(19, 6, 1, 0), kCheck, ""},
        {"670: a contour exactly 0.7 of the height fails", 670, &B::Routine670, Bar(255, 6, 1, 179), "true", "UUU........"},
        {"670: one row taller passes", 670, &B::Routine670, Bar(255, 6, 1, 180), "true", "..........."},
        {"670: a hole of 3 pixels does not count", 670, &B::Routine670, Bar(19, 9, 1, 17, 3), "true", "..........."},
        {"670: one large hole: the widths undefined, the aspect kept", 670, &B::Routine670, Bar(19, 9, 1, 17, 4), "true",
         "UUU........"},
        {"670: no contour", 670, &B::Routine670, Bar(19, 6, 1, 0), kCheck, ""},
        // No image reaches 670's undefined rays: a contour taller than 0.7 of the height always
        // has ink on the middle row, which both rays follow. Routine 297 shows a ray meeting none.
        // The band's upper-right point on the upper blob, its lower-right one on the lower.
        {"282: band points on two contours", 282, &B::Routine282,
         {"............", "............", "............", "............", "............", "........###.", "........###.",
          "........###.", "............", "............", "............", ".#########..", ".#########..",
          ".#########..", "............", "............", "............", "............", "............"},
         "true", "U...."},
        {"282: no contour", 282, &B::Routine282, Bar(19, 6, 1, 0), "true", "U...."},
        {"216: no contour: the top is read", 216, &B::Routine216, Bar(19, 6, 1, 0), kCheck, "U"},
        {"287: no contour", 287, &B::Routine287, Bar(19, 6, 1, 0), "true", "U...."},
        // The row at 0.6 of the height between two blobs: no ink met from either side.
        {"297: the rays at 0.6 meet no ink", 297, &B::Routine297,
         {"........", ".######.", ".######.", ".######.", ".######.", ".######.", "........", "........", "........",
          ".######.", "........"},
         "true", "UU...."},
        {"297: no contour", 297, &B::Routine297, Bar(19, 6, 1, 0), kCheck, ""},
        // Two small blobs of one height, the lower half's top on the lower one: the first.
        {"328: two small blobs stacked", 328, &B::Routine328,
         {"......", ".###..", ".###..", ".###..", "......", "......", "......", "......", ".###..", ".###..", ".###..",
          "......"},
         "false", ".", 1},
        // A dot over a tall stem: the second.
        {"328: a dot over a stem", 328, &B::Routine328,
         {"....", ".##.", "....", "....", ".##.", ".##.", ".##.", ".##.", ".##.", ".##.", ".##.", ".##.", ".##.", "...."},
         "false", ".", 2},
        // One contour, the ray from the left side's middle passes below the ink.
        {"328: one contour, no ink met from the left", 328, &B::Routine328,
         {"......", ".####.", ".####.", "......", "......", "......", "......"}, "true", "UU...."},
        {"328: one contour", 328, &B::Routine328, Bar(9, 6, 1, 7), "true", "U....."},
        {"328: no contour", 328, &B::Routine328, Bar(19, 6, 1, 0), kCheck, ""},
    };
    for (const auto& c : cases) {
        SRun twin;
        const SRun native = RunBoth(c.id, c.routine, ImageOfRows(c.rows), &twin);
        EXPECT_EQ(native, twin) << c.name;
        EXPECT_EQ(native.text, c.text) << c.name;
        EXPECT_EQ(Shape(native.features), c.shape) << c.name;
        EXPECT_EQ(native.verdict, c.verdict) << c.name;
        if (c.g1 != kU && !native.features.empty()) {
            EXPECT_EQ(native.features[0], c.g1) << c.name;
        }
    }
}

// ---- As the program of a differential pattern ----

// The twins loaded again with assembly B's tables registered under their hash: their routines
// with a native body run natively.
CStructCode& NativeTwinsB() {
    static std::unique_ptr<CStructCode> code = [] {
        TwinsB();
        static Spl::CAssemblyNativeCode record = B::RecordFor(TwinsB().Assembly().GetHash());
        RegisterAssemblyNativeCode(record);
        auto c = std::make_unique<CStructCode>(u"Normal");
        c->Load(Mrw::CUnicodeString::FromUtf8(LUMEN_NATIVE_TWINS_B));
        UnregisterAssemblyNativeCode(record);
        return c;
    }();
    return *code;
}

// A differential pattern of the pair (1, 2) whose program is routine id of code (the first
// function of a module of its own), with weights for its count features.
struct SPattern {
    CStructPatternSet set{u"twins", nullptr};
    CStructDiffPatternCode code;
    std::unique_ptr<CStructDiffPattern> pattern;
    SPattern(CStructCode& of, int32_t id, size_t count) : code(of) {
        const CTwin t = Twin(of, id);
        EXPECT_EQ(t.function, 0) << id;
        code.module = t.module;
        code.first = {1, -1};
        code.second = {2, -1};
        CStructDiffWeights w;
        w.bias = 17;
        w.divisor = 3;
        std::vector<double> defaults;
        for (size_t i = 0; i < count; ++i) {
            w.coefficients.push_back(int32_t(i % 2 ? -37 - 11 * i : 23 + 7 * i));
            defaults.push_back(0.25 * double(i) - 0.5);
        }
        w.defaults = std::make_shared<std::vector<double>>(defaults);
        pattern = std::make_unique<CStructDiffPattern>(set, code, std::move(w));
    }
};

// The score of the pattern on image, or what its error said: for an interpreter error the
// reported error's source and line and the pattern key it carries, for an internal error that
// passed on unchanged its source and line.
std::string Scored(const SPattern& p, const TImageRef& image) {
    SPair pair(image);
    try {
        return std::to_string(p.pattern->Compute(pair.pair));
    } catch (const CInterpreterError& e) {
        const auto* reported = dynamic_cast<const Mrw::CInternalError*>(e.GetReportedError());
        const std::string what = reported ? std::string(reported->File()) + ":" + std::to_string(reported->Line())
                                          : e.GetMessageText().ToUtf8();
        return what + " key " + std::to_string(e.GetFirstPatternId().grapheme) + "," +
               std::to_string(e.GetFirstPatternId().variant) + " " + std::to_string(e.GetSecondPatternId().grapheme) +
               "," + std::to_string(e.GetSecondPatternId().variant) +
               (e.GetModule().Get() == static_cast<Mrw::IObject*>(p.code.module.Get()) ? " module" : " another module");
    } catch (const Mrw::CInternalError& e) {
        return std::string(e.File()) + ":" + std::to_string(e.Line()) + " unchanged";
    }
}

// A character without contours ends the routines that take the contour of an extreme point
// unguarded with the check's error, which reaches the pattern's caller alike from the native
// and from the interpreted program, with the interpretation log or without, wrapped with the
// pattern's key and module. On rendered pairs both forms give one score.
TEST(NativeDiffEntries, ThePatternPassesOnTheErrorAndScoresBothFormsAlike) {
    const struct {
        int32_t id;
        size_t count;
    } routines[] = {{646, 5}, {652, 9}, {670, 11}};
    const TImageRef blank = ImageOfRows(Bar(12, 6, 1, 0));
    for (const auto& r : routines) {
        const SPattern native(NativeTwinsB(), r.id, r.count), interpreted(TwinsB(), r.id, r.count);
        ASSERT_NE(native.code.module->GetNativeFunction(0), nullptr) << r.id;
        ASSERT_EQ(interpreted.code.module->GetNativeFunction(0), nullptr) << r.id;
        for (const bool logged : {false, true}) {
            if (logged) CreateInterpretationLog();
            EXPECT_EQ(Scored(native, blank), "VidOvide/InterpreterCheck:36 key 1,-1 2,-1 module") << r.id << " " << logged;
            EXPECT_EQ(Scored(interpreted, blank), Scored(native, blank)) << r.id << " " << logged;
            if (logged) ReleaseInterpretationLog();
        }
        std::set<std::string> scores;
        for (const CGlyph& g : RenderedGlyphs(1, {12})) {
            const std::string score = Scored(native, g.image);
            EXPECT_EQ(score, Scored(interpreted, g.image)) << r.id << " " << g.name;
            scores.insert(score);
        }
        EXPECT_GT(scores.size(), 3u) << r.id << ": the scores hardly vary";
    }
}

}  // namespace
