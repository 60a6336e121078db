// Rendering lines of sample text and cutting each truth glyph out of the prepared line.
#include "data/train/Harvest.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <set>

#include "data/render/ModuleBridge.h"
#include "data/render/RenderErrors.h"
#include "data/render/Renderer.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/images/BitRow.h"
#include "lumen/page/TypesetLine.h"
#include "platform/Marrow/Exception.h"

namespace LumenTrain {
namespace {

using LumenRender::SRenderRequest;
using LumenRender::SRenderResult;

// Turns a face at a size into labelled glyph samples. MakeJobs picks the faces and sizes. For each
// line HarvestJob takes a text from JobLineText and passes it once per variant to
// HarvestRendering, which renders it, prepares it as recognition would and cuts the glyphs by the
// truth's ink boxes, and AppendSample measures and stores each piece. The texts and the variants'
// seeds come from this generator, started from the seed, face, size and line, so the order and
// number of its draws are part of the result.
uint64_t SplitMix(uint64_t& state) {
    // The odd step takes the state through all 2^64 values before one repeats. The lines below mix
    // only the returned copy, so the state stays a plain counter.
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// The order matters: JobLineText walks the set by position, so moving or inserting an entry
// changes the text of the lines. The entries are strings because the letters of the next table
// take more than one byte in UTF-8.
const char* const kSmall[] = {"A", "B", "C", "D", "E", "F",  "G", "H", "I", "J", "K", "L", "M", "N", "O", "P",
                              "Q", "R", "S", "T", "U", "V",  "W", "X", "Y", "Z", "a", "b", "c", "d", "e", "f",
                              "g", "h", "i", "j", "k", "l",  "m", "n", "o", "p", "q", "r", "s", "t", "u", "v",
                              "w", "x", "y", "z", "0", "1",  "2", "3", "4", "5", "6", "7", "8", "9", ".", ",",
                              ";", ":", "!", "?", "'", "\"", "(", ")", "-", "&", "/", "%"};
const char* const kWesternLetters[] = {
    "À", "Á", "Â", "Ã", "Ä", "Å", "Æ", "Ç", "È", "É", "Ê", "Ë", "Ì", "Í", "Î", "Ï", "Ñ", "Ò", "Ó", "Ô", "Õ", "Ö", "Ø",
    "Ù", "Ú", "Û", "Ü", "Ý", "Œ", "Ÿ", "ß", "à", "á", "â", "ã", "ä", "å", "æ", "ç", "è", "é", "ê", "ë", "ì", "í", "î",
    "ï", "ñ", "ò", "ó", "ô", "õ", "ö", "ø", "ù", "ú", "û", "ü", "ý", "ÿ", "œ", "«", "»", "¿", "¡", "€", "£", "§"};
// The f ligatures as their own characters, with the letters each stands for: shaping forms few
// of them, but their glyphs are the graphemes "fi", "fl", ... that printed pages show. A face
// without the glyph gets the letters instead. The small set's training faces draw fi and fl.
struct SLigature {
    const char* character;
    const char* letters;
};
const SLigature kLigatures[] = {{"\uFB01", "fi"}, {"\uFB02", "fl"}, {"\uFB00", "ff"}, {"\uFB03", "ffi"}, {"\uFB04", "ffl"}};
// Counted from the front of kLigatures, so fi and fl must stay its first two entries.
const size_t kSmallLigatures = 2;

// Matches the whole string exactly and returns a pointer into the static table, or null for an
// ordinary character.
const SLigature* FindLigature(const std::string& character) {
    for (const SLigature& l : kLigatures)
        if (character == l.character) return &l;
    return nullptr;
}

// Italic is tested first, so a "Bold Italic" face counts as italic and not as bold.
uint8_t StyleOf(const std::string& style) {
    if (style.find("Italic") != std::string::npos || style.find("Oblique") != std::string::npos) return styleItalic;
    if (style.find("Bold") != std::string::npos) return styleBold;
    return styleNormal;
}

// Stores the bitmap and the contour features of the same recognizer image, so the two describe the
// same pixels. The labels come from the job and the rendering's truth.
void AppendSample(const CMetricImage& metric, const SHarvestJob& job, const SHarvestOptions& options,
                  const SRenderResult& out, int grapheme, std::vector<SSample>& samples) {
    CRecognizerImage image(metric, nullptr);
    const SContourFeatures& features = image.EnsureContourFeatures();
    const CRLEImage& raster = image.GetImage();
    SSample s;
    s.grapheme = grapheme;
    s.face = uint16_t(job.face);
    // Tenths of a point keep half sizes exact: 10.5 pt is stored as 105.
    s.sizeTenths = uint16_t(std::lround(job.sizePt * 10));
    s.split = uint8_t(job.split);
    s.style = StyleOf(out.truth.fontStyle);
    s.dpi = uint16_t(options.dpi);
    s.baseLine = int16_t(metric.GetBaseLine());
    s.letterHeight = int16_t(metric.GetLetterHeight());
    s.width = uint16_t(raster.GetWidth());
    s.height = uint16_t(raster.GetHeight());
    std::copy(features.values, features.values + SContourFeatures::kCount, s.features);
    // Rows are padded to whole bytes: a width of 17 gives (17 + 7) / 8 = 3 bytes a row.
    const size_t stride = (s.width + 7u) / 8;
    s.bits.assign(stride * s.height, 0);
    RLELinesToBits(raster.GetRunData(), s.bits.data(), s.width, true, 1, s.height);
    // Counts the bits of whole bytes, padding included, so a stray bit past the width fails the
    // check below just as a lost pixel does.
    int black = 0;
    for (uint8_t v : s.bits) black += __builtin_popcount(v);
    MRW_ASSERT(black == raster.GetBlackPixelCount());
    samples.push_back(std::move(s));
}

}  // namespace

SHarvestVariant ParseHarvestVariant(const std::string& text) {
    SHarvestVariant v;
    if (text == "clean") return v;
    bool any = false;
    // The bound is <= so that an empty last item is still looked at: "blur=1/" has 7 characters,
    // the second pass starts at 7, finds no key and raises. Without a further '/' the end is the
    // text's size, and start then passes it and ends the loop.
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('/', start), text.size());
        const std::string item = text.substr(start, end - start);
        const size_t eq = item.find('=');
        double value = 0;
        // Without '=' the number is sought from the item's start, which does no harm because the
        // check below refuses such an item anyway.
        const char* first = item.data() + (eq == std::string::npos ? 0 : eq + 1);
        const auto [stop, ec] = std::from_chars(first, item.data() + item.size(), value);
        double* field = nullptr;
        const std::string key = item.substr(0, eq);
        if (key == "embolden")
            field = &v.embolden;
        else if (key == "blur")
            field = &v.blur;
        else if (key == "jitter")
            field = &v.thresholdJitter;
        else if (key == "noise")
            field = &v.noise;
        // The number must fill the rest of the item, so "0.01em" is refused for its tail. The
        // finite test is needed because from_chars also accepts "nan" and "inf". A key given twice
        // keeps its last value.
        if (!field || eq == std::string::npos || ec != std::errc() || stop != item.data() + item.size() ||
            first == stop || !std::isfinite(value))
            Mrw::GenerateCheck(LumenRender::ERR_RENDER_BAD_PARAMETER, u"harvest variant",
                               Mrw::CUnicodeString::FromUtf8(text));
        *field = value;
        any = true;
        start = end + 1;
    }
    if (!any)
        Mrw::GenerateCheck(LumenRender::ERR_RENDER_BAD_PARAMETER, u"harvest variant",
                           Mrw::CUnicodeString::FromUtf8(text));
    return v;
}

std::vector<std::string> CharacterSet(const std::string& name) {
    std::vector<std::string> out(std::begin(kSmall), std::end(kSmall));
    if (name == "core")
        out.insert(out.end(), std::begin(kWesternLetters), std::end(kWesternLetters));
    else if (name != "small")
        Mrw::GenerateCheck(LumenRender::ERR_RENDER_BAD_PARAMETER, u"character set",
                           Mrw::CUnicodeString::FromUtf8(name));
    const size_t ligatures = name == "core" ? std::size(kLigatures) : kSmallLigatures;
    for (size_t i = 0; i < ligatures; ++i) out.push_back(kLigatures[i].character);
    return out;
}

bool IsLigatureGrapheme(int grapheme) {
    // Built once, at the first call. The lookup goes by the letters ("fi") and not by the ligature
    // character, and a ligature without a grapheme of its own is left out.
    static const std::set<int> ids = [] {
        std::set<int> out;
        for (const SLigature& l : kLigatures) {
            int id = 0;
            if (LumenRender::FindClusterGrapheme(std::u16string(Mrw::CUnicodeString::FromUtf8(l.letters).View()), id))
                out.insert(id);
        }
        return out;
    }();
    return ids.count(grapheme) > 0;
}

// Walks the letters in steps of 1 to 3 with random word lengths. Nine words average 36 letters and
// a step averages 2, so a line covers about 72 places, nearly once round the 76 letters of the
// small set.
std::string JobLineText(const SHarvestOptions& options, const SHarvestJob& job, int line) {
    // Face, size in tenths and line sit in separate bit ranges, so two lines of a harvest start
    // from different states as long as line and size stay below 2^20.
    uint64_t state =
        options.seed ^ (uint64_t(job.face) << 40) ^ (uint64_t(std::lround(job.sizePt * 10)) << 20) ^ uint64_t(line);
    std::vector<const std::string*> letters, ligatures;
    // Ligatures are kept out of the walk because a face may lack them. The pointers refer to the
    // strings in options and are valid only while those stay unchanged.
    for (const std::string& c : options.characters) (FindLigature(c) ? ligatures : letters).push_back(&c);
    const size_t n = letters.size();
    MRW_ASSERT(n > 0);
    // Each line starts at its own place in the set and walks it, so every character comes up.
    size_t next = size_t(SplitMix(state) % n);
    std::string text;
    for (int words = 0; words < 9; ++words) {
        if (!text.empty()) text += ' ';
        const int length = 2 + int(SplitMix(state) % 5);
        for (int k = 0; k < length; ++k) {
            text += *letters[next];
            // The remainder wraps the walk round: with 76 letters, place 75 and a step of 3 lead
            // to 78 % 76 = 2.
            next = (next + 1 + size_t(SplitMix(state) % 3)) % n;
        }
    }
    // One ligature a line, in turn, about as often as a letter comes up; apart from the walk,
    // so that the letters' lines stay as they were.
    if (!ligatures.empty()) text += ' ' + *ligatures[size_t(line) % ligatures.size()];
    return text;
}

namespace {

// Renders one line as the request asks and appends the samples of its glyphs.
void HarvestRendering(LumenRender::CRenderer& renderer, const SRenderRequest& r, const SHarvestJob& job,
                      const SHarvestOptions& options, SRenderResult& out, SHarvestCounts& counts,
                      std::vector<SSample>& samples) {
    try {
        renderer.Render(r, out);
    } catch (const Mrw::CErrorException& e) {
        // A character the face lacks drops the line; a bad variant value is the caller's fault.
        if (e.Id() != LumenRender::ERR_RENDER_NO_GLYPH.Id()) throw;
        ++counts.droppedLines;
        return;
    }
    // The request lays out a single line, so its truth is the first line of the first block.
    const LumenRender::SLineTruth& t = out.truth.blocks.at(0).lines.at(0);
    LumenRender::SBitImage band;
    // The band cuts rows only and keeps the full width, so the truth's ink columns can be compared
    // with the segments' columns without a shift.
    band.width = out.bits.width;
    band.height = t.bandBottom - t.bandTop;
    band.bits.assign(out.bits.bits.begin() + ptrdiff_t(t.bandTop) * band.width,
                     out.bits.bits.begin() + ptrdiff_t(t.bandBottom) * band.width);
    CLineRequest q;
    q.baseInBand = t.baseline - t.bandTop;
    // The letter height recognition measures on a line is the height of its capitals and
    // ascenders above the base line; the font's ascender line lies above them by a margin
    // that differs from font to font, which would scale every measure by the face.
    q.lineHeight = t.capHeight > 0 ? t.capHeight : t.baseline - t.top;
    q.resolution = Mrw::rational(options.dpi, 1);
    q.scale = Mrw::rational(1, 1);
    q.unit = Mrw::rational(1, 1);
    q.modeBits = 1;
    Mrw::CPtr<CTypesetLine> prepared(new CTypesetLine(LumenRender::ToRLEImage(band), q, nullptr));
    if (!prepared->Prepare()) {
        ++counts.droppedLines;
        return;
    }
    const auto& segments = prepared->GetSegments();
    for (const LumenRender::SClusterTruth& c : t.clusters) {
        if (!c.hasGrapheme || c.ink.IsRectEmpty()) continue;
        // Counted before the segment tests, so glyphs equals the samples appended plus
        // outsideSegment.
        ++counts.glyphs;
        int segment = -1;
        // The ink must lie wholly within one segment: with a segment from 100 to 140, ink 105 to
        // 120 fits and ink 130 to 150 does not. A glyph cut by a segment border would give a
        // partial shape under a full label.
        for (size_t i = 0; i < segments.size(); ++i)
            if (segments[i].left <= c.ink.left && c.ink.right <= segments[i].right) segment = int(i);
        if (segment < 0) {
            ++counts.outsideSegment;
            continue;
        }
        int dx = 0;
        const CRLEImage cells = prepared->GetSegmentImage(segment, segment, dx);
        // Shifts the ink columns from the line to the segment image: with dx 100, ink 105 to 120
        // becomes 5 to 20. All rows are kept, so the line's base line still holds for the piece.
        const Mrw::CRect columns(c.ink.left - dx, 0, c.ink.right - dx, cells.GetHeight());
        const CRLEImage piece = cells.CropToRect(columns);
        if (piece.IsEmpty() || piece.GetBlackPixelCount() == 0) {
            ++counts.outsideSegment;
            continue;
        }
        // The frame stays in the line's columns, unlike the crop rectangle above, which is in the
        // segment's.
        const Mrw::CRect frame(c.ink.left, 0, c.ink.right, cells.GetHeight());
        CMetricImage metric(piece, prepared->GetFirstBaseLine(), prepared->GetLetterHeight(), frame,
                            CMetricImage::kNoLowerLimit, 1, CMetricImage::kNoUpperLimit, false);
        AppendSample(metric, job, options, out, c.grapheme, samples);
    }
}

}  // namespace

// First finds the ligatures the face cannot draw, then renders each line in every variant. One
// renderer and one result object serve the whole job.
std::vector<SSample> HarvestJob(const SHarvestJob& job, const SHarvestOptions& options, SHarvestCounts& counts) {
    std::vector<SSample> samples;
    LumenRender::CRenderer renderer;
    SRenderResult out;
    const auto request = [&](std::string text) {
        SRenderRequest r;
        r.fontPath = job.path;
        r.font.sizePt = job.sizePt;
        r.font.xDpi = r.font.yDpi = options.dpi;
        r.font.ligatures = false;  // one glyph a character: each truth cluster is one grapheme
        r.text = std::move(text);
        r.layout = LumenRender::ELayout::line;
        r.textType = "Normal";
        r.seed = options.seed;
        return r;
    };
    // The ligatures this face cannot draw are written as their letters.
    std::vector<std::pair<std::string, std::string>> spelled;
    // Each ligature is rendered alone as a probe. A failure here must not drop lines, so any
    // renderer error only marks the ligature to be spelled out.
    for (const std::string& c : options.characters) {
        const SLigature* l = FindLigature(c);
        if (l == nullptr) continue;
        try {
            renderer.Render(request(c), out);
        } catch (const Mrw::CErrorException&) {
            spelled.emplace_back(c, l->letters);
        }
    }
    // An empty list becomes one default variant, so the loop below needs no special case for the
    // clean harvest.
    const std::vector<SHarvestVariant> variants =
        options.variants.empty() ? std::vector<SHarvestVariant>{SHarvestVariant()} : options.variants;
    for (int line = 0; line < options.lines; ++line) {
        // The text is made once per line, so all variants of a line show the same characters.
        std::string text = JobLineText(options, job, line);
        for (const auto& [character, letters] : spelled)
            for (size_t at = text.find(character); at != std::string::npos; at = text.find(character, at))
                text.replace(at, character.size(), letters);
        for (size_t variant = 0; variant < variants.size(); ++variant) {
            const SHarvestVariant& v = variants[variant];
            SRenderRequest r = request(text);
            r.font.embolden = v.embolden;
            r.degradation.blurSigma = v.blur;
            r.degradation.thresholdJitter = v.thresholdJitter;
            r.degradation.noiseSigma = v.noise;
            // The line is the only one of its rendering, so its threshold and noise come from the
            // seed alone: each line and variant of a job gets a seed of its own.
            if (!(v == SHarvestVariant())) {
                uint64_t state = options.seed ^ (uint64_t(job.face) << 40) ^
                                 (uint64_t(std::lround(job.sizePt * 10)) << 20) ^ (uint64_t(line) << 8) ^ variant;
                r.seed = SplitMix(state);
            }
            HarvestRendering(renderer, r, job, options, out, counts, samples);
        }
    }
    return samples;
}

std::vector<SHarvestJob> MakeJobs(const LumenRender::CFontLock& lock, const std::vector<std::string>& faces,
                                  const std::vector<double>& sizes) {
    std::vector<SHarvestJob> jobs;
    const auto& entries = lock.Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        // Faces are matched by file name alone. Without a '/' rfind gives npos, and adding 1 wraps
        // to 0, which takes the whole path.
        const std::string name = entries[i].path.substr(entries[i].path.rfind('/') + 1);
        bool wanted = faces.empty();
        for (const std::string& f : faces) wanted |= f == name;
        // An entry without a split is skipped even when it is asked for by name.
        if (!wanted || entries[i].split == LumenRender::EFontSplit::unassigned) continue;
        // The face is the index among all lock entries, not among the chosen ones:
        // HarvestInputsHash looks entries up by it, and the texts' seeds use it.
        for (double size : sizes) jobs.push_back({int(i), entries[i].path, entries[i].split, size});
    }
    return jobs;
}

// Joins the inputs into one text and hashes that. The order of jobs, characters and variants
// counts, as it also decides the samples. An option that comes to affect the samples must be added
// here.
uint64_t HarvestInputsHash(const std::vector<SHarvestJob>& jobs, const LumenRender::CFontLock& lock,
                           const SHarvestOptions& options) {
    std::string text;
    for (const SHarvestJob& j : jobs)
        text += lock.Entries().at(size_t(j.face)).sha256 + ' ' + std::to_string(std::lround(j.sizePt * 10)) + ' ' +
                LumenRender::FontSplitName(j.split) + '\n';
    for (const std::string& c : options.characters) text += c;
    text += '\n' + std::to_string(options.lines) + ' ' + std::to_string(options.dpi) + ' ' +
            std::to_string(options.seed) + ' ' + std::to_string(kFeatureCodeVersion);
    // A clean harvest keeps the hash it always had.
    const bool clean = options.variants.empty() || options.variants == std::vector<SHarvestVariant>{SHarvestVariant()};
    for (const SHarvestVariant& v : clean ? std::vector<SHarvestVariant>() : options.variants) {
        char item[128];
        // 17 significant digits tell any two different doubles apart, so the smallest change of a
        // variant changes the text. Four such numbers take at most 100 characters, which fits the
        // buffer.
        std::snprintf(item, sizeof item, "\n%.17g %.17g %.17g %.17g", v.embolden, v.blur, v.thresholdJitter, v.noise);
        text += item;
    }
    return Fnv1a64(text.data(), text.size());
}

}  // namespace LumenTrain
