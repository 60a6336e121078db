#include "lumen/Context/Trigramms/LanguageDataFile.h"

#include <gtest/gtest.h>

#include "lumen/Context/Trigramms/TestFiles_test.h"
#include "platform/Marrow/Exception.h"

using namespace TrigrammTest;
using Trigramms::CLanguageDataView;

namespace {

class LanguageDataFile : public testing::Test {
protected:
    std::filesystem::path dir = TempDir("language_data_file");
    std::filesystem::path file = dir / "en.amt";
    void TearDown() override { std::filesystem::remove_all(dir); }

    Bytes Written(int n) {
        Trigramms::WriteLanguageDataFile(SmallData(n), Name(file));
        return ReadBytes(file);
    }
    // The id of the error that opening the file raises, or "" when it opens.
    std::string OpenError(const Bytes& bytes, int16_t language = English()) {
        WriteBytes(file, bytes);
        try {
            CLanguageDataView view(Name(file), language);
            return "";
        } catch (const Mrw::CErrorException& e) {
            EXPECT_EQ(e.Param(0), Name(file));
            return e.Id().ToUtf8();
        }
    }
};

// Field offsets of the header record, from its start.
enum : size_t { kN = 40, kChars = 44, kPool = 48, kGridCount = 52, kGridOffset = 68, kGeneral = 84,
                kInitial = 88, kFinal = 92 };

}  // namespace

TEST_F(LanguageDataFile, LayoutByteByByte) {
    const Bytes b = Written(3);
    ASSERT_GT(b.size(), 200u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "TFBM");
    EXPECT_EQ(Get32(b, 4), 1u);
    EXPECT_EQ(Get32(b, 16), 92u);
    EXPECT_EQ(Get32(b, 20), b.size());  // cut to the used size
    EXPECT_EQ(b[92], 0x7A);
    EXPECT_EQ(b[93], 0xDA);
    const std::string banner = "\r\n\r\nLanguage data file. Do not edit!\r\nQuillon Scrivora build version: 8.0.0.1126\r\n\r\n";
    EXPECT_EQ(std::string(b.begin() + 94, b.begin() + 94 + banner.size()), banner);
    const size_t h = Get32(b, 24);
    EXPECT_EQ(h, 94 + banner.size() + 2);
    EXPECT_EQ(std::string(b.begin() + h, b.begin() + h + 4), "HDTL");
    const uint32_t expect[] = {11, 0, 8, 0, 0, 1126};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Get32(b, h + 4 + 4 * i), expect[i]) << i;
    EXPECT_EQ(int16_t(Get32(b, h + 28)), English());
    EXPECT_EQ(Get32(b, h + 32), Trigramms::ComputeLanguageSignature(English()));
    EXPECT_EQ(Get32(b, h + kN), 3u);
    // Records in the writer's order, each right behind the previous one's marker.
    const size_t pool = Get32(b, h + kPool), grid = Get32(b, h + kGridOffset);
    EXPECT_EQ(pool, h + 112 + 2);
    EXPECT_EQ(grid, pool + 5 + 2);
    const uint32_t gridCount = Get32(b, h + kGridCount);
    EXPECT_EQ(Get32(b, h + kGeneral), grid + 2 * gridCount + 2);
    EXPECT_EQ(Get32(b, h + kInitial), Get32(b, h + kGeneral) + 4 + 2);  // 27 bits in 4 bytes
    EXPECT_EQ(Get32(b, h + kFinal), Get32(b, h + kInitial) + 4 + 2);
    EXPECT_EQ(Get32(b, h + kChars), Get32(b, h + kFinal) + 4 + 2);
    EXPECT_EQ(Get32(b, h + kChars) + 65536, b.size());
    for (size_t k = 1; k < 4; ++k) {
        EXPECT_EQ(Get32(b, h + kGridCount + 4 * k), 0u);
        EXPECT_EQ(Get32(b, h + kGridOffset + 4 * k), 0u);
    }
    // Trigram (1, 2, 1) is bit (1*3 + 2)*3 + 1 = 16, LSB first; (1, 1, 1) bit 13.
    const size_t general = Get32(b, h + kGeneral);
    EXPECT_EQ(b[general + 1], 0x20);
    EXPECT_EQ(b[general + 2], 0x01);
    EXPECT_EQ(b[Get32(b, h + kInitial) + 2], 0x01);
    const size_t chars = Get32(b, h + kChars);
    EXPECT_EQ(b[chars + 'a'], 1);
    EXPECT_EQ(b[chars + 'b'], 2);
    EXPECT_EQ(b[chars + 'd'], 0);
    const int gb = GraphemeOf(u"b");
    EXPECT_EQ(b[grid + 2 * gb] | b[grid + 2 * gb + 1] << 8, 2);
    EXPECT_EQ(b[grid], 0xFF);  // grapheme 0 has none
    EXPECT_EQ(b[grid + 1], 0xFF);
}

TEST_F(LanguageDataFile, SetSizesAtTheLimits) {
    const Bytes one = Written(1);
    const size_t h = Get32(one, 24);
    EXPECT_EQ(Get32(one, h + kInitial) - Get32(one, h + kGeneral), 1u + 2);
    EXPECT_EQ(one[Get32(one, h + kGeneral)], 0);
    const Bytes eighty = Written(80);
    const size_t h80 = Get32(eighty, 24);
    EXPECT_EQ(Get32(eighty, h80 + kInitial) - Get32(eighty, h80 + kGeneral), 64000u + 2);
    CLanguageDataView view(Name(file), English());
    EXPECT_EQ(view.Representatives(), 80);
}

TEST_F(LanguageDataFile, ReadsBackInPlace) {
    Written(3);
    CLanguageDataView view(Name(file), English());
    EXPECT_EQ(view.Representatives(), 3);
    EXPECT_TRUE(Trigramms::HasTrigram(view.GeneralSet(), 3, 1, 2, 1));
    EXPECT_TRUE(Trigramms::HasTrigram(view.GeneralSet(), 3, 1, 1, 1));
    EXPECT_FALSE(Trigramms::HasTrigram(view.InitialSet(), 3, 1, 1, 1));
    EXPECT_FALSE(Trigramms::HasTrigram(view.FinalSet(), 3, 2, 2, 2));
    EXPECT_EQ(view.Characters()['b'], 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(view.GridString(GraphemeOf(u"b"))), "\x02\x01");
    EXPECT_STREQ(reinterpret_cast<const char*>(view.GridString(GraphemeOf(u"a"))), "\x01");
    EXPECT_EQ(view.GridString(0), nullptr);
    EXPECT_EQ(view.GridString(view.GridCount()), nullptr);
    // Rewriting replaces the file whole: it ends at the last record.
    Written(80);
    const size_t longer = std::filesystem::file_size(file);
    Written(2);
    EXPECT_LT(std::filesystem::file_size(file), longer);
    EXPECT_EQ(ReadBytes(file).size(), Get32(ReadBytes(file), 20));
}

TEST_F(LanguageDataFile, DamagedFilesAreRefused) {
    const Bytes good = Written(3);
    const size_t h = Get32(good, 24);
    const size_t pool = Get32(good, h + kPool), grid = Get32(good, h + kGridOffset);
    const size_t chars = Get32(good, h + kChars);
    const std::string file_ = "ERR_LU_TRIGRAMMS_INVALID_FILE", version = "ERR_LU_TRIGRAMMS_INVALID_VERSION";
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        std::string error;
    };
    const uint32_t end = uint32_t(good.size());
    const Case cases[] = {
        {"magic", h, 0x4C544449, file_},
        {"format version", h + 4, 12, version},
        {"reserved 8", h + 8, 1, version},
        {"second version", h + 12, 9, version},
        {"reserved 16", h + 16, 1, version},
        {"language", h + 28, uint32_t(uint16_t(English() + 1)), version},
        {"signature", h + 32, Get32(good, h + 32) ^ 1, version},
        {"N 0", h + kN, 0, file_},
        {"N 81", h + kN, 81, file_},
        {"N 65536", h + kN, 65536, file_},
        {"character table offset 0", h + kChars, 0, file_},
        {"character table past the end", h + kChars, end - 100, file_},
        {"pool offset past the end", h + kPool, end + 2, file_},
        {"general set past the end", h + kGeneral, end, file_},
        {"initial set 0", h + kInitial, 0, file_},
        {"final set on no marker", h + kFinal, Get32(good, h + kFinal) + 1, file_},
        {"grid count negative", h + kGridCount, uint32_t(-1), version},
        {"grid count 131072", h + kGridCount, 131072, version},
        {"grid count past the end", h + kGridCount, 131071, file_},
        {"grid offset 0", h + kGridOffset, 0, version},
        {"root 0", 24, 0, file_},
        {"root past the end", 24, end + 10, file_},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        if (c.at == h + 28) {
            b[c.at] = uint8_t(c.value);
            b[c.at + 1] = uint8_t(c.value >> 8);
        } else {
            Put32(b, c.at, c.value);
        }
        EXPECT_EQ(OpenError(b), c.error) << c.what;
    }
    struct ByteCase {
        const char* what;
        size_t at;
        uint8_t value;
        std::string error;
    };
    const int gb = GraphemeOf(u"b");
    const ByteCase bytes[] = {
        {"character-table byte of N", chars + 'z', 3, file_},
        {"character 0 with a representative", chars, 1, file_},
        {"unterminated pool string", pool + 4, 1, file_},
        {"pool string with a byte of N", pool + 2, 3, file_},
        {"grid entry past the pool", grid + 2 * gb + 1, 0x7F, file_},
        {"grid entry for grapheme 0", grid + 1, 0, version},
    };
    for (const ByteCase& c : bytes) {
        if (c.at >= good.size()) continue;
        Bytes b = good;
        b[c.at] = c.value;
        EXPECT_EQ(OpenError(b), c.error) << c.what;
    }
    // Any cut of the file is an error of the container or of the trigrams, never a crash.
    for (size_t size : {size_t(0), size_t(91), size_t(92), h, h + 60, pool + 3, chars, good.size() - 1}) {
        Bytes b(good.begin(), good.begin() + long(size));
        EXPECT_NE(OpenError(b), "") << size;
    }
    EXPECT_EQ(OpenError(good), "");
    Trigramms::SLanguageData user = SmallData(3);
    user.grid.resize(FirstUserGrapheme + 1, Trigramms::NoGridString);
    user.grid[FirstUserGrapheme] = 0;
    Trigramms::WriteLanguageDataFile(user, Name(file));
    EXPECT_EQ(OpenError(ReadBytes(file)), version) << "a user grapheme's string";
}

TEST_F(LanguageDataFile, OtherLanguagesAndBuildsAndTheUpToDateTest) {
    const int16_t german = LangInfo::GetLanguageId("German");
    EXPECT_NE(Trigramms::ComputeLanguageSignature(English()), Trigramms::ComputeLanguageSignature(german));
    EXPECT_EQ(Trigramms::ComputeLanguageSignature(german), Trigramms::ComputeLanguageSignature(german));
    EXPECT_TRUE(Trigramms::LanguageDataNeedsCompiling(Name(file), English()));  // missing
    Bytes good = Written(3);
    EXPECT_FALSE(Trigramms::LanguageDataNeedsCompiling(Name(file), English()));
    EXPECT_TRUE(Trigramms::LanguageDataNeedsCompiling(Name(file), german));
    EXPECT_EQ(OpenError(good, german), "ERR_LU_TRIGRAMMS_INVALID_VERSION");
    // Another build number: compiled again, yet it opens.
    Bytes other = good;
    Put32(other, Get32(good, 24) + 24, 1125);
    EXPECT_EQ(OpenError(other), "");
    EXPECT_TRUE(Trigramms::LanguageDataNeedsCompiling(Name(file), English()));
    // A damaged container, or one without its header, is compiled anew.
    Bytes damaged = good;
    damaged[0] = 'X';
    WriteBytes(file, damaged);
    EXPECT_TRUE(Trigramms::LanguageDataNeedsCompiling(Name(file), English()));
    Bytes rootless = good;
    Put32(rootless, 24, 0);
    WriteBytes(file, rootless);
    EXPECT_TRUE(Trigramms::LanguageDataNeedsCompiling(Name(file), English()));
}

// The fuzz target's stored inputs start from files of today's tables: a valid small file and
// one of N = 1. LUMEN_UPDATE_AMT_SEEDS=1 writes them anew.
TEST_F(LanguageDataFile, FuzzSeedsAreCurrent) {
    const char* root = std::getenv("LUMEN_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const auto seeds = std::filesystem::path(root) / "testdata/fuzz/amt";
    const std::pair<const char*, int> files[] = {{"small.amt", 4}, {"one.amt", 1}};
    for (const auto& [name, n] : files) {
        if (std::getenv("LUMEN_UPDATE_AMT_SEEDS")) {
            std::filesystem::create_directories(seeds);
            Trigramms::WriteLanguageDataFile(SmallData(n), Name(seeds / name));
        }
        EXPECT_EQ(OpenError(ReadBytes(seeds / name)), "") << name;
    }
}
