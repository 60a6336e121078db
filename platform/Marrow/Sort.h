// In-place sorting by a three-way comparison: a quicksort with an explicit stack.
//
// The method: ranges of more than 8 items are split around their middle item, which is swapped
// to the front as the pivot; two scans move inwards while the items compare below,
// respectively above, the pivot; the pivot is swapped into place. The larger part waits on a
// fixed stack and the smaller is handled next, so the stack never holds more than 32 ranges.
// Ranges of 2 to 8 items are finished by selection: the largest remaining item (the first of
// equal largest ones) is swapped to the back.
//
// The sort is not stable: items that compare equal may change their order. The order they end
// in is fixed by the method, so equal input gives equal output on every run and platform.
#pragma once

#include <concepts>
#include <type_traits>
#include <utility>

#include "platform/Marrow/Exception.h"

namespace Mrw {

namespace SortDetail {

template <class T, class Compare>
bool Less(Compare& compare, const T& a, const T& b) {
    using Result = decltype(compare(a, b));
    static_assert(!std::is_same_v<std::remove_cvref_t<Result>, bool>,
                  "the comparison answers below, equal or above (an int or an ordering), not a bool");
    return compare(a, b) < 0;
}

template <class T, class Compare>
void SelectionSort(T* items, int first, int last, Compare& compare) {
    using std::swap;
    for (; last > first; --last) {
        int largest = first;
        for (int i = first + 1; i <= last; ++i)
            if (Less(compare, items[largest], items[i])) largest = i;
        if (largest != last) swap(items[largest], items[last]);
    }
}

}  // namespace SortDetail

// Sorts items[0..count-1] so that no item compares below one before it. compare(a, b) answers
// below zero, zero or above zero (an int or a std:: ordering), and must be a consistent order;
// an inconsistent one leaves the items in some order but never reads outside the range.
// A negative count, or a null array with items, is an internal error.
template <class T, class Compare>
void Sort(T* items, int count, Compare compare) {
    using std::swap;
    if (count < 0 || (count > 0 && items == nullptr)) MRW_INTERNAL_ERROR();
    if (count < 2) return;
    struct Range {
        int first, last;
    };
    Range stack[32];
    int depth = 0;
    int first = 0;
    int last = count - 1;
    for (;;) {
        if (last - first + 1 <= 8) {
            SortDetail::SelectionSort(items, first, last, compare);
            if (depth == 0) return;
            --depth;
            first = stack[depth].first;
            last = stack[depth].last;
            continue;
        }
        int middle = first + (last - first + 1) / 2;
        swap(items[first], items[middle]);
        const T& pivot = items[first];  // stays in place until the scans meet
        int i = first;
        int j = last + 1;
        for (;;) {
            do ++i;
            while (i <= last && SortDetail::Less(compare, items[i], pivot));
            do --j;
            while (j > first && SortDetail::Less(compare, pivot, items[j]));
            if (i >= j) break;
            swap(items[i], items[j]);
        }
        swap(items[first], items[j]);
        // Parts [first, j - 1] and [j + 1, last]; the larger one waits.
        if (j - first > last - j) {
            stack[depth++] = {first, j - 1};
            first = j + 1;
        } else {
            stack[depth++] = {j + 1, last};
            last = j - 1;
        }
    }
}

// Sorts an array with GetBuffer() and GetSize(), such as CArray and CFastArray.
template <class Array, class Compare>
    requires requires(Array& a) {
        a.GetBuffer();
        { a.GetSize() } -> std::convertible_to<int>;
    }
void Sort(Array& array, Compare compare) {
    Sort(array.GetBuffer(), array.GetSize(), compare);
}

}  // namespace Mrw
