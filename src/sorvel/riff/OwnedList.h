#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace RIFF {

/// The children of an object in file order: owned, loaded on first use, and walked by cursors that
/// survive every change.
template <class T>
class OwnedList {
    using Items = std::vector<std::unique_ptr<T>>;

public:
    /// The state behind a GetFirst... and GetNext... pair. It must not outlive its list.
    class Cursor {
    public:
        explicit Cursor(OwnedList& list) : list(list), link(std::exchange(list.cursors, this)) {}
        ~Cursor() {
            Cursor** entry = &list.cursors;
            while (*entry != this) entry = &(*entry)->link;
            *entry = link;
        }
        Cursor(const Cursor&) = delete;
        Cursor& operator=(const Cursor&) = delete;

        T* First() {
            next = 0;
            return Next();
        }

        /// None before First() and after the end. When the item last returned has been removed or
        /// moved, its former successor.
        T* Next() {
            T* item = next ? list.At(*next) : nullptr;
            next = item ? std::optional(*next + 1) : std::nullopt;
            return item;
        }

    private:
        friend class OwnedList;
        OwnedList& list;
        Cursor* link;
        std::optional<size_t> next;
    };

    /// Yields plain pointers. Unlike a cursor, it does not survive a change of the list.
    template <class Item>
    struct Iterator {
        Item* operator*() const { return static_cast<Item*>(position->get()); }
        void operator++() { ++position; }
        bool operator==(const Iterator&) const = default;
        typename Items::const_iterator position;
    };

    template <class Item>
    struct View {
        Iterator<Item> begin() const { return {items.begin()}; }
        Iterator<Item> end() const { return {items.end()}; }
        size_t size() const { return items.size(); }
        const Items& items;
    };

    OwnedList() = default;
    OwnedList(const OwnedList&) = delete;
    OwnedList& operator=(const OwnedList&) = delete;

    bool IsLoaded() const { return loaded; }

    /// True the first time only, when it is the caller's turn to fill the list.
    bool BeginLoading() { return !std::exchange(loaded, true); }

    size_t size() const { return items.size(); }
    bool empty() const { return items.empty(); }
    Iterator<T> begin() const { return {items.begin()}; }
    Iterator<T> end() const { return {items.end()}; }

    /// For a range-based loop over items that are all known to be of a derived class.
    template <class Derived>
    View<Derived> As() const {
        return {items};
    }

    /// None past the end.
    T* At(size_t index) const { return index < items.size() ? items[index].get() : nullptr; }

    /// Searches, and never dereferences `item`.
    std::optional<size_t> IndexOf(const T* item) const {
        const auto found = std::ranges::find(items, item, &std::unique_ptr<T>::get);
        if (found == items.end()) return std::nullopt;
        return found - items.begin();
    }

    bool Contains(const T* item) const { return IndexOf(item).has_value(); }

    template <class Derived>
    Derived* Append(std::unique_ptr<Derived> item) {
        Derived* appended = item.get();
        items.push_back(std::move(item));
        return appended;
    }

    void Clear() { items.clear(); }

    /// Hands the item over to the caller; none when it is not in the list.
    std::unique_ptr<T> Remove(const T* item) {
        const auto index = IndexOf(item);
        if (!index) return nullptr;
        std::unique_ptr<T> removed = std::move(items[*index]);
        items.erase(items.begin() + *index);
        for (Cursor* cursor = cursors; cursor; cursor = cursor->link) {
            if (cursor->next && *cursor->next > *index) --*cursor->next;
        }
        return removed;
    }

    /// Puts `item` in front of `before`, or last when `before` is not in the list. Does nothing
    /// for an item that is not in the list.
    void Move(const T* item, const T* before) {
        const auto from = IndexOf(item);
        size_t to = IndexOf(before).value_or(size());
        if (!from || to == *from || to == *from + 1) return;
        if (to > *from) --to;

        std::unique_ptr<T> moved = Remove(item);
        items.insert(items.begin() + to, std::move(moved));
        for (Cursor* cursor = cursors; cursor; cursor = cursor->link) {
            if (cursor->next && *cursor->next > to) ++*cursor->next;
        }
    }

private:
    Items items;
    Cursor* cursors = nullptr;
    bool loaded = false;
};

}  // namespace RIFF
