// Encoding and decoding of sample-set files.
#include "data/train/SampleSet.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Marrow/Exception.h"

namespace LumenTrain {
namespace {

// Turns a sample set into bytes and back, and moves those bytes to and from disk. Writing goes
// from EncodeSampleSet to WriteFileAtomically; reading goes from ReadWholeFile to DecodeSampleSet,
// which takes every number through one bounds-checked cursor. The encoder and the decoder list the
// fields in the same order and widths, so a change to one needs the same change in the other and a
// new version number. Failures leave through Mrw::GenerateCheck, so a caller never receives a
// half-read set.
constexpr uint32_t kMagic = 0x504D534C;  // 'LSMP'
constexpr uint32_t kVersion = 1;
constexpr size_t kHeader = 24, kFixed = 94;
constexpr int kMaxSide = 4096;

Mrw::CUnicodeString U(const std::string& s) { return Mrw::CUnicodeString::FromUtf8(s); }

template <class T> void Put(std::vector<uint8_t>& out, T v) {
    // The shifts fix the byte order whatever the machine's own is. A negative value is
    // sign-extended first and then cut to its width: int16_t -2 is stored as FE FF.
    for (size_t i = 0; i < sizeof(T); ++i) out.push_back(uint8_t(uint64_t(v) >> (8 * i)));
}

// A forward cursor over borrowed bytes: both the vector and the name must outlive it. m_at never
// passes the end, because each read calls Need first, and so Left cannot wrap below zero.
class CReader {
public:
    CReader(const std::vector<uint8_t>& b, const std::string& name) : m_b(b), m_name(name) {}
    template <class T> T Get() {
        Need(sizeof(T));
        uint64_t v = 0;
        for (size_t i = 0; i < sizeof(T); ++i) v |= uint64_t(m_b[m_at + i]) << (8 * i);
        m_at += sizeof(T);
        return T(v);
    }
    void Bytes(uint8_t* out, size_t n) {
        Need(n);
        std::memcpy(out, m_b.data() + m_at, n);
        m_at += n;
    }
    size_t Left() const { return m_b.size() - m_at; }
    [[noreturn]] void Bad() const { Mrw::GenerateCheck(Mrw::ERR_BAD_ARCHIVE, U(m_name)); }
    void Need(size_t n) const {
        if (n > Left()) Bad();
    }

private:
    const std::vector<uint8_t>& m_b;
    const std::string& m_name;
    size_t m_at = 0;
};

}  // namespace

uint64_t Fnv1a64(const void* data, size_t size, uint64_t seed) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) seed = (seed ^ p[i]) * 0x100000001b3ull;
    return seed;
}

std::vector<uint8_t> EncodeSampleSet(const SSampleSet& set) {
    std::vector<uint8_t> out;
    Put<uint32_t>(out, kMagic);
    Put<uint32_t>(out, kVersion);
    Put<uint32_t>(out, set.featureVersion);
    Put<uint32_t>(out, uint32_t(set.samples.size()));
    Put<uint64_t>(out, set.inputsHash);
    for (const SSample& s : set.samples) {
        MRW_ASSERT(s.width >= 1 && s.width <= kMaxSide && s.height >= 1 && s.height <= kMaxSide);
        // Rows are padded to whole bytes: a width of 9 takes 2 bytes a row, so 10 rows need
        // exactly 20 bytes.
        MRW_ASSERT(s.bits.size() == size_t(s.height) * ((s.width + 7u) / 8));
        Put<int32_t>(out, s.grapheme);
        Put<uint16_t>(out, s.face);
        Put<uint16_t>(out, s.sizeTenths);
        Put<uint8_t>(out, s.split);
        Put<uint8_t>(out, s.style);
        Put<uint16_t>(out, s.dpi);
        Put<int16_t>(out, s.baseLine);
        Put<int16_t>(out, s.letterHeight);
        Put<uint16_t>(out, s.width);
        Put<uint16_t>(out, s.height);
        out.insert(out.end(), s.features, s.features + 74);
        out.insert(out.end(), s.bits.begin(), s.bits.end());
    }
    return out;
}

SSampleSet DecodeSampleSet(const std::vector<uint8_t>& bytes, const std::string& name) {
    CReader r(bytes, name);
    if (r.Get<uint32_t>() != kMagic || r.Get<uint32_t>() != kVersion) r.Bad();
    SSampleSet set;
    set.featureVersion = r.Get<uint32_t>();
    const uint32_t n = r.Get<uint32_t>();
    set.inputsHash = r.Get<uint64_t>();
    // Bounds the count before anything is allocated for it. With 200 bytes left, at most 2 samples
    // can fit, so a count of 3 is refused here.
    if (n > r.Left() / kFixed) r.Bad();
    set.samples.resize(n);
    for (SSample& s : set.samples) {
        s.grapheme = r.Get<int32_t>();
        s.face = r.Get<uint16_t>();
        s.sizeTenths = r.Get<uint16_t>();
        s.split = r.Get<uint8_t>();
        s.style = r.Get<uint8_t>();
        s.dpi = r.Get<uint16_t>();
        s.baseLine = r.Get<int16_t>();
        s.letterHeight = r.Get<int16_t>();
        s.width = r.Get<uint16_t>();
        s.height = r.Get<uint16_t>();
        if (s.width < 1 || s.width > kMaxSide || s.height < 1 || s.height > kMaxSide || s.split > 3 || s.style > 2)
            r.Bad();
        r.Bytes(s.features, 74);
        for (uint8_t f : s.features)
            if (f > 30) r.Bad();
        const size_t image = size_t(s.height) * ((s.width + 7u) / 8);
        // Checked before the resize, so that a cut-off file is refused without first allocating
        // the image it claims.
        r.Need(image);
        s.bits.resize(image);
        r.Bytes(s.bits.data(), image);
    }
    if (r.Left() != 0) r.Bad();
    return set;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) Mrw::GenerateCheck(Mrw::ERR_CANT_OPEN_FILE, U(path), U(std::strerror(errno)));
    std::vector<uint8_t> bytes;
    uint8_t buffer[1 << 16];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart,
    // and it must be asked before the stream is closed.
    const bool failed = std::ferror(f);
    std::fclose(f);
    if (failed) Mrw::GenerateCheck(Mrw::ERR_CANT_OPEN_FILE, U(path), u"read error");
    return bytes;
}

void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temporary = path + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) Mrw::GenerateCheck(Mrw::ERR_CANT_OPEN_FILE, U(temporary), U(std::strerror(errno)));
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the stream is closed even after a short write, and because
    // buffered data may fail only then. The rename runs only when everything was written, so a
    // failed write leaves the old file at path untouched.
    if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        Mrw::GenerateCheck(Mrw::ERR_CANT_OPEN_FILE, U(path), U(std::strerror(errno)));
    }
}

void WriteSampleSet(const std::string& path, const SSampleSet& set) { WriteFileAtomically(path, EncodeSampleSet(set)); }

SSampleSet ReadSampleSet(const std::string& path) { return DecodeSampleSet(ReadWholeFile(path), path); }

}  // namespace LumenTrain
