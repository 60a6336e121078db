#include "lumen/page/LeaderFinder.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Marrow/Exception.h"

CLeaderFinder::CLeaderFinder(int baseLine, int width, int rows, int h, const std::vector<int16_t>& counts,
                             const std::vector<int16_t>& tops, const std::vector<int16_t>& bottoms)
    : m_base(baseLine), m_width(width), m_rows(rows), m_h(std::max(1, h)), m_count(counts), m_top(tops),
      m_bottom(bottoms) {
    if (int(counts.size()) != width || int(tops.size()) != width || int(bottoms.size()) != width)
        MRW_INTERNAL_ERROR();
}

char16_t CLeaderFinder::KindCharacter(int kind) {
    switch (kind) {
    case LEADER_HYPHENS: return u'-';
    case LEADER_UNDERSCORES: return u'_';
    case LEADER_OTHER: return 0;
    case LEADER_DOTS: return u'.';
    default: MRW_INTERNAL_ERROR();
    }
}

// Items of 3h/2 and wider are halved until they are narrower.
void CLeaderFinder::SplitWide(int left, int right, std::vector<SLeader>& items) const {
    if (2 * (right - left) >= 3 * m_h) {
        const int mid = left + (right - left) / 2;
        SplitWide(left, mid, items);
        SplitWide(mid, right, items);
        return;
    }
    SLeader it;
    it.left = left;
    it.right = right;
    it.top = m_rows;
    it.bottom = 0;
    for (int x = left; x < right; ++x)
        if (m_count[size_t(x)] > 0) it.top = std::min<int>(it.top, m_top[size_t(x)]), it.bottom = std::max<int>(it.bottom, m_bottom[size_t(x)]);
    items.push_back(it);
}

void CLeaderFinder::FindLeaders() {
    m_leaders.clear();
    const int h = m_h, small = std::max(2, 9 * h / 10), flat = std::max(2, (h + 2) / 3);
    // Items: the stretches of black columns between empty ones. Our rule for cutting: a stretch
    // is one item when all its columns are small (their black spans at most 9h/10); the top
    // and bottom profiles cut it again where they part by more than the small height.
    std::vector<SLeader> items;
    std::vector<bool> candidate;
    for (int x = 0; x < m_width;) {
        if (m_count[size_t(x)] == 0) {
            ++x;
            continue;
        }
        int e = x;
        bool allSmall = true;
        while (e < m_width && m_count[size_t(e)] > 0) {
            if (Height(e) > small) allSmall = false;
            ++e;
        }
        const size_t before = items.size();
        int s = x;
        for (int c = x + 1; c <= e; ++c)
            if (c == e || std::abs(m_top[size_t(c)] - m_top[size_t(c - 1)]) > small ||
                std::abs(m_bottom[size_t(c)] - m_bottom[size_t(c - 1)]) > small) {
                SplitWide(s, c, items);
                s = c;
            }
        candidate.resize(items.size(), allSmall);
        for (size_t i = before; i < items.size(); ++i) candidate[i] = allSmall;
        x = e;
    }
    auto flatItem = [&](const SLeader& it) {
        for (int x = it.left; x < it.right; ++x)
            if (m_count[size_t(x)] > 0 && Height(x) > flat) return false;
        return true;
    };
    auto emptyBetween = [&](const SLeader& a, const SLeader& b) {
        if (b.left <= a.right) return false;
        for (int x = a.right; x < b.left; ++x)
            if (m_count[size_t(x)] > 0) return false;
        return true;
    };
    auto close = [&](int a, int b) {
        const int m = std::max(a, b);
        return std::abs(a - b) <= std::max(h / 6, (m + 1) / 2);
    };
    auto similar = [&](const SLeader& a, const SLeader& b) {
        return emptyBetween(a, b) && close(a.right - a.left, b.right - b.left) && close(a.bottom - a.top, b.bottom - b.top);
    };
    const int n = int(items.size());
    for (int i = 0; i < n;) {
        if (!candidate[size_t(i)] || !flatItem(items[size_t(i)])) {
            ++i;
            continue;
        }
        int j = i;
        int64_t gaps = 0;
        while (j + 1 < n && candidate[size_t(j + 1)] && flatItem(items[size_t(j + 1)]) &&
               similar(items[size_t(j)], items[size_t(j + 1)])) {
            gaps += items[size_t(j + 1)].left - items[size_t(j)].right;
            ++j;
        }
        const int64_t span = items[size_t(j)].right - items[size_t(i)].left;
        if (j - i + 1 >= 5 && span <= 5 * gaps) {
            SLeader l;
            l.left = items[size_t(i)].left;
            l.right = items[size_t(j)].right;
            l.top = m_rows, l.bottom = 0;
            int dots = 0, wide = 0;
            for (int k = i; k <= j; ++k) {
                const SLeader& it = items[size_t(k)];
                l.top = std::min(l.top, it.top), l.bottom = std::max(l.bottom, it.bottom);
                const int w = it.right - it.left, ht = it.bottom - it.top;
                const bool leftEmpty = it.left == 0 || m_count[size_t(it.left - 1)] == 0;
                const bool rightEmpty = it.right == m_width || m_count[size_t(it.right)] == 0;
                if (3 * w < 2 * h && w <= 3 * ht && leftEmpty && rightEmpty) ++dots;
                if (w >= 2 * ht) ++wide;
            }
            // Our shape rule: all dots -> dots; all at least twice as wide as tall -> hyphens
            // when they stand clear of the base line, underscores when they sit on it.
            const int count = j - i + 1;
            const bool onBase = std::abs(l.bottom - m_base) * 4 <= h;
            const bool lowDots = onBase || std::abs(l.bottom - m_base) * 3 <= h;
            if (dots == count && wide < count && lowDots) l.kind = LEADER_DOTS;
            else if (wide == count && !onBase) l.kind = LEADER_HYPHENS;
            else if (wide == count) l.kind = LEADER_UNDERSCORES;
            else l.kind = LEADER_OTHER;
            m_leaders.push_back(l);
            i = j + 1;
        } else {
            ++i;
        }
    }
}
