// Helpers of the classifier tests: a scratch folder per process and the error id of a call.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Marrow/Exception.h"
#include "platform/Marrow/UnicodeString.h"

namespace classifiers_test {

// A folder of its own for the test process, removed with everything in it afterwards.
class CScratchFolder {
public:
    explicit CScratchFolder(const char* name)
        : m_path(std::filesystem::temp_directory_path() /
                 (std::string("lumen_") + name + "_" + std::to_string(getpid()))) {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~CScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::filesystem::path operator/(const std::string& file) const { return m_path / file; }

private:
    std::filesystem::path m_path;
};

inline Mrw::CUnicodeString U(const std::filesystem::path& p) { return Mrw::CUnicodeString::FromUtf8(p.string()); }

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
inline void WriteBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The id of the system's error that call raises; "" when it raises none, "internal" for an
// internal error, "system" for a failed system call.
inline std::string ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Mrw::CErrorException& e) {
        return e.Id().ToUtf8();
    } catch (const Mrw::CInternalError&) {
        return "internal";
    } catch (const Mrw::CLastErrorException&) {
        return "system";
    }
    return "";
}

}  // namespace classifiers_test

#include "lumen/VidOvide/images/RLEImage.h"

namespace classifiers_test {

// An image from rows of '#' (black) and '.' (white), all of one width.
inline CRLEImage MakeImage(const std::vector<std::string>& rows) {
    std::vector<uint32_t> words;
    const int width = rows.empty() ? 1 : int(rows[0].size());
    for (const std::string& row : rows) {
        for (int x = 0; x < width;) {
            if (row[size_t(x)] != '#') {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && row[size_t(x)] == '#') ++x;
            words.push_back(uint32_t(start) | (uint32_t(x) << 16));
        }
        words.push_back(0xFFFF7FFFu);
    }
    return CRLEImage::FromRunWords(width, int(rows.size()), words.data(), words.size());
}

}  // namespace classifiers_test
