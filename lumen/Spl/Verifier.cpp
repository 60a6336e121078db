// The verifier of structural program code.
#include "lumen/Spl/Verifier.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "lumen/Spl/OperationLibrary.h"
#include "lumen/Spl/OperationTable.h"

namespace Spl {

namespace {

template <std::size_t... T>
constexpr std::array<int8_t, kLanguageTypeCount + 1> MakeClassTable(std::index_sequence<T...>) {
    return {-1, int8_t(kVariablePool<TValue<int(T) + 1>>)...};
}
// The variable class of each language type.
constexpr auto kClassOf = MakeClassTable(std::make_index_sequence<kLanguageTypeCount>());

struct CRefusal {};

struct CCall {
    int32_t module;
    int32_t function;
};

// The walk of one function's code.
class CFunctionWalk {
public:
    CFunctionWalk(const CProgramAssembly& assembly, const CProgramAssembly::CFunction& f)
        : m_assembly(assembly), m_code(f.code.data()), m_length(int32_t(f.code.size())) {
        for (int32_t t : f.parameterTypes) m_slots.push_back(kClassOf[size_t(t)]);
    }

    void Body() {
        int32_t pc = 0;
        while (pc < m_length) Node(0, pc, m_length, 0);
    }
    int64_t Nodes() const { return m_nodes; }
    const std::vector<CCall>& Calls() const { return m_calls; }

private:
    [[noreturn]] static void Refuse() { throw CRefusal{}; }

    uint32_t Operand(int32_t& pc, int32_t limit) const {
        if (pc >= limit) Refuse();
        const uint8_t b = m_code[pc++];
        if (b != 0xFF) return b;
        if (limit - pc < 4) Refuse();
        uint32_t v;
        std::memcpy(&v, m_code + pc, 4);
        pc += 4;
        return v;
    }

    static int TypeOf(std::string_view token, int group) {
        if (token.size() < 2) Refuse();
        if (token[1] == 'T') return group;
        int t = 0;
        for (char c : token.substr(1)) t = t * 10 + (c - '0');
        return t;
    }

    void Node(int group, int32_t& pc, int32_t limit, int depth) {
        if (depth > CVerifierBounds::kMaxNesting || ++m_nodes > CVerifierBounds::kMaxRunNodes) Refuse();
        const COperationRow* row = FindRow(group, Operand(pc, limit));
        if (row == nullptr || !row->IsBuilt()) Refuse();
        std::vector<std::string_view> tokens;
        for (std::string_view ops = row->operands; !ops.empty();) {
            const size_t space = ops.find(' ');
            tokens.push_back(ops.substr(0, space));
            ops = space == std::string_view::npos ? std::string_view() : ops.substr(space + 1);
        }
        if (!tokens.empty() && tokens[0][0] == 'H') {
            Header(*row, group, tokens, pc, limit, depth);
            return;
        }
        for (std::string_view token : tokens) Operands(token, group, pc, limit, depth);
    }

    void Operands(std::string_view token, int group, int32_t& pc, int32_t limit, int depth) {
        switch (token[0]) {
            case 'E': Node(TypeOf(token, group), pc, limit, depth + 1); break;
            case 'X': Node(0, pc, limit, depth + 1); break;
            case 'S': {
                const uint32_t slot = Operand(pc, limit);
                if (slot >= m_slots.size() || m_slots[slot] != kClassOf[size_t(TypeOf(token, group))]) Refuse();
                break;
            }
            case 'V': m_slots.push_back(kClassOf[size_t(TypeOf(token, group))]); break;
            case 'I': Operand(pc, limit); break;
            case 'U':
                for (;;) {
                    if (limit - pc < 2) Refuse();
                    const bool end = m_code[pc] == 0 && m_code[pc + 1] == 0;
                    pc += 2;
                    if (end) break;
                }
                break;
            case 'D':
                if (limit - pc < 8) Refuse();
                pc += 8;
                break;
            case 'C': Call(group, pc, limit, depth); break;
            default: Refuse();
        }
    }

    void Call(int group, int32_t& pc, int32_t limit, int depth) {
        const uint32_t m = Operand(pc, limit);
        const uint32_t f = Operand(pc, limit);
        if (m >= uint32_t(m_assembly.GetModuleCount()) || f >= uint32_t(m_assembly.GetFunctionCount(int32_t(m))))
            Refuse();
        const CProgramAssembly::CFunction& callee = m_assembly.GetFunction(int32_t(m), int32_t(f));
        if (group != 0 && kClassOf[size_t(callee.resultType)] != kClassOf[size_t(group)]) Refuse();
        for (int32_t p : callee.parameterTypes) Node(p, pc, limit, depth + 1);
        m_calls.push_back({int32_t(m), int32_t(f)});
    }

    // A node reached through an offset header: its children lie after the header and before
    // the node's end, which is where the walk goes on. The two value parts of a conditional
    // are alternatives, so they must leave the same variables.
    void Header(const COperationRow& row, int group, const std::vector<std::string_view>& tokens,
                int32_t& pc, int32_t limit, int depth) {
        const int n = TypeOf(tokens[0], 0);
        if (n < 1 || n > 8 || int(tokens.size()) != n || limit - pc < 4 * n) Refuse();
        const int32_t h = pc;
        int32_t offsets[8];
        for (int k = 0; k < n; ++k) std::memcpy(&offsets[k], m_code + h + 4 * k, 4);
        const int64_t end = int64_t(h) + offsets[0];
        const int64_t first = int64_t(h) + 4 * n;
        if (end <= first || end > limit) Refuse();
        auto child = [&](int k) {
            const int64_t at = int64_t(h) + offsets[k];
            if (at < first || at >= end) Refuse();
            int32_t cpc = int32_t(at);
            Operands(tokens[size_t(k)], group, cpc, int32_t(end), depth);
        };
        if (row.name == "Conditional") {
            child(1);
            const std::vector<int8_t> before = m_slots;
            child(2);
            std::vector<int8_t> afterThen = std::exchange(m_slots, before);
            child(3);
            if (m_slots != afterThen) Refuse();
        } else {
            for (int k = 1; k < n; ++k) child(k);
        }
        pc = int32_t(end);
    }

    const CProgramAssembly& m_assembly;
    const uint8_t* m_code;
    int32_t m_length;
    std::vector<int8_t> m_slots;
    std::vector<CCall> m_calls;
    int64_t m_nodes = 0;
};

struct CFunctionInfo {
    int64_t nodes = 0;
    std::vector<CCall> calls;
    int state = 0;  // 0 not reached, 1 on the current path, 2 done
    int64_t cost = 0;
};

class CCallGraph {
public:
    explicit CCallGraph(std::vector<std::vector<CFunctionInfo>>& info) : m_info(info) {}

    int64_t Cost(int32_t m, int32_t f, int depth) {
        CFunctionInfo& fi = m_info[size_t(m)][size_t(f)];
        if (fi.state == 2) return fi.cost;
        if (fi.state == 1 || depth > CVerifierBounds::kMaxCallDepth) throw CRefusal{};
        fi.state = 1;
        int64_t cost = fi.nodes;
        for (const CCall& c : fi.calls) {
            cost += Cost(c.module, c.function, depth + 1);
            if (cost > CVerifierBounds::kMaxRunNodes) throw CRefusal{};
        }
        fi.state = 2;
        fi.cost = cost;
        return cost;
    }

private:
    std::vector<std::vector<CFunctionInfo>>& m_info;
};

}  // namespace

void VerifyAssembly(CProgramAssembly& assembly, const Mrw::CUnicodeString& fileName) {
    const int32_t modules = assembly.GetModuleCount();
    std::vector<std::vector<CFunctionInfo>> info(static_cast<size_t>(modules));
    try {
        for (int32_t m = 0; m < modules; ++m) {
            info[size_t(m)].resize(size_t(assembly.GetFunctionCount(m)));
            for (int32_t f = 0; f < assembly.GetFunctionCount(m); ++f) {
                CFunctionWalk walk(assembly, assembly.GetFunction(m, f));
                walk.Body();
                info[size_t(m)][size_t(f)].nodes = walk.Nodes();
                info[size_t(m)][size_t(f)].calls = walk.Calls();
            }
        }
        CCallGraph graph(info);
        for (int32_t m = 0; m < modules; ++m)
            for (int32_t f = 0; f < int32_t(info[size_t(m)].size()); ++f) graph.Cost(m, f, 0);
    } catch (const CRefusal&) {
        Mrw::GenerateCheck(Mrw::ERR_BAD_ARCHIVE, fileName);
    }
    for (int32_t m = 0; m < modules; ++m) assembly.SetVerified(m);
}

}  // namespace Spl
