// Encoding of the PGM, PBM and truth files, and writing them safely.
#include "data/render/RenderFiles.h"

#include <charconv>

#include "platform/Marrow/FileSystem.h"

namespace LumenRender {
namespace {

// Turns a rendering into the bytes of three files and puts them on disk. The image encoders build
// a header and then the pixels in one string; the truth encoder walks blocks, lines and clusters
// through a small JSON writer that tracks commas and indentation, so its calls must come in
// document order and each opened bracket must be closed. The encoders touch no file: each file's
// bytes are complete before its replacement starts.
std::string Utf8(const std::u16string& s) { return Mrw::CUnicodeString(std::u16string_view(s)).ToUtf8(); }

// A small writer that emits JSON in one fixed layout, so equal truths give equal bytes.
class CJson {
public:
    std::string text;

    // The bracket is itself a value of the enclosing level, so it goes through Sep() before the
    // depth grows.
    void Open(char c) { Sep(); text += c; m_first = true; ++m_depth; }
    // One m_first serves all levels: it can be cleared here because the enclosing level now holds
    // at least this element.
    void Close(char c) { --m_depth; Newline(); text += c; m_first = false; }
    void Key(const char* k) { Sep(); Quoted(k); text += ": "; m_afterKey = true; }
    void String(const std::string& s) { Sep(); Quoted(s); }
    void Quoted(const std::string& s) {
        text += '"';
        for (unsigned char c : s) {
            if (c == '"' || c == '\\') {
                text += '\\';
                text += char(c);
            } else if (c < 0x20) {
                static const char hex[] = "0123456789abcdef";
                text += "\\u00";
                text += hex[c >> 4];
                text += hex[c & 15];
            } else {
                text += char(c);
            }
        }
        text += '"';
    }
    void Int(long long v) { Sep(); text += std::to_string(v); }
    void Number(double v) {
        Sep();
        char buf[64];
        // Gives the shortest digits that read back to the same double, whatever the locale, so 0.1
        // is written as 0.1. Such a text is far shorter than the buffer, hence no check of r.ec.
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        text.append(buf, r.ptr);
    }
    void Bool(bool v) { Sep(); text += v ? "true" : "false"; }
    void Null() { Sep(); text += "null"; }
    void Box(const Mrw::CRect& r) {
        // An empty box becomes null. Null() calls Sep() itself, so the return must come before the
        // Sep() below, or a second separator would be written.
        if (r.IsRectEmpty()) return Null();
        Sep();
        text += "[" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
                std::to_string(r.right) + ", " + std::to_string(r.bottom) + "]";
    }

private:
    void Newline() { text += '\n'; text.append(std::size_t(2 * m_depth), ' '); }
    // Called before each key or value. A value right after its key stays on the key's line; the
    // outermost value gets nothing; anything else starts a new line, after a comma unless it is
    // the first of its level.
    void Sep() {
        if (m_afterKey) { m_afterKey = false; return; }
        if (m_depth == 0) return;
        if (!m_first) text += ',';
        Newline();
        m_first = false;
    }
    int m_depth = 0;
    bool m_first = true;
    bool m_afterKey = false;
};

void Cluster(CJson& j, const SClusterTruth& c) {
    j.Open('{');
    j.Key("text"); j.String(Utf8(c.text));
    j.Key("grapheme");
    if (c.hasGrapheme) j.Int(c.grapheme); else j.Null();
    j.Key("pen");
    j.Open('[');
    j.Number(c.penX);
    j.Number(c.penY);
    j.Close(']');
    j.Key("advance"); j.Number(c.advance);
    j.Key("ink"); j.Box(c.ink);
    j.Close('}');
}

}  // namespace

std::string EncodePgm(const SGrayImage& gray) {
    std::string out = "P5\n" + std::to_string(gray.width) + " " + std::to_string(gray.height) + "\n255\n";
    std::size_t head = out.size();
    out.resize(head + gray.ink.size());
    // Ink counts up towards black but PGM counts up towards white: full ink 255 is stored as 0,
    // and no ink as 255.
    for (std::size_t i = 0; i < gray.ink.size(); ++i) out[head + i] = char(255 - gray.ink[i]);
    return out;
}

std::string EncodePbm(const SBitImage& bits) {
    std::string out = "P4\n" + std::to_string(bits.width) + " " + std::to_string(bits.height) + "\n";
    // PBM pads each row to whole bytes. A width of 13 takes (13 + 7) / 8 = 2 bytes; the pixel at x
    // = 10 is bit 0x80 >> 2 = 0x20 of the second byte.
    std::size_t rowBytes = (std::size_t(bits.width) + 7) / 8, head = out.size();
    out.resize(head + rowBytes * bits.height, '\0');
    for (int y = 0; y < bits.height; ++y)
        for (int x = 0; x < bits.width; ++x)
            if (bits.At(x, y)) out[head + y * rowBytes + x / 8] |= char(0x80 >> (x % 8));
    return out;
}

std::string EncodeTruthJson(const SPageTruth& t) {
    CJson j;
    j.Open('{');
    j.Key("format"); j.String("lumen-render-truth");
    j.Key("version"); j.Int(1);
    j.Key("text_type"); j.String(t.textType);
    j.Key("text_type_code"); j.Int(t.textTypeCode);
    j.Key("seed"); j.Int((long long)(t.seed));
    j.Key("font");
    j.Open('{');
    j.Key("path"); j.String(t.fontPath);
    j.Key("package"); j.String(t.fontPackage);
    j.Key("version"); j.String(t.fontVersion);
    j.Key("sha256"); j.String(t.fontSha256);
    j.Key("family"); j.String(t.fontFamily);
    j.Key("style"); j.String(t.fontStyle);
    j.Key("size_pt"); j.Number(t.sizePt);
    j.Key("ligatures"); j.Bool(t.ligatures);
    j.Close('}');
    j.Key("resolution");
    j.Open('{');
    j.Key("x"); j.Int(t.xDpi);
    j.Key("y"); j.Int(t.yDpi);
    j.Key("rendered_y"); j.Int(t.renderedYDpi);
    j.Close('}');
    j.Key("image");
    j.Open('{');
    j.Key("width"); j.Int(t.width);
    j.Key("height"); j.Int(t.height);
    j.Close('}');
    j.Key("blocks");
    j.Open('[');
    for (const auto& b : t.blocks) {
        j.Open('{');
        j.Key("box"); j.Box(b.box);
        // Without a drop cap the key is left out altogether, unlike a missing grapheme or an empty
        // box, which are written as null.
        if (b.hasDropCap) {
            j.Key("drop_cap");
            j.Open('{');
            j.Key("line_index"); j.Int(b.dropCap.lineIndex);
            j.Key("cluster"); Cluster(j, b.dropCap.cluster);
            j.Close('}');
        }
        j.Key("lines");
        j.Open('[');
        for (const auto& l : b.lines) {
            j.Open('{');
            j.Key("box"); j.Box(l.box);
            j.Key("base_line"); j.Int(l.baseline);
            j.Key("top"); j.Int(l.top);
            j.Key("left"); j.Int(l.left);
            j.Key("right"); j.Int(l.right);
            j.Key("band_top"); j.Int(l.bandTop);
            j.Key("band_bottom"); j.Int(l.bandBottom);
            j.Key("flags"); j.Int(l.flags);
            j.Key("x_height"); j.Int(l.xHeight);
            j.Key("cap_height"); j.Int(l.capHeight);
            j.Key("skew_degrees"); j.Number(l.skewDegrees);
            j.Key("right_to_left"); j.Bool(l.rightToLeft);
            j.Key("underline"); j.Box(l.underline);
            j.Key("clusters");
            j.Open('[');
            for (const auto& c : l.clusters) Cluster(j, c);
            j.Close(']');
            j.Close('}');
        }
        j.Close(']');
        j.Close('}');
    }
    j.Close(']');
    j.Key("clusters_without_grapheme");
    j.Open('[');
    for (const auto& m : t.missingGraphemes) {
        j.Open('{');
        j.Key("block"); j.Int(m.block);
        j.Key("line"); j.Int(m.line);
        j.Key("cluster"); j.Int(m.cluster);
        j.Key("text"); j.String(Utf8(m.text));
        j.Close('}');
    }
    j.Close(']');
    j.Close('}');
    j.text += '\n';
    return j.text;
}

void WriteFileReplacing(const std::string& path, const std::string& bytes) {
    Mrw::FileSystem::ReplaceFile(Mrw::CUnicodeString::FromUtf8(path),
                                 [&](Mrw::CFile& f) { f.Write(bytes.data(), bytes.size()); });
}

void WriteRenderFiles(const SRenderResult& result, const std::string& prefix) {
    // The files are replaced one by one; an exception from one leaves those after it unwritten.
    WriteFileReplacing(prefix + ".pgm", EncodePgm(result.gray));
    WriteFileReplacing(prefix + ".pbm", EncodePbm(result.bits));
    WriteFileReplacing(prefix + ".json", EncodeTruthJson(result.truth));
}

}  // namespace LumenRender
