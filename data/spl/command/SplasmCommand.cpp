// splasm: assembles structural program sources into a standard patterns file, or prints the
// programs of one back as source.
//
//   splasm -o OUT.spt FILE.spl...     assemble, verify and write
//   splasm --disassemble FILE.spt     print the programs of a patterns file
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "data/spl/Assembler.h"
#include "lumen/Spl/StructCode.h"
#include "platform/Marrow/Exception.h"
#include "platform/Spl/ProgramAssembly.h"

namespace {

// Usage text goes to stderr, because stdout carries the source that --disassemble prints. The
// result 2 tells a malformed command line apart from a run that failed, for which main returns 1.
int Usage() {
    std::fprintf(stderr, "usage: splasm -o OUT.spt FILE.spl...\n       splasm --disassemble FILE.spt\n");
    return 2;
}

int Disassemble(const std::string& path) {
    Spl::RegisterProgramAssembly();
    CStructCode code(u"Normal", Mrw::CUnicodeString::FromUtf8(path));
    // The pointer form of the cast gives null for an assembly of another class instead of throwing
    // std::bad_cast, so the failure carries a message of our own, which main prints.
    auto* assembly = dynamic_cast<Spl::CProgramAssembly*>(&code.Assembly());
    if (assembly == nullptr) throw std::runtime_error("the patterns file's assembly is not ours");
    std::cout << SplAsm::Disassemble(*assembly, code.Describe());
    return 0;
}

int Assemble(const std::string& out, const std::vector<std::string>& inputs) {
    std::vector<SplAsm::CSourceFile> files;
    for (const std::string& path : inputs) {
        // Binary mode hands the assembler the source bytes without newline translation.
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + path);
        std::ostringstream text;
        text << in.rdbuf();
        files.push_back({path, text.str()});
    }
    CStructCodeTables tables;
    const auto assembly = SplAsm::Assemble(files, &tables);
    std::vector<uint8_t> bytes;
    try {
        bytes = SplAsm::WriteStructCode(*assembly, std::u16string(Mrw::CUnicodeString::FromUtf8(out).View()), tables);
    } catch (const Mrw::CErrorException& e) {
        throw std::runtime_error("the verifier refused the programs: " + e.GetMessageText().ToUtf8());
    }
    // The bytes go to a sibling file that is renamed at the end, so a failed write leaves an
    // existing OUT.spt as it was. Both names share a directory, which keeps the rename within one
    // file system.
    const std::string temp = out + ".part";
    {
        // The inner block closes the stream before the rename below.
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Flushing here brings out a failed write, such as a full disk, while it can still be
        // reported; the stream's destructor would drop the error.
        if (!file.flush()) throw std::runtime_error("cannot write " + temp);
    }
    if (std::rename(temp.c_str(), out.c_str()) != 0) throw std::runtime_error("cannot write " + out);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 2 && args[0] == "--disassemble") return Disassemble(args[1]);
        // At least one source is required: "-o a.spt" alone makes two arguments and falls through
        // to Usage.
        if (args.size() >= 3 && args[0] == "-o") return Assemble(args[1], {args.begin() + 2, args.end()});
        return Usage();
    } catch (const SplAsm::CSyntaxError& e) {
        std::fprintf(stderr, "splasm: %s\n", e.what());
    } catch (const Mrw::CException& e) {
        std::fprintf(stderr, "splasm: %s\n", e.GetMessageText().ToUtf8().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "splasm: %s\n", e.what());
    }
    return 1;
}
