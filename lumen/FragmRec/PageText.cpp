#include "lumen/FragmRec/PageText.h"

#include "lumen/LineFrag/NormalHypothesis.h"
#include "platform/Marrow/Object.h"

CTextCoords AppendFragmentWords(CPageTextCursor& cursor, const CNormalHypothesis& fragment) {
    (void)cursor;
    (void)fragment;
    return {};
}

void ReplaceFragmentWords(CPageTextCursor& cursor, const std::vector<const CNormalHypothesis*>& fragments,
                          CTextCoords& old) {
    (void)fragments;
    (void)old;
    cursor.previousEndTrusted = false;
}
