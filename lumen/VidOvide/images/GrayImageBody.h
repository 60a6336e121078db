// Gray image body: one byte a pixel, rows of width bytes one after another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Marrow/Object.h"

class CGrayImageBody : public Mrw::CFastObject {
public:
    // byteSize pixel bytes, zeroed; the caller sets width, height and resolution.
    static CGrayImageBody* Create(int byteSize) {
        MRW_ASSERT(byteSize >= 0);
        auto* body = new CGrayImageBody;
        body->m_pixels.assign(size_t(byteSize), 0);
        return body;
    }
    int width = 0;       // bytes a row
    int height = 0;      // rows
    int resolution = 0;  // dots per inch
    int ByteSize() const { return int(m_pixels.size()); }
    uint8_t* Pixels() { return m_pixels.data(); }
    const uint8_t* Pixels() const { return m_pixels.data(); }

private:
    std::vector<uint8_t> m_pixels;
};
