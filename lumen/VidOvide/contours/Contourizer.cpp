/*
 * Traces the borders between black and white in a run-length image into closed chains of steps, in
 * one pass from top to bottom. For each line the cracks against the line above are handled first,
 * then its run boundaries get vertical steps; a last pass against an empty line closes what is
 * left. An open contour is reached through its two ends, kept by column or briefly in m_pending,
 * and its steps are linked nodes in one shared buffer. The stack holds the open contours around
 * the current position, which gives a closing contour its parent.
 */
#include "lumen/VidOvide/contours/Contourizer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>

#include "lumen/VidOvide/contours/ContourImage.h"
#include "lumen/VidOvide/images/RLEImage.h"
#include "platform/Marrow/Exception.h"

namespace {

constexpr char kSource[] = "VidOvide/Contourizer";
[[noreturn]] void Fail(int line) { Mrw::GenerateInternalError(kSource, line); }

constexpr uint32_t kEmptyLine[1] = {0xFFFF7FFFu};
constexpr int kNoBoundary = INT_MAX;

bool IsTerminator(uint32_t word) { return (word & 0xFFFFu) == 0x7FFFu; }

const uint32_t* NextLine(const uint32_t* line) {
    while (!IsTerminator(*line)) ++line;
    return line + 1;
}

// The boundaries of one run line in increasing order: start, end, start, end, ...
class CBoundaries {
public:
    explicit CBoundaries(const uint32_t* line) : m_p(line) {}
    int Peek() const {
        if (IsTerminator(*m_p)) return kNoBoundary;
        // A run word holds the start in its low half and the exclusive end in its high half:
        // 0x00070003 yields 3, then 7.
        return m_end ? int(*m_p >> 16) : int(*m_p & 0xFFFFu);
    }
    void Next() {
        if (m_end) ++m_p;
        m_end = !m_end;
    }

private:
    const uint32_t* m_p;
    bool m_end = false;
};

}  // namespace

struct CContourizer::COpenContour {
    uint32_t head = 0, tail = 0;
    int headX = 0, tailX = 0;
    int count = 0;  // nodes from head to tail
    Mrw::CTree<CContour> children;

    // A contour begun by a rightward crack, with black below, has its head on the left; one begun
    // by a leftward crack, the top of a hole, has it on the right.
    bool IsOuter() const { return headX <= tailX; }
};

CContourizer::CContourizer(int width, CContourImage& target)
    : m_target(target),
      m_width(width),
      m_openPool(sizeof(COpenContour), std::size_t(std::clamp(width / 8, 8, 256))) {
    if (width < 0) Fail(__LINE__);
    m_columns.SetSize(width + 1);
    // Room for the open steps of a line of characters; a character image rarely needs more.
    m_nodes.SetBufferSize(std::min(4 * (width + 1) + 64, 1 << 16));
}

CContourizer::~CContourizer() {
    // After a failure open contours may remain, holding closed contours of their own.
    Mrw::CArray<COpenContour*> open;
    auto note = [&](COpenContour* k) {
        if (k) open.Add(k);
    };
    for (int i = 0; i < m_columns.GetSize(); ++i) note(m_columns.GetBuffer()[i].contour);
    note(m_pending.contour);
    for (int i = 0; i < m_stack.GetSize(); ++i) note(m_stack.GetBuffer()[i]);
    COpenContour** b = open.GetBuffer();
    // The same contour can turn up at two columns, in m_pending and on the stack, so duplicates
    // are removed to destroy each one once.
    std::sort(b, b + open.GetSize());
    COpenContour** e = std::unique(b, b + open.GetSize());
    for (COpenContour** k = b; k != e; ++k) (*k)->~COpenContour();
}

CContourizer::COpenContour* CContourizer::NewOpen() {
    return new (m_openPool.Allocate()) COpenContour();
}

void CContourizer::FreeOpen(COpenContour* k) {
    k->~COpenContour();
    m_openPool.Free(k);
}

uint32_t CContourizer::NewNode(int code, uint32_t next) {
    // A node packs the index of the next node above two bits of code. Free nodes are chained
    // through the same field, with kNoNode as the end in both cases.
    uint32_t word = (next << 2) | uint32_t(code);
    if (m_freeNodes != kNoNode) {
        uint32_t index = m_freeNodes;
        uint32_t* nodes = m_nodes.GetBuffer();
        m_freeNodes = nodes[index] >> 2;
        nodes[index] = word;
        return index;
    }
    uint32_t index = uint32_t(m_nodes.GetSize());
    if (index >= kNoNode) Mrw::ThrowMemoryException();
    m_nodes.Add(word);
    return index;
}

void CContourizer::Prepend(COpenContour* k, int code, int count) {
    if (count < 1 || code < 0 || code > 3) Fail(__LINE__);
    for (int i = 0; i < count; ++i) k->head = NewNode(code, k->head);
    k->count += count;
}

void CContourizer::Append(COpenContour* k, int code, int count) {
    if (count < 1) Fail(__LINE__);
    for (int i = 0; i < count; ++i) {
        uint32_t n = NewNode(code, kNoNode);
        // NewNode may have moved the buffer, so the pointer is fetched again after each call.
        uint32_t* nodes = m_nodes.GetBuffer();
        nodes[k->tail] = (n << 2) | (nodes[k->tail] & 3u);
        k->tail = n;
    }
    k->count += count;
}

Mrw::CTree<CContour>& CContourizer::ChildrenOfTop() {
    COpenContour* top = Top();
    return top ? top->children : static_cast<Mrw::CTree<CContour>&>(m_target);
}

void CContourizer::Contourize(const CRLEImage& image) {
    if (image.IsEmpty() || image.GetWidth() != m_width) Fail(__LINE__);
    const uint32_t* previous = kEmptyLine;
    const uint32_t* line = image.GetRunData();
    for (int y = 0; y < image.GetHeight(); ++y) {
        ProcessLinePair(previous, line);
        // Must follow the cracks: they put an end in each column where this line has a boundary,
        // and the vertical steps extend those ends.
        AddVerticalSteps(line);
        ++m_y;
        previous = line;
        line = NextLine(line);
    }
    ProcessLinePair(previous, kEmptyLine);
    Finish();
}

void CContourizer::Finish() {
    if (!m_stack.IsEmpty() || m_pending.contour) Fail(__LINE__);
    for (int i = 0; i < m_columns.GetSize(); ++i)
        if (m_columns.GetBuffer()[i].contour) Fail(__LINE__);
    // Each contour computed its area when it closed; only the total is left.
    m_target.CalcAreas(false);
    auto empty = [](const CImageRect& r) { return r.left >= r.right || r.top >= r.bottom; };
    CImageRect box;
    for (const CContour* c : m_target) {
        const CImageRect& r = c->GetCrackRect();
        if (empty(r)) {
            if (empty(box)) box = CImageRect();
        } else if (empty(box)) {
            box = r;
        } else {
            box = CImageRect(std::min(box.left, r.left), std::min(box.top, r.top),
                             std::max(box.right, r.right), std::max(box.bottom, r.bottom));
        }
    }
    m_target.SetBoundingRect(box);
}

// Merges the boundaries of both lines and takes them in pairs; between the two of a pair exactly
// one line is black. Runs 2 to 6 above and 4 to 9 below give the cracks 2 to 4, leftward because
// black lies above, and 6 to 9, rightward.
void CContourizer::ProcessLinePair(const uint32_t* previous, const uint32_t* current) {
    CBoundaries p(previous), c(current);
    int previousTaken = 0;
    bool previousTied = false;
    for (;;) {
        int pv = p.Peek(), cv = c.Peek();
        if (pv == kNoBoundary && cv == kNoBoundary) break;
        int x1;
        if (cv <= pv) {
            x1 = cv;
            c.Next();
        } else {
            x1 = pv;
            p.Next();
            ++previousTaken;
        }
        bool underPrevious = previousTaken & 1;
        pv = p.Peek();
        cv = c.Peek();
        int x2;
        bool tied = false;
        if (cv <= pv) {
            x2 = cv;
            // The other line has a boundary at x2 too, so the next pair starts there and two
            // cracks meet in a point, as with runs 2 to 4 above and 4 to 6 below.
            tied = cv == pv;
            c.Next();
        } else {
            x2 = pv;
            p.Next();
            ++previousTaken;
        }
        if (x2 > m_width || x1 < 0) Fail(__LINE__);
        if (x1 == x2) {
            // The border runs straight down here, so no step is added; the scan just enters or
            // leaves that contour.
            COpenContour* k = m_pending.contour ? m_pending.contour : m_columns[x1].contour;
            if (!k) Fail(__LINE__);
            if (Top() == k)
                Pop();
            else
                Push(k);
        } else {
            ProcessCrack(x1, x2, underPrevious ? 2 : 0, tied, previousTied);
        }
        previousTied = tied;
    }
}

void CContourizer::ProcessCrack(int x1, int x2, int code, bool tied, bool previousTied) {
    if (x1 >= x2) Fail(__LINE__);
    bool leftward = code == 2;
    SEnd& e1 = m_pending.contour ? m_pending : m_columns.GetBuffer()[x1];
    SEnd& e2 = m_columns.GetBuffer()[x2];
    if (!e1.contour && !e2.contour) {
        if (tied) Fail(__LINE__);
        m_pending = SEnd();
        StartContour(x1, x2, code);
    } else if (!e1.contour) {
        if (leftward && tied) {
            m_pending = e2;
            e2 = SEnd();
            StartContour(x1, x2, code);
        } else {
            ExtendEnd(e2, x1, code, x2 - x1);
        }
    } else if (!e2.contour) {
        if (leftward && previousTied) {
            if (m_pending.contour || m_columns.GetBuffer()[x1].contour) Fail(__LINE__);
            StartContour(x1, x2, code);
        } else {
            if (tied) Fail(__LINE__);
            ExtendEnd(e1, x2, code, x2 - x1);
        }
    } else if (leftward && tied) {
        // Black pixels that touch at a corner stay on one contour: the left end moves under the
        // upper run to x2, and the old end there waits in m_pending for the crack that starts at
        // x2. This is tested before closing, since both ends may belong to the same contour.
        SEnd saved = e2;
        e2 = SEnd();
        ExtendEnd(e1, x2, code, x2 - x1);
        m_pending = saved;
    } else if (e1.contour != e2.contour) {
        JoinContours(e1, e2, code, x2 - x1);
        m_pending = SEnd();
    } else {
        COpenContour* k = e1.contour;
        if (e1.isHead == e2.isHead) Fail(__LINE__);
        e1 = SEnd();
        e2 = SEnd();
        m_pending = SEnd();
        CloseContour(k, code);
    }
}

void CContourizer::StartContour(int x1, int x2, int code) {
    COpenContour* k = NewOpen();
    k->head = k->tail = NewNode(code, kNoNode);
    k->count = 1;
    if (x2 - x1 > 1) Append(k, code, x2 - x1 - 1);
    SEnd* columns = m_columns.GetBuffer();
    if (code == 0) {
        k->headX = x1;
        k->tailX = x2;
        columns[x1] = SEnd{k, true};
        columns[x2] = SEnd{k, false};
    } else {
        k->headX = x2;
        k->tailX = x1;
        columns[x2] = SEnd{k, true};
        columns[x1] = SEnd{k, false};
    }
}

void CContourizer::ExtendEnd(SEnd& slot, int newX, int code, int count) {
    SEnd end = slot;
    COpenContour* k = end.contour;
    int hx = k->headX, tx = k->tailX;
    if (end.isHead) {
        Prepend(k, code, count);
        // Steps put before the head lead up to the old head, so the head moves against their
        // direction: code 0 takes it left.
        k->headX += code == 0 ? -count : count;
        if (k->headX != newX) Fail(__LINE__);
    } else {
        Append(k, code, count);
        k->tailX += code == 0 ? count : -count;
        if (k->tailX != newX) Fail(__LINE__);
    }
    slot = SEnd();
    m_columns.GetBuffer()[newX] = end;
    // Moving the left end takes the scan into the contour, moving the right end takes it out. The
    // positions before the move decide: with head 3 and tail 8, the tail is the right end.
    if ((end.isHead && hx > tx) || (!end.isHead && hx <= tx)) {
        if (m_stack.IsEmpty()) Fail(__LINE__);
        Pop();
    } else {
        Push(k);
    }
}

void CContourizer::CloseContour(COpenContour* k, int code) {
    if (Top() == k) Pop();
    int span = std::abs(k->headX - k->tailX);
    if (span < 1 || code != (k->headX > k->tailX ? 0 : 2)) Fail(__LINE__);
    // The closing steps run from the tail to the old head, so the ring starts at the tail. One
    // black pixel at x 5 in row y has the steps 3, 0, 1 and gets a 2 in front; from (6, y + 1) the
    // steps 2, 3, 0, 1 lead back to that point.
    Prepend(k, code, span);
    uint32_t* nodes = m_nodes.GetBuffer();
    CContour* contour = CContour::CreateWith(&m_target, CShortPair(k->tailX, m_y), k->count,
                                             [&](uint8_t* codes) {
        uint32_t n = k->head;
        for (int i = 0; i < k->count; ++i) {
            codes[i] = uint8_t(nodes[n] & 3u);
            n = nodes[n] >> 2;
        }
    });
    // The whole chain goes back to the free list at once.
    nodes[k->tail] = (m_freeNodes << 2) | (nodes[k->tail] & 3u);
    m_freeNodes = k->head;
    contour->AddChildrenOf(k->children);
    ChildrenOfTop().AddChild(contour);
    FreeOpen(k);
}

// An open end is recorded either in its column or in m_pending, and whichever holds it is pointed
// at the new contour. The head or tail flag stays valid because a join keeps the outer ends in
// their roles.
void CContourizer::MoveEnd(COpenContour* from, bool isHead, int x, COpenContour* to) {
    SEnd& column = m_columns.GetBuffer()[x];
    if (column.contour == from && column.isHead == isHead) {
        column.contour = to;
    } else if (m_pending.contour == from && m_pending.isHead == isHead) {
        m_pending.contour = to;
    } else {
        Fail(__LINE__);
    }
}

void CContourizer::JoinContours(SEnd& s1, SEnd& s2, int code, int count) {
    SEnd e1 = s1, e2 = s2;
    COpenContour* p1 = e1.contour;
    COpenContour* p2 = e2.contour;
    if (e1.isHead == e2.isHead) Fail(__LINE__);
    bool sameOrientation = p1->IsOuter() == p2->IsOuter();
    int span1 = std::abs(p1->headX - p1->tailX), span2 = std::abs(p2->headX - p2->tailX);
    s1 = SEnd();
    s2 = SEnd();
    // The crack's steps go in front of one chain's head, and the other chain's tail is linked
    // to them: at a head end E1 the ring reads P2 ... P1, at a tail end P1 ... P2.
    if (code != (e1.isHead ? 2 : 0)) Fail(__LINE__);
    // The front chain keeps its head and the back chain its tail. With the head of p1 at 3 and the
    // tail of p2 at 7, four leftward steps link the tail of p2 to the head of p1.
    COpenContour* front = e1.isHead ? p2 : p1;
    COpenContour* back = e1.isHead ? p1 : p2;
    Prepend(back, code, count);
    uint32_t* nodes = m_nodes.GetBuffer();
    nodes[front->tail] = (back->head << 2) | (nodes[front->tail] & 3u);
    uint32_t head = front->head, tail = back->tail;
    int headX = front->headX, tailX = back->tailX;
    COpenContour* headOwner = front;
    COpenContour* survivor = sameOrientation || span1 >= span2 ? p1 : p2;
    COpenContour* loser = survivor == p1 ? p2 : p1;
    int total = p1->count + p2->count;
    // The loser's end that this crack did not use must name the survivor before the loser is
    // freed.
    bool farIsHead = loser == headOwner;
    MoveEnd(loser, farIsHead, farIsHead ? headX : tailX, survivor);
    survivor->head = head;
    survivor->tail = tail;
    survivor->headX = headX;
    survivor->tailX = tailX;
    survivor->count = total;
    if (sameOrientation) {
        survivor->children.AddChildrenOf(loser->children);
        if (Top() == loser) m_stack.GetBuffer()[m_stack.GetSize() - 1] = survivor;
    } else {
        // With both contours off the stack, the top is the contour around them, and it takes over
        // the loser's closed children.
        if (Top() == loser) Pop();
        if (Top() == survivor) Pop();
        if (Top() == loser || Top() == survivor) Fail(__LINE__);
        ChildrenOfTop().AddChildrenOf(loser->children);
    }
    for (int i = 0; i < m_stack.GetSize(); ++i)
        if (m_stack.GetBuffer()[i] == loser) Fail(__LINE__);
    FreeOpen(loser);
}

void CContourizer::AddVerticalSteps(const uint32_t* line) {
    SEnd* columns = m_columns.GetBuffer();
    for (; !IsTerminator(*line); ++line) {
        int xs[2] = {int(*line & 0xFFFFu), int(*line >> 16)};
        for (int x : xs) {
            if (x > m_width) Fail(__LINE__);
            SEnd& end = columns[x];
            if (!end.contour) Fail(__LINE__);
            // Both kinds of end go down one row. At the tail a 1 leads down, while at the head a 3
            // leads up from the new position to the old one.
            if (end.isHead)
                Prepend(end.contour, 3, 1);
            else
                Append(end.contour, 1, 1);
        }
    }
}
