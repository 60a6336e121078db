// Conversions between 8-bit code pages and UTF-16, through cached ICU converters.
#include "platform/Marrow/CodePage.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Marrow/Exception.h"

namespace Mrw {

namespace {

// ICU converters keep conversion state, so one may serve one conversion at a time.
struct Converter {
    std::mutex lock;
    UConverter* handle = nullptr;
    ~Converter() {
        if (handle) ucnv_close(handle);
    }
};

// Undefined input becomes U+FFFD whatever the code page's own substitution is.
void ToUnicodeReplacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                          UConverterCallbackReason reason, UErrorCode* error) {
    if (reason > UCNV_IRREGULAR) return;  // reset, close or clone: nothing to write
    *error = U_ZERO_ERROR;
    static const UChar kReplacement = 0xFFFD;
    ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, error);
}

// Unmappable input becomes the caller's replacement byte (context). ICU's own substitution
// would drop default-ignorable code points such as U+034F without a trace.
void FromUnicodeReplacement(const void* context, UConverterFromUnicodeArgs* args, const UChar*,
                            int32_t, UChar32, UConverterCallbackReason reason, UErrorCode* error) {
    if (reason > UCNV_IRREGULAR) return;
    *error = U_ZERO_ERROR;
    ucnv_cbFromUWriteBytes(args, static_cast<const char*>(context), 1, 0, error);
}

Converter& GetConverter(std::string_view name) {
    static std::mutex tableLock;
    static std::map<std::string, std::unique_ptr<Converter>, std::less<>> table;
    std::lock_guard<std::mutex> guard(tableLock);
    auto it = table.find(name);
    if (it != table.end()) return *it->second;
    std::string key(name);
    UErrorCode error = U_ZERO_ERROR;
    UConverter* handle = ucnv_open(key.c_str(), &error);
    if (U_FAILURE(error))
        GenerateInternalError(0, u"No converter for the code page", CUnicodeString::FromUtf8(name),
                              __FILE__, __LINE__, error);
    auto converter = std::make_unique<Converter>();
    converter->handle = handle;
    error = U_ZERO_ERROR;  // ucnv_open may leave a warning such as an ambiguous alias
    ucnv_setToUCallBack(handle, ToUnicodeReplacement, nullptr, nullptr, nullptr, &error);
    if (U_FAILURE(error)) MRW_INTERNAL_ERROR();
    return *table.emplace(std::move(key), std::move(converter)).first->second;
}

Converter& Windows1251() {
    static Converter& converter = GetConverter("windows-1251");
    return converter;
}

int32_t CheckedLength(size_t size) {
    // The UTF-16 result may take two units a byte; the string bounds lengths at 2^30 - 1.
    if (size > (1u << 29)) ThrowMemoryException();
    return static_cast<int32_t>(size);
}

CUnicodeString Decode(Converter& converter, std::string_view bytes) {
    int32_t length = CheckedLength(bytes.size());
    if (length == 0) return {};
    std::lock_guard<std::mutex> guard(converter.lock);
    std::u16string out(static_cast<size_t>(length) + 1, u'\0');
    for (;;) {
        UErrorCode error = U_ZERO_ERROR;
        int32_t n = ucnv_toUChars(converter.handle, out.data(), static_cast<int32_t>(out.size()),
                                  bytes.data(), length, &error);
        if (error == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<size_t>(n) + 1, u'\0');
            continue;
        }
        if (U_FAILURE(error)) GenerateInternalError(0, u"Code page conversion failed", {}, __FILE__, __LINE__, error);
        return CUnicodeString(out.data(), n);
    }
}

CString Encode(Converter& converter, const CUnicodeString& text, char replacement) {
    int32_t length = CheckedLength(static_cast<size_t>(text.Length()));
    if (length == 0) return {};
    std::lock_guard<std::mutex> guard(converter.lock);
    UErrorCode error = U_ZERO_ERROR;
    // The callback's context lives for this conversion only; the next caller sets its own.
    ucnv_setFromUCallBack(converter.handle, FromUnicodeReplacement, &replacement, nullptr,
                          nullptr, &error);
    if (U_FAILURE(error)) MRW_INTERNAL_ERROR();
    std::string out(static_cast<size_t>(length) * ucnv_getMaxCharSize(converter.handle) + 1, '\0');
    for (;;) {
        error = U_ZERO_ERROR;
        int32_t n = ucnv_fromUChars(converter.handle, out.data(), static_cast<int32_t>(out.size()),
                                    text.Ptr(), length, &error);
        if (error == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<size_t>(n) + 1, '\0');
            continue;
        }
        if (U_FAILURE(error)) GenerateInternalError(0, u"Code page conversion failed", {}, __FILE__, __LINE__, error);
        return CString(out.data(), n);
    }
}

}  // namespace

CUnicodeString FromWindows1251(std::string_view bytes) {
    bool ascii = true;
    for (char b : bytes) ascii &= static_cast<unsigned char>(b) < 0x80;
    if (!ascii) return Decode(Windows1251(), bytes);
    return CUnicodeString(std::u16string(bytes.begin(), bytes.end()));
}

// Windows-1251 keeps the 128 ASCII code units as they are, so ASCII text (most names) needs no
// converter.
CString ToWindows1251(const CUnicodeString& text, char replacement) {
    std::u16string_view units = text.View();
    bool ascii = true;
    for (char16_t c : units) ascii &= c < 0x80;
    if (!ascii) return Encode(Windows1251(), text, replacement);
    std::string bytes(units.begin(), units.end());
    return CString(std::string_view(bytes));
}

CUnicodeString ConvertFromCodePage(std::string_view name, std::string_view bytes) {
    return Decode(GetConverter(name), bytes);
}

}  // namespace Mrw
