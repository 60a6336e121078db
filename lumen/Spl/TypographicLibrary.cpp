// The two operation libraries: one template, two tags.
#include "lumen/Spl/TypographicLibrary.h"

#include "lumen/Spl/OperationLibrary.h"

namespace {

struct CFirstLibraryTag {
    static constexpr uint32_t kSignature = Spl::kFirstLibrarySignature;
    static constexpr const char* kTraceLabels = "HandlerTraceLabel";
    static void OnDispatch(int) noexcept {}
    static constexpr bool kPrepared = true;
};
struct CSecondLibraryTag {
    static constexpr uint32_t kSignature = Spl::kSecondLibrarySignature;
    static constexpr const char* kTraceLabels = "BuiltinTraceLabel";
    static void OnDispatch(int) noexcept {}
    static constexpr bool kPrepared = true;
};

}  // namespace

const Spl::CTypographicLibrary FirstTypographicLibrary = Spl::MakeDescriptor<CFirstLibraryTag>();
const Spl::CTypographicLibrary SecondTypographicLibrary = Spl::MakeDescriptor<CSecondLibraryTag>();
