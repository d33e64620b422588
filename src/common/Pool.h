#pragma once

#include <memory>
#include <span>
#include <utility>

#include "common/Console.h"
#include "common/Exception.h"

// Collections for the audio thread. A `Pool` allocates all its elements when it is made; an
// `RTList` borrows and returns them in constant time. Nothing here locks: a pool and all its lists
// belong to one thread at a time.

namespace Varnox {

template <class T>
class RTList;
template <class T>
class Pool;

/// A doubly linked list between two sentinels. Stepping past either end stays on the sentinel.
template <class T>
class RTListBase {
public:
    struct _Node {
        _Node* next = nullptr;
        _Node* prev = nullptr;
        T* element = nullptr;  ///< Null in a sentinel.
    };

    enum dir_t { dir_forward, dir_backward };

    /// When its element is freed or moved THROUGH IT, an iterator falls back to the node it came
    /// from, so that a loop's next `++` skips nothing. It is true while it stands on an element.
    class _Iterator {
    public:
        _Iterator() = default;
        _Iterator(_Node* node, dir_t direction)
            : current(node), fallback(direction == dir_forward ? node->prev : node->next) {}

        _Iterator& operator++() {
            fallback = std::exchange(current, current->next);
            return *this;
        }
        _Iterator operator++(int) {
            const _Iterator before = *this;
            ++*this;
            return before;
        }

        explicit operator bool() const { return current && current->element; }
        bool operator==(const _Iterator& other) const { return current == other.current; }
        T& operator*() const { return *current->element; }
        T* operator->() const { return current->element; }

        /// Moves the element to another list of the same pool and returns its new place.
        _Iterator moveToEndOf(RTListBase* list) {
            detach();
            list->append(*this);
            return {std::exchange(current, fallback), dir_forward};
        }

        _Node* node() const { return current; }

    private:
        friend RTList<T>;
        friend Pool<T>;

        void detach() { RTListBase::detach(*this, *this); }

        _Node* current = nullptr;
        _Node* fallback = nullptr;
    };
    using Iterator = _Iterator;

    struct Items {
        Iterator from, to;
        Iterator begin() const { return from; }
        Iterator end() const { return to; }
    };

    RTListBase() { init(); }
    RTListBase(const RTListBase&) = delete;
    RTListBase& operator=(const RTListBase&) = delete;

    /// The sentinel BEFORE the first element. A range-for takes `items()`, not the list.
    Iterator begin() { return {&begin_node, dir_forward}; }
    Iterator first() { return {begin_node.next, dir_forward}; }
    Iterator last() { return {end_node.prev, dir_backward}; }
    Iterator end() { return {&end_node, dir_backward}; }

    /// For a range-for that takes nothing out of the list.
    Items items() { return {first(), end()}; }

    bool isEmpty() const { return begin_node.next == &end_node; }

    /// Linear.
    int count() const {
        int elements = 0;
        for (const _Node* node = begin_node.next; node != &end_node; node = node->next) ++elements;
        return elements;
    }

private:
    friend RTList<T>;
    friend Pool<T>;

    void init() {
        begin_node.prev = end_node.prev = &begin_node;
        begin_node.next = end_node.next = &end_node;
    }

    void append(Iterator single) { append(single, single); }

    void append(Iterator from, Iterator to) {
        Link(end_node.prev, from.node());
        Link(to.node(), &end_node);
    }

    static void detach(Iterator from, Iterator to) { Link(from.node()->prev, to.node()->next); }

    static void Link(_Node* before, _Node* after) {
        before->next = after;
        after->prev = before;
    }

    _Node begin_node;
    _Node end_node;
};

/// A list of elements borrowed from a pool, which must outlive it. An element comes as its last
/// user left it.
template <class T>
class RTList : public RTListBase<T> {
public:
    using Iterator = typename RTListBase<T>::Iterator;

    explicit RTList(Pool<T>* pool) : pool(pool) {}
    virtual ~RTList() { clear(); }

    /// An invalid iterator when the pool has run out.
    Iterator allocAppend() {
        if (poolIsEmpty()) return this->begin();
        const Iterator element = pool->alloc();
        this->append(element);
        return element;
    }

    /// Gives the element back and leaves the iterator on its fallback.
    void free(Iterator& element) {
        element.detach();
        pool->freeToPool(element);
        element.current = element.fallback;
    }

    /// Gives all elements back in one step.
    void clear() {
        if (this->isEmpty()) return;
        const Iterator from = this->first();
        const Iterator to = this->last();
        RTListBase<T>::detach(from, to);
        pool->freeToPool(from, to);
    }

    bool poolIsEmpty() const { return pool->free_list.isEmpty(); }

private:
    Pool<T>* pool;
};

/// Owns the elements, and is itself a list that can borrow them. The element freed last is handed
/// out first, while it is still in the cache.
template <class T>
class Pool : public RTList<T> {
public:
    using Iterator = typename RTList<T>::Iterator;

    explicit Pool(int size) : RTList<T>(this) { _init(size); }
    ~Pool() override { this->clear(); }

    int poolSize() const { return pool_size; }

    /// Every element, in use or not.
    std::span<T> allElements() { return {elements.get(), static_cast<size_t>(pool_size)}; }

    /// Replaces all elements by new ones; not for the audio thread. Throws `Exception` while
    /// another list holds any of them. After any throw the old elements remain.
    void resizePool(int size) {
        constexpr const char* kInUse = "Pool::resizePool() ERROR: elements still in use!";
        if (free_list.count() != pool_size) {
            PrintError("%s\n", kInUse);
            this->clear();
            if (free_list.count() != pool_size) throw Exception(kInUse);
        }
        _init(size);
    }

private:
    friend RTList<T>;
    using Node = typename RTListBase<T>::_Node;

    void _init(int size) {
        auto newElements = std::make_unique<T[]>(size);
        nodes = std::make_unique<Node[]>(size);
        elements = std::move(newElements);
        pool_size = size;

        free_list.init();
        for (int i = 0; i < size; ++i) {
            nodes[i].element = &elements[i];
            free_list.append({&nodes[i], RTListBase<T>::dir_forward});
        }
    }

    Iterator alloc() {
        Iterator element = free_list.last();
        element.detach();
        return element;
    }

    void freeToPool(Iterator element) { free_list.append(element); }
    void freeToPool(Iterator from, Iterator to) { free_list.append(from, to); }

    std::unique_ptr<Node[]> nodes;
    std::unique_ptr<T[]> elements;
    RTListBase<T> free_list;
    int pool_size = 0;
};

}  // namespace Varnox
