// Runs the start-up benchmark and prints its figures: the time a host pays to load the module,
// create its first session and unload it, beside dlopen of an empty library. It fails only when
// the benchmark does not run or one of its cases reports an error, never on a time (times
// belong to the benchmark, and a loaded machine would make a timed test flaky).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The fields of one CSV line of the benchmark (no field of ours holds a comma or a quote).
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string f; std::getline(in, f, ',');) {
        if (f.size() >= 2 && f.front() == '"' && f.back() == '"') f = f.substr(1, f.size() - 2);
        fields.push_back(f);
    }
    return fields;
}

TEST(StartupTime, LoadFirstSessionUnload) {
    const std::string command = std::string(STARTUP_BENCH) + " --benchmark_format=csv 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr) << command;
    std::string output;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    ASSERT_EQ(pclose(pipe), 0) << output;

    std::istringstream lines(output);
    std::vector<std::string> header;
    std::map<std::string, std::vector<std::string>> rows;
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f = Fields(line);
        if (f.empty()) continue;
        if (f[0] == "name") {
            header = f;
        } else if (!header.empty()) {
            rows[f[0].substr(0, f[0].find('/'))] = f;
        }
    }
    ASSERT_FALSE(header.empty()) << output;
    auto column = [&](const char* name) {
        for (size_t i = 0; i < header.size(); ++i)
            if (header[i] == name) return i;
        ADD_FAILURE() << "no column " << name;
        return header.size();
    };
    const size_t realTime = column("real_time"), unit = column("time_unit"),
                 error = column("error_occurred"), message = column("error_message");
    for (const char* name : {"BM_DlopenEmptyLibrary", "BM_LoadFirstSessionUnload"}) {
        auto it = rows.find(name);
        ASSERT_NE(it, rows.end()) << name << " did not run:\n" << output;
        const std::vector<std::string>& f = it->second;
        if (error < f.size()) {
            EXPECT_NE(f[error], "true") << name << ": " << f.at(message);
        }
        ASSERT_LT(std::max(realTime, unit), f.size()) << name;
        std::printf("%s: %s %s\n", name, f[realTime].c_str(), f[unit].c_str());
        RecordProperty(name, f[realTime] + " " + f[unit]);
    }
}

}  // namespace
