// The font lock: which font files the renderer may use, with their Debian package, version
// and SHA-256, so that renders are reproducible from the fonts the test command installs.
//
// File format, one entry a line; "#" starts a comment, blank lines are ignored:
//   <absolute path> <package> <version> <sha256 as 64 hexadecimal digits> [<split> [<design>]]
// The optional split names what the trained data may do with the face: "training" (patterns
// are fitted on it), "validation" (weights are calibrated on it) or "test" (nothing is fitted
// on it). Lines without it are unassigned. The design names the drawing the face comes from:
// clones and faces derived from one another share it, and so must share a split, or a test
// figure would be measured on shapes the patterns learnt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace LumenRender {

enum class EFontSplit { unassigned, training, validation, test };

// The lock's word for a split ("" for unassigned).
const char* FontSplitName(EFontSplit split);

struct SFontLockEntry {
    std::string path;      // as written in the lock
    std::string resolved;  // the canonical path when the file exists, else path
    std::string package;
    std::string version;
    std::string sha256;    // lower case
    EFontSplit split = EFontSplit::unassigned;
    std::string design;    // empty when the line gives none
};

class CFontLock {
public:
    // Reads a lock file. Raises ERR_CANT_OPEN_FILE when it cannot be read and
    // ERR_RENDER_BAD_LOCK (with the line number) on a malformed line, an unknown split word,
    // a path listed twice or a design already given another split.
    static CFontLock Load(const std::string& lockPath);
    // Parses lock text; name is used in messages only.
    static CFontLock Parse(const std::string& text, const std::string& name);

    // The lock file of the source tree, for tests and the command's default.
    static std::string DefaultPath();

    // The entry of a font file (matched by canonical path), or null.
    const SFontLockEntry* Find(const std::string& fontPath) const;
    // Raises ERR_RENDER_FONT_NOT_LOCKED when the font is not listed and ERR_RENDER_FONT_HASH
    // when the bytes hash otherwise than the lock says; answers the entry.
    const SFontLockEntry& Verify(const std::string& fontPath, const std::vector<std::uint8_t>& bytes) const;

    const std::vector<SFontLockEntry>& Entries() const { return m_entries; }
    // The entries of one split, in lock order.
    std::vector<SFontLockEntry> InSplit(EFontSplit split) const;
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
    std::vector<SFontLockEntry> m_entries;
};

// The whole contents of a file; raises ERR_RENDER_FONT_OPEN with the reason when it cannot be
// read (the caller is about to use it as a font).
std::vector<std::uint8_t> ReadFontFile(const std::string& path);

}  // namespace LumenRender
