// Tests of the comparisons: orderings, equalities, the arc test and the identities of contour
// pixels, contour parts and connected contours, as one table run in both libraries.
#include <gtest/gtest.h>

#include <functional>

#include "lumen/Spl/Control_test.h"
#include "lumen/Spl/Entries_test.h"
#include "lumen/Spl/SplTest_test.h"
#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"

namespace {

using namespace Spl;
using SplTest::CDirectState;
using SplTest::EvaluateIn;
using SplTest::RaisesInternalError;

using SplTest::Push;
using SplTest::TPush;

// The entry named name over operands of type, read from slots 0, 1 (and 2 for three).
std::vector<uint8_t> Comparison(const char* name, const std::string& operands) {
    CCodeBuilder b;
    b.Op(3, name, operands);
    int slot = 0;
    for (size_t at = 0; at < operands.size(); at = operands.find(' ', at) + 1) {
        b.Load(std::stoi(operands.substr(at + 1)), uint32_t(slot++));
        if (operands.find(' ', at) == std::string::npos) break;
    }
    return b.Code();
}

struct CCase {
    const char* name;
    const char* operands;
    TPush push;
    bool result;
};

void RunCases(const std::vector<CCase>& cases) {
    for (const CCase& c : cases) {
        const std::vector<uint8_t> code = Comparison(c.name, c.operands);
        for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
            CDirectState s(*library, code);
            c.push(s.state.GetStack());
            EXPECT_EQ(EvaluateIn<3>(*library, s.state), c.result) << c.name << " " << c.operands;
            EXPECT_EQ(s.state.GetProgramCounter(), int32_t(code.size()));
        }
    }
}

CFixedNumber Raw(int32_t v) { return CFixedNumber(v); }
Mrw::CUnicodeString Text(std::u16string_view t) { return Mrw::CUnicodeString(t); }

// Two images of the same shape: their contours have the same pixels but are two objects.
class SplComparisons : public testing::Test {
protected:
    Mrw::CPtr<CRecognizerImage> one = RecognizerTest::Make({"####", "####", "####", "####"});
    Mrw::CPtr<CRecognizerImage> two = RecognizerTest::Make({"####", "####", "####", "####"});
    CContour* c1 = RecognizerTest::FirstContour(*one);
    CContour* c2 = RecognizerTest::FirstContour(*two);

    Mrw::CPtr<CSingleContourPart> Part(CContour* c, int s, int e) {
        return Mrw::CPtr<CSingleContourPart>(new CSingleContourPart(c, s, e));
    }
    Mrw::CPtr<CConnectedContour> Connected(CContour* c) {
        return Mrw::CPtr<CConnectedContour>(new CConnectedContour(c));
    }
};

TEST_F(SplComparisons, ValuesCompare) {
    const CImagePoint undefined5{-32768, 5}, undefined6{-32768, 6};
    const CImageSegment segment{{1, 2}, {3, 4}}, reversed{{3, 4}, {1, 2}}, dot{{1, 1}, {1, 1}};
    RunCases({
        // Orderings: signed 32-bit raw values, the first operand on the left.
        {"Less", "E4 E4", Push(Raw(-1), Raw(0)), true},
        {"Less", "E4 E4", Push(Raw(INT32_MAX), Raw(INT32_MIN)), false},
        {"Greater", "E4 E4", Push(Raw(1536), Raw(1535)), true},
        {"Less", "E2 E2", Push<int32_t>(-5, 3), true},
        {"LessOrEqual", "E2 E2", Push<int32_t>(3, 3), true},
        {"GreaterOrEqual", "E2 E2", Push<int32_t>(2, 3), false},
        {"Greater", "E5 E5", Push(Raw(-1024), Raw(-2048)), true},
        {"LessOrEqual", "E7 E7", Push<int32_t>(4, 3), false},
        {"GreaterOrEqual", "E8 E8", Push<int32_t>(-3, -3), true},
        {"Less", "E8 E8", Push<int32_t>(-3, -3), false},
        // Angles ordered after normalisation, equal only as they are.
        {"LessAngle", "E6 E6", Push<int32_t>(170, -170), false},
        {"GreaterAngle", "E6 E6", Push<int32_t>(170, -170), true},
        {"LessOrEqualAngle", "E6 E6", Push<int32_t>(190, -170), true},
        {"GreaterOrEqualAngle", "E6 E6", Push<int32_t>(190, -170), true},
        {"GreaterAngle", "E6 E6", Push<int32_t>(-180, 179), true},  // -180 is 180
        {"LessAngle", "E6 E6", Push<int32_t>(-32768, -7), true},  // -32768 is -8
        {"Equal", "E6 E6", Push<int32_t>(190, -170), false},
        {"NotEqual", "E6 E6", Push<int32_t>(190, -170), true},
        {"Equal", "E9 E9", Push<int32_t>(-32768, -32768), true},
        {"NotEqual", "E9 E9", Push<int32_t>(90, -270), true},
        // Equalities of every scalar.
        {"Equal", "E4 E4", Push(Raw(7), Raw(7)), true},
        {"NotEqual", "E4 E4", Push(Raw(7), Raw(8)), true},
        {"Equal", "E2 E2", Push<int32_t>(7, 8), false},
        {"NotEqual", "E2 E2", Push<int32_t>(7, 7), false},
        {"Equal", "E5 E5", Push(Raw(1), Raw(1)), true},
        {"NotEqual", "E5 E5", Push(Raw(1), Raw(1)), false},
        {"Equal", "E7 E7", Push<int32_t>(1, 2), false},
        {"NotEqual", "E7 E7", Push<int32_t>(1, 2), true},
        {"Equal", "E8 E8", Push<int32_t>(-1, -1), true},
        {"NotEqual", "E8 E8", Push<int32_t>(-1, -1), false},
        // Texts unit by unit, up to the first zero unit.
        {"Equal", "E1 E1", Push(Text(u"ab"), Text(u"ab")), true},
        {"Equal", "E1 E1", Push(Text(u"ab"), Text(u"abc")), false},
        {"Equal", "E1 E1", Push(Text(u"ab"), Text(u"aB")), false},
        {"Equal", "E1 E1", Push(Text(u""), Text(u"")), true},
        {"Equal", "E1 E1", Push(Text(std::u16string_view(u"ab\0x", 4)), Text(u"ab")), true},
        // Geometry: every field, undefined markers included.
        {"Equal", "E10 E10", Push(undefined5, undefined5), true},
        {"Equal", "E10 E10", Push(undefined5, undefined6), false},
        {"NotEqual", "E10 E10", Push(undefined5, undefined6), true},
        {"Equal", "E13 E13", Push(CImageVector{1, -2}, CImageVector{1, -2}), true},
        {"NotEqual", "E13 E13", Push(CImageVector{1, -2}, CImageVector{-2, 1}), true},
        {"Equal", "E12 E12", Push(segment, segment), true},
        {"Equal", "E12 E12", Push(segment, reversed), false},
        {"NotEqual", "E12 E12", Push(segment, reversed), true},
        {"Equal", "E12 E12", Push(dot, CImageSegment{dot.second, dot.first}), true},
        {"Equal", "E14 E14", Push(CImageRect{1, 2, 3, 4}, CImageRect{1, 2, 3, 4}), true},
        {"NotEqual", "E14 E14", Push(CImageRect{1, 2, 3, 4}, CImageRect{1, 2, 3, 5}), true},
        {"Equal", "E11 E11", Push(CImageLine{{1, 2}, 45}, CImageLine{{1, 2}, 45}), true},
        {"Equal", "E11 E11", Push(CImageLine{{1, 2}, 45}, CImageLine{{1, 2}, 405}), false},
        {"NotEqual", "E11 E11", Push(CImageLine{{1, 2}, 45}, CImageLine{{1, 3}, 45}), true},
        // The arc from the second direction to the third, in increasing degrees.
        {"InArc", "E9 E9 E9", Push<int32_t>(10, -10, 20), true},
        {"InArc", "E9 E9 E9", Push<int32_t>(30, -10, 20), false},
        {"InArc", "E9 E9 E9", Push<int32_t>(-170, 170, -160), true},
        {"InArc", "E9 E9 E9", Push<int32_t>(-10, -10, -10), true},
        {"InArc", "E9 E9 E9", Push<int32_t>(-32768, -10, 20), false},
        {"InArc", "E9 E9 E9", Push<int32_t>(0, -32768, 20), false},
        {"InArc", "E9 E9 E9", Push<int32_t>(0, -10, -32768), false},
    });
}

TEST_F(SplComparisons, IdentitiesFollowTheContourObject) {
    ASSERT_TRUE(c1 && c2 && c1->GetPixelCount() >= 8);
    RunCases({
        {"SameContour", "E15 E15", Push(CContourPixel(c1, 0), CContourPixel(c1, 5)), true},
        {"SameContour", "E15 E15", Push(CContourPixel(c1, 2), CContourPixel(c2, 2)), false},
        {"PartsOverlap", "E20 E20", Push(Part(c1, 0, 3), Part(c1, 3, 6)), true},  // one end pixel
        {"PartsOverlap", "E20 E20", Push(Part(c1, 0, 2), Part(c1, 3, 6)), false},
        {"PartsOverlap", "E20 E20", Push(Part(c1, 3, 6), Part(c1, 4, 5)), true},  // inside
        {"PartsOverlap", "E20 E20", Push(Part(c1, 4, 5), Part(c1, 3, 6)), true},  // around
        {"PartsOverlap", "E20 E20", Push(Part(c1, 0, 3), Part(c2, 0, 3)), false},
        {"PartOnContour", "E20 E21", Push(Part(c1, 0, 3), Connected(c1)), true},
        {"PartOnContour", "E20 E21", Push(Part(c1, 0, 3), Connected(c2)), false},
        {"ContourHoldsPart", "E21 E20", Push(Connected(c1), Part(c1, 2, 1)), true},
        {"ContourHoldsPart", "E21 E20", Push(Connected(c2), Part(c1, 2, 1)), false},
        {"SameConnectedContour", "E21 E21", Push(Connected(c1), Connected(c1)), true},
        {"SameConnectedContour", "E21 E21", Push(Connected(c1), Connected(c2)), false},
    });
}

// An undefined pixel or a connected contour without a contour fails the check after both
// operands ran; an operand that yields no object at all is an internal error of its own.
TEST_F(SplComparisons, MissingContoursReport) {
    using TPart = Mrw::CPtr<CSingleContourPart>;
    using TConnected = Mrw::CPtr<CConnectedContour>;
    const struct {
        const char* name;
        const char* operands;
        TPush push;
        const char* file;
        int line;
    } cases[] = {
        {"SameContour", "E15 E15", Push(CContourPixel(c1, 0), CContourPixel()), "VidOvide/InterpreterCheck", 36},
        {"SameContour", "E15 E15", Push(CContourPixel(), CContourPixel(c1, 0)), "VidOvide/InterpreterCheck", 36},
        {"PartOnContour", "E20 E21", Push(Part(c1, 0, 3), Connected(nullptr)), "VidOvide/InterpreterCheck", 36},
        {"ContourHoldsPart", "E21 E20", Push(Connected(nullptr), Part(c1, 0, 3)), "VidOvide/InterpreterCheck", 36},
        {"SameConnectedContour", "E21 E21", Push(Connected(c1), Connected(nullptr)), "VidOvide/InterpreterCheck", 36},
        {"SameConnectedContour", "E21 E21", Push(Connected(nullptr), Connected(c1)), "VidOvide/InterpreterCheck", 36},
        {"PartsOverlap", "E20 E20", Push(Part(c1, 0, 3), TPart()), "Object", 273},
        {"SameConnectedContour", "E21 E21", Push(TConnected(), Connected(c1)), "Object", 273},
    };
    for (const auto& c : cases) {
        for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
            CDirectState s(*library, Comparison(c.name, c.operands));
            c.push(s.state.GetStack());
            EXPECT_TRUE(RaisesInternalError([&] { EvaluateIn<3>(*library, s.state); }, c.file, c.line)) << c.name;
        }
    }
}

}  // namespace
