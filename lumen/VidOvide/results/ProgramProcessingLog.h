// The program processing log: the entries that the interpretation log records while a
// structural program runs (executed statements with their source lines and variables, the
// lines passed over, the program's output), in a list that the caller of the run owns.
#pragma once

#include <cstdint>

#include "platform/Marrow/Array.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/UnicodeString.h"

// The kinds of entry that the interpretation log writes.
enum EProgramProcessingLogKind : int32_t {
    PPLK_PassedLines = 0,  // source lines between two statements, or before the end of a call
    PPLK_Output = 1,       // what the program printed since the previous entry
    PPLK_Statement = 4,    // the source lines of one executed statement, variables after it
};

class CProgramProcessingLogEntry : public virtual Mrw::IObject {
public:
    // depth is the call depth; 0 or below is an internal error.
    CProgramProcessingLogEntry(const Mrw::CUnicodeString& text, int32_t line, int32_t depth,
                               int32_t kind);
    ~CProgramProcessingLogEntry() override;

    // The program's variables after the statement (records of context analysis), in order.
    Mrw::CArray<Mrw::CPtr<Mrw::IObject>> variables;
    Mrw::CUnicodeString text;  // whole source lines, ending in "\r\n", or the output
    int32_t line;              // the entry's first source line
    int32_t depth;
    Mrw::CUnicodeString note1, note2;  // left empty by the interpretation log
    int32_t kind;
};

// Owned by the caller of a program run; the interpretation log only appends to it.
using CProgramProcessingLog = Mrw::CArray<Mrw::CPtr<CProgramProcessingLogEntry>>;
