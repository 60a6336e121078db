// A rendered line whose arcs give the letters of the model tests' readings real records. Test
// code only.
#pragma once

#include <string>
#include <vector>

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/LeftContext.h"
#include "lumen/LineFrag/LineFragment.h"
#include "lumen/LineFrag/WordGraph_test.h"

namespace modeltest {

// A rendered line read as one fragment, and the arcs of its path that hold results, in order:
// the letters of a reading placed on them sit on real records.
struct SLineArcs {
    explicit SLineArcs(const std::string& text) : read(text)
    {
        CQueuedPiece piece = read.Piece();
        fragment = LineFrag::CreateFragment(*read.line.line, &context, piece, 0, nullptr);
        fragment->Recognize();
        for (CImageRecognizer* arc : fragment->GetPath())
            if (!arc->GetResult().IsEmpty()) arcs.push_back(arc);
    }

    wordtest::CReadLine read;
    CLeftContext context;
    Mrw::CPtr<CLineFragment> fragment;
    std::vector<CImageRecognizer*> arcs;
};

}  // namespace modeltest
