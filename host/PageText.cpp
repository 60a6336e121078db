// Plain-text and hOCR writers.
#include "host/PageText.h"

#include <algorithm>
#include <cstdio>

#include "platform/Marrow/UnicodeString.h"

namespace {

std::string Utf8(std::u16string_view text) { return Mrw::CUnicodeString(text).ToUtf8(); }

// The control characters XML forbids and the noncharacters U+FFFE and U+FFFF become U+FFFD
// (none of them is a surrogate, so the units can be mended before encoding).
std::string XmlUtf8(std::u16string text) {
    for (char16_t& c : text)
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF) c = 0xFFFD;
    return Utf8(text);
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
    return XmlUtf8(std::u16string(Mrw::CUnicodeString::FromUtf8(bytes).View()));
}

std::string Bbox(const Mrw::CRect& r) {
    return "bbox " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

}  // namespace

const char* const kLinesOnlyHeader =
    "# Line:U=top,B=base,H=height,UB=band top,LB=band bottom,L=left,R=right\n";

std::optional<SLineMeasures> ParseLineMeasures(std::u16string_view text) {
    static constexpr std::u16string_view kFields[] = {u"Line:U=", u",B=", u",H=", u",UB=", u",LB=", u",L=", u",R="};
    int values[7] = {};
    for (int k = 0; k < 7; ++k) {
        if (text.substr(0, kFields[k].size()) != kFields[k]) return std::nullopt;
        text.remove_prefix(kFields[k].size());
        bool negative = !text.empty() && text[0] == u'-';
        if (negative) text.remove_prefix(1);
        std::size_t digits = 0;
        long value = 0;
        while (digits < text.size() && text[digits] >= u'0' && text[digits] <= u'9' && digits < 9)
            value = value * 10 + (text[digits++] - u'0');
        if (digits == 0 || (digits < text.size() && text[digits] >= u'0' && text[digits] <= u'9'))
            return std::nullopt;
        text.remove_prefix(digits);
        values[k] = int(negative ? -value : value);
    }
    if (!text.empty()) return std::nullopt;
    return SLineMeasures{values[0], values[1], values[2], values[3], values[4], values[5], values[6]};
}

std::u16string FormatLineMeasures(const SLineMeasures& m) {
    const std::string text = "Line:U=" + std::to_string(m.top) + ",B=" + std::to_string(m.base) +
                             ",H=" + std::to_string(m.height) + ",UB=" + std::to_string(m.bandTop) +
                             ",LB=" + std::to_string(m.bandBottom) + ",L=" + std::to_string(m.left) +
                             ",R=" + std::to_string(m.right);
    return std::u16string(text.begin(), text.end());
}

int CharacterConfidence(const STextCharacter& c) {
    const int weight = std::clamp(c.weight, 0, kTopWeight);
    const int confidence = (weight * 100 + kTopWeight / 2) / kTopWeight;
    return c.doubtful ? confidence / 2 : confidence;
}

int WordConfidence(const STextWord& word) {
    if (word.variants.empty() || word.variants[0].characters.empty()) return 100;
    int lowest = 100;
    for (const STextCharacter& c : word.variants[0].characters) lowest = std::min(lowest, CharacterConfidence(c));
    return lowest;
}

std::string WritePlainText(const SPageText& page) {
    std::string out = page.linesOnly ? kLinesOnlyHeader : "";
    bool blockOpen = false;
    for (const STextBlock& block : page.blocks) {
        bool first = true;
        for (const STextLine& line : block.lines) {
            if (line.words.empty()) continue;
            if (first && blockOpen) out += '\n';
            first = false;
            for (std::size_t w = 0; w < line.words.size(); ++w) {
                if (w) out += ' ';
                out += Utf8(line.words[w].text);
            }
            out += '\n';
        }
        if (!first) blockOpen = true;
    }
    return out;
}

std::string WritePlainText(const std::vector<SPageText>& pages) {
    std::string out;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (p) out += '\f';
        out += WritePlainText(pages[p]);
    }
    return out;
}

namespace {

// The hOCR baseline property: the slope and the base line's offset from the box's bottom at
// its left edge.
std::string Baseline(const STextLine& line) {
    std::string slope = "0";
    if (line.baseSlope != 0) {
        char text[32];
        std::snprintf(text, sizeof text, "%.5f", line.baseSlope);
        slope = text;
    }
    return "baseline " + slope + " " + std::to_string(line.base - line.box.bottom);
}

std::string Box(const char* name, const Mrw::CRect& r) {
    return std::string(name) + " " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
           std::to_string(r.right) + " " + std::to_string(r.bottom);
}

bool IsHighSurrogate(const std::u16string& t) { return t.size() == 1 && t[0] >= 0xD800 && t[0] < 0xDC00; }
bool IsLowSurrogate(const std::u16string& t) { return t.size() == 1 && t[0] >= 0xDC00 && t[0] < 0xE000; }

// The ocrx_cinfo elements of a word's characters.
std::string HocrCharacters(const STextWordVariant& variant) {
    std::string out;
    const std::vector<STextCharacter>& cs = variant.characters;
    for (std::size_t i = 0; i < cs.size(); ++i) {
        const STextCharacter& c = cs[i];
        std::u16string text = c.text;
        Mrw::CRect box = c.box;
        int confidence = CharacterConfidence(c);
        // A pair of surrogates is one character.
        if (IsHighSurrogate(c.text) && i + 1 < cs.size() && IsLowSurrogate(cs[i + 1].text)) {
            const STextCharacter& low = cs[++i];
            text += low.text;
            box.UnionRect(box, low.box);
            confidence = std::min(confidence, CharacterConfidence(low));
        }
        out += "<span class=\"ocrx_cinfo\" title=\"" + Box("x_bboxes", box) + "; x_conf " +
               std::to_string(confidence) + "\">";
        // Readings of more than this character (an image read as several characters gives them
        // all one list) are no choices for its box alone: it keeps its plain text.
        const bool own = c.readingIndex >= 0 && c.readingIndex < int(c.alternatives.size()) &&
                         c.alternatives[std::size_t(c.readingIndex)].text == text;
        bool others = false;
        for (std::size_t k = 0; own && k < c.alternatives.size(); ++k)
            others = others || c.alternatives[k].text != text;
        if (!others) {
            out += Escape(XmlUtf8(text)) + "</span>";
            continue;
        }
        const auto alternative = [&](const char* tag, const STextAlternative& a) {
            return std::string("<") + tag + " class=\"alt\" title=\"x_conf " + std::to_string(a.weight) + "\">" +
                   Escape(XmlUtf8(a.text)) + "</" + tag + ">";
        };
        out += "<span class=\"alternatives\">" + alternative("ins", c.alternatives[std::size_t(c.readingIndex)]);
        // A text read in two classes is one choice: its first, highest weight stands.
        std::vector<std::u16string> written{text};
        for (const STextAlternative& a : c.alternatives)
            if (std::find(written.begin(), written.end(), a.text) == written.end()) {
                written.push_back(a.text);
                out += alternative("del", a);
            }
        out += "</span></span>";
    }
    return out;
}

// The ocrx_word element's content: its text or characters, in <em> when every character is
// marked italic.
std::string HocrWordContent(const STextWord& word, bool characterBoxes) {
    const STextWordVariant* best = word.variants.empty() ? nullptr : &word.variants[0];
    bool italic = best != nullptr && !best->characters.empty();
    if (best != nullptr)
        for (const STextCharacter& c : best->characters) italic = italic && c.italic;
    std::string text = characterBoxes && best != nullptr && !best->characters.empty()
                           ? HocrCharacters(*best)
                           : Escape(XmlUtf8(word.text));
    return italic ? "<em>" + text + "</em>" : text;
}

// The line measures as hOCR properties, those that are known.
std::string LineMeasures(const STextLine& line) {
    std::string out;
    if (line.size > 0) out += "; x_size " + std::to_string(line.size);
    if (line.size > 0) out += "; x_descenders " + std::to_string(line.descenders);
    if (line.ascenders > 0) out += "; x_ascenders " + std::to_string(line.ascenders);
    return out;
}

// The ocr_page element of page number n (from 1).
std::string HocrPage(const SPageText& page, int n, bool characterBoxes) {
    const std::string name = ValidUtf8(page.imageName);
    const std::string lang = Escape(page.language);
    const std::string id = std::to_string(n);
    // The file name is a quoted string inside the title property.
    std::string image;
    for (char c : name) {
        if (c == '"' || c == '\\') image += '\\';
        image += c;
    }
    std::string out = "<div class=\"ocr_page\" id=\"page_" + id + "\"" +
                      (lang.empty() ? std::string() : " lang=\"" + lang + "\" xml:lang=\"" + lang + "\"") +
                      " title=\"" + Escape("image \"" + image + "\"; ") +
                      Bbox(Mrw::CRect(0, 0, page.width, page.height)) + "; ppageno " + std::to_string(n - 1);
    if (page.resolution > 0)
        out += "; scan_res " + std::to_string(page.resolution) + " " + std::to_string(page.resolution);
    out += "\">\n";
    int lineId = 0, wordId = 0;
    for (std::size_t b = 0; b < page.blocks.size(); ++b) {
        const STextBlock& block = page.blocks[b];
        out += "<div class=\"ocr_carea\" id=\"block_" + id + "_" + std::to_string(b + 1) + "\" title=\"" +
               Bbox(block.box) + "\">\n";
        for (const STextLine& line : block.lines) {
            out += "<span class=\"ocr_line\" id=\"line_" + id + "_" + std::to_string(++lineId) + "\" title=\"" +
                   Bbox(line.box) + "; " + Baseline(line);
            if (page.linesOnly) {
                // The measures instead of the module's word, so that no tool takes them for text.
                std::optional<SLineMeasures> m;
                if (line.words.size() == 1) m = ParseLineMeasures(line.words[0].text);
                if (m)
                    out += "; x_size " + std::to_string(m->height) + "; x_lumen_band " + std::to_string(m->bandTop) +
                           " " + std::to_string(m->bandBottom);
                out += "\"></span>\n";
                continue;
            }
            out += LineMeasures(line) + "\">";
            for (std::size_t w = 0; w < line.words.size(); ++w) {
                const STextWord& word = line.words[w];
                if (w) out += ' ';
                out += "<span class=\"ocrx_word\" id=\"word_" + id + "_" + std::to_string(++wordId) + "\" title=\"" +
                       Bbox(word.box.IsRectEmpty() ? line.box : word.box) + "; x_wconf " +
                       std::to_string(WordConfidence(word)) + "\">" + HocrWordContent(word, characterBoxes) + "</span>";
            }
            out += "</span>\n";
        }
        out += "</div>\n";
    }
    return out + "</div>\n";
}

}  // namespace

std::string WriteHocr(const SPageText& page, const std::string& systemName, bool characterBoxes) {
    return WriteHocr(std::vector<SPageText>{page}, systemName, characterBoxes);
}

std::string WriteHocr(const std::vector<SPageText>& pages, const std::string& systemName, bool characterBoxes) {
    static const SPageText kNone;
    const SPageText& first = pages.empty() ? kNone : pages.front();
    bool linesOnly = !pages.empty();
    for (const SPageText& page : pages) linesOnly = linesOnly && page.linesOnly;
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"\n"
        "    \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
        "<head>\n"
        "<title>" + Escape(ValidUtf8(first.imageName)) + "</title>\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\n"
        "<meta name=\"ocr-system\" content=\"" + Escape(systemName) + "\" />\n"
        "<meta name=\"ocr-capabilities\" content=\"ocr_page ocr_carea ocr_line" +
        std::string(linesOnly ? "" : " ocrx_word") + std::string(!linesOnly && characterBoxes ? " ocrx_cinfo" : "") +
        "\" />\n";
    const std::string lang = Escape(first.language);
    if (!lang.empty()) out += "<meta name=\"ocr-langs\" content=\"" + lang + "\" />\n";
    out += "</head>\n<body>\n";
    for (std::size_t p = 0; p < pages.size(); ++p) out += HocrPage(pages[p], int(p + 1), characterBoxes);
    out += "</body>\n</html>\n";
    return out;
}
