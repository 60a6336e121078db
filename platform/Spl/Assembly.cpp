// The key functions of the companion's interfaces, and the checks of a compiled assembly's
// record.
#include "platform/Spl/Assembly.h"

#include "platform/Spl/NativeCode.h"

namespace Spl {

IAssembly::~IAssembly() = default;
IModule::~IModule() = default;
IDebuggerCallback::~IDebuggerCallback() = default;

namespace {

constexpr int32_t kLastType = 31;

bool IsLanguageType(int32_t t) noexcept { return t >= 1 && t <= kLastType; }

}  // namespace

bool IsWellFormed(const CAssemblyNativeCode& code) noexcept {
    if (code.functionCount == 0) return true;
    if (!code.functions || !code.programIds || !code.signatures) return false;
    for (uint32_t i = 0; i < code.functionCount; ++i) {
        if (code.programIds[i] < 0 || (i > 0 && code.programIds[i] <= code.programIds[i - 1]))
            return false;
        const CNativeSignature& s = code.signatures[i];
        if (!IsLanguageType(s.resultType) || s.parameterCount < 0 || s.parameterCount > 3)
            return false;
        for (int32_t p = 0; p < s.parameterCount; ++p)
            if (!IsLanguageType(s.parameterTypes[p])) return false;
    }
    return true;
}

int32_t FindNativeProgram(const CAssemblyNativeCode& code, int32_t id) noexcept {
    if (code.programIds == nullptr) return -1;
    uint32_t lo = 0, hi = code.functionCount;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (code.programIds[mid] < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < code.functionCount && code.programIds[lo] == id ? int32_t(lo) : -1;
}

bool SignatureMatches(const CAssemblyNativeCode& code, int32_t index, int32_t resultType,
                      const int32_t* parameterTypes, int32_t parameterCount) noexcept {
    if (index < 0 || uint32_t(index) >= code.functionCount || code.signatures == nullptr)
        return false;
    const CNativeSignature& s = code.signatures[index];
    if (s.resultType != resultType || s.parameterCount != parameterCount) return false;
    for (int32_t p = 0; p < parameterCount; ++p)
        if (s.parameterTypes[p] != parameterTypes[p]) return false;
    return true;
}

}  // namespace Spl
