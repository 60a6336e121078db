// Skewed pages: the skew measured on the bilevel image, the page rotated level for the layout
// and the module, and what they report mapped back to the page as it was read.
//
// The host's layout and the module read a line as a band of whole rows. A line whose base
// line drifts across its width by an eighth of the page's letter height still sits in its
// band with its base line and top within reach; more than that and the ends of its letters
// start to leave the band's measures (and long lines touch their neighbours' bands), so such
// a page is rotated level first.
#pragma once

#include "host/Layout.h"
#include "host/PageImage.h"
#include "host/PageText.h"
#include "platform/Marrow/Rect.h"

// The skew of a page's lines.
struct SSkew {
    double degrees = 0;     // the rotation that levels the lines: clockwise on the page, y down
    double confidence = 0;  // Leptonica's score of the angle: 0 when none was found
};

// The skew of a 1-bit page (1 black), by Leptonica's sweep and binary search, to 1/64 degree
// within 15 degrees either way.
SSkew MeasureSkew(Pix* bits);

// The skew that a page is rotated for: a measured angle Leptonica is sure of (confidence
// kMinConfidence or more) that moves a line across the widest text block by more than
// kMaxDrift of the page's letter height. No text, no rotation. Below an eighth of a letter a
// line is read as well unturned; above it the ends of long lines climb out of their band's
// measures (a page of 25-pixel letters 1400 pixels wide tilted 0.3 degrees loses seven points
// of its characters unturned). Turning a bilevel page by sampling costs its letters next to
// nothing, so the old pages of the evaluation set, whose own skew is a tenth to a few tenths
// of a degree, read best turned from an eighth: better than from a quarter, and as well as
// from a sixteenth. Gray and bilevel pages follow the same rule.
constexpr double kMinConfidence = 3.0;
constexpr double kMaxDrift = 0.125;
bool NeedsDeskew(const SSkew& skew, const SPageLayout& layout);

// A rotation about the page's centre (Leptonica's: column width / 2, row height / 2) by the
// given degrees, clockwise on the page; pixel (x, y) is the point (x, y).
class CPageRotation {
public:
    CPageRotation() = default;  // none
    CPageRotation(double degrees, int width, int height);

    bool IsNone() const noexcept { return m_degrees == 0; }
    double Degrees() const noexcept { return m_degrees; }
    // Where the point goes.
    void Map(double x, double y, double& mx, double& my) const noexcept;
    // The rotation that undoes this one.
    CPageRotation Inverse() const { return CPageRotation(-m_degrees, m_width, m_height); }
    // The pixels of box (right and bottom exclusive) mapped: the bounding box of its four
    // corner pixels' places, clipped to the page; an empty box stays empty.
    Mrw::CRect MapBox(const Mrw::CRect& box) const;
    // Every box and base line of the page's text, and the lines-only measures in its words,
    // mapped. The base line stays a straight line through the mapped ends of its row; the
    // measures' rows are mapped at the middle of the line, its columns along its base line.
    void MapText(SPageText& text) const;

private:
    double m_degrees = 0, m_cos = 1, m_sin = 0;
    int m_width = 0, m_height = 0;
};

// The page rotated by degrees (clockwise) about its centre, the same size, white brought in:
// a gray page's gray image by cubic interpolation and binarized again, a bilevel page by sampling
// (each pixel of the level page takes the pixel that lands on it).
CPageImage RotatePage(const CPageImage& page, double degrees);

// A page ready for the module: the page itself, or its level image when NeedsDeskew, with
// the layout found on it.
struct SLevelPage {
    CPageImage page;
    SPageLayout layout;
    SSkew skew;                 // measured on the page as read
    CPageRotation toOriginal;   // the level page's coordinates to the page's; none when not rotated
};
// Raises CHostError as FindLayout does.
SLevelPage LevelPage(CPageImage page);
