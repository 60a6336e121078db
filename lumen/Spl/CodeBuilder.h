// A builder of structural program bytecode by the names of Operations.def, for tests and for
// the tools that write programs. It writes what it is told; only the entry names are checked
// (an entry the group lacks is an internal error), so it also makes the malformed code that
// the verifier must refuse.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Spl {

class CCodeBuilder {
public:
    // The local opcode of entry name in group (a language type, or 0 for the statements).
    CCodeBuilder& Op(int group, std::string_view name);
    // The statement entry name whose operands are exactly operands ("E4" is the statement
    // form of a number, "V2" the declaration of an integer, "E2 S2" its assignment).
    CCodeBuilder& Statement(std::string_view name, std::string_view operands);
    // The entry of group named name whose operands are exactly operands (the comparisons of
    // one name differ by their operand types: "E2 E2", "E4 E4").
    CCodeBuilder& Op(int group, std::string_view name, std::string_view operands);
    CCodeBuilder& Declare(int type);
    // The assignment's opcode; the value expression and then Operand(slot) follow.
    CCodeBuilder& Assign(int type);
    CCodeBuilder& Load(int type, uint32_t slot) { return Op(type, "Load").Operand(slot); }
    CCodeBuilder& Call(int type, uint32_t module, uint32_t function) {
        return Op(type, "Call").Operand(module).Operand(function);
    }
    CCodeBuilder& CallProcedure(uint32_t module, uint32_t function) {
        return Op(0, "CallProcedure").Operand(module).Operand(function);
    }
    CCodeBuilder& Int(int32_t value) { return Op(2, "IntLiteral").Operand(uint32_t(value)); }
    CCodeBuilder& Text(std::u16string_view text) { return Op(1, "TextLiteral").Units(text); }
    CCodeBuilder& Number(double value) { return Op(4, "NumberLiteral").Double(value); }

    // The one-byte or escaped five-byte operand.
    CCodeBuilder& Operand(uint32_t value);
    // UTF-16LE units and the ending zero unit.
    CCodeBuilder& Units(std::u16string_view text);
    CCodeBuilder& Double(double value);
    CCodeBuilder& Bytes(std::initializer_list<uint8_t> bytes);
    // An offset header of n entries at the current position; answers its position.
    int Header(int n);
    // Sets entry k of the header at h to the current position (k = 0: the node's end).
    CCodeBuilder& Mark(int h, int k);
    CCodeBuilder& SetOffset(int h, int k, int32_t offset);

    const std::vector<uint8_t>& Code() const noexcept { return m_code; }
    int Size() const noexcept { return int(m_code.size()); }

private:
    std::vector<uint8_t> m_code;
};

}  // namespace Spl
