// Tests of the texts and pictures of program variables.
#include "lumen/Spl/VariableTexts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "lumen/Spl/InterpreterVariable.h"
#include "lumen/Spl/SplTest_test.h"
#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"
#include "lumen/VidOvide/results/ModuleTables_test.h"

namespace {

using namespace Spl;
using Mrw::CUnicodeString;

template <class T>
std::string TextOf(const T& value) {
    return CInterpreterVariable<T>(value).ToString().ToUtf8();
}

TEST(SplVariableTexts, FixedNumbersReadAsPrintfWritesThem) {
    // Python's '%.3f' of raw / 1024.
    const std::vector<std::pair<int32_t, const char*>> kPython = {
        {-10580382, "-10332.404"}, {1527700033, "1491894.563"}, {-1004276210, "-980738.486"},
        {-583696385, "-570016.001"}, {590176434, "576344.174"}, {1678530762, "1639190.197"},
        {-1106041041, "-1080118.204"}, {826966454, "807584.428"}, {2752, "2.688"}, {407, "0.397"},
        {-3605, "-3.521"}, {3822, "3.732"}, {199, "0.194"}, {-1324, "-1.293"}, {4120, "4.023"},
        {-3604, "-3.520"}, {1, "0.001"}, {-1, "-0.001"}, {2, "0.002"}, {3, "0.003"}, {5, "0.005"},
        {-5, "-0.005"}, {64, "0.062"}, {-64, "-0.062"}, {192, "0.188"}, {320, "0.312"},
        {1023, "0.999"}, {-1023, "-0.999"}, {7232, "7.062"}, {1536, "1.500"}, {0, "0.000"},
        {INT32_MAX, "+inf"}, {INT32_MIN, "-inf"}, {INT32_MAX - 1, "2097151.998"},
        {INT32_MIN + 1, "-2097151.999"}};
    for (auto [raw, text] : kPython) EXPECT_EQ(TextOf(CFixedNumber(raw)), text) << raw;

    // The C library's printf in the "C" locale agrees on random raws.
    std::mt19937 random(1024);
    std::uniform_int_distribution<int32_t> any(INT32_MIN + 1, INT32_MAX - 1);
    for (int i = 0; i < 2000; ++i) {
        const int32_t raw = i % 2 ? any(random) : any(random) % 8192;
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.3f", raw / 1024.0);
        ASSERT_EQ(FixedText(CFixedNumber(raw)).ToUtf8(), buffer) << raw;
    }
}

TEST(SplVariableTexts, ValueTexts) {
    ASSERT_NO_THROW(ResultsTest::BuildModuleTables());
    EXPECT_EQ(TextOf(CUnicodeString(u"text")), "text");
    EXPECT_EQ(TextOf(int32_t(-42)), "-42");
    EXPECT_EQ(TextOf(true), "true");
    EXPECT_EQ(TextOf(false), "false");
    EXPECT_EQ(TextOf(CImagePoint(3, -4)), "(3, -4)");
    EXPECT_EQ(TextOf(CImagePoint()), "Undefined");
    EXPECT_EQ(TextOf(CImageLine(CImagePoint(1, 2), 90)), "{ (1, 2), 90 }");
    EXPECT_EQ(TextOf(CImageLine(CImagePoint(), 90)), "Undefined");
    EXPECT_EQ(TextOf(CImageSegment{CImagePoint(1, 2), CImagePoint(3, 4)}), "(1, 2) - (3, 4)");
    EXPECT_EQ(TextOf(CImageSegment{CImagePoint(1, 2), CImagePoint()}), "Undefined");
    EXPECT_EQ(TextOf(CImageSegment{CImagePoint(), CImagePoint(1, 2)}), "Undefined");
    EXPECT_EQ(TextOf(CImageVector(-7, 2147483647)), "(-7, 2147483647)");
    EXPECT_EQ(TextOf(CImageRect(1, 2, 3, 4)), "(1, 2) - (3, 4)");
    EXPECT_EQ(TextOf(CImageRect(32767, 0, 9, 9)), "Undefined");
    EXPECT_EQ(TextOf(CImageRect(5, 0, 4, 9)), "Empty");
    EXPECT_EQ(TextOf(CImageRect(0, 5, 9, 4)), "Empty");
    EXPECT_EQ(TextOf(CContourPixel()), "Undefined");

    CStructFirstLevelDecision decision;
    const std::vector<std::pair<int32_t, const char*>> kStates = {
        {FLD_Rejected, "Rejected"}, {FLD_DontKnow, "Don't know"}, {FLD_Approved, "Approved"}};
    for (auto [state, text] : kStates) {
        decision.state = state;
        EXPECT_EQ(TextOf(&decision), text);
    }
    decision.state = 3;
    EXPECT_TRUE(SplTest::RaisesInternalError([&] { TextOf(&decision); }, "RecResult", 636));

    CRecVariant first, second;
    first.grapheme = 'a';
    second.grapheme = 'o';
    CDiffFeaturesVector features;
    features.firstVariant = &first;
    features.secondVariant = &second;
    EXPECT_EQ(TextOf(&features), (first.ToText() + CUnicodeString(u" - ") + second.ToText()).ToUtf8());
    EXPECT_EQ(TextOf(&first), first.ToText().ToUtf8());

    CCalligraphAnalyzerContext context(nullptr, CUnicodeString(u"Italic"), nullptr, nullptr, nullptr);
    EXPECT_EQ(TextOf(&context), "Italic");
    CStructPatternsProbableGraphemes probable;
    EXPECT_EQ(TextOf(&probable), probable.graphemes.ToString().ToUtf8());

    // Null pointers of the classes that need an object.
    EXPECT_TRUE(SplTest::RaisesInternalError([] { TextOf(static_cast<CRecVariant*>(nullptr)); },
                                             "TypographicSplVariableWrappers", 101));
    EXPECT_TRUE(SplTest::RaisesInternalError([] { TextOf(static_cast<CCalligraphAnalyzerContext*>(nullptr)); },
                                             "TypographicSplVariableWrappers", 77));
    EXPECT_TRUE(SplTest::RaisesInternalError(
        [] { TextOf(static_cast<CStructPatternsProbableGraphemes*>(nullptr)); }, "TypographicSplVariableWrappers", 93));
    EXPECT_TRUE(SplTest::RaisesInternalError([] { TextOf(Mrw::CPtr<CStickExtractionParams>()); },
                                             "TypographicSplVariableWrappers", 190));
}

TEST(SplVariableTexts, ObjectTexts) {
    auto image = RecognizerTest::Make({"##.", ".##"}, 10, 20);
    EXPECT_EQ(TextOf(image), "(10, 20) - (12, 21)");
    EXPECT_EQ(TextOf(Mrw::CPtr<CRecognizerImage>()), "Null");
    EXPECT_EQ(TextOf(Mrw::CPtr<CRecognizerImage>(new CRecognizerImage(CImageDescription(), 1, 1))), "Null");

    CContour* contour = RecognizerTest::FirstContour(*image);
    ASSERT_NE(contour, nullptr);
    Mrw::CPtr<CSingleContourPart> whole(new CSingleContourPart(contour));
    EXPECT_EQ(TextOf(whole), CInterpreterVariable<CImageRect>(whole->GetRect()).ToString().ToUtf8());
    EXPECT_EQ(TextOf(whole).substr(0, 1), "(");
    EXPECT_EQ(TextOf(Mrw::CPtr<CSingleContourPart>(new CSingleContourPart)), "Undefined");
    EXPECT_EQ(TextOf(Mrw::CPtr<CConnectedContour>()), "Null");
    const CShortPair first = contour->GetPixels()[2];
    EXPECT_EQ(TextOf(CContourPixel(contour, 2)), CInterpreterVariable<CImagePoint>(first).ToString().ToUtf8());

    CImageArc arc;
    EXPECT_EQ(TextOf(arc), "Undefined");
    arc.strokeImage = image;
    EXPECT_EQ(TextOf(arc), "(10, 20) - (12, 21)");

    EXPECT_EQ(TextOf(CImageStick()), "Undefined");
    const CImageStick stick(4.5, 6.0, 12, 2.0, 1.25, 2.0, 3.0, image, 12);
    EXPECT_EQ(TextOf(stick), "{ A:12, L:3.0, W:1.2, MW:2.0, X:4.5, Y:6.0 }");

    Mrw::CPtr<CStickExtractionParams> params(new CStickExtractionParams);
    params->StartPoint = CShortPair(3, 4);
    params->Direction = 45;
    params->StartInside = false;
    EXPECT_EQ(TextOf(params), "(3, 4):45");
    params->AngleRange = 10;
    params->CarriedFlag = params->UseDenseTest = params->StartAtEnd = params->StartInside = true;
    params->SetLength(2.5);
    params->SetWidth(3.0);
    EXPECT_EQ(TextOf(params), "(3, 4):45, DIF=10, W>H, HF, END, SIDE, H=2.5, W=3");
    EXPECT_EQ(DoubleText(0.1), CUnicodeString(u"0.1"));
    EXPECT_EQ(DoubleText(-1e-7), CUnicodeString(u"-1e-07"));
}

// Records what it is asked to draw.
class CRecordingCanvas : public IContourDrawing {
public:
    struct SStroke {
        uint32_t pen;
        std::vector<std::pair<int, int>> points;
        bool operator==(const SStroke&) const = default;
    };
    std::vector<SStroke> strokes;
    std::vector<uint32_t> fills;
    SContourDrawArgs last;

    void DrawPolylines(const SContourDrawArgs& args, const Mrw::CArray<CShortPair>* const* arrays, int count) override {
        last = args;
        for (int i = 0; i < count; ++i) {
            SStroke s{args.pen, {}};
            for (CShortPair p : *arrays[i]) s.points.emplace_back(p.x, p.y);
            strokes.push_back(s);
        }
    }
    void FillBlackPixels(const SContourDrawArgs& args, const CRecognizerImage&) override { fills.push_back(args.pen); }
};

using SStroke = CRecordingCanvas::SStroke;

TEST(SplVariableTexts, PicturesOfValues) {
    const uint32_t pen = 0x204060;
    auto draw = [&](const CInterpreterVariableBase& v) {
        CRecordingCanvas canvas;
        v.Draw(&canvas, 3, 7, 9, pen);
        if (!canvas.strokes.empty()) {
            EXPECT_EQ(canvas.last.scale, 3);
            EXPECT_EQ(canvas.last.offsetX, 7);
            EXPECT_EQ(canvas.last.offsetY, 9);
        }
        return canvas;
    };
    EXPECT_EQ(draw(CInterpreterVariable<CImagePoint>(CImagePoint(10, 20))).strokes,
              (std::vector<SStroke>{{pen, {{10, 20}, {9, 19}}}, {pen, {{10, 20}, {9, 21}}},
                                    {pen, {{10, 20}, {11, 19}}}, {pen, {{10, 20}, {11, 21}}}}));
    EXPECT_EQ(draw(CInterpreterVariable<CImageRect>(CImageRect(1, 2, 5, 6))).strokes,
              (std::vector<SStroke>{{pen, {{1, 2}, {5, 2}, {5, 6}, {1, 6}, {1, 2}}}}));
    // 1024 cos 100 = -177.8, 1024 sin 100 = 1008.4.
    EXPECT_EQ(draw(CInterpreterVariable<CImageLine>(CImageLine(CImagePoint(100, 100), 100))).strokes,
              (std::vector<SStroke>{{pen, {{100, 100}, {-78, 1108}}}, {pen, {{100, 100}, {278, -908}}}}));
    EXPECT_EQ(draw(CInterpreterVariable<CImageSegment>(CImageSegment{CImagePoint(1, 2), CImagePoint(3, 4)})).strokes,
              (std::vector<SStroke>{{pen, {{1, 2}, {3, 4}}}}));

    // Nothing for undefined variables and values, and for the classes without a picture.
    EXPECT_TRUE(draw(CInterpreterVariable<CImagePoint>()).strokes.empty());
    EXPECT_TRUE(draw(CInterpreterVariable<CImagePoint>(CImagePoint())).strokes.empty());
    EXPECT_TRUE(draw(CInterpreterVariable<CImageRect>(CImageRect(5, 0, 4, 0))).strokes.empty());
    EXPECT_TRUE(draw(CInterpreterVariable<CImageSegment>(CImageSegment{CImagePoint(1, 2), CImagePoint()})).strokes.empty());
    EXPECT_TRUE(draw(CInterpreterVariable<int32_t>(5)).strokes.empty());
    EXPECT_TRUE(draw(CInterpreterVariable<CImageVector>(CImageVector(1, 1))).strokes.empty());

    // An image: its pixels in the colour halfway to white, its outline in the colour.
    auto image = RecognizerTest::Make({"##.", ".##"}, 10, 20);
    CRecordingCanvas c = draw(CInterpreterVariable<Mrw::CPtr<CRecognizerImage>>(image));
    EXPECT_EQ(c.fills, (std::vector<uint32_t>{0x90A0B0}));
    EXPECT_EQ(c.strokes, (std::vector<SStroke>{{pen, {{10, 20}, {12, 20}, {12, 21}, {10, 21}, {10, 20}}}}));
    CImageArc arc;
    arc.strokeImage = image;
    EXPECT_EQ(draw(CInterpreterVariable<CImageArc>(arc)).fills.size(), 1u);
    EXPECT_TRUE(draw(CInterpreterVariable<CImageArc>(CImageArc())).fills.empty());
    EXPECT_EQ(draw(CInterpreterVariable<CImageStick>(CImageStick(1, 1, 0, 1, 1, 1, 1, image, 0))).fills.size(), 1u);
    EXPECT_TRUE(draw(CInterpreterVariable<CImageStick>(CImageStick())).fills.empty());
    EXPECT_TRUE(SplTest::RaisesInternalError(
        [&] { draw(CInterpreterVariable<CImageStick>(CImageStick(1, 1, 0, 1, 1, 1, 1, nullptr, 0))); }, "ImageStick", 44));

    // Contour parts draw themselves; a contour pixel as a cross at its point.
    CContour* contour = RecognizerTest::FirstContour(*image);
    EXPECT_FALSE(draw(CInterpreterVariable<Mrw::CPtr<CSingleContourPart>>(
                          Mrw::CPtr<CSingleContourPart>(new CSingleContourPart(contour))))
                     .strokes.empty());
    EXPECT_EQ(draw(CInterpreterVariable<CContourPixel>(CContourPixel(contour, 0))).strokes.size(), 4u);
}

}  // namespace
