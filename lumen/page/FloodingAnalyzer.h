// How ragged a bilevel image is (concave corners of its shapes against its size), and the
// flooding that runs broken pieces of characters back together.
#pragma once

#include <cstdint>

#include "lumen/VidOvide/images/RLEImage.h"
#include "platform/Marrow/Rational.h"

struct CFloodingAnalyzer {
    CRLEImage image;      // replaced by the flooded image
    int32_t baseLength = 0;  // L: the caller's length scale
    Mrw::rational ratio = 1;  // R: the flooding distance is ceil(R)
    bool lenient = false;    // the lower pair of thresholds
    bool flooded = false;
    int32_t distance = 0;    // k, set by Flood

    // 0, 1 or 2: the raggedness class of the image, which must not be flooded yet (internal
    // error) and must be held.
    int Analyze() const;
    // The class of a raggedness value: above the first threshold 2, above the second 1.
    static int Classify(double value, bool lenient);
    // The value Analyze classifies: L concave R / max(L^2 / 2, black pixels).
    double Raggedness() const;
    // Floods once; later calls do nothing. A ratio below 0 floods by 0.
    void Flood();
};

// A new image of the same size without the short runs (at most maxLength long) that sit on the
// edge of a longer run of one neighbouring line with nothing beside them on the other side.
CRLEImage RemoveEdgeBumps(const CRLEImage& image, int maxLength);
