// The prepared form of structural programs: the decoder, which reads the bytecode exactly as
// the interpreter's handlers do and gives up wherever they could stop with an error, and the
// node evaluations.
#include "lumen/Spl/PreparedCode.h"

#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "lumen/Spl/InterpreterVariable.h"
#include "lumen/Spl/OperationTable.h"

namespace Spl {

namespace {

// Slots of one prepared frame: arguments, then locals. A function needing more is interpreted.
constexpr int kMaxSlots = 64;
// Nesting of the decoder's own recursion, and nodes a function may decode into for each byte
// of its code (parts reached twice through their offsets are decoded twice).
constexpr int kMaxNesting = 1000;
constexpr int64_t kNodesPerByte = 4;

enum ESlotClass : uint8_t { kIntClass, kBoolClass };

struct CSlot {
    int32_t value;
    bool defined;
};

struct CFrame {
    CSlot slots[kMaxSlots];
    int32_t declared;  // slots declared so far, the arguments included
};

struct CNode;
using TEval = int32_t (*)(const CNode&, CFrame&);

// A part of a node: another node, or a variable read or a literal held in place (the
// parent's evaluation knows which, by its template arguments).
enum EKind : uint8_t { kNode, kSlot, kLiteral };
union CChild {
    const CNode* node;
    int32_t leaf;
};
struct CRef {
    EKind kind = kNode;
    CChild child{};
};

struct CFunctionForm;

struct CNode {
    TEval eval = nullptr;
    CChild a{}, b{}, c{};
    int32_t operand = 0;  // a slot
    const CFunctionForm* callee = nullptr;
    const CRef* arguments = nullptr;
    std::optional<CRef> assigned;  // of an assignment, for the decoder
};

struct CCallSite {
    int32_t callee;
    ESlotClass result;
};

struct CFunctionForm {
    bool decodable = true;  // its parameters are integers and bools (types 2 and 3)
    bool prepared = false;
    int32_t parameters = 0;
    std::vector<ESlotClass> classes;  // of every slot, in declaration order
    // The body's statements but its own declarations, each with the count of slots declared
    // before it.
    std::vector<const CNode*> statements;
    std::vector<int32_t> declaredBefore;
    std::deque<CNode> nodes;
    std::deque<std::vector<CRef>> argumentLists;
    std::vector<CCallSite> calls;
};

class CPreparedFunctions final : public CPreparedModule {
public:
    std::vector<CFunctionForm> functions;
};

[[noreturn]] void RaiseUndefined() { Mrw::GenerateInternalError("SplInterpreterStack", 190); }

inline int32_t Run(const CNode* n, CFrame& f) { return n->eval(*n, f); }

template <EKind K>
[[gnu::always_inline]] inline int32_t Value(CChild c, CFrame& f) {
    if constexpr (K == kNode) {
        return Run(c.node, f);
    } else if constexpr (K == kSlot) {
        const CSlot& s = f.slots[c.leaf];
        if (!s.defined) [[unlikely]]
            RaiseUndefined();
        return s.value;
    } else {
        return c.leaf;
    }
}

int32_t ValueOf(const CRef& r, CFrame& f) {
    switch (r.kind) {
    case kNode:
        return Value<kNode>(r.child, f);
    case kSlot:
        return Value<kSlot>(r.child, f);
    default:
        return Value<kLiteral>(r.child, f);
    }
}

template <EKind A, EKind B, EKind C>
int32_t ConditionalValue(const CNode& n, CFrame& f) {
    return Value<A>(n.a, f) ? Value<B>(n.b, f) : Value<C>(n.c, f);
}
// The statement is part b, the value part a.
template <EKind V>
int32_t BlockValue(const CNode& n, CFrame& f) {
    Run(n.b.node, f);
    return Value<V>(n.a, f);
}
template <EKind A>
int32_t Not(const CNode& n, CFrame& f) {
    return !Value<A>(n.a, f);
}
template <EKind A, EKind B>
int32_t And(const CNode& n, CFrame& f) {
    return Value<A>(n.a, f) && Value<B>(n.b, f);
}
template <EKind A, EKind B>
int32_t Or(const CNode& n, CFrame& f) {
    return Value<A>(n.a, f) || Value<B>(n.b, f);
}

enum ERelation { kLess, kGreater, kLessOrEqual, kGreaterOrEqual, kEqual, kNotEqual };

// Both operands in order, then the relation.
template <ERelation R, EKind A, EKind B>
int32_t Compare(const CNode& n, CFrame& f) {
    const int32_t x = Value<A>(n.a, f);
    const int32_t y = Value<B>(n.b, f);
    if constexpr (R == kLess) return x < y;
    if constexpr (R == kGreater) return x > y;
    if constexpr (R == kLessOrEqual) return x <= y;
    if constexpr (R == kGreaterOrEqual) return x >= y;
    if constexpr (R == kEqual) return x == y;
    if constexpr (R == kNotEqual) return x != y;
}

// A block whose statement is an assignment, in one node: the assigned value is part b, the
// slot the operand, the block's value part a.
template <EKind V, EKind S>
int32_t AssignThenValue(const CNode& n, CFrame& f) {
    const int32_t assigned = Value<S>(n.b, f);
    f.slots[n.operand] = {assigned, true};
    return Value<V>(n.a, f);
}

int32_t Nothing(const CNode&, CFrame&) { return 0; }
int32_t Sequence(const CNode& n, CFrame& f) {
    Run(n.a.node, f);
    Run(n.b.node, f);
    return 0;
}
int32_t Declare(const CNode& n, CFrame& f) {
    f.slots[n.operand] = {0, false};
    f.declared = n.operand + 1;
    return 0;
}
template <EKind V>
int32_t Assign(const CNode& n, CFrame& f) {
    const int32_t value = Value<V>(n.a, f);
    f.slots[n.operand] = {value, true};
    return 0;
}

// The evaluation of template F for the kinds of its parts, chosen at decoding.
template <int N, EKind... K, class Make>
TEval Pick(const EKind* kinds, Make make) {
    if constexpr (sizeof...(K) == N) {
        return make.template operator()<K...>();
    } else {
        switch (kinds[sizeof...(K)]) {
        case kNode:
            return Pick<N, K..., kNode>(kinds, make);
        case kSlot:
            return Pick<N, K..., kSlot>(kinds, make);
        default:
            return Pick<N, K..., kLiteral>(kinds, make);
        }
    }
}

template <ERelation R>
TEval CompareFor(const EKind* kinds) {
    return Pick<2>(kinds, []<EKind... K>() { return &Compare<R, K...>; });
}

// The body with every local undefined to start; the declarations it holds itself run where
// they stand.
void RunBody(const CFunctionForm& form, CFrame& f) {
    for (size_t i = size_t(form.parameters); i < form.classes.size(); ++i) f.slots[i] = {0, false};
    const size_t n = form.statements.size();
    for (size_t i = 0; i < n; ++i) {
        f.declared = form.declaredBefore[i];
        Run(form.statements[i], f);
    }
    f.declared = int32_t(form.classes.size());
}

// The arguments in order into a new frame, the callee's body, and the variable just above
// the arguments, which must be defined.
int32_t Call(const CNode& n, CFrame& f) {
    const CFunctionForm& callee = *n.callee;
    CFrame g;
    for (int32_t i = 0; i < callee.parameters; ++i) g.slots[i] = {ValueOf(n.arguments[i], f), true};
    RunBody(callee, g);
    const CSlot& result = g.slots[callee.parameters];
    if (!result.defined) RaiseUndefined();
    return result.value;
}

// Thrown by the decoder where the interpreter could fail or the form has no node: the
// function is left to the interpreter.
struct CNotPrepared {};

// The class of the variables of language type t, when prepared frames hold it.
bool SlotClassOf(int32_t t, ESlotClass& c) {
    if (t == 2 || (t >= 6 && t <= 9)) {
        c = kIntClass;
        return true;
    }
    if (t == 3 || t == 25) {
        c = kBoolClass;
        return true;
    }
    return false;
}

class CDecoder {
public:
    CDecoder(const uint8_t* code, int32_t length, CFunctionForm& form, std::vector<CFunctionForm>& all,
             int32_t moduleIndex, bool hasAssembly)
        : m_code(code), m_length(length), m_form(form), m_all(all), m_module(moduleIndex),
          m_hasAssembly(hasAssembly), m_nodeBudget(kNodesPerByte * length + 16) {}

    void Body() {
        while (m_pc < m_length) {
            const int32_t start = m_pc;
            const int32_t declared = int32_t(m_form.classes.size());
            const CNode* statement = Statement(false);
            if (m_pc <= start) Fail();  // a jump back would run the code again
            if (statement->eval == &Declare) continue;  // the body's start declares it
            m_form.statements.push_back(statement);
            m_form.declaredBefore.push_back(declared);
        }
    }

private:
    [[noreturn]] static void Fail() { throw CNotPrepared{}; }

    // As the program state reads an operand.
    uint32_t Operand() {
        if (m_pc < 0 || m_pc >= m_length) Fail();
        const uint8_t b = m_code[m_pc++];
        if (b != 0xFF) return b;
        if (m_length - m_pc < 4) Fail();
        const uint8_t* p = m_code + m_pc;
        m_pc += 4;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    // Header h plus its offset k, as the handlers jump there.
    int32_t Target(int32_t h, int k) const {
        const int32_t at = h + 4 * k;
        if (h < 0 || at < h || m_length - at < 4) Fail();
        const uint8_t* p = m_code + at;
        const int32_t offset = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        const int64_t target = int64_t(h) + offset;
        if (target < 0 || target > m_length) Fail();
        return int32_t(target);
    }

    CNode& Make() {
        if (--m_nodeBudget < 0) Fail();
        return m_form.nodes.emplace_back();
    }
    static CRef Node(const CNode& n) {
        CRef r;
        r.child.node = &n;
        return r;
    }
    static CRef Leaf(EKind kind, int32_t leaf) {
        CRef r;
        r.kind = kind;
        r.child.leaf = leaf;
        return r;
    }

    // Part k of the construct whose header is at h, with the counter back at h afterwards.
    CRef Child(int32_t h, int k, int group) {
        m_pc = Target(h, k);
        const CRef r = Expression(group);
        m_pc = h;
        return r;
    }

    int32_t Slot(ESlotClass c) {
        const uint32_t slot = Operand();
        if (slot >= m_form.classes.size() || m_form.classes[slot] != c) Fail();
        return int32_t(slot);
    }

    struct CNesting {
        explicit CNesting(int& depth) : m_depth(depth) {
            if (++m_depth > kMaxNesting) Fail();
        }
        ~CNesting() { --m_depth; }
        int& m_depth;
    };

    // A node of parts refs, evaluated by make's instance for their kinds.
    template <class F, class... R>
    CNode& Compose(F make, const R&... refs) {
        const EKind kinds[] = {refs.kind...};
        CNode& n = Make();
        n.eval = Pick<int(sizeof...(R))>(kinds, make);
        CChild* parts[] = {&n.a, &n.b, &n.c};
        int i = 0;
        ((*parts[i++] = refs.child), ...);
        return n;
    }

    CRef Expression(int group) {
        const CNesting nesting(m_nesting);
        const COperationRow* row = FindRow(group, Operand());
        if (row == nullptr) Fail();
        const std::string_view name = row->name;
        const ESlotClass own = group == 2 ? kIntClass : kBoolClass;
        if (name == "Conditional") {
            const int32_t h = m_pc;
            const CRef condition = Child(h, 1, 3);
            const CRef then = Child(h, 2, group);
            const CRef otherwise = Child(h, 3, group);
            m_pc = Target(h, 0);
            return Node(Compose([]<EKind... K>() { return &ConditionalValue<K...>; }, condition, then, otherwise));
        }
        if (name == "Block") {
            const int32_t h = m_pc;
            m_pc = Target(h, 1);
            const CNode* statement = Statement(true);
            const CRef value = Child(h, 2, group);
            m_pc = Target(h, 0);
            if (statement->assigned.has_value()) {
                const CRef assigned = *statement->assigned;
                CNode& n = Compose([]<EKind... K>() { return &AssignThenValue<K...>; }, value, assigned);
                n.operand = statement->operand;
                return Node(n);
            }
            CNode& n = Compose([]<EKind... K>() { return &BlockValue<K...>; }, value);
            n.b.node = statement;
            return Node(n);
        }
        if (name == "Load") return Leaf(kSlot, Slot(own));
        if (name == "Call") return CallNode(own);
        if (group == 2) {
            if (name != "IntLiteral") Fail();
            return Leaf(kLiteral, int32_t(Operand()));
        }
        if (name == "Not") return Node(Compose([]<EKind... K>() { return &Not<K...>; }, Expression(3)));
        if (name == "And" || name == "Or") {
            const int32_t h = m_pc;
            const CRef left = Child(h, 1, 3);
            const CRef right = Child(h, 2, 3);
            m_pc = Target(h, 0);
            if (name == "And") return Node(Compose([]<EKind... K>() { return &And<K...>; }, left, right));
            return Node(Compose([]<EKind... K>() { return &Or<K...>; }, left, right));
        }
        if ((name == "True" || name == "False") && row->operands.empty()) return Leaf(kLiteral, name == "True");
        if (row->operands != "E2 E2") Fail();
        static constexpr std::pair<std::string_view, ERelation> kRelations[] = {
            {"Less", kLess},   {"Greater", kGreater}, {"LessOrEqual", kLessOrEqual}, {"GreaterOrEqual", kGreaterOrEqual},
            {"Equal", kEqual}, {"NotEqual", kNotEqual}};
        for (const auto& [relation, r] : kRelations)
            if (name == relation) {
                const CRef x = Expression(2);
                const CRef y = Expression(2);
                return Comparison(r, x, y);
            }
        Fail();
    }

    CRef Comparison(ERelation r, const CRef& x, const CRef& y) {
        const EKind kinds[] = {x.kind, y.kind};
        CNode& n = Make();
        switch (r) {
        case kLess: n.eval = CompareFor<kLess>(kinds); break;
        case kGreater: n.eval = CompareFor<kGreater>(kinds); break;
        case kLessOrEqual: n.eval = CompareFor<kLessOrEqual>(kinds); break;
        case kGreaterOrEqual: n.eval = CompareFor<kGreaterOrEqual>(kinds); break;
        case kEqual: n.eval = CompareFor<kEqual>(kinds); break;
        case kNotEqual: n.eval = CompareFor<kNotEqual>(kinds); break;
        }
        n.a = x.child;
        n.b = y.child;
        return Node(n);
    }

    // A function of this module whose parameters the frames hold; whether it runs prepared
    // with a result of the caller's class is settled once every function is decoded.
    CRef CallNode(ESlotClass result) {
        if (!m_hasAssembly || Operand() != uint32_t(m_module)) Fail();
        const uint32_t f = Operand();
        if (f >= m_all.size()) Fail();
        const CFunctionForm& callee = m_all[f];
        if (!callee.decodable) Fail();
        std::vector<CRef>& arguments = m_form.argumentLists.emplace_back();
        for (int32_t i = 0; i < callee.parameters; ++i)
            arguments.push_back(Expression(callee.classes[size_t(i)] == kIntClass ? 2 : 3));
        m_form.calls.push_back({int32_t(f), result});
        CNode& n = Make();
        n.eval = &Call;
        n.callee = &callee;
        n.arguments = arguments.data();
        return Node(n);
    }

    const CNode* Statement(bool inExpression) {
        const CNesting nesting(m_nesting);
        const COperationRow* row = FindRow(0, Operand());
        if (row == nullptr) Fail();
        const std::string_view name = row->name, operands = row->operands;
        CNode& n = Make();
        if (name == "EmptyStatement") {
            n.eval = &Nothing;
            return &n;
        }
        if (name == "BlockStatement") {
            const int32_t h = m_pc;
            n.eval = &Sequence;
            m_pc = Target(h, 1);
            n.a.node = Statement(inExpression);
            m_pc = Target(h, 2);
            n.b.node = Statement(inExpression);
            m_pc = Target(h, 0);
            return &n;
        }
        ESlotClass c;
        if (name == "Declare") {
            // Declarations inside an expression may run any number of times: interpreted.
            if (inExpression || operands.size() < 2 || !SlotClassOf(ParseType(operands), c)) Fail();
            if (m_form.classes.size() >= size_t(kMaxSlots)) Fail();
            n.eval = &Declare;
            n.operand = int32_t(m_form.classes.size());
            m_form.classes.push_back(c);
            return &n;
        }
        if (name == "Assign" && (operands == "E2 S2" || operands == "E3 S3")) {
            const int group = operands[1] - '0';
            const CRef value = Expression(group);
            n.eval = Pick<1>(&value.kind, []<EKind... K>() { return &Assign<K...>; });
            n.a = value.child;
            n.assigned = value;
            n.operand = Slot(group == 2 ? kIntClass : kBoolClass);
            return &n;
        }
        Fail();
    }

    static int32_t ParseType(std::string_view operands) {
        int32_t t = 0;
        for (size_t i = 1; i < operands.size() && operands[i] >= '0' && operands[i] <= '9'; ++i)
            t = 10 * t + (operands[i] - '0');
        return t;
    }

    const uint8_t* m_code;
    int32_t m_length;
    int32_t m_pc = 0;
    CFunctionForm& m_form;
    std::vector<CFunctionForm>& m_all;
    int32_t m_module;
    bool m_hasAssembly;
    int64_t m_nodeBudget;
    int m_nesting = 0;
};

template <class T>
CInterpreterVariable<T>* WritableOfClass(CInterpreterVariableBase& variable) {
    const std::type_info& type = typeid(variable);
    if (&type != &typeid(CInterpreterVariable<T>) && type != typeid(CInterpreterVariable<T>)) return nullptr;
    auto* v = static_cast<CInterpreterVariable<T>*>(&variable);
    return v->IsReadOnly() ? nullptr : v;
}

// Slot i pushed as the variable its declaration made, with the value it holds.
void PushSlot(const CFunctionForm& form, const CFrame& frame, CInterpreterStack& stack, int32_t i) {
    const CSlot& s = frame.slots[i];
    if (form.classes[size_t(i)] == kIntClass) {
        if (s.defined)
            stack.PushDefined<int32_t>(s.value);
        else
            stack.PushUndefined<int32_t>();
    } else {
        if (s.defined)
            stack.PushDefined<bool>(s.value != 0);
        else
            stack.PushUndefined<bool>();
    }
}

// The frame's arguments back into their variables, and its locals pushed as the interpreter
// would have declared them.
void WriteBack(const CFunctionForm& form, const CFrame& frame, CInterpreterStack& stack) {
    for (int32_t i = 0; i < form.parameters; ++i) {
        const CSlot& s = frame.slots[i];
        if (!s.defined) continue;
        if (form.classes[size_t(i)] == kIntClass)
            static_cast<CInterpreterVariable<int32_t>&>(stack[i]).Set(s.value);
        else
            static_cast<CInterpreterVariable<bool>&>(stack[i]).Set(s.value != 0);
    }
    for (int32_t i = form.parameters; i < frame.declared; ++i) PushSlot(form, frame, stack, i);
}

}  // namespace

CPreparedModule* PrepareModule(IModule& module, int32_t functionCount) {
    if (functionCount <= 0) return nullptr;
    auto prepared = std::make_unique<CPreparedFunctions>();
    std::vector<CFunctionForm>& all = prepared->functions;
    all.resize(size_t(functionCount));
    // Arguments are read through their parameter's own type: the frames take integers (2)
    // and bools (3).
    for (int32_t f = 0; f < functionCount; ++f) {
        CFunctionForm& form = all[size_t(f)];
        form.parameters = module.GetParameterCount(f);
        form.decodable = form.parameters >= 0 && form.parameters <= kMaxSlots;
        for (int32_t p = 0; p < form.parameters && form.decodable; ++p) {
            const int32_t t = module.GetParameterType(f, p);
            form.decodable = t == 2 || t == 3;
            form.classes.push_back(t == 2 ? kIntClass : kBoolClass);
        }
    }
    const bool hasAssembly = module.GetAssembly() != nullptr;
    for (int32_t f = 0; f < functionCount; ++f) {
        CFunctionForm& form = all[size_t(f)];
        if (!form.decodable) continue;
        const uint8_t* code = nullptr;
        int32_t length = 0;
        module.GetFunctionCode(f, code, length);
        if (length < 0 || (length > 0 && code == nullptr)) continue;
        CDecoder decoder(code, length, form, all, module.GetIndex(), hasAssembly);
        try {
            decoder.Body();
            form.prepared = true;
        } catch (const CNotPrepared&) {
            form.statements.clear();
            form.declaredBefore.clear();
            form.calls.clear();
            form.nodes.clear();
            form.argumentLists.clear();
        }
    }
    // A call runs prepared only into a prepared callee that leaves a variable of the caller's
    // class above its arguments; a caller of any other is interpreted, and so on up.
    for (bool changed = true; changed;) {
        changed = false;
        for (CFunctionForm& form : all) {
            if (!form.prepared) continue;
            for (const CCallSite& call : form.calls) {
                const CFunctionForm& callee = all[size_t(call.callee)];
                const size_t above = size_t(callee.parameters);
                if (!callee.prepared || callee.classes.size() <= above || callee.classes[above] != call.result) {
                    form.prepared = false;
                    changed = true;
                    break;
                }
            }
        }
    }
    return prepared.release();
}

bool IsPreparedFunction(const CPreparedModule& prepared, int32_t function) noexcept {
    const auto& all = static_cast<const CPreparedFunctions&>(prepared).functions;
    return function >= 0 && size_t(function) < all.size() && all[size_t(function)].prepared;
}

bool RunPrepared(const CPreparedModule& prepared, CProgramState& state) {
    const int32_t function = state.GetFunction();
    if (!IsPreparedFunction(prepared, function) || state.GetProgramCounter() != 0) return false;
    const CFunctionForm& form = static_cast<const CPreparedFunctions&>(prepared).functions[size_t(function)];
    CInterpreterStack& stack = state.GetStack();
    if (stack.GetCount() != form.parameters) return false;
    CFrame frame;
    for (int32_t i = 0; i < form.parameters; ++i) {
        CSlot& s = frame.slots[i];
        if (form.classes[size_t(i)] == kIntClass) {
            auto* v = WritableOfClass<int32_t>(stack[i]);
            if (v == nullptr) return false;
            s = {v->IsDefined() ? v->Get() : 0, v->IsDefined()};
        } else {
            auto* v = WritableOfClass<bool>(stack[i]);
            if (v == nullptr) return false;
            s = {v->IsDefined() ? int32_t(v->Get()) : 0, v->IsDefined()};
        }
    }
    if (state.IsResultOnly()) {
        RunBody(form, frame);
        const int32_t n = form.parameters;
        if (n < frame.declared) PushSlot(form, frame, stack, n);
    } else {
        try {
            RunBody(form, frame);
        } catch (...) {
            try {
                WriteBack(form, frame, stack);
            } catch (...) {
            }
            throw;
        }
        WriteBack(form, frame, stack);
    }
    state.SetProgramCounter(state.GetCodeLength());
    return true;
}

}  // namespace Spl
