// Reading the font lock and checking font files against it.
#include "data/render/FontLock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/render/RenderErrors.h"
#include "data/render/Sha256.h"
#include "platform/Marrow/Exception.h"

namespace LumenRender {
namespace {

Mrw::CUnicodeString U(const std::string& s) { return Mrw::CUnicodeString::FromUtf8(s); }

std::string Canonical(const std::string& path) {
    // The error_code overload keeps a failed lookup from throwing. A path that doesn't resolve
    // comes back as spelled, so a lock can be parsed where its fonts aren't installed.
    std::error_code ec;
    auto c = std::filesystem::canonical(path, ec);
    return ec ? path : c.string();
}

bool IsHex64(const std::string& s) {
    if (s.size() != 64) return false;
    // Capital hex digits are refused because Verify compares digests as plain strings.
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The unassigned split is not among the words tried, so a line gets it only by leaving the word
// out. On false, split is untouched.
bool ParseSplit(const std::string& word, EFontSplit& split) {
    for (EFontSplit s : {EFontSplit::training, EFontSplit::validation, EFontSplit::test})
        if (word == FontSplitName(s)) {
            split = s;
            return true;
        }
    return false;
}

}  // namespace

const char* FontSplitName(EFontSplit split) {
    switch (split) {
    case EFontSplit::training: return "training";
    case EFontSplit::validation: return "validation";
    case EFontSplit::test: return "test";
    case EFontSplit::unassigned: break;
    }
    return "";
}

CFontLock CFontLock::Load(const std::string& lockPath) {
    std::ifstream in(lockPath, std::ios::binary);
    if (!in) Mrw::GenerateCheck(Mrw::ERR_CANT_OPEN_FILE, U(lockPath), U(std::strerror(errno)));
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), lockPath);
}

CFontLock CFontLock::Parse(const std::string& text, const std::string& name) {
    CFontLock lock;
    lock.m_name = name;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Blank and comment lines count too, so the number in an error is the line's place in the
        // text, from 1.
        ++number;
        // Without a '#', find gives npos and substr keeps the whole line. The cut comes before the
        // fields are split, so a path cannot contain '#'.
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        SFontLockEntry e;
        std::string split, extra;
        if (!(fields >> e.path)) continue;
        // The first four words are required. Each optional read short-circuits when no word is
        // left, so five words pass without a design, six fill it, and a seventh lands in extra and
        // is refused.
        if (!(fields >> e.package >> e.version >> e.sha256) || e.path[0] != '/' || !IsHex64(e.sha256) ||
            ((fields >> split) && !ParseSplit(split, e.split)) || ((fields >> e.design) && (fields >> extra)))
            Mrw::GenerateCheck(ERR_RENDER_BAD_LOCK, U(name), U(std::to_string(number)));
        e.resolved = Canonical(e.path);
        // Comparing resolved paths makes two links to one file a duplicate.
        for (const auto& other : lock.m_entries)
            if (other.resolved == e.resolved || (!e.design.empty() && other.design == e.design && other.split != e.split))
                Mrw::GenerateCheck(ERR_RENDER_BAD_LOCK, U(name), U(std::to_string(number)));
        lock.m_entries.push_back(std::move(e));
    }
    return lock;
}

std::vector<SFontLockEntry> CFontLock::InSplit(EFontSplit split) const {
    std::vector<SFontLockEntry> out;
    for (const auto& e : m_entries)
        if (e.split == split) out.push_back(e);
    return out;
}

std::string CFontLock::DefaultPath() { return LUMEN_RENDER_FONT_LOCK; }

const SFontLockEntry* CFontLock::Find(const std::string& fontPath) const {
    std::string resolved = Canonical(fontPath);
    // The pointer refers into m_entries, so it is valid only while this lock lives.
    for (const auto& e : m_entries)
        if (e.resolved == resolved) return &e;
    return nullptr;
}

const SFontLockEntry& CFontLock::Verify(const std::string& fontPath,
                                        const std::vector<std::uint8_t>& bytes) const {
    const SFontLockEntry* e = Find(fontPath);
    if (!e) Mrw::GenerateCheck(ERR_RENDER_FONT_NOT_LOCKED, U(fontPath), U(m_name));
    // The hash covers the caller's bytes, not a second read of the file.
    std::string found = Sha256Hex(bytes.data(), bytes.size());
    if (found != e->sha256) Mrw::GenerateCheck(ERR_RENDER_FONT_HASH, U(fontPath), U(e->sha256), U(found));
    return *e;
}

std::vector<std::uint8_t> ReadFontFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) Mrw::GenerateCheck(ERR_RENDER_FONT_OPEN, U(path), U(std::strerror(errno)));
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[1 << 16];
    // A file of 150000 bytes arrives as 65536, 65536 and 18928. A count of 0 means either end of
    // file or an error.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    // ferror needs the open stream, so its answer is kept before fclose; raising afterwards leaves
    // no handle open.
    bool failed = std::ferror(f);
    std::fclose(f);
    if (failed) Mrw::GenerateCheck(ERR_RENDER_FONT_OPEN, U(path), u"read error");
    return bytes;
}

}  // namespace LumenRender
