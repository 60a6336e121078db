#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "lumen/LineFrag/Cache.h"
#include "lumen/LineFrag/CachePatternFixture_test.h"
#include "lumen/public/ParamsPool.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Diagnostics.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/Marrow/MemoryFile.h"
#include "platform/Marrow/ObjectFactory.h"

namespace {

using Bytes = std::vector<uint8_t>;
using CachePatternTest::Candidate;

// Counts the questions and answers them as told.
class CAnswers : public Mrw::IDiagnosticSink {
public:
    explicit CAnswers(int answer) : m_answer(answer) { m_previous = Mrw::SetDiagnosticSink(this); }
    ~CAnswers() override { Mrw::SetDiagnosticSink(m_previous); }
    void OnWarning(const Mrw::CUnicodeString&) override { ++warnings; }
    void OnTrace(const Mrw::CUnicodeString&) override {}
    int OnQuestion(const Mrw::CUnicodeString&, const Mrw::CUnicodeString&, int, int answer) override {
        ++questions;
        return m_answer ? m_answer : answer;
    }
    int questions = 0;
    int warnings = 0;

private:
    int m_answer;
    Mrw::IDiagnosticSink* m_previous = nullptr;
};

std::vector<std::string> Glyph(unsigned seed, int width, int height) {
    std::mt19937 rng(seed);
    std::vector<std::string> rows(size_t(height), std::string(size_t(width), '.'));
    for (auto& row : rows)
        for (auto& ch : row) ch = rng() % 2 ? '#' : '.';
    return rows;
}

// The key of a letter, named by its text as the file names graphemes.
CCachePatternKey Key(char letter) {
    CCachePatternKey key;
    key.grapheme = GetGraphemeByName(std::string(1, letter).c_str());
    key.name = std::u16string(1, char16_t(letter));
    key.styleFlags = 2;
    return key;
}

Bytes Store(CCache& cache) {
    Bytes bytes;
    Mrw::CMemoryFile file(bytes);
    Mrw::CArchive archive(file, Mrw::CArchive::store, 4096);
    cache.Serialize(archive);
    archive.Close();
    return bytes;
}

void Load(CCache& cache, const Bytes& bytes) {
    Mrw::CMemoryFile file(bytes.data(), bytes.size());
    Mrw::CArchive archive(file, Mrw::CArchive::load, 4096);
    cache.Serialize(archive);
}

// A cache of three stored patterns (one learned twice, one with gray statistics) and one not.
Mrw::CPtr<CCache> Sample() {
    auto cache = CCache::CreateCache();
    cache->Learn(Key('a'), Candidate(Glyph(1, 9, 14), 11), nullptr, 2, 255);
    cache->Learn(Key('b'), Candidate(Glyph(2, 7, 12), 10), nullptr, 0, 255);
    cache->Learn(Key('c'), Candidate(Glyph(3, 12, 20), 16), nullptr, 2, 90);
    cache->Learn(Key('a'), Candidate(Glyph(1, 9, 14), 11), nullptr, 2, 255);
    cache->Learn(Key('d'), Candidate(Glyph(4, 30, 40), 30), nullptr, 2, 255);
    cache->AddScale(300);
    cache->AddScale(600);
    return cache;
}

size_t RecordStart(const Bytes& bytes) {
    // Header, then the banner's count byte and text.
    return 32 + 1 + bytes[32];
}

void Put32(Bytes& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// The loader resolves names through the global translation table.
class UserPatternsFile : public testing::Test {
protected:
    void SetUp() override { CreateGlobalTranslationTable(); }
    void TearDown() override { DestroyGlobalTranslationTable(); }
};

}  // namespace

TEST_F(UserPatternsFile, WriteReadWriteIsByteIdenticalAndKeepsOnlyStored) {
    auto cache = Sample();
    const Bytes first = Store(*cache);
    ASSERT_GE(first.size(), 36u);
    EXPECT_EQ(std::string(first.begin(), first.begin() + 4), "HCAC");
    int32_t header[8];
    std::memcpy(header, first.data(), sizeof header);
    EXPECT_EQ(header[1], 7);
    EXPECT_EQ(header[3], 3);
    EXPECT_EQ(header[4], 6);
    const std::string banner(first.begin() + 33, first.begin() + 33 + first[32]);
    EXPECT_EQ(banner, "\r\n\r\nUser patterns file. Do not edit!\r\nQuillon Scrivora build version: 0.1.0.0 \r\n\r\n");

    auto back = CCache::CreateCache();
    Load(*back, first);
    EXPECT_EQ(back->GetAttributes(), 0);
    ASSERT_EQ(back->PatternCount(), 3);
    EXPECT_EQ(back->Scales(), (std::vector<int32_t>{300, 600}));
    std::vector<const CCachePattern*> stored;
    for (const CCachePattern* p : cache->Patterns())
        if (p->stored) stored.push_back(p);
    size_t i = 0;
    for (const CCachePattern* p : back->Patterns()) {
        const CCachePattern* q = stored[i++];
        EXPECT_TRUE(p->stored);
        EXPECT_EQ(p->key, q->key);
        EXPECT_EQ(p->weight, q->weight);
        EXPECT_EQ(p->map, q->map);
        EXPECT_EQ(p->graySum, q->graySum);
        EXPECT_EQ(p->grayCount, q->grayCount);
        EXPECT_EQ(p->normFactor, q->normFactor);
        EXPECT_EQ(p->rightProfile, q->rightProfile);
    }
    EXPECT_EQ(Store(*back), first);
}

TEST_F(UserPatternsFile, HeaderErrors) {
    const Bytes good = Store(*Sample());
    const struct {
        size_t at;
        int32_t value;
        const char* id;
    } cases[] = {{0, 0x43414349, "ERR_BAD_ARCHIVE"}, {4, 6, "ERR_BAD_ARCHIVE_VERSION"},
                 {12, -1, "ERR_BAD_ARCHIVE"}, {16, 7, "ERR_BAD_ARCHIVE_VERSION"}};
    for (const auto& c : cases) {
        Bytes bad = good;
        Put32(bad, c.at, c.value);
        auto cache = CCache::CreateCache();
        try {
            Load(*cache, bad);
            ADD_FAILURE() << c.at;
        } catch (const Mrw::CErrorException& e) {
            EXPECT_EQ(e.Id().ToUtf8(), std::string(c.id)) << c.at;
        }
        EXPECT_EQ(cache->PatternCount(), 0);
    }
}

TEST_F(UserPatternsFile, VersionFourHasNoScaleListAndLoadsClean) {
    // One record of version 4: int16 grapheme, name, four int32, the geometry, the map.
    auto source = CCache::CreateCache();
    source->Learn(Key('e'), Candidate(Glyph(7, 6, 8), 7), nullptr, 2, 255);
    const CCachePattern& p = *source->Patterns().GetHead();
    Bytes bytes;
    {
        Mrw::CMemoryFile file(bytes);
        Mrw::CArchive ar(file, Mrw::CArchive::store, 4096);
        for (int32_t v : {0x43414348, 7, 0, 1, 4, 0, 0, 0}) ar.WriteInt<int32_t>(v);
        ar.WriteString("banner");
        ar.WriteInt<int16_t>(int16_t('e'));
        ar.WriteUnicodeString(u"e");
        for (int32_t v : {0, 0, 2, 1, p.sourceWidth, p.sourceHeight, p.sourceBaseLine, p.mapWidth,
                          p.mapHeight, p.mapBaseLine, p.xMargin, p.yMargin, p.sampleWeight, p.weight}) {
            ar.WriteInt<int32_t>(v);
        }
        for (int16_t v : p.map) ar.WriteInt<int16_t>(v);
        ar.Close();
    }
    auto cache = CCache::CreateCache();
    Load(*cache, bytes);
    EXPECT_EQ(cache->GetAttributes(), 0);
    ASSERT_EQ(cache->PatternCount(), 1);
    EXPECT_EQ(cache->Patterns().GetHead()->map, p.map);
    EXPECT_EQ(cache->Patterns().GetHead()->letterCase, 1);
    EXPECT_EQ(cache->Scales(), (std::vector<int32_t>{-1}));
}

TEST_F(UserPatternsFile, OldNormalizationIsUpgradedAfterOneQuestion) {
    // Two patterns of source height 60 stored at full size, as before the height cap.
    auto source = CCache::CreateCache();
    for (int g : {'f', 'g'}) {
        CCachePattern* p = source->AddNewPattern(Key(g), Candidate(Glyph(unsigned(g), 10, 30), 25), nullptr, 255);
        p->stored = true;
        p->sourceHeight = 60;
        p->sourceBaseLine = 50;
    }
    const Bytes bytes = Store(*source);
    {
        CAnswers answers(0);
        auto cache = CCache::CreateCache();
        Load(*cache, bytes);
        EXPECT_EQ(answers.questions, 1);
        ASSERT_EQ(cache->PatternCount(), 2);
        const CCachePattern* p = cache->Patterns().GetHead();
        EXPECT_EQ(p->mapHeight, 40);
        EXPECT_EQ(p->mapBaseLine, 33);
        EXPECT_EQ(p->MapRows() * p->Stride(), int(p->map.size()));
        EXPECT_EQ(cache->GetAttributes(), 1);
    }
    {
        CAnswers cancel(Mrw::IDCANCEL);
        auto cache = CCache::CreateCache();
        EXPECT_THROW(Load(*cache, bytes), CUserCancelException);
    }
}

TEST_F(UserPatternsFile, DamagedFilesGiveErrorsOrDroppedRecords) {
    const Bytes good = Store(*Sample());
    const size_t record = RecordStart(good);
    // Fields of the first record (grapheme 'd' at the head, name of one unit).
    const size_t fields = record + 4 + 1 + 2;
    auto field = [&](int n) { return fields + size_t(n) * 4; };  // 0 position .. 15 gray count
    const struct {
        const char* what;
        size_t at;
        int32_t value;
        bool error;  // else the record is dropped
    } cases[] = {{"letter case 4", field(3), 4, false},
                 {"map width 0", field(7), 0, true},
                 {"map height 100000", field(8), 100000, true},
                 {"negative margin", field(10), -1, true},
                 {"sample weight 0", field(12), 0, false},
                 {"step above the sample weight", field(16) + 2, 0x7FFF, false}};
    for (const auto& c : cases) {
        Bytes bad = good;
        if (c.at == field(16) + 2) {
            const int16_t big = 30000;
            std::memcpy(bad.data() + c.at, &big, 2);
        } else {
            Put32(bad, c.at, c.value);
        }
        CAnswers answers(0);
        auto cache = CCache::CreateCache();
        if (c.error) {
            // The first record's error is the file's.
            EXPECT_THROW(Load(*cache, bad), Mrw::CErrorException) << c.what;
        } else {
            Load(*cache, bad);
            EXPECT_EQ(cache->PatternCount(), 2) << c.what;
            EXPECT_EQ(cache->GetAttributes(), 1) << c.what;
            EXPECT_EQ(cache->Scales(), (std::vector<int32_t>{-1})) << c.what;
        }
    }
    // Every truncation ends in an error, a recovery or the cancel, never a crash.
    for (size_t n = 0; n < good.size(); ++n) {
        CAnswers answers(0);
        auto cache = CCache::CreateCache();
        const Bytes cut(good.begin(), good.begin() + std::ptrdiff_t(n));
        try {
            Load(*cache, cut);
            EXPECT_EQ(cache->GetAttributes(), 1) << n;
        } catch (const Mrw::CErrorException&) {
        }
    }
    // A huge count in a short file is read only as far as the bytes go.
    Bytes huge = good;
    Put32(huge, 12, 0x7FFFFFFF);
    CAnswers no(Mrw::IDNO);
    auto cache = CCache::CreateCache();
    EXPECT_THROW(Load(*cache, huge), CUserCancelException);
    EXPECT_EQ(cache->PatternCount(), 3);
}

TEST_F(UserPatternsFile, UserGraphemeIsWrittenByNameAndFoundOrMadeOnLoad) {
    const int ffi = AddUserGrapheme(Mrw::CUnicodeString(u"ffi"));
    ASSERT_NE(ffi, 0);
    auto source = CCache::CreateCache();
    CCachePatternKey key;
    key.grapheme = ffi;
    key.name = u"ffi";
    source->Learn(key, Candidate(Glyph(9, 14, 12), 10), nullptr, 2, 255);
    const Bytes bytes = Store(*source);
    const size_t record = RecordStart(bytes);
    int32_t written;
    std::memcpy(&written, bytes.data() + record, 4);
    EXPECT_EQ(written, 0);
    // The same table: the defined grapheme is found.
    auto same = CCache::CreateCache();
    Load(*same, bytes);
    ASSERT_EQ(same->PatternCount(), 1);
    EXPECT_EQ(same->Patterns().GetHead()->key.grapheme, ffi);
    EXPECT_EQ(same->GetAttributes(), 0);
    // A fresh table: the grapheme is made for the name.
    DestroyGlobalTranslationTable();
    CreateGlobalTranslationTable();
    auto fresh = CCache::CreateCache();
    Load(*fresh, bytes);
    ASSERT_EQ(fresh->PatternCount(), 1);
    const int made = fresh->Patterns().GetHead()->key.grapheme;
    EXPECT_GE(made, 0x4000);
    EXPECT_EQ(fresh->Patterns().GetHead()->key.name, u"ffi");
    EXPECT_TRUE(GetGlobalTranslationTable().Has(made));
}

namespace {

// An independent reader of the file with Python's struct module: per record the grapheme, the
// map's size and its votes (the differences of the prefix sums), then the scale list.
const char* const kPythonReader = R"PY(
import struct, sys
d = open(sys.argv[1], 'rb').read()
o = 0
def take(fmt):
    global o
    v = struct.unpack_from('<' + fmt, d, o)
    o += struct.calcsize('<' + fmt)
    return v
def count():
    (n,) = take('B')
    if n == 0xFF:
        (n,) = take('i')
    return n
magic, code, _, n, version, _, _, _ = take('4siiiiiii')
banner = count()
o += banner
out = [magic.decode(), str(code), str(n), str(version)]
for _ in range(n):
    (g,) = take('i')
    units = count()
    o += 2 * units
    f = take('16i')
    w, h, mx, my, sw = f[7], f[8], f[10], f[11], f[12]
    cols, rows = w + 2 * mx, h + 2 * my
    votes = []
    for r in range(rows):
        row = take('%dh' % (cols + 1))
        votes += [row[c + 1] - row[c] for c in range(cols)]
    out.append('%d %dx%d %d %s' % (g, cols, rows, sw, ','.join(map(str, votes))))
(k,) = take('i')
out.append(' '.join(map(str, take('%di' % k))))
out.append(str(len(d) - o))
print('\n'.join(out))
)PY";

std::string RunPython(const std::string& script, const std::string& file) {
    const std::string scriptPath = file + ".py";
    {
        std::ofstream s(scriptPath);
        s << script;
    }
    FILE* pipe = ::popen(("python3 '" + scriptPath + "' '" + file + "'").c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string out;
    if (pipe) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

}  // namespace

TEST_F(UserPatternsFile, PythonStructReaderReadsTheVotes) {
    auto cache = Sample();
    const Bytes bytes = Store(*cache);
    const std::string path = (std::filesystem::temp_directory_path() / ("user_patterns_" + std::to_string(::getpid()))).string();
    {
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::string expected = "HCAC\n7\n3\n6\n";
    for (const CCachePattern* p : cache->Patterns()) {
        if (!p->stored) continue;
        expected += std::to_string(p->key.grapheme) + " " + std::to_string(p->MapColumns()) + "x" +
                    std::to_string(p->MapRows()) + " " + std::to_string(p->sampleWeight) + " ";
        for (int r = 0; r < p->MapRows(); ++r)
            for (int c = 0; c < p->MapColumns(); ++c)
                expected += std::to_string(p->Vote(r, c)) + (r + 1 == p->MapRows() && c + 1 == p->MapColumns() ? "" : ",");
        expected += "\n";
    }
    expected += "300 600\n0\n";
    const std::string read = RunPython(kPythonReader, path);
    EXPECT_EQ(read.size(), expected.size());
    EXPECT_TRUE(read == expected) << read.substr(0, 200);
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".py");
}

namespace {

class CFileContextParams : public IRecognizerContextParams {
public:
    int GetLanguageCount() const override { return 0; }
    void Serialize(Mrw::CArchive&) override {}
};

// Parameters naming a user patterns file.
class CFileParams : public IRecognizerParams {
public:
    CFileParams() = default;
    explicit CFileParams(const std::string& file) : m_file(Mrw::CUnicodeString::FromUtf8(file)) {}
    uint32_t GetFlags() const override { return 0; }
    uint32_t GetStyleFlags() const override { return 0; }
    int GetTextTypeCode() const override { return 0; }
    Mrw::CUnicodeString GetName() const override { return Mrw::CUnicodeString(u"file"); }
    bool HasOption(uint32_t) const override { return false; }
    Mrw::CPtr<IRecognizerContextParams> GetContextParams() const override {
        return Mrw::CPtr<IRecognizerContextParams>(new CFileContextParams);
    }
    Mrw::CUnicodeString GetUserPatternsFileName() const override { return m_file; }
    void Prepare() override {}
    void Serialize(Mrw::CArchive& a) override {
        if (a.IsStoring()) a << m_file; else a >> m_file;
    }

private:
    Mrw::CUnicodeString m_file;
};

struct CWritingOwner : IParamsPoolOwner {
    int GetTrainingState() const override { return 0; }
    bool AllowsCacheWriteBack() const override { return true; }
};

template <class T>
Mrw::CPtr<Mrw::IObject> Make() {
    return Mrw::CPtr<Mrw::IObject>(new T);
}

// The pool keeps parameters as bytes under their class names: the classes are creatable for
// one test.
struct SCreatableParams {
    SCreatableParams() {
        Mrw::RegisterCreateObjectFunction(&Make<CFileParams>, typeid(CFileParams), Mrw::CUnicodeString(u"FileParams"));
        Mrw::RegisterCreateObjectFunction(&Make<CFileContextParams>, typeid(CFileContextParams),
                                          Mrw::CUnicodeString(u"FileContextParams"));
    }
    ~SCreatableParams() {
        Mrw::UnregisterCreateObjectFunction(typeid(CFileParams));
        Mrw::UnregisterCreateObjectFunction(typeid(CFileContextParams));
    }
};

Mrw::CPtr<IUserPatternCache> CreatePatternCache() { return Mrw::CPtr<IUserPatternCache>(CCache::CreateCache().Get()); }

}  // namespace

// A session over damaged files: the load fails or recovers, and the file is never written.
TEST_F(UserPatternsFile, DamagedOrCancelledFilesStayAsTheyWereAfterTheSession) {
    const SCreatableParams creatable;
    SetCreateUserPatternCacheFunction(&CreatePatternCache);
    const Bytes good = Store(*Sample());
    Bytes badHeader = good;
    badHeader[0] = 'X';
    Bytes oldNormalization = good;
    Put32(oldNormalization, RecordStart(good) + 4 + 1 + 2 + 4 * 4, 60);  // source width 60
    const struct {
        const char* what;
        Bytes bytes;
        int answer;
        int questions;  // recovery and saving the repaired patterns; the upgrade
    } cases[] = {
        {"truncated", Bytes(good.begin(), good.end() - 40), 0, 2},
        {"bad header", badHeader, 0, 0},
        {"cancelled upgrade", oldNormalization, Mrw::IDCANCEL, 1},
        {"cancelled recovery", Bytes(good.begin(), good.end() - 40), Mrw::IDNO, 1},
    };
    const std::string path =
        (std::filesystem::temp_directory_path() / ("user_patterns_pool_" + std::to_string(::getpid()))).string();
    for (const auto& c : cases) {
        {
            std::ofstream f(path, std::ios::binary);
            f.write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        }
        CAnswers answers(c.answer);
        CWritingOwner owner;
        {
            CRecognizerParamsPool pool(owner);
            try {
                const uint32_t h = pool.Attach(Mrw::CPtr<IRecognizerParams>(new CFileParams(path)));
                pool.ReleaseParams(h, false);
            } catch (const Mrw::CException&) {
            }
        }
        std::ifstream f(path, std::ios::binary);
        const Bytes after((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(after == c.bytes) << c.what;
        EXPECT_EQ(answers.questions, c.questions) << c.what;
    }
    std::filesystem::remove(path);
    SetCreateUserPatternCacheFunction(nullptr);
}

// The session writes a retrained cache back, and the disk refuses the bytes part way: the
// trained file stays as it was and nothing is left beside it.
TEST_F(UserPatternsFile, FailingStoreLeavesTheOldFile) {
    struct CTrainingOwner : CWritingOwner {
        int GetTrainingState() const override { return state; }
        int state = 2;
    } owner;
    const SCreatableParams creatable;
    SetCreateUserPatternCacheFunction(&CreatePatternCache);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("user_patterns_store_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "trained.lup").string();
    const Bytes good = Store(*Sample());
    {
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(good.data()), std::streamsize(good.size()));
    }
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    bool failed = false;
    {
        CRecognizerParamsPool pool(owner);
        const uint32_t h = pool.Attach(Mrw::CPtr<IRecognizerParams>(new CFileParams(path)));
        auto* cache = dynamic_cast<CCache*>(pool.GetCache(h, false));
        ASSERT_NE(cache, nullptr);
        ASSERT_EQ(cache->PatternCount(), 3);
        cache->Learn(Key('e'), Candidate(Glyph(5, 30, 40), 30), nullptr, 2, 255);
        struct rlimit small = before;
        small.rlim_cur = rlim_t(good.size() / 2);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        try {
            pool.ReleaseParams(h, false);
        } catch (const Mrw::CException&) {
            failed = true;
        }
        ::setrlimit(RLIMIT_FSIZE, &before);
    }
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(failed);
    std::ifstream f(path, std::ios::binary);
    EXPECT_TRUE(Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()) == good);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
    std::filesystem::remove_all(dir);
    SetCreateUserPatternCacheFunction(nullptr);
}

// A record keeps its grapheme when it is named by the grapheme's own text or not at all;
// otherwise its name finds or makes a user grapheme.
TEST_F(UserPatternsFile, GraphemeKeptOnlyUnderItsOwnName) {
    const int a = GetGraphemeByName("a");
    const struct {
        int grapheme;
        std::u16string name;
        bool kept;
    } cases[] = {{a, u"a", true}, {a, u"", true}, {a, u"xy", false}, {UnknownGrapheme, u"qq", false}};
    for (const auto& c : cases) {
        auto cache = CCache::CreateCache();
        CCachePatternKey key = Key('a');
        key.grapheme = c.grapheme;
        key.name = c.name;
        cache->Learn(key, Candidate(Glyph(1, 9, 14), 11), nullptr, 2, 255);
        auto back = CCache::CreateCache();
        Load(*back, Store(*cache));
        ASSERT_EQ(back->PatternCount(), 1);
        const CCachePatternKey& read = back->Patterns().GetHead()->key;
        if (c.kept) {
            EXPECT_EQ(read.grapheme, c.grapheme);
        } else {
            EXPECT_EQ(read.grapheme, FindUserGrapheme(Mrw::CUnicodeString(c.name.c_str(), int(c.name.size()))));
            EXPECT_GE(read.grapheme, FirstUserGrapheme);
        }
    }
}
