// The error the command-line host reports to its user: one line of text, no identifier.
#pragma once

#include <stdexcept>
#include <string>

// Raised for input the host cannot use (a file that is missing, empty, a folder, not an
// image, of an unsupported kind) and for output it cannot write. main prints what() and
// exits non-zero.
class CHostError : public std::runtime_error {
public:
    explicit CHostError(const std::string& text) : std::runtime_error(text) {}
};
