// Grapheme sets of contexts, the context hook and the stand-in context.
#include "lumen/public/RecognizerContext.h"

#include <algorithm>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Exception.h"

void CContextGraphemeSet::Add(int grapheme) {
    MRW_ASSERT(grapheme >= 0 && grapheme < kLimit);
    const std::size_t word = static_cast<std::size_t>(grapheme) / 64;
    if (m_words.size() <= word) m_words.resize(word + 1, 0);
    m_words[word] |= uint64_t{1} << (grapheme % 64);
}

bool CContextGraphemeSet::Has(int grapheme) const noexcept {
    if (grapheme < 0) return false;
    const std::size_t word = static_cast<std::size_t>(grapheme) / 64;
    // The size test comes first, so an identifier past the last word is answered as absent without
    // reading the array.
    return word < m_words.size() && (m_words[word] >> (grapheme % 64)) & 1;
}

bool CContextGraphemeSet::IsEmpty() const noexcept {
    return std::all_of(m_words.begin(), m_words.end(), [](uint64_t w) { return w == 0; });
}

bool operator==(const CContextGraphemeSet& a, const CContextGraphemeSet& b) noexcept {
    // Runs to the longer length, so extra words that are all zero do not make two sets differ.
    const std::size_t n = std::max(a.m_words.size(), b.m_words.size());
    for (std::size_t i = 0; i < n; ++i) {
        const uint64_t x = i < a.m_words.size() ? a.m_words[i] : 0;
        const uint64_t y = i < b.m_words.size() ? b.m_words[i] : 0;
        if (x != y) return false;
    }
    return true;
}

CContextGraphemeSet& CContextGraphemeSet::operator|=(const CContextGraphemeSet& other) {
    if (m_words.size() < other.m_words.size()) m_words.resize(other.m_words.size(), 0);
    for (std::size_t i = 0; i < other.m_words.size(); ++i) m_words[i] |= other.m_words[i];
    return *this;
}

namespace {
// Until context analysis narrows it to the context's languages, the module's context reads
// every defined grapheme: the patterns manager loads the pattern sets for the union of the
// contexts' sets, and an empty union would leave every classifier without patterns.
std::unique_ptr<IRecognizerContext> CreateStandIn(const CBlob&, int, int) {
    // Kept as the concrete type until the return, because Graphemes() is not part of
    // IRecognizerContext.
    auto context = std::make_unique<CRecognizerContextStandIn>();
    ForEachDefinedGrapheme(0, GraphemeIdsCount - 1, [&](int g) { context->Graphemes().Add(g); });
    return context;
}
CreateRecognizerContextFunction g_create = &CreateStandIn;
}  // namespace

CreateRecognizerContextFunction SetCreateRecognizerContextFunction(CreateRecognizerContextFunction create) noexcept {
    CreateRecognizerContextFunction old = g_create;
    // Null is replaced here, so g_create always holds a function and CreateRecognizerContext calls
    // it without a test.
    g_create = create ? create : &CreateStandIn;
    return old;
}

std::unique_ptr<IRecognizerContext> CreateRecognizerContext(const CBlob& contextParams, int textType,
                                                            int languageIndex) {
    std::unique_ptr<IRecognizerContext> context = g_create(contextParams, textType, languageIndex);
    MRW_ASSERT(context != nullptr);
    return context;
}

// Drops words from the front, the earliest added first: with five words and a limit of 2, the last
// three remain. A negative limit must become 0 before the cast, which would otherwise turn it into
// a huge count and erase everything.
void CRecognizerContextStandIn::Clear(int limit) {
    if (limit < 0) limit = 0;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(limit), m_words.size());
    m_words.erase(m_words.begin(), m_words.begin() + static_cast<std::ptrdiff_t>(n));
}
