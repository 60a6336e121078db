// Words of a line for the space correction's tests: readings whose letters lie on token arcs
// with boxes of the test's choosing, and the arcs' answers kept in maps.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lumen/Context/Models/SpacesPostCorrector.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/UnicodeString.h"

namespace space_test {

using LineFrag::CContextVariant;

struct CArcs : Models::ISpaceArcs {
    std::map<const CImageRecognizer*, Mrw::CRect> boxes;
    std::map<const CImageRecognizer*, int> descents;
    Mrw::CRect Box(const CImageRecognizer* arc) const override { return boxes.at(arc); }
    bool IsMarked(const CImageRecognizer*) const override { return false; }
    int RecognizedGrapheme(const CImageRecognizer*) const override { return 0; }
    int VariantClass(const CContextVariant::SLetter&) const override { return 0; }
    int Descent(const CImageRecognizer* arc) const override
    {
        auto it = descents.find(arc);
        return it != descents.end() ? it->second : 0;
    }
    uint32_t RecognizerFlags(const CImageRecognizer*) const override { return 0; }
    uint32_t VariantFlags(const CContextVariant::SLetter&) const override { return 0; }
    int RepresentationCount(int) const override { return 1; }
};

// One letter: its alternatives, its left edge and width; the box runs from top 0 to height.
struct SLetter {
    std::u16string text;
    int left = 0;
    int width = 8;
    uint16_t flags = 0;
};

class CLine {
public:
    // A reading of the letters; every letter on an arc of its own.
    CContextVariant& Word(const std::vector<SLetter>& letters, int height = 20)
    {
        CContextVariant tmp;
        tmp.Length = int16_t(letters.size());
        tmp.CoreBegin = 0;
        tmp.CoreEnd = tmp.Length;
        tmp.Letters = new CContextVariant::SLetter[letters.size()];
        size_t total = 0;
        for (const SLetter& l : letters) total += l.text.size() + 1;
        tmp.Characters = new char16_t[total];
        char16_t* at = tmp.Characters;
        for (size_t i = 0; i < letters.size(); ++i) {
            auto* arc = reinterpret_cast<CImageRecognizer*>(uintptr_t(0x1000 + 16 * ++m_arcs));
            arcs.boxes[arc] = Mrw::CRect(letters[i].left, 0, letters[i].left + letters[i].width, height);
            tmp.Letters[i].Arc = arc;
            // The rules read characters; a grapheme only where its name is the character.
            const char16_t first = letters[i].text.empty() ? 0 : letters[i].text[0];
            tmp.Letters[i].Grapheme =
                first < 0x80 ? GetGraphemeByName(std::string(1, char(first)).c_str()) : 0;
            tmp.Letters[i].Text = at;
            tmp.Letters[i].LetterFlags = letters[i].flags;
            at = std::copy(letters[i].text.begin(), letters[i].text.end(), at);
            *at++ = 0;
        }
        m_variants.push_back(std::make_unique<CContextVariant>(tmp));
        Models::SSpaceWord w;
        w.variant = m_variants.back().get();
        w.referenceSize = height;
        words.push_back(w);
        return *m_variants.back();
    }
    // A word of the text's characters, each width wide and gap apart, from left.
    CContextVariant& Text(const std::u16string& text, int left, int width = 8, int gap = 2, int height = 20)
    {
        std::vector<SLetter> letters;
        for (char16_t c : text) {
            letters.push_back({std::u16string(1, c), left, width, 0});
            left += width + gap;
        }
        return Word(letters, height);
    }
    // The right edge of the last word's last letter.
    int Right() const
    {
        const CContextVariant& v = *words.back().variant;
        return arcs.boxes.at(v.Letters[v.Length - 1].Arc).right;
    }

    CArcs arcs;
    std::vector<Models::SSpaceWord> words;

private:
    std::vector<std::unique_ptr<CContextVariant>> m_variants;
    int m_arcs = 0;
};

inline std::u16string TextOf(const CContextVariant& v)
{
    std::u16string s;
    for (int i = 0; i < v.Length; ++i) s += v.Letters[i].Text;
    return s;
}

}  // namespace space_test
