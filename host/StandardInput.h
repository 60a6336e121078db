// An image read from standard input (IMAGE "-"), a pipe included: its bytes are copied into a
// temporary file that the image readers open by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CRemoveOnSignal;

class CStandardInputFile {
public:
    // The most bytes read from standard input.
    static constexpr std::uint64_t MaxBytes = std::uint64_t(2) << 30;

    // Copies standard input to the end into a new file lumen-stdin-XXXXXX in $TMPDIR (else
    // /tmp), readable by the user alone. Raises CHostError when standard input is empty or
    // closed, holds more than MaxBytes, cannot be read, or the file cannot be made or
    // written; no file is left then.
    CStandardInputFile();
    // Removes the file; a signal meanwhile removes it too.
    ~CStandardInputFile();
    CStandardInputFile(const CStandardInputFile&) = delete;
    CStandardInputFile& operator=(const CStandardInputFile&) = delete;

    const std::string& Path() const noexcept { return m_path; }

private:
    std::string m_path;
    std::unique_ptr<CRemoveOnSignal> m_guard;
};
