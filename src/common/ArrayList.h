#pragma once

#include <algorithm>
#include <vector>

#include "common/Exception.h"

namespace Varnox {

/// A list that the audio thread may read. A change allocates, so it is made on a control thread,
/// on a copy or at a time that the audio thread does not see.
template <class T>
class ArrayList {
public:
    void add(T element) { items.push_back(std::move(element)); }

    void remove(int index) {
        if (index < 0 || index >= size())
            throw Exception("ArrayList::remove(): index out of range");
        items.erase(items.begin() + index);
    }

    /// Removes the first equal element. Throws when there is none.
    void remove(const T& element) { remove(find(element)); }

    /// The index of the first equal element. Throws when there is none.
    int find(const T& element) const {
        const auto found = std::ranges::find(items, element);
        if (found == end()) throw Exception("ArrayList::find(): could not find given element");
        return static_cast<int>(found - begin());
    }

    bool contains(const T& element) const { return std::ranges::find(items, element) != end(); }

    void clear() { items = {}; }

    int size() const { return static_cast<int>(items.size()); }
    bool empty() const { return items.empty(); }
    T& operator[](int index) { return items[index]; }
    const T& operator[](int index) const { return items[index]; }
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }

private:
    std::vector<T> items;
};

}  // namespace Varnox
