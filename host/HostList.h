// The host's lists of counted objects, as the recognizer's list interface reads them.
#pragma once

#include <vector>

#include "lumen/public/RecognizerInterfaces.h"

// Items on the ordinary heap; an index outside the list is an internal error.
template <class T>
class CHostList : public IRecognizerObjectList<T> {
public:
    int GetCount() const override { return int(m_items.size()); }
    Mrw::CPtr<T> GetAt(int index) const override {
        MRW_ASSERT(index >= 0 && index < GetCount());
        return m_items[index];
    }
    void InsertAt(const Mrw::CPtr<T>& item, int index) override {
        MRW_ASSERT(index >= 0 && index <= GetCount());
        m_items.insert(m_items.begin() + index, item);
    }
    void RemoveAt(int index) override {
        MRW_ASSERT(index >= 0 && index < GetCount());
        m_items.erase(m_items.begin() + index);
    }
    void Add(const Mrw::CPtr<T>& item) { m_items.push_back(item); }

private:
    std::vector<Mrw::CPtr<T>> m_items;
};
