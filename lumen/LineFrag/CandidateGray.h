// How the recognizers prepare a candidate before the cache compares or learns it: its gray
// part from a gray source, and the table of per-row shifts that goes with it.
#pragma once

#include <cstdint>

class CMetricImage;
class IGrayImageFragment;
struct CCandidateGray;

// With a source and "UseNotDeskewedItalicCache" on, the gray image calculator runs over the
// source and gray receives its image; otherwise rows (one entry per candidate row, may be
// null) is zeroed and, with a source, gray is reset before the calculator runs. Without a
// source gray is left empty. gray may be null when the caller keeps no gray part. The row
// table is written only here, never read.
void PrepareCandidateGray(const CMetricImage& candidate, const IGrayImageFragment* source, int32_t* rows,
                          CCandidateGray* gray);
