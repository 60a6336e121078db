#include "modules/Morphology/Automaton.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Marrow/Exception.h"

namespace Morphology {

namespace {

constexpr size_t kHeaderBytes = 36;

class CLittleEndianReader {
public:
    CLittleEndianReader(const std::vector<uint8_t>& bytes, const Mrw::CUnicodeString& name)
        : m_bytes(bytes), m_name(name) {}
    void Need(size_t count) const {
        if (count > m_bytes.size() - m_at) Mrw::GenerateCheck(Mrw::ERR_BAD_ARCHIVE, m_name);
    }
    uint8_t U8() {
        Need(1);
        return m_bytes[m_at++];
    }
    uint16_t U16() {
        Need(2);
        const uint16_t v = uint16_t(m_bytes[m_at] | m_bytes[m_at + 1] << 8);
        m_at += 2;
        return v;
    }
    uint32_t U32() {
        const uint32_t lo = U16();
        return lo | uint32_t(U16()) << 16;
    }
    size_t At() const noexcept { return m_at; }
    void Skip(size_t count) {
        Need(count);
        m_at += count;
    }
    size_t Left() const noexcept { return m_bytes.size() - m_at; }

private:
    const std::vector<uint8_t>& m_bytes;
    const Mrw::CUnicodeString& m_name;
    size_t m_at = 0;
};

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

[[noreturn]] void FailOpen(const Mrw::CUnicodeString& path, int error) {
    Mrw::GenerateCheck(Mrw::ERR_CANT_OPEN_FILE, path, Mrw::CUnicodeString::FromUtf8(strerror(error)));
}

}  // namespace

namespace {

// An open regular file of at most the largest size the reader takes; closed with the object.
class COpenFile {
public:
    explicit COpenFile(const Mrw::CUnicodeString& path) : m_path(path) {
        // O_NONBLOCK: a FIFO put in the file's place must not hang the open.
        m_fd = open(path.ToUtf8().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (m_fd < 0) FailOpen(path, errno);
        struct stat st {};
        if (fstat(m_fd, &st) != 0) Fail(errno);
        if (!S_ISREG(st.st_mode)) Fail(EINVAL);
        if (size_t(st.st_size) > kLdicMaxFileBytes) {
            close(m_fd);
            m_fd = -1;
            Mrw::GenerateCheck(Mrw::ERR_BAD_ARCHIVE, path);
        }
        m_size = size_t(st.st_size);
    }
    ~COpenFile() {
        if (m_fd >= 0) close(m_fd);
    }
    COpenFile(const COpenFile&) = delete;
    COpenFile& operator=(const COpenFile&) = delete;

    size_t Size() const noexcept { return m_size; }
    // Up to count bytes from the start; fewer when the file shrank while read.
    std::vector<uint8_t> Read(size_t count) {
        std::vector<uint8_t> bytes(count);
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = pread(m_fd, bytes.data() + done, bytes.size() - done, off_t(done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) Fail(errno);
            if (n == 0) break;  // shrank while read: the layout checks refuse it
            done += size_t(n);
        }
        bytes.resize(done);
        return bytes;
    }

private:
    [[noreturn]] void Fail(int error) {
        close(m_fd);
        m_fd = -1;
        FailOpen(m_path, error);
    }

    const Mrw::CUnicodeString& m_path;
    int m_fd = -1;
    size_t m_size = 0;
};

// The header up to the automaton, with the counts of its states (s) and edges (e); what is
// left after it must be their records.
CDictionaryHeader ParseHeader(CLittleEndianReader& in, const std::vector<uint8_t>& bytes,
                              const Mrw::CUnicodeString& name, uint32_t& s, uint32_t& e) {
    auto bad = [&name]() { Mrw::GenerateCheck(Mrw::ERR_BAD_ARCHIVE, name); };
    in.Need(kHeaderBytes);
    if (std::memcmp(bytes.data(), "LDIC", 4) != 0) bad();
    in.Skip(4);
    if (in.U32() != kLdicVersion) Mrw::GenerateCheck(Mrw::ERR_BAD_ARCHIVE_VERSION, name);
    CDictionaryHeader header;
    header.languageId = int16_t(in.U16());
    header.source = in.U8();
    if (header.source != kSourceWordList && header.source != kSourceAffix) bad();
    if (in.U8() != 0) bad();
    const uint32_t a = in.U32(), p = in.U32(), g = in.U32();
    s = in.U32();
    e = in.U32();
    const uint32_t v = in.U32();
    // Each count against the bytes left before anything is sized by it.
    if (a > in.Left() / 2) bad();
    for (uint32_t i = 0; i < a; ++i) {
        const char16_t c = char16_t(in.U16());
        if (c == 0 || (i > 0 && c <= header.alphabet.back())) bad();
        header.alphabet += c;
    }
    if (p > in.Left() / 4) bad();
    for (uint32_t i = 0; i < p; ++i) {
        const char16_t from = char16_t(in.U16()), to = char16_t(in.U16());
        if (from == 0 || to == 0) bad();
        header.iconv.emplace_back(from, to);
    }
    if (g > in.Left() / 2) bad();
    for (uint32_t i = 0; i < g; ++i) {
        const char16_t c = char16_t(in.U16());
        if (c == 0 || (i > 0 && c <= header.ignore.back())) bad();
        header.ignore += c;
    }
    if (v > in.Left() / 2) bad();
    for (uint32_t i = 0; i < v; ++i) {
        const int16_t id = int16_t(in.U16());
        if (id < 0 || (i > 0 && id <= header.served.back())) bad();
        header.served.push_back(id);
    }
    if (in.At() % 4 && in.U16() != 0) bad();
    if (s == 0 || s > INT32_MAX / 8 || e > INT32_MAX / 8) bad();
    return header;
}

uint32_t CountAt(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

}  // namespace

void CDictionaryAutomaton::Load(const Mrw::CUnicodeString& path) {
    COpenFile file(path);
    std::vector<uint8_t> bytes = file.Read(file.Size());
    Parse(std::move(bytes), path);
}

CDictionaryHeader CDictionaryAutomaton::ReadHeader(const Mrw::CUnicodeString& path) {
    COpenFile file(path);
    const std::vector<uint8_t> fixed = file.Read(std::min(file.Size(), kHeaderBytes));
    std::vector<uint8_t> bytes = fixed;
    if (fixed.size() == kHeaderBytes) {
        // The lists the fixed part counts: alphabet, conversions, ignored, served, then the
        // padding to four bytes.
        uint64_t length = kHeaderBytes + 2 * uint64_t(CountAt(fixed, 12)) + 4 * uint64_t(CountAt(fixed, 16)) +
                          2 * uint64_t(CountAt(fixed, 20)) + 2 * uint64_t(CountAt(fixed, 32));
        length += length % 4;
        if (length > file.Size()) Mrw::GenerateCheck(Mrw::ERR_BAD_ARCHIVE, path);
        bytes = file.Read(size_t(length));
    }
    CLittleEndianReader in(bytes, path);
    uint32_t s = 0, e = 0;
    CDictionaryHeader header = ParseHeader(in, bytes, path, s, e);
    if (in.Left() != 0 || file.Size() - in.At() != (uint64_t(s) + e) * 8) Mrw::GenerateCheck(Mrw::ERR_BAD_ARCHIVE, path);
    return header;
}

void CDictionaryAutomaton::Parse(std::vector<uint8_t> bytes, const Mrw::CUnicodeString& name) {
    auto bad = [&name]() { Mrw::GenerateCheck(Mrw::ERR_BAD_ARCHIVE, name); };
    CLittleEndianReader in(bytes, name);
    uint32_t s = 0, e = 0;
    CDictionaryHeader header = ParseHeader(in, bytes, name, s, e);
    if (in.Left() != (size_t(s) + e) * 8) bad();
    const size_t states = in.At(), edges = states + size_t(s) * 8;
    m_bytes = std::move(bytes);
    m_states = states;
    m_edges = edges;
    m_stateCount = int32_t(s);
    m_edgeCount = int32_t(e);
    for (uint32_t st = 0; st < s; ++st) {
        const size_t at = StateAt(int32_t(st));
        const uint32_t first = U32(at), count = U16(at + 4);
        const uint8_t flags = Byte(at + 6), tier = Byte(at + 7);
        if (first > e || count > e - first) bad();
        if (flags & ~kFlagsMask) bad();
        if (!(flags & kFinal) && (flags != 0 || tier != 0)) bad();
        if (tier > kMaxTier) bad();
        for (uint32_t i = 0; i < count; ++i) {
            const size_t edge = EdgeAt(first + i);
            const uint32_t target = U32(edge);
            const char16_t c = U16(edge + 4);
            // Targets below their source: no walk can come back to a state.
            if (target >= st || c == 0 || U16(edge + 6) != 0) bad();
            if (i > 0 && c <= U16(edge - 8 + 4)) bad();
        }
    }
    m_header = std::move(header);
}

int32_t CDictionaryAutomaton::Step(int32_t state, char16_t ch) const noexcept {
    const size_t at = StateAt(state);
    uint32_t lo = U32(at), hi = lo + U16(at + 4);
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        const char16_t c = U16(EdgeAt(mid) + 4);
        if (c == ch) return int32_t(U32(EdgeAt(mid)));
        if (c < ch) lo = mid + 1;
        else hi = mid;
    }
    return -1;
}

int32_t CDictionaryAutomaton::Find(std::u16string_view word) const noexcept {
    if (m_stateCount == 0) return -1;
    int32_t s = Root();
    for (const char16_t c : word) {
        s = Step(s, c);
        if (s < 0) return -1;
    }
    return IsFinal(s) ? s : -1;
}

CAutomatonBuilder::CAutomatonBuilder() : m_path(1) {}

uint32_t CAutomatonBuilder::Freeze(const CNode& node) {
    std::string key;
    key.reserve(2 + node.edges.size() * 6);
    key += char(node.flags);
    key += char(node.tier);
    for (const auto& [c, target] : node.edges) {
        key.append(reinterpret_cast<const char*>(&c), sizeof c);
        key.append(reinterpret_cast<const char*>(&target), sizeof target);
    }
    const auto [it, added] = m_register.try_emplace(std::move(key), uint32_t(m_frozen.size()));
    if (added) m_frozen.push_back(node);
    return it->second;
}

void CAutomatonBuilder::FreezeFrom(size_t depth) {
    while (m_path.size() > depth + 1) {
        const uint32_t frozen = Freeze(m_path.back());
        m_path.pop_back();
        m_path.back().edges.back().second = frozen;
    }
}

void CAutomatonBuilder::Add(std::u16string_view word, uint8_t marks, uint8_t tier) {
    if (word.empty() || word.find(u'\0') != word.npos || tier > kMaxTier) MRW_INTERNAL_ERROR();
    if (m_words > 0 && word == m_last) {
        CNode& end = m_path.back();
        end.flags |= uint8_t(marks & kFlagsMask);
        end.tier = std::max(end.tier, tier);
        return;
    }
    if (m_words > 0 && word < std::u16string_view(m_last)) MRW_INTERNAL_ERROR();
    size_t common = 0;
    while (common < word.size() && common < m_last.size() && word[common] == m_last[common]) ++common;
    FreezeFrom(common);
    for (size_t i = common; i < word.size(); ++i) {
        m_path.back().edges.emplace_back(word[i], 0);
        m_path.emplace_back();
    }
    m_path.back().flags = uint8_t(kFinal | (marks & kFlagsMask));
    m_path.back().tier = tier;
    m_last.assign(word);
    ++m_words;
}

std::vector<uint8_t> CAutomatonBuilder::Finish(const CDictionaryHeader& header) {
    FreezeFrom(0);
    // The root, frozen last, so it is the highest state: no state below it can be equal, as
    // a state reached by a word w with the root's language L would make w·L a part of L.
    if (Freeze(m_path[0]) + 1 != m_frozen.size()) MRW_INTERNAL_ERROR();
    std::vector<uint8_t> out;
    out.insert(out.end(), {'L', 'D', 'I', 'C'});
    Put32(out, kLdicVersion);
    Put16(out, uint16_t(header.languageId));
    out.push_back(header.source);
    out.push_back(0);
    size_t edgeCount = 0;
    for (const CNode& n : m_frozen) edgeCount += n.edges.size();
    Put32(out, uint32_t(header.alphabet.size()));
    Put32(out, uint32_t(header.iconv.size()));
    Put32(out, uint32_t(header.ignore.size()));
    Put32(out, uint32_t(m_frozen.size()));
    Put32(out, uint32_t(edgeCount));
    Put32(out, uint32_t(header.served.size()));
    for (char16_t c : header.alphabet) Put16(out, c);
    for (const auto& [from, to] : header.iconv) {
        Put16(out, from);
        Put16(out, to);
    }
    for (char16_t c : header.ignore) Put16(out, c);
    for (int16_t id : header.served) Put16(out, uint16_t(id));
    if (out.size() % 4) Put16(out, 0);
    uint32_t first = 0;
    for (const CNode& n : m_frozen) {
        Put32(out, first);
        Put16(out, uint32_t(n.edges.size()));
        out.push_back(n.flags);
        out.push_back(n.tier);
        first += uint32_t(n.edges.size());
    }
    for (const CNode& n : m_frozen)
        for (const auto& [c, target] : n.edges) {
            Put32(out, target);
            Put16(out, c);
            Put16(out, 0);
        }
    m_frozen.clear();
    m_register.clear();
    m_path.assign(1, CNode());
    return out;
}

void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    const Mrw::CUnicodeString name = Mrw::CUnicodeString::FromUtf8(path);
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    auto fail = [&name](int error) {
        Mrw::GenerateCheck(Mrw::ERR_FILE_IO, name, Mrw::CUnicodeString::FromUtf8(strerror(error)));
    };
    if (fd < 0) fail(errno);
    size_t done = 0;
    int error = 0;
    while (done < bytes.size() && !error) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR) error = errno;
        else if (n > 0) done += size_t(n);
    }
    if (!error && fchmod(fd, 0644) != 0) error = errno;
    if (!error && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && !error) error = errno;
    if (!error && rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error) {
        unlink(temp.c_str());
        fail(error);
    }
}

}  // namespace Morphology
