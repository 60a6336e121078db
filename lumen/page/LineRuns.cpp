#include "lumen/page/LineRuns.h"

std::vector<std::vector<LineRun>> ReadRowRuns(const CRLEImage& image) {
    std::vector<std::vector<LineRun>> rows(size_t(image.GetHeight()));
    const uint32_t* p = image.GetRunData();
    for (auto& row : rows) {
        for (; *p != RLE_LINE_END; ++p) row.emplace_back(RLEStart(*p), RLEEnd(*p));
        ++p;
    }
    return rows;
}

void ColumnProfiles(const CRLEImage& image, std::vector<int16_t>& count, std::vector<int16_t>& top,
                    std::vector<int16_t>& bottom) {
    const int w = image.GetWidth();
    count.assign(size_t(w), 0);
    top.assign(size_t(w), 0);
    bottom.assign(size_t(w), 0);
    const auto rows = ReadRowRuns(image);
    for (int y = 0; y < int(rows.size()); ++y)
        for (const LineRun& r : rows[size_t(y)])
            for (int x = std::max(0, r.first); x < std::min(w, r.second); ++x) {
                if (count[size_t(x)]++ == 0) top[size_t(x)] = int16_t(y);
                bottom[size_t(x)] = int16_t(y + 1);
            }
}
