// Harvesting character samples: lines of text are rendered from locked fonts, prepared as
// recognition prepares a line, and every truth glyph that falls inside one segment becomes a
// sample: the segment image's columns of the glyph cut to a metric image with the prepared
// line's base line and letter height, its recognizer image and that image's contour features.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/render/FontLock.h"
#include "data/train/SampleSet.h"

namespace LumenTrain {

// One unit of work: one face at one size.
struct SHarvestJob {
    int face = 0;  // index in the lock
    std::string path;
    LumenRender::EFontSplit split = LumenRender::EFontSplit::training;
    double sizePt = 12;
};

// One way each line of a job is rendered: the clean rendering, or its strokes made heavier or
// lighter, or its ink blurred and thresholded again as a scan does.
struct SHarvestVariant {
    double embolden = 0;         // fraction of the em; negative thins the strokes
    double blur = 0;             // Gaussian blur, in pixels
    double thresholdJitter = 0;  // each line's threshold moves by up to this many levels
    double noise = 0;            // Gaussian noise, in gray levels
    bool operator==(const SHarvestVariant&) const = default;
};

struct SHarvestOptions {
    std::vector<std::string> characters;  // UTF-8, one grapheme each
    int lines = 12;                       // lines rendered per job
    int dpi = 300;
    uint64_t seed = 1;
    // Every line is rendered once for each variant, in this order; empty: the clean one only.
    std::vector<SHarvestVariant> variants;
};

struct SHarvestCounts {
    int glyphs = 0;          // truth glyphs with a grapheme and ink
    int outsideSegment = 0;  // glyphs not inside one segment of the prepared line
    int droppedLines = 0;    // lines the face cannot render or the line code refuses
};

// Parses a variant: "clean", or one or more of embolden=EM, blur=PIXELS, jitter=LEVELS and
// noise=LEVELS joined by '/' (e.g. "embolden=-0.01", "blur=0.8/jitter=40"). Raises
// ERR_RENDER_BAD_PARAMETER for another form; the values are checked when a line is rendered.
SHarvestVariant ParseHarvestVariant(const std::string& text);

// The characters of a named set: "small" (ASCII letters, digits and common punctuation) or
// "core" (those and the Latin letters of Western European languages with their accents).
// Both end with ligature characters (fi and fl; the core also ff, ffi and ffl), harvested as
// the ligature graphemes where a face draws them and as their letters where it does not.
// Raises ERR_RENDER_BAD_PARAMETER for another name.
std::vector<std::string> CharacterSet(const std::string& name);

// Whether the grapheme is one of the harvested ligatures ("fi", "fl", "ff", "ffi", "ffl").
bool IsLigatureGrapheme(int grapheme);

// The text of line `line` of a job: words of 2 to 6 characters of the set, every character
// drawn in turn so that each occurs about equally often, then a word of one of the set's
// ligatures, each in turn. Depends only on its arguments.
std::string JobLineText(const SHarvestOptions& options, const SHarvestJob& job, int line);

// The samples of one job, in line order and glyph order. Deterministic; one job per thread.
std::vector<SSample> HarvestJob(const SHarvestJob& job, const SHarvestOptions& options, SHarvestCounts& counts);

// The jobs for the faces of the given splits (lock order) at each size.
std::vector<SHarvestJob> MakeJobs(const LumenRender::CFontLock& lock, const std::vector<std::string>& faces,
                                  const std::vector<double>& sizes);

// Hash of what a harvest depends on: the faces' locked hashes, sizes, options.
uint64_t HarvestInputsHash(const std::vector<SHarvestJob>& jobs, const LumenRender::CFontLock& lock,
                           const SHarvestOptions& options);

}  // namespace LumenTrain
