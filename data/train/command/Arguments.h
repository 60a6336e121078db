// The few option forms the data tools take: --name value, comma lists and numbers.
#pragma once

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace LumenTrain {

// Holds a command line as a map from option name to text, filled once by the constructor and
// converted only when a value is asked for. A malformed number therefore goes unnoticed until
// Number is called for it. An option given twice keeps its last value. Bad input ends the process
// with status 2 through Usage, so callers have no error to handle.
class CArguments {
public:
    // Exits with usage when an argument is not "--name value" or names an option not allowed.
    CArguments(int argc, char** argv, const std::vector<std::string>& allowed, const char* usage) : m_usage(usage) {
        for (int i = 1; i < argc; i += 2) {
            std::string name = argv[i];
            bool known = false;
            for (const auto& a : allowed) known |= name == "--" + a;
            // Usage doesn't return, so the line below can rely on a value being there and on the
            // two leading dashes.
            if (!known || i + 1 >= argc) Usage();
            m_values[name.substr(2)] = argv[i + 1];
        }
    }
    std::string Text(const std::string& name, const std::string& fallback) const {
        auto it = m_values.find(name);
        return it == m_values.end() ? fallback : it->second;
    }
    std::vector<std::string> List(const std::string& name, const std::string& fallback) const {
        std::vector<std::string> out;
        std::string text = Text(name, fallback), item;
        // Empty items are dropped: "10,,12" gives 10 and 12. After the last item find answers
        // npos, which min cuts to the text's size, so start moves past it and the loop ends.
        for (size_t start = 0; start <= text.size();) {
            const size_t end = std::min(text.find(',', start), text.size());
            if (end > start) out.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }
    double Number(const std::string& name, double fallback) const {
        auto it = m_values.find(name);
        if (it == m_values.end()) return fallback;
        return Parse(it->second);
    }
    double Parse(const std::string& text) const {
        double v = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // The whole text must be a number: "12pt" stops after 12 and empty text doesn't parse, so
        // both end in Usage.
        if (ec != std::errc() || end != text.data() + text.size()) Usage();
        return v;
    }
    [[noreturn]] void Usage() const {
        std::fputs(m_usage, stderr);
        std::exit(2);
    }

private:
    // Not copied, so the text must outlive this object.
    const char* m_usage;
    std::map<std::string, std::string> m_values;
};

}  // namespace LumenTrain
