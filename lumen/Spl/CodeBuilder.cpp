// The bytecode builder.
#include "lumen/Spl/CodeBuilder.h"

#include <cstring>

#include "lumen/Spl/OperationTable.h"
#include "platform/Marrow/Exception.h"

namespace Spl {

CCodeBuilder& CCodeBuilder::Op(int group, std::string_view name) {
    const int slot = FindSlot(group, name);
    if (slot < 0) Mrw::GenerateInternalError("SplCodeBuilder", __LINE__);
    return Operand(uint32_t(slot));
}

CCodeBuilder& CCodeBuilder::Statement(std::string_view name, std::string_view operands) {
    return Op(0, name, operands);
}

CCodeBuilder& CCodeBuilder::Op(int group, std::string_view name, std::string_view operands) {
    for (const COperationRow& row : kOperationRows)
        if (row.group == group && row.name == name && row.operands == operands)
            return Operand(uint32_t(row.slot));
    Mrw::GenerateInternalError("SplCodeBuilder", __LINE__);
}

CCodeBuilder& CCodeBuilder::Declare(int type) {
    return Statement("Declare", "V" + std::to_string(type));
}

CCodeBuilder& CCodeBuilder::Assign(int type) {
    const std::string t = std::to_string(type);
    return Statement("Assign", "E" + t + " S" + t);
}

CCodeBuilder& CCodeBuilder::Operand(uint32_t value) {
    if (value < 255) {
        m_code.push_back(uint8_t(value));
        return *this;
    }
    m_code.push_back(0xFF);
    for (int i = 0; i < 4; ++i) m_code.push_back(uint8_t(value >> (8 * i)));
    return *this;
}

CCodeBuilder& CCodeBuilder::Units(std::u16string_view text) {
    for (char16_t u : text) {
        m_code.push_back(uint8_t(u));
        m_code.push_back(uint8_t(u >> 8));
    }
    m_code.push_back(0);
    m_code.push_back(0);
    return *this;
}

CCodeBuilder& CCodeBuilder::Double(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; ++i) m_code.push_back(uint8_t(bits >> (8 * i)));
    return *this;
}

CCodeBuilder& CCodeBuilder::Bytes(std::initializer_list<uint8_t> bytes) {
    m_code.insert(m_code.end(), bytes);
    return *this;
}

int CCodeBuilder::Header(int n) {
    const int h = Size();
    m_code.resize(m_code.size() + size_t(4 * n), 0);
    return h;
}

CCodeBuilder& CCodeBuilder::Mark(int h, int k) { return SetOffset(h, k, Size() - h); }

CCodeBuilder& CCodeBuilder::SetOffset(int h, int k, int32_t offset) {
    if (h < 0 || size_t(h + 4 * k + 4) > m_code.size()) Mrw::GenerateInternalError("SplCodeBuilder", __LINE__);
    for (int i = 0; i < 4; ++i) m_code[size_t(h + 4 * k + i)] = uint8_t(uint32_t(offset) >> (8 * i));
    return *this;
}

}  // namespace Spl
