// Small tools of the engine frame: shared folders, fixed-point text, the default interface
// font, unions and text wrapping.
#include "lumen/public/FrameTools.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>

#include "platform/Marrow/FileSystem.h"
#include "platform/Marrow/Format.h"
#include "platform/Marrow/IniFile.h"
#include "platform/Marrow/Module.h"

using Mrw::operator""_us;

Mrw::CUnicodeString GetPublicModuleFolder() {
    return Mrw::GetModuleFolder(MrwThisModuleHandle());
}

Mrw::CUnicodeString GetSharedFolder(const Mrw::CUnicodeString& key,
                                    const Mrw::CUnicodeString& defaultValue) {
    return GetSharedFolder(GetPublicModuleFolder(), key, defaultValue);
}

Mrw::CUnicodeString GetSharedFolder(const Mrw::CUnicodeString& moduleFolder,
                                    const Mrw::CUnicodeString& key,
                                    const Mrw::CUnicodeString& defaultValue) {
    Mrw::CIniFile ini(Mrw::FileSystem::Merge(moduleFolder, u"SharedFiles.ini"_us));
    Mrw::CUnicodeString folder = ini.GetString(u"Folders"_us, key, defaultValue);
    if (folder.IsEmpty()) return moduleFolder;
    return Mrw::FileSystem::MergePath(moduleFolder, folder);
}

Mrw::CUnicodeString FixedPointToText(int32_t value) {
    if (value == INT32_MAX) return u"+inf"_us;
    if (value == INT32_MIN) return u"-inf"_us;
    return Mrw::Format(u"%.3f", static_cast<double>(value) / 1024.0);
}

namespace {

// The font library is opened at the first question for the interface font, not with the
// module: recognition never asks, and a process that does not ask pays neither its loading
// nor its memory. The library stays open for the process's life.
struct SFontLibrary {
    decltype(&FcNameParse) nameParse = nullptr;
    decltype(&FcConfigSubstitute) configSubstitute = nullptr;
    decltype(&FcDefaultSubstitute) defaultSubstitute = nullptr;
    decltype(&FcFontMatch) fontMatch = nullptr;
    decltype(&FcPatternDestroy) patternDestroy = nullptr;
    decltype(&FcPatternGetString) getString = nullptr;
    decltype(&FcPatternGetDouble) getDouble = nullptr;
    decltype(&FcPatternGetInteger) getInteger = nullptr;
    decltype(&FcWeightToOpenType) weightToOpenType = nullptr;

    SFontLibrary() {
        void* library = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return;
        auto bind = [library](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            return function != nullptr;
        };
        if (!(bind(nameParse, "FcNameParse") && bind(configSubstitute, "FcConfigSubstitute") &&
              bind(defaultSubstitute, "FcDefaultSubstitute") && bind(fontMatch, "FcFontMatch") &&
              bind(patternDestroy, "FcPatternDestroy") && bind(getString, "FcPatternGetString") &&
              bind(getDouble, "FcPatternGetDouble") && bind(getInteger, "FcPatternGetInteger") &&
              bind(weightToOpenType, "FcWeightToOpenType")))
            nameParse = nullptr;
    }
    bool IsLoaded() const noexcept { return nameParse != nullptr; }
};

// Loaded once, from any thread.
const SFontLibrary& FontLibrary() {
    static const SFontLibrary library;
    return library;
}

}  // namespace

CLogFont GetDefaultInterfaceFont() {
    const SFontLibrary& fc = FontLibrary();
    if (!fc.IsLoaded()) MRW_INTERNAL_ERROR();
    using Pattern = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;
    Pattern wanted(fc.nameParse(reinterpret_cast<const FcChar8*>("sans-serif")), fc.patternDestroy);
    if (!wanted || !fc.configSubstitute(nullptr, wanted.get(), FcMatchPattern)) MRW_INTERNAL_ERROR();
    fc.defaultSubstitute(wanted.get());
    FcResult result = FcResultNoMatch;
    Pattern match(fc.fontMatch(nullptr, wanted.get(), &result), fc.patternDestroy);
    FcChar8* family = nullptr;
    if (!match || fc.getString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch || !family || !*family)
        MRW_INTERNAL_ERROR();

    CLogFont font;
    double pixels = 0;
    if (fc.getDouble(match.get(), FC_PIXEL_SIZE, 0, &pixels) != FcResultMatch) pixels = 0;
    font.height = -std::max(1, static_cast<int>(std::lround(pixels)));
    int weight = FC_WEIGHT_REGULAR;
    fc.getInteger(match.get(), FC_WEIGHT, 0, &weight);
    font.weight = std::clamp(fc.weightToOpenType(weight), 100, 900);
    int slant = FC_SLANT_ROMAN;
    fc.getInteger(match.get(), FC_SLANT, 0, &slant);
    font.italic = slant != FC_SLANT_ROMAN ? 1 : 0;
    int spacing = FC_PROPORTIONAL;
    fc.getInteger(match.get(), FC_SPACING, 0, &spacing);
    font.pitchAndFamily = spacing == FC_MONO || spacing == FC_CHARCELL ? 0x31 : 0x22;
    font.charSet = 1;
    const Mrw::CUnicodeString name = Mrw::CUnicodeString::FromUtf8(reinterpret_cast<const char*>(family));
    size_t n = std::min<size_t>(name.View().size(), 31);
    // A surrogate pair is not split at the end.
    if (n > 0 && n < name.View().size() && name.View()[n - 1] >= 0xD800 && name.View()[n - 1] <= 0xDBFF) --n;
    std::copy_n(name.View().data(), n, font.faceName);
    return font;
}

Mrw::CRect UnionRects(const Mrw::CArray<Mrw::CRect>& rects) {
    Mrw::CRect result;
    for (int i = 0; i < rects.GetSize(); ++i) result.UnionRect(result, rects[i]);
    return result;
}

CRect16 UnionRect(const CRect16& a, const CRect16& b) {
    if (a.IsEmpty()) return b.IsEmpty() ? CRect16{} : b;
    if (b.IsEmpty()) return a;
    return CRect16{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
}

Mrw::CUnicodeString WrapText(const Mrw::CUnicodeString& text, const char16_t* separator, int width) {
    MRW_ASSERT(width >= 1);
    MRW_ASSERT(separator != nullptr);
    Mrw::CUnicodeString result;
    const int length = text.Length();
    int start = 0;
    while (start < length) {
        int cut = std::min(start + width, length);
        if (cut < length && text[cut] != u' ') {
            int space = -1;
            for (int i = cut - 1; i > start; --i)
                if (text[i] == u' ') {
                    space = i;
                    break;
                }
            if (space > start) cut = space + 1;
        }
        Mrw::CUnicodeString piece = text.Mid(start, cut - start);
        piece.Trim();
        if (!piece.IsEmpty()) {
            if (!result.IsEmpty()) result += separator;
            result += piece;
        }
        start = cut;
        while (start < length && text[start] == u' ') ++start;
    }
    return result;
}
