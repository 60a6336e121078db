// The archive reader on any bytes. The first byte picks the buffer size; then the archive
// itself says what to read next (one byte of it picks a primitive). Every read either gives
// a value or raises ERR_BAD_ARCHIVE; each value read is stored again, and the stored archive
// read back by the same sequence gives the same values.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/MemoryFile.h"

namespace {

// One value read: the primitive and its contents as bytes.
struct CValue {
    int kind;
    std::string bytes;
    bool operator==(const CValue&) const = default;
};

template <class T>
std::string Bytes(T value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// Reads one primitive of kind k; sizeHint sets the length of raw reads. (Counts are read
// inside the strings; a bare count cannot be stored again with the bytes it vouched for.)
CValue ReadOne(Mrw::CArchive& a, int k, uint8_t sizeHint) {
    switch (k) {
    case 0: {
        std::string raw(sizeHint % 17, '\0');
        a.Read(raw.data(), raw.size());
        return {k, raw};
    }
    case 1: return {k, Bytes(a.ReadInt<uint8_t>())};
    case 2: return {k, Bytes(a.ReadInt<int16_t>())};
    case 3: return {k, Bytes(a.ReadInt<uint32_t>())};
    case 4: return {k, Bytes(a.ReadInt<int64_t>())};
    case 5: return {k, Bytes(a.ReadSmallValue())};
    case 6: return {k, Bytes(a.ReadInt<uint16_t>())};
    case 7: {
        const Mrw::CUnicodeString s = a.ReadUnicodeString();
        return {k, std::string(reinterpret_cast<const char*>(s.View().data()), 2 * s.View().size())};
    }
    case 8: return {k, a.ReadString()};
    default: return {k, a.ReadClassName().ToUtf8()};
    }
}

void WriteOne(Mrw::CArchive& a, const CValue& v) {
    auto as = [&](auto zero) {
        decltype(zero) x;
        std::memcpy(&x, v.bytes.data(), sizeof x);
        return x;
    };
    switch (v.kind) {
    case 0: a.Write(v.bytes.data(), v.bytes.size()); break;
    case 1: a.WriteInt(as(uint8_t())); break;
    case 2: a.WriteInt(as(int16_t())); break;
    case 3: a.WriteInt(as(uint32_t())); break;
    case 4: a.WriteInt(as(int64_t())); break;
    case 5: a.WriteSmallValue(as(int32_t())); break;
    case 6: a.WriteInt(as(uint16_t())); break;
    case 7:
        a.WriteUnicodeString(Mrw::CUnicodeString(std::u16string_view(
            reinterpret_cast<const char16_t*>(v.bytes.data()), v.bytes.size() / 2)));
        break;
    case 8: a.WriteString(v.bytes); break;
    default: a.WriteClassName(Mrw::CUnicodeString::FromUtf8(v.bytes)); break;
    }
}

struct CStep {
    int kind;
    uint8_t hint;
};

// Reads by the archive's own choices until it ends or is bad; answers the values and the
// steps taken.
std::vector<CValue> ReadAll(Mrw::CFileBase& file, int bufferSize, std::vector<CStep>& steps,
                            bool replay) {
    Mrw::CArchive a(file, Mrw::CArchive::load, bufferSize);
    std::vector<CValue> values;
    size_t next = 0;
    try {
        for (;;) {
            CStep step;
            if (replay) {
                if (next == steps.size()) break;
                step = steps[next++];
            } else {
                if (a.GetBytesLeft() == 0) break;
                const uint8_t op = a.ReadInt<uint8_t>();
                step = {op % 10, uint8_t(op / 10)};
            }
            values.push_back(ReadOne(a, step.kind, step.hint));
            if (!replay) steps.push_back(step);
        }
    } catch (const Mrw::CErrorException& e) {
        if (e.Id() != u"ERR_BAD_ARCHIVE") throw;
        if (replay) std::abort();  // what was stored must read back
    }
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int bufferSize = 1 + data[0] % 64;
    Mrw::CMemoryFile in(data + 1, size - 1);
    in.SetFileName(u"(fuzz input)");
    std::vector<CStep> steps;
    const std::vector<CValue> values = ReadAll(in, bufferSize, steps, false);

    // The selector bytes are not stored again: the replay follows the recorded steps.
    std::vector<uint8_t> blob;
    {
        Mrw::CMemoryFile out(blob);
        Mrw::CArchive a(out, Mrw::CArchive::store, bufferSize);
        for (const CValue& v : values) WriteOne(a, v);
        a.Close();
    }
    Mrw::CMemoryFile back(blob.data(), blob.size());
    if (ReadAll(back, bufferSize, steps, true) != values) std::abort();
    return 0;
}
