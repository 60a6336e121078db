// How two sticks relate through the black pixels their images have in common: the degree to
// which each stick lies on the common pixels, their products, how much of the smaller image
// the common pixels cover, whether they share no pixel, and the strongest of these as a code.
//
// Degrees are raw fixed-point values from 0 to 1024 (1.0). Every function reads the sticks'
// directions through their checked accessors, so an undefined stick is the stick's internal
// error; a stick without image is the stick's internal error too.
#pragma once

#include <cstdint>

#include "lumen/VidOvide/contours/ImageStick.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "platform/Marrow/Object.h"

// The black pixels both sticks' images hold: a new image, never one of theirs.
Mrw::CPtr<CRecognizerImage> IntersectStickImages(const CImageStick& first, const CImageStick& second);

// How far stick lies on common (pixels of its own image). The two images' bounding boxes are
// projected on the stick's axis (the 1/1024 cosine and sine of its direction, each pixel a
// unit square); the excess is the length of the stick's projection that the common pixels'
// projection leaves uncovered, taken relative to the stick's projection:
// 1024 - 5 * 1024 * excess / length, never below 0. 512 when either image has no black pixel.
int32_t GetStickOverlapFraction(const CImageStick& stick, const CRecognizerImage& common);

// With f1 and f2 the overlap fractions of the first and second stick with the pixels both
// images hold: f1 * f2, (1024 - f1) * f2 and (1024 - f1) * (1024 - f2), shifted right by 10.
int32_t GetSticksOverlapBoth(const CImageStick& first, const CImageStick& second);
int32_t GetSticksOverlapSecondOnly(const CImageStick& first, const CImageStick& second);
int32_t GetSticksOverlapNeither(const CImageStick& first, const CImageStick& second);

// With c the common black pixels and m the black pixels of the smaller image:
// q = (c + 1) * 1024 / (m + 1), and 2q - 1024 held in 0 .. 1024: 0 up to half coverage,
// 1024 at full coverage.
int32_t GetSticksOverlapMeasure(const CImageStick& first, const CImageStick& second);

// 1024 when the two images share no black pixel, else 0.
int32_t AreSticksDisjoint(const CImageStick& first, const CImageStick& second);

// The codes of the relation, as the integer constants of structural programs give them.
enum EStickRelation : int32_t {
    kSticksDisjoint = 0,
    kSticksOverlap = 1,
    kSticksBothOnCommon = 2,
    kSticksSecondOnlyOnCommon = 3,
    kSticksFirstOnlyOnCommon = 4,
    kSticksNeitherOnCommon = 5,
};

// The strongest relation. best is the larger of the overlap measure p and the disjoint degree
// q, named overlap when p > q and disjoint otherwise; with f1, f2 the overlap fractions, the
// largest of the four products of f or 1024 - f (shifted right by 10) names one of the four
// combinations when it is above best: a fraction counts as on the common pixels above 512.
int32_t GetSticksRelationCode(const CImageStick& first, const CImageStick& second);
// The same choice from the four degrees: overlap measure, disjoint degree, f1 and f2.
int32_t GetStickRelationFromDegrees(int32_t overlap, int32_t disjoint, int32_t f1, int32_t f2);
