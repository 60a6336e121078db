// Helpers of the omnifont base tests: records, graph images of chosen metrics, stored bytes, a
// raster companion that answers from tables, and a writer of small bases from rendered glyphs.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lumen/VidOvide/classifiers/AccentCutRows.h"
#include "lumen/VidOvide/classifiers/ClassifierTestUtil_test.h"
#include "lumen/VidOvide/classifiers/OmnifontPatterns.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/MemoryFile.h"

namespace omnifont_test {

using Bytes = std::vector<uint8_t>;

// A pattern expecting value v at every feature with weight class c.
inline CPatternRecord Record(int grapheme, int number, int v, int c = 7) {
    uint8_t coded[73];
    for (uint8_t& b : coded) b = CodePatternValue(v, c);
    return COmnifontPatterns::MakeRecord(grapheme, number, coded);
}

inline std::vector<uint8_t> Features(int v) { return std::vector<uint8_t>(73, uint8_t(v)); }

// A graph image whose raster is h rows high, with base-line row y and letter height H.
inline CGraphicImage Graph(int h, int y, int H) {
    CGraphicImageSource source;
    source.ReferenceRow = 1;
    source.ReferenceHeight = 4;
    CGraphicImage g(classifiers_test::MakeImage({"##", "##"}), source);
    g.Image = classifiers_test::MakeImage(std::vector<std::string>(size_t(h), "#"));
    g.ReferenceRow = y;
    g.ReferenceHeight = H;
    return g;
}

// The bytes that a base's writer stores.
template <class Base>
Bytes Stored(const Base& base) {
    Bytes out;
    Mrw::CMemoryFile file(out);
    Mrw::CArchive archive(file, Mrw::CArchive::store, 4096);
    base.WriteTo(archive);
    archive.Close();
    return out;
}

inline std::string LoadError(const Bytes& bytes, COmnifontPatterns& base, const CPatternList* list = nullptr) {
    return classifiers_test::ErrorOf([&] {
        Mrw::CMemoryFile file(bytes.data(), bytes.size());
        file.SetFileName(u"omnifont.pat");
        Mrw::CArchive archive(file, Mrw::CArchive::load, 4096);
        base.LoadFrom(archive, list);
    });
}

// A damaged copy of a valid file and the error it must raise.
struct CMutation {
    const char* name;
    Bytes bytes;
    const char* error;
};

// Writes the seeds of a fuzz target when LUMEN_WRITE_FUZZ_SEEDS is set (on purpose only; the
// replays check them); false when it is not.
inline bool WriteFuzzSeeds(const char* target, const Bytes& valid, const std::vector<CMutation>& mutations,
                           const std::vector<std::pair<std::string, Bytes>>& more = {}) {
    const char* write = std::getenv("LUMEN_WRITE_FUZZ_SEEDS");
    const char* source = std::getenv("LUMEN_SOURCE_DIR");
    if (!write || !source) return false;
    const std::filesystem::path folder = std::filesystem::path(source) / "testdata" / "fuzz" / target;
    std::filesystem::create_directories(folder);
    classifiers_test::WriteBytes(folder / "valid", valid);
    for (const auto& [name, bytes] : more) classifiers_test::WriteBytes(folder / name, bytes);
    for (const CMutation& c : mutations) {
        std::string name = c.name;
        for (char& ch : name)
            if (ch == ' ') ch = '-';
        classifiers_test::WriteBytes(folder / name, c.bytes);
    }
    return true;
}

// Ids of names, in ascending order.
inline std::vector<int> SortedIds(std::vector<const char*> names) {
    std::vector<int> ids;
    for (const char* n : names) ids.push_back(GetGraphemeByName(n));
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Raster data and relations from tables; counts the preparations.
class CTableRaster : public IOmnifontRasterCompanion {
public:
    std::map<int, int16_t> weights;  // grapheme -> raster weight
    std::map<std::pair<int, int>, int> relations;
    int prepared = 0;

    void PrepareCompare(const COmnifontImages&) override { ++prepared; }
    bool HasGraphemePatterns(int g) const override { return weights.count(g) != 0; }
    void FillRasterData(CRecVariant& v, const COmnifontImages&) override {
        v.r[0] = weights.at(v.grapheme);
        v.r[1] = int16_t(100 - v.r[0]);
        v.r[2] = 0;
        v.f = 0;
        v.flags |= RVF_REstimate | RVF_FValue;
    }
    int GetRelation(const CRecVariant& u, const CRecVariant& l, const COmnifontImages&) override {
        auto it = relations.find({u.grapheme, l.grapheme});
        return it == relations.end() ? 0 : it->second;
    }
};

// Two shapes far apart in feature space, and the pattern of a shape's own features as the
// recognizer computes them from its metric image.
inline const std::vector<std::string> kRingRows = {
    "..######..", ".########.", "###....###", "##......##", "##......##", "##......##",
    "##......##", "##......##", "###....###", ".########.", "..######..",
};
inline const std::vector<std::string> kBarRows = {
    "....##....", "....##....", "....##....", "....##....", "....##....", "....##....",
    "....##....", "....##....", "....##....", "....##....", "....##....",
};

inline CPatternRecord PatternOfImage(int grapheme, const CMetricImage& metric) {
    Mrw::CPtr<CRecognizerImage> image(new CRecognizerImage(metric, nullptr));
    const CImageFeatures& f = image->GetFeatures();
    uint8_t coded[73];
    for (int k = 0; k < 73; ++k) coded[k] = CodePatternValue(std::min<int>(f.Values[k], 31), k >= 70 ? 7 : 3);
    return COmnifontPatterns::MakeRecord(grapheme, 0, coded);
}

// Omnifont pattern records of rendered glyphs with the position ranges of each grapheme,
// widened over the fonts by 6: what tells a small letter from its capital.
struct CRenderedBaseWriter {
    std::vector<CPatternRecord> records;
    std::map<int, int> numbers;
    std::map<int, COmnifontRangeRecord> positions;

    void Add(int grapheme, CRecognizerImage& image) {
        const CImageFeatures& f = image.GetFeatures();
        uint8_t coded[73];
        for (int k = 0; k < 73; ++k) coded[k] = CodePatternValue(std::min<int>(f.Values[k], 31), k >= 70 ? 7 : 3);
        records.push_back(COmnifontPatterns::MakeRecord(grapheme, numbers[grapheme]++, coded));
        const CGraphicImage& graph = image.GetGraphicImage();
        const int64_t gh = graph.Image.GetHeight(), gy = graph.ReferenceRow, gH = graph.ReferenceHeight;
        const int64_t p[4] = {100 * gh / gH, 100 * ((2 * gy - gh) / 2) / gH, 100 * gy / gH, 100 * (gh - gy) / gH};
        auto [pt, fresh] = positions.try_emplace(grapheme);
        for (size_t k = 0; k < 4; ++k) {
            auto& range = pt->second.q[k];
            if (fresh) range = {int32_t(p[k]), int32_t(p[k])};
            range.minimum = std::min<int32_t>(range.minimum, int32_t(p[k]));
            range.maximum = std::max<int32_t>(range.maximum, int32_t(p[k]));
        }
    }
    void Write(const Mrw::CUnicodeString& path) const {
        COmnifontPatterns written(u"Normal");
        written.SetPatterns(records);
        for (auto [grapheme, record] : positions) {
            for (auto& r : record.q) r = {r.minimum - 6, r.maximum + 6};
            written.SetRangeRecord(grapheme, record);
        }
        written.Write(path);
    }
};

// The part of an accented glyph beyond its first empty row from the top (an upper mark) or
// from the bottom, made as the accent recognizer makes its part images; false when the mark
// touches the letter.
inline bool CutAccentMark(const CMetricImage& glyph, bool above, CMetricImage& mark) {
    const std::vector<CAccentRowRecord> rows = BuildAccentRowProfile(glyph.GetImage());
    const int h = int(rows.size());
    int first = 0, end = h;
    if (above) {
        while (first < h && rows[size_t(first)].IsEmpty()) ++first;
        end = first;
        while (end < h && !rows[size_t(end)].IsEmpty()) ++end;
        if (end >= h) return false;
    } else {
        while (end > 0 && rows[size_t(end - 1)].IsEmpty()) --end;
        first = end;
        while (first > 0 && !rows[size_t(first - 1)].IsEmpty()) --first;
        if (first <= 0) return false;
    }
    const Mrw::CRect& s = glyph.GetRect();
    const CRLEImage part = glyph.GetImage().CropToRect(Mrw::CRect(0, first, glyph.GetImage().GetWidth(), end));
    mark = CMetricImage(part, glyph.GetBaseLine() - first, glyph.GetLetterHeight(),
                        Mrw::CRect(s.left, s.top + first, s.right, s.top + end), CMetricImage::kNoLowerLimit,
                        glyph.GetCountWord(), CMetricImage::kNoUpperLimit, true);
    return true;
}

}  // namespace omnifont_test
