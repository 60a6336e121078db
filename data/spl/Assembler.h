// The text form of structural programs: modules of functions whose bodies are prefix
// bytecode spelled by the operation names of Operations.def, with named, typed locals (see
// README.md). Assemble turns source files into a program assembly, each module keeping its
// own text as its source and a source map of its statements, so that a traced run shows the
// program lines; Disassemble prints an assembly back in the same form.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "lumen/Spl/StructCode.h"
#include "platform/Marrow/Object.h"
#include "platform/Spl/ProgramAssembly.h"

namespace SplAsm {

struct CSourceFile {
    std::string name;  // as error messages give it
    std::string text;  // UTF-8
};

// A fault in a source file: "file:line: message".
class CSyntaxError : public std::runtime_error {
public:
    CSyntaxError(const std::string& file, int line, const std::string& message)
        : std::runtime_error(file + ":" + std::to_string(line) + ": " + message), m_file(file), m_line(line) {}
    const std::string& File() const noexcept { return m_file; }
    int Line() const noexcept { return m_line; }

private:
    std::string m_file;
    int m_line;
};

// The modules of every file, in file order, in one assembly (not yet verified). A call may
// name a function of any module of the files. The modules' table lines go into tables when
// given: patterns sorted by grapheme and variant, differential codes by pair, listed modules
// in file order.
Mrw::CPtr<Spl::CProgramAssembly> Assemble(const std::vector<CSourceFile>& files, CStructCodeTables* tables = nullptr);

// The text of every module of assembly with its table lines; assembling it gives the same code
// and tables. Code that does not follow the operation table is an error (std::runtime_error).
std::string Disassemble(Spl::CProgramAssembly& assembly, const CStructCodeTables& tables = {});

// Verifies assembly (ERR_BAD_ARCHIVE naming fileName when a function is refused) and gives the
// standard patterns file that holds it with the tables.
std::vector<uint8_t> WriteStructCode(Spl::CProgramAssembly& assembly, const std::u16string& fileName,
                                     const CStructCodeTables& tables = {});

}  // namespace SplAsm
