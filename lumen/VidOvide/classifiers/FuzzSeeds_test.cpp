// Writes the stored inputs of the fuzz targets svcp, packed_record and image_base into
// testdata/fuzz when LUMEN_WRITE_FUZZ_SEEDS is set (on purpose only; the replays check them):
// a valid file of each kind and damaged copies of it.
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "lumen/VidOvide/classifiers/ClassifierTestUtil_test.h"
#include "lumen/VidOvide/classifiers/ContourPatterns.h"
#include "lumen/VidOvide/classifiers/ImageBase.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"

using namespace classifiers_test;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Put(Bytes b, size_t at, uint32_t v) {
    if (at + 4 <= b.size()) std::memcpy(&b[at], &v, 4);
    return b;
}
Bytes Cut(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + long(std::min(n, b.size()))); }

// The table's page bit set widened to 17 words with page 512 present.
Bytes PageBeyondTheTable(const Bytes& b, size_t wordsAt) {
    uint32_t n = 0;
    std::memcpy(&n, &b[wordsAt], 4);
    Bytes out(b.begin(), b.begin() + long(wordsAt));
    std::vector<uint32_t> words(17, 0);
    std::memcpy(words.data(), &b[wordsAt + 4], 4 * size_t(n));
    words[16] = 1;
    const uint32_t count = 17;
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(&count), reinterpret_cast<const uint8_t*>(&count) + 4);
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(words.data()), reinterpret_cast<const uint8_t*>(words.data()) + 68);
    out.insert(out.end(), b.begin() + long(wordsAt + 4 + 4 * n), b.end());
    return out;
}

void WriteSeeds(const std::filesystem::path& folder, const std::vector<std::pair<std::string, Bytes>>& seeds) {
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : seeds) WriteBytes(folder / name, bytes);
}

TEST(FuzzSeeds, WrittenOnRequest) {
    const char* write = std::getenv("LUMEN_WRITE_FUZZ_SEEDS");
    const char* source = std::getenv("LUMEN_SOURCE_DIR");
    if (!write || !source) GTEST_SKIP() << "set LUMEN_WRITE_FUZZ_SEEDS to write the seeds";
    const std::filesystem::path root = std::filesystem::path(source) / "testdata" / "fuzz";
    CScratchFolder scratch("seeds");
    CGridSetPoolUser pool;
    const int a = GetGraphemeByName("a"), b = GetGraphemeByName("b");

    // svcp
    CCommonPatternSet set(CContourPatterns::DefaultCurve());
    std::vector<CPatternRecord> records(3);
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].Key = uint32_t(i < 2 ? a : b);
        for (uint8_t& c : records[i].Coded) c = CodePatternValue(int(5 + 7 * i), int(i + 5));
    }
    set.SetRecords(records);
    CNormalizedWeightsTable weights;
    CNormalizedWeights w;
    w.noWeights = false;
    for (int k = 0; k < 20; ++k) w.thresholds[size_t(k)] = uint16_t(3 * k + 1);
    weights.Set(a, w);
    CContourPatterns::Write(U(scratch / "p.svc"), set, &weights);
    const Bytes svcp = ReadBytes(scratch / "p.svc");
    const size_t table = 48 + 4 + 3 * 78 + 4 + 8 * 8;
    Bytes sixBytes = svcp;
    WriteSeeds(root / "svcp", {{"valid", svcp},
                               {"truncated", Cut(svcp, svcp.size() - 7)},
                               {"count-past-end", Put(svcp, 48, 5000)},
                               {"table-size", Put(svcp, table + 1, 131073)},
                               {"word-count-17", Put(svcp, table + 5, 17)},
                               {"page-512", PageBeyondTheTable(svcp, table + 5)},
                               {"version-4", Put(svcp, 8, 4)},
                               {"bad-magic", Put(svcp, 0, 0x12345678)}});

    // packed_record
    const CRLEImage image = MakeImage({"..##..", ".#..#.", "#....#", "######", "#....#"});
    CImageRecordFields f;
    f.grapheme = a;
    f.index = 2;
    f.classOffset = 300;
    f.firstMetric = 4;
    f.secondMetric = 1;
    f.attribute = 129;
    const Bytes packed = PackedHeaderImageBaseFormat().Encode(image, f);
    Bytes longVarint = {0x81, 0x80, 0x80, 0x80, 0x80, 0x00};
    longVarint.insert(longVarint.end(), packed.begin() + 2, packed.end());
    WriteSeeds(root / "packed_record", {{"valid", packed},
                                        {"truncated", Cut(packed, packed.size() - 3)},
                                        {"six-byte-varint", longVarint},
                                        {"classic", ClassicImageBaseFormat().Encode(image, f)}});

    // image_base: the first byte picks the format (0 packed header).
    uint32_t first = 0, second = 0, cls = 0, root_ = 0;
    {
        CImageBase base(U(scratch / "i.imb"), CMappedBase::CreateNew, false, PackedHeaderImageBaseFormat());
        cls = base.FindOrAddClass(u"seed", true, false);
        f.classOffset = cls;
        f.index = 0;
        Bytes r = PackedHeaderImageBaseFormat().Encode(image, f);
        first = base.AddImage(r.data(), r.size());
        f.index = 1;
        f.grapheme = b;
        r = PackedHeaderImageBaseFormat().Encode(image, f);
        base.AddImage(r.data(), r.size());
        f.grapheme = a;
        f.index = 1;
        r = PackedHeaderImageBaseFormat().Encode(image, f);
        second = base.AddImage(r.data(), r.size());
        root_ = base.GetRoot();
    }
    Bytes file = {0};
    const Bytes body = ReadBytes(scratch / "i.imb");
    file.insert(file.end(), body.begin(), body.end());
    auto at = [](uint32_t offset) { return size_t(offset) + 1; };
    WriteSeeds(root / "image_base", {{"valid", file},
                                     {"truncated", Cut(file, file.size() - 9)},
                                     {"cyclic-link", Put(file, at(second + 4), second)},
                                     {"count-past-end", Put(file, at(root_ + 0x1C), 500)},
                                     {"offset-past-end", Put(file, at(first + 4), 0x00FFFFFF)},
                                     {"class-cycle", Put(file, at(cls + 4), cls)},
                                     {"short-header", Cut(file, 60)}});
}

}  // namespace
