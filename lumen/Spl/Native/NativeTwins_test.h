// What the tests of the compiled programs share: their bytecode twins loaded from the patterns
// file the build assembles, runs of a native and of its twin on fresh contexts whose outcomes
// (result, error, the context image's frozen flag) are compared, and rendered glyphs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/render/ModuleBridge.h"
#include "data/render/Renderer.h"
#include "lumen/Spl/CallInterface.h"
#include "lumen/Spl/Native/NativeCode.h"
#include "lumen/Spl/StructCode.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/contours/StickExtractor.h"
#include "platform/Spl/ProgramAssembly.h"

namespace NativeTest {

using SplNative::TImageRef;

// The twins of the build tree, loaded once for the test program; "Spl.Assembly" stays
// registered meanwhile. No native record is registered under their hash, so every twin runs
// interpreted.
inline CStructCode& Twins() {
    static std::unique_ptr<CStructCode> code = [] {
        // The interpretation log reads the start-up constants.
        if (Lumen::BuiltConstantUnits() == 0) Lumen::BuildStartupConstants();
        Spl::RegisterProgramAssembly();
        auto c = std::make_unique<CStructCode>(u"Normal");
        c->Load(Mrw::CUnicodeString::FromUtf8(LUMEN_NATIVE_TWINS));
        return c;
    }();
    return *code;
}

// The module of the twins that holds program id, and the function's index there.
struct CTwin {
    Mrw::CPtr<Spl::IModule> module;
    int32_t function;
};
inline CTwin Twin(CStructCode& code, int32_t id) {
    Spl::IAssembly& a = code.Assembly();
    int32_t first = 0;
    for (int32_t m = 0;; ++m) {
        Mrw::CPtr<Spl::IModule> module = a.GetModule(m);
        if (module.IsNull()) ADD_FAILURE() << "no program " << id;
        if (module.IsNull()) return {};
        const int32_t n = dynamic_cast<Spl::CProgramAssembly&>(a).GetFunctionCount(m);
        if (id < first + n) return {module, id - first};
        first += n;
    }
}

// Runs program id of the twins in the interpreter.
template <class R, class... A>
R RunTwin(int32_t id, A... arguments) {
    const CTwin t = Twin(Twins(), id);
    return Spl::CallFunction<R>(nullptr, &Twins().GetLibrary(), t.module.Get(), t.function, arguments...);
}

// ---- Images and contexts ----

// A recognizer image of rows ('#' black) whose top-left pixel is at (left, top) of the frame.
inline TImageRef ImageOfRows(const std::vector<std::string>& rows, int left = 0, int top = 0) {
    const int h = int(rows.size());
    int w = 0;
    for (const std::string& r : rows) w = std::max(w, int(r.size()));
    LumenRender::SBitImage bits;
    bits.width = w;
    bits.height = h;
    bits.bits.assign(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < int(rows[size_t(y)].size()); ++x) bits.bits[size_t(y * w + x)] = rows[size_t(y)][size_t(x)] == '#';
    CRLEImage image = LumenRender::ToRLEImage(bits);
    Mrw::CRect rect(left, top, left + w, top + h);
    CMetricImage metric(rect, image, h - 1, h);
    return TImageRef(new CRecognizerImage(metric, nullptr));
}

// One glyph rendered at size points and 300 dpi, cropped to its ink with a margin of two
// white pixels; an image of no pixels when the glyph has no ink.
inline LumenRender::SBitImage RenderGlyph(const std::string& text, const std::string& font, int size) {
    LumenRender::SRenderRequest r;
    r.text = text;
    r.fontPath = font;
    r.font.sizePt = size;
    r.font.xDpi = r.font.yDpi = 300;
    const LumenRender::SBitImage page = LumenRender::Render(r).bits;
    int l = page.width, t = page.height, rt = -1, b = -1;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.At(x, y)) l = std::min(l, x), t = std::min(t, y), rt = std::max(rt, x), b = std::max(b, y);
    LumenRender::SBitImage out;
    if (rt < 0) return out;
    out.width = rt - l + 5;
    out.height = b - t + 5;
    out.bits.assign(size_t(out.width) * size_t(out.height), 0);
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= rt; ++x) out.bits[size_t(y - t + 2) * size_t(out.width) + size_t(x - l + 2)] = page.At(x, y);
    return out;
}

inline TImageRef ImageOfBits(const LumenRender::SBitImage& bits) {
    CRLEImage image = LumenRender::ToRLEImage(bits);
    Mrw::CRect rect(0, 0, bits.width, bits.height);
    CMetricImage metric(rect, image, bits.height - 1, bits.height);
    return TImageRef(new CRecognizerImage(metric, nullptr));
}

// The image with every pixel taken out: empty, as a subtraction that removes everything leaves it.
inline TImageRef Emptied(const TImageRef& image) {
    TImageRef e(image->Clone());
    e->Subtract(*image);
    return e;
}

struct CGlyph {
    std::string name;  // face, size and character
    TImageRef image;
};

// a-z, A-Z and 0-9 of DejaVu Sans, Liberation Serif and FreeSerif, regular and bold, at 10,
// 12 and 14 points; faces is how many of the six faces, in that order.
inline const std::vector<CGlyph>& RenderedGlyphs(size_t faces = 6, const std::vector<int>& sizes = {10, 12, 14}) {
    static std::map<std::pair<size_t, std::vector<int>>, std::vector<CGlyph>> cache;
    std::vector<CGlyph>& glyphs = cache[{faces, sizes}];
    if (!glyphs.empty()) return glyphs;
    const char* const fonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                 "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                 "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
                                 "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf",
                                 "/usr/share/fonts/truetype/freefont/FreeSerif.ttf",
                                 "/usr/share/fonts/truetype/freefont/FreeSerifBold.ttf"};
    std::string characters;
    for (char c = 'a'; c <= 'z'; ++c) characters += c;
    for (char c = 'A'; c <= 'Z'; ++c) characters += c;
    for (char c = '0'; c <= '9'; ++c) characters += c;
    for (size_t f = 0; f < faces && f < 6; ++f)
        for (int size : sizes)
            for (char c : characters) {
                const LumenRender::SBitImage bits = RenderGlyph(std::string(1, c), fonts[f], size);
                if (bits.width == 0) continue;
                glyphs.push_back({std::string(fonts[f]).substr(std::string(fonts[f]).rfind('/') + 1) + " " +
                                      std::to_string(size) + " " + c,
                                  ImageOfBits(bits)});
            }
    return glyphs;
}

// The same characters of DejaVu Sans, regular and bold, at 12 points, mirrored left to right:
// shapes with a stem at the right (a mirrored L passes the proportion test of program 10).
inline const std::vector<CGlyph>& MirroredGlyphs() {
    static std::vector<CGlyph> glyphs;
    if (!glyphs.empty()) return glyphs;
    for (const char* font : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"})
        for (const char* c : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r",
                              "s", "t", "u", "v", "w", "x", "y", "z", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J",
                              "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "0", "1",
                              "2", "3", "4", "5", "6", "7", "8", "9"}) {
            const LumenRender::SBitImage bits = RenderGlyph(c, font, 12);
            LumenRender::SBitImage m = bits;
            for (int y = 0; y < bits.height; ++y)
                for (int x = 0; x < bits.width; ++x)
                    m.bits[size_t(y * bits.width + x)] = bits.bits[size_t(y * bits.width + bits.width - 1 - x)];
            glyphs.push_back({std::string("mirrored ") + font + " " + c, ImageOfBits(m)});
        }
    return glyphs;
}

// A few images that are not glyphs: empty of ink, one pixel, a bar, two dots.
inline std::vector<CGlyph> DegenerateImages() {
    return {{"empty", ImageOfRows({"....", "....", "...."})},
            {"one pixel", ImageOfRows({"...", ".#.", "..."})},
            {"bar", ImageOfRows({"......", ".####.", ".####.", ".####.", ".####.", ".####.", ".####.", "......"})},
            {"two dots", ImageOfRows({".......", ".#...#.", "......."})}};
}

// The rendered glyphs, then their mirrored twins, then the degenerate images.
inline std::vector<CGlyph> EveryGlyph() {
    std::vector<CGlyph> inputs = RenderedGlyphs();
    for (const CGlyph& g : MirroredGlyphs()) inputs.push_back(g);
    for (const CGlyph& g : DegenerateImages()) inputs.push_back(g);
    return inputs;
}

// The glyphs again, each with its ink height as the integer measure of its description (the
// images above leave it 0, which some programs divide by); an image without ink keeps 0.
inline std::vector<CGlyph> WithInkHeightMeasure(const std::vector<CGlyph>& glyphs) {
    std::vector<CGlyph> out;
    for (const CGlyph& g : glyphs) {
        CImageDescription description = g.image->GetDescription();
        if (!g.image->IsEmpty()) description.value2 = g.image->GetBoundingRect().bottom - g.image->GetBoundingRect().top + 1;
        out.push_back({g.name + " measured", TImageRef(new CRecognizerImage(description, nullptr))});
    }
    return out;
}

// A context of its own over a fresh copy of image, so that each run starts unfrozen.
struct CFreshContext {
    explicit CFreshContext(const TImageRef& image)
        : image(image->Clone()), context(this->image, u"Normal", nullptr, nullptr, nullptr) {}
    // The same under another text type.
    CFreshContext(const TImageRef& image, const char16_t* type)
        : image(image->Clone()), context(this->image, type, nullptr, nullptr, nullptr) {}
    TImageRef image;
    CCalligraphAnalyzerContext context;
};

// ---- Outcomes ----

// What a run gave: its value's text or the error's source and line, and whether the context's
// image ended frozen.
struct COutcome {
    std::string value;
    std::string error;
    bool frozen = false;
    friend bool operator==(const COutcome&, const COutcome&) = default;
};
inline std::ostream& operator<<(std::ostream& o, const COutcome& c) {
    return o << (c.error.empty() ? "value " + c.value : "error " + c.error) << (c.frozen ? ", frozen" : "");
}

inline std::string Text(bool b) { return b ? "true" : "false"; }
inline std::string Text(const CImageStick& s) {
    if (s.IsUndefined()) return "undefined stick";
    const CImageRect b = s.GetObject().GetBoundingRect();
    return "stick " + std::to_string(s.GetX()) + " " + std::to_string(s.GetY()) + " " + std::to_string(s.GetA()) +
           " " + std::to_string(s.GetBandWidth()) + " " + std::to_string(s.GetW()) + " " + std::to_string(s.GetMW()) +
           " " + std::to_string(s.GetL()) + " [" + std::to_string(b.left) + " " + std::to_string(b.top) + " " +
           std::to_string(b.right) + " " + std::to_string(b.bottom) + "]";
}

inline std::string Text(const CImageArc& a) {
    if (a.IsEmpty()) return "empty arc";
    const CImageRect b = a.strokeImage->GetBoundingRect();
    std::string s = "arc";
    for (double d : {a.meanDistance, a.maxDistance, a.meanLength, a.firstLength, a.secondLength, a.meanRadius,
                     a.firstRadius, a.secondRadius})
        s += " " + std::to_string(d);
    for (int32_t i : {a.startPixel.index, a.endPixel.index, int32_t(a.valid), a.meanStartDirection,
                      a.secondStartDirection, a.firstStartDirection, a.meanEndDirection, a.secondEndDirection,
                      a.firstEndDirection, a.meanTurn, a.secondTurn, a.firstTurn})
        s += " " + std::to_string(i);
    return s + " [" + std::to_string(b.left) + " " + std::to_string(b.top) + " " + std::to_string(b.right) + " " +
           std::to_string(b.bottom) + "] " + std::to_string(CountBlackInRect(*a.strokeImage, b));
}

// Runs f, which answers a value's text, on context; the error it raises is its outcome.
template <class F>
COutcome Capture(CFreshContext& context, F f) {
    COutcome o;
    try {
        o.value = f(&context.context);
    } catch (const Mrw::CInternalError& e) {
        o.error = e.File() + ":" + std::to_string(e.Line());
    } catch (const Mrw::CException& e) {
        o.error = "exception";
    }
    o.frozen = context.image->IsFrozen();
    return o;
}

// The outcomes a program reached, for the line that reports them.
class CExits {
public:
    void Add(const std::string& program, const COutcome& o) {
        m_exits[program].insert(o.error.empty() ? o.value : "error " + o.error);
    }
    std::string Text() const {
        std::string s;
        for (const auto& [program, exits] : m_exits) {
            s += " " + program + ":";
            for (const std::string& e : exits) s += " [" + e + "]";
        }
        return s;
    }
    const std::set<std::string>& Of(const std::string& program) const { return m_exits.at(program); }

private:
    std::map<std::string, std::set<std::string>> m_exits;
};

// A stick of image found from seed upward, as the stick finders look for stems.
inline CImageStick StemFrom(const TImageRef& image, CImagePoint seed) {
    CStickExtractor extractor(image);
    CImageStick stick;
    extractor.ExtractSticksWithParams(stick, -90, 0, seed, false, false, false, 0.0, false, 0.0, true, false);
    return stick;
}

// The arc of image over its contour from the pixel farthest towards from to the one farthest
// towards to; the empty arc when they do not bound a part.
inline CImageArc ArcBetween(const TImageRef& image, int from, int to) {
    const CImageRect r = GetImageRectInflated(*image);
    const Mrw::CPtr<CSingleContourPart> part =
        MakeContourPart(FindExtremeContourPixel(*image, r, from), FindExtremeContourPixel(*image, r, to));
    if (!part->IsDefined()) return CImageArc();
    return CImageArc(image.Get(), *part);
}

// A w x h image of inclusive boxes {left, top, right, bottom}: the ink boxes set, then the
// white boxes cleared.
inline TImageRef ImageOfBoxes(int w, int h, const std::vector<std::array<int, 4>>& ink,
                              const std::vector<std::array<int, 4>>& white = {}) {
    std::vector<std::string> rows(size_t(h), std::string(size_t(w), '.'));
    for (const auto& boxes : {std::pair{&ink, '#'}, std::pair{&white, '.'}})
        for (const auto& [l, t, r, b] : *boxes.first)
            for (int y = t; y <= b; ++y)
                for (int x = l; x <= r; ++x) rows[size_t(y)][size_t(x)] = boxes.second;
    return ImageOfRows(rows);
}

}  // namespace NativeTest
