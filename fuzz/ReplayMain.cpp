// Runs a fuzz target on every file of a folder, in name order, the way the fuzzer would run
// it on one input: the test fails when the folder is missing or empty, when the target
// answers other than 0, or when an exception leaves it (the file is named).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder of inputs>\n", argv[0]);
        return 2;
    }
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(argv[1], error))
        if (e.is_regular_file()) files.push_back(e.path());
    if (error || files.empty()) {
        std::fprintf(stderr, "%s: no inputs (%s)\n", argv[1],
                     error ? error.message().c_str() : "the folder is empty");
        return 1;
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "%s: cannot be read\n", file.c_str());
            return 1;
        }
        std::printf("%s (%zu bytes)\n", file.filename().c_str(), bytes.size());
        std::fflush(stdout);
        try {
            // A copy of exactly the input's size, so that a read past its end is caught
            // by the sanitizers as the fuzzer would catch it.
            std::vector<uint8_t> exact(bytes);
            if (LLVMFuzzerTestOneInput(exact.data(), exact.size()) != 0) {
                std::fprintf(stderr, "%s: the target answered non-zero\n", file.c_str());
                return 1;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", file.c_str(), e.what());
            return 1;
        } catch (...) {
            std::fprintf(stderr, "%s: an exception left the target\n", file.c_str());
            return 1;
        }
    }
    std::printf("%zu inputs replayed\n", files.size());
    return 0;
}
