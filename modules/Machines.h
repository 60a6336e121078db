// Character machines and the regular-expression companion's interfaces: a machine makes states,
// a state consumes one recognized position (a list of alternative characters at a script
// position) and hands every successor to the driver, which keeps the set of live states.
// The module's own machines and the "RegExp" companion implement them; the companion creates
// the driver ("NondeterministicMachineState") and the compiler ("RegExpCompiler").
//
// Default visibility keeps one type record per interface in the process, so that casts work
// across the companion's boundary. Machines and states are used on one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/Marrow/Object.h"
#include "platform/Marrow/UnicodeSet.h"
#include "platform/Marrow/UnicodeString.h"

class IMachine;
class IMachineState;
class INondeterministicMachineState;

// Script positions of a recognized character.
enum TMachineScript : int { MS_Normal = 0, MS_Subscript = 1, MS_Superscript = 2, MS_Count = 3 };

// Process-wide creation numbers of machines and states: they order objects the same way in
// every run, where addresses would not. One counter for all libraries (default visibility).
inline __attribute__((visibility("default"))) std::atomic<uint64_t> g_machineCreationCounter{0};
inline uint64_t NextMachineCreationNumber() noexcept {
    return g_machineCreationCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

class __attribute__((visibility("default"))) IMachine : public virtual Mrw::IObject {
public:
    ~IMachine() override = default;
    // A new initial state whose continuation is next (null: nothing follows). Never null.
    virtual Mrw::CPtr<IMachineState> CreateState(IMachineState* next) = 0;
    // Whether GetCharacterSets reports the machine's characters. For a compiled expression this
    // is bit 0 of its flags word, which the path search reads.
    virtual bool HasCharacterSets() const = 0;
    // Fills sets[0..2] (by script position) with the characters the machine can consume there.
    virtual void GetCharacterSets(Mrw::CUnicodeSet sets[MS_Count]) const = 0;

    // Unique, increasing in creation order (0 never occurs).
    uint64_t CreationNumber() const noexcept { return m_creation; }

private:
    const uint64_t m_creation = NextMachineCreationNumber();
};

class __attribute__((visibility("default"))) IMachineState : public virtual Mrw::IObject {
public:
    ~IMachineState() override = default;
    // Consumes one position: alternatives is a zero-terminated list (not null), script one of
    // TMachineScript. Every successor is handed to driver.AddState.
    virtual void Step(const char16_t* alternatives, int script,
                      INondeterministicMachineState& driver) = 0;
    // Whether the input may end in this state.
    virtual bool IsFinal() const = 0;
    // The machine that made the state (not counted; it outlives the state).
    virtual IMachine* GetOwner() const = 0;
    // True when other (of the same owner) is absorbed by this state: the driver then drops it.
    virtual bool Merge(IMachineState& other) = 0;
    // Order of two states of the same owner: negative, 0 (same behaviour) or positive.
    virtual int Compare(const IMachineState& other) const = 0;
    // Appends a readable description to out.
    virtual void Dump(Mrw::CUnicodeString& out) const = 0;

    uint64_t CreationNumber() const noexcept { return m_creation; }

private:
    const uint64_t m_creation = NextMachineCreationNumber();
};

// The driver: a set of live machine states, kept sorted (by owner creation number, then by the
// states' Compare) and without duplicates.
class __attribute__((visibility("default"))) INondeterministicMachineState
    : public virtual Mrw::IObject {
public:
    ~INondeterministicMachineState() override = default;
    // Becomes the set holding only start (null: the empty set).
    virtual void Init(IMachineState* start) = 0;
    // The set reached by consuming any one character of alternatives (zero-terminated, not null)
    // at the given script position; null when no state can move.
    virtual Mrw::CPtr<INondeterministicMachineState> Step(const char16_t* alternatives,
                                                          int script) = 0;
    // Whether the set holds an accepting state.
    virtual bool IsAccepting() const = 0;
    // Adds the other set's states.
    virtual void Merge(const INondeterministicMachineState& other) = 0;
    // 0 exactly when both sets hold the same states; otherwise the sign orders the sets.
    virtual int Compare(const INondeterministicMachineState& other) const = 0;
    // Adds a state (not null); the one operation the machines call.
    virtual void AddState(IMachineState* state) = 0;
    // The number of live states.
    virtual int GetStateCount() const = 0;
};

// A state of a compiled expression.
class __attribute__((visibility("default"))) IRegExpMachineState : public IMachineState {
public:
    ~IRegExpMachineState() override = default;
    // The expression's positions the state stands at, as a count of NFA states.
    virtual int GetPositionCount() const = 0;
};

// Bounds of the compiler (inputs past them get ERR_REGEXP_SYNTAX with the offset).
constexpr int kRegExpMaxLength = 4096;      // code units of an expression
constexpr int kRegExpMaxNfaStates = 20000;  // states of the automaton after expanding counts
constexpr int kRegExpMaxRepeat = 1000;      // the largest count of "{m,n}"
// The driver refuses to hold more states than this (ERR_REGEXP_TOO_MANY_STATES).
constexpr int kMachineMaxLiveStates = 100000;

class __attribute__((visibility("default"))) IRegExpCompiler : public virtual Mrw::IObject {
public:
    ~IRegExpCompiler() override = default;
    // Compiles expression into a machine matched against whole words. With flag 1, scriptSets
    // holds three sets (normal, subscript, superscript): a character read at a script position
    // must also be in that position's set. With flag 0 scriptSets is null and every position
    // reads as normal. A flag that disagrees with scriptSets is an internal error. An expression
    // that does not compile raises ERR_REGEXP_SYNTAX (%1 the reason, %2 the offset).
    virtual Mrw::CPtr<IMachine> Compile(const Mrw::CUnicodeString& expression,
                                        const Mrw::CUnicodeSet* scriptSets, int flag) = 0;
};
