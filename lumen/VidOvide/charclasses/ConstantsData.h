// The name-list files of data/constants as compiled into the library, in build order.
#pragma once

#include <cstddef>
#include <string_view>

namespace Lumen::ConstantsData {

struct SDataFile {
    const char* name;  // the file name without its folder ("characters.txt")
    const unsigned char* bytes;
    size_t size;

    std::string_view Text() const { return {reinterpret_cast<const char*>(bytes), size}; }
};

// Generated at build time (ConstantsData.cpp in the build folder).
extern const SDataFile kFiles[];
extern const int kFileCount;

}  // namespace Lumen::ConstantsData
