// A scripted teacher for the teach dialog's tests: a 60 x 20 line with candidate fragments
// that all start at column 0, each with its own name, and a record of what the dialog asked.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lumen/LineFrag/TeacherInformation.h"
#include "lumen/engine/DibBitmap.h"

namespace TeachDialogTest {

struct SCandidate {
    int right;  // the fragment is (0, 2, right, 18)
    std::u16string name;
};

class FakeTeacher : public LineFrag::ITeacherInformation {
public:
    static constexpr int kWidth = 60, kHeight = 20;

    explicit FakeTeacher(std::vector<SCandidate> candidates, int flags = 0)
        : candidates(std::move(candidates)), flags(flags) {
        name = this->candidates[0].name;
        fragment = {0, 2, this->candidates[0].right, 18};
    }

    // White, the fragment's columns black.
    Mrw::CPtr<CDibBitmap> CreateImageBitmap() const override {
        const size_t stride = (kWidth * 3 + 3) / 4 * 4;
        std::vector<uint8_t> rows(stride * kHeight, 0xFF);
        for (int y = fragment.top; y < fragment.bottom; ++y)
            for (int x = fragment.left; x < fragment.right && x < kWidth; ++x)
                for (int c = 0; c < 3; ++c) rows[y * stride + x * 3 + c] = 0;
        return CreateDibSection(kWidth, kHeight, 24, 300, 300, rows.data(), stride, false);
    }
    Mrw::CRect GetFragmentRect() const override { return fragment; }
    Mrw::CRect GetImageRect() const override { return {0, 0, kWidth, kHeight}; }
    void SelectPrevious() override { Select(current - 1); }
    void SelectNext() override { Select(current + 1); }
    bool HasPrevious() const override { return current > 0; }
    bool HasNext() const override { return current + 1 < static_cast<int>(candidates.size()); }
    // A drawn fragment is named after its width.
    void SetFragmentRect(const Mrw::CRect& rect) override {
        drawn.push_back(rect);
        fragment = rect;
        name = u"w" + std::u16string(1, static_cast<char16_t>(u'0' + rect.Width() % 10));
    }
    Mrw::CUnicodeSet GetAllowedCharacters() const override {
        Mrw::CUnicodeSet set;
        for (char16_t c = u'a'; c <= u'z'; ++c) set.Add(c);
        return set;
    }
    Mrw::CUnicodeString GetName() const override { return Mrw::CUnicodeString(name); }
    // Refuses names with a question mark.
    bool SetName(const Mrw::CUnicodeString& text) override {
        names.emplace_back(text.View());
        if (names.back().find(u'?') != std::u16string::npos) return false;
        name = names.back();
        return true;
    }
    int GetFlags() const override { return flags; }
    void SetFlags(int f) override { flags = f; }
    void SetSavePatterns(bool save) override { savePatterns = save; }
    Mrw::CUnicodeString GetInfoText() const override { return Mrw::CUnicodeString(u"patterns.lup"); }

    void Select(int index) {
        MRW_ASSERT(index >= 0 && index < static_cast<int>(candidates.size()));
        current = index;
        fragment = {0, 2, candidates[index].right, 18};
        name = candidates[index].name;
    }

    std::vector<SCandidate> candidates;
    int current = 0;
    int flags;
    Mrw::CRect fragment;
    std::u16string name;
    // Every name the dialog offered, accepted or not.
    std::vector<std::u16string> names;
    std::vector<Mrw::CRect> drawn;
    std::optional<bool> savePatterns;
};

}  // namespace TeachDialogTest
