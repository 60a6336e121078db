// Plain-text and hOCR writers.
#include "host/PageText.h"

namespace {

// UTF-16 to UTF-8; unpaired surrogates, and for XML the control characters it forbids,
// become U+FFFD.
std::string Utf8(const std::u16string& text, bool forXml) {
    std::string out;
    out.reserve(text.size());
    auto put = [&](char32_t c) {
        if (forXml && ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        put(c);
    }
    return out;
}

std::string Escape(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Bytes that are not UTF-8 (a file name may hold any) as U+FFFD, so the document stays XML.
std::string ValidUtf8(const std::string& bytes) {
    std::u16string wide;
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char b = bytes[i];
        int n = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        char32_t c = n == 0 ? b : n == 1 ? (b & 0x1F) : n == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = n >= 0 && i + n < bytes.size() + (n == 0);
        for (int k = 1; ok && k <= n; ++k) {
            if (i + k >= bytes.size() || (static_cast<unsigned char>(bytes[i + k]) >> 6) != 2) ok = false;
            else c = (c << 6) | (bytes[i + k] & 0x3F);
        }
        if (ok && ((n == 1 && c < 0x80) || (n == 2 && c < 0x800) || (n == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
                   (c >= 0xD800 && c < 0xE000)))
            ok = false;
        if (!ok) {
            wide += u'\uFFFD';
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            wide += char16_t(0xD800 + ((c - 0x10000) >> 10));
            wide += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            wide += char16_t(c);
        }
        i += n + 1;
    }
    return Utf8(wide, true);
}

std::string Bbox(const Mrw::CRect& r) {
    return "bbox " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

}  // namespace

std::string WritePlainText(const SPageText& page) {
    std::string out;
    bool blockOpen = false;
    for (const STextBlock& block : page.blocks) {
        bool first = true;
        for (const STextLine& line : block.lines) {
            if (line.words.empty()) continue;
            if (first && blockOpen) out += '\n';
            first = false;
            for (std::size_t w = 0; w < line.words.size(); ++w) {
                if (w) out += ' ';
                out += Utf8(line.words[w].text, false);
            }
            out += '\n';
        }
        if (!first) blockOpen = true;
    }
    return out;
}

std::string WriteHocr(const SPageText& page, const std::string& systemName) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"\n"
        "    \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
        "<head>\n"
        "<title>" + Escape(ValidUtf8(page.imageName)) + "</title>\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\n"
        "<meta name=\"ocr-system\" content=\"" + Escape(systemName) + "\" />\n"
        "<meta name=\"ocr-capabilities\" content=\"ocr_page ocr_carea ocr_line ocrx_word\" />\n"
        "</head>\n"
        "<body>\n";
    // The file name is a quoted string inside the title property.
    std::string image;
    for (char c : ValidUtf8(page.imageName)) {
        if (c == '"' || c == '\\') image += '\\';
        image += c;
    }
    out += "<div class=\"ocr_page\" id=\"page_1\" title=\"" + Escape("image \"" + image + "\"; ") +
           Bbox(Mrw::CRect(0, 0, page.width, page.height)) + "; ppageno 0";
    if (page.resolution > 0)
        out += "; scan_res " + std::to_string(page.resolution) + " " + std::to_string(page.resolution);
    out += "\">\n";
    int lineId = 0, wordId = 0;
    for (std::size_t b = 0; b < page.blocks.size(); ++b) {
        const STextBlock& block = page.blocks[b];
        out += "<div class=\"ocr_carea\" id=\"block_1_" + std::to_string(b + 1) + "\" title=\"" + Bbox(block.box) +
               "\">\n";
        for (const STextLine& line : block.lines) {
            out += "<span class=\"ocr_line\" id=\"line_1_" + std::to_string(++lineId) + "\" title=\"" +
                   Bbox(line.box) + "; baseline 0 " + std::to_string(line.base - line.box.bottom) + "\">";
            for (std::size_t w = 0; w < line.words.size(); ++w) {
                const STextWord& word = line.words[w];
                if (w) out += ' ';
                out += "<span class=\"ocrx_word\" id=\"word_1_" + std::to_string(++wordId) + "\" title=\"" +
                       Bbox(word.box.IsRectEmpty() ? line.box : word.box) + "\">" + Escape(Utf8(word.text, true)) +
                       "</span>";
            }
            out += "</span>\n";
        }
        out += "</div>\n";
    }
    out += "</div>\n</body>\n</html>\n";
    return out;
}
