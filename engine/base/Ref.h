#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace eng {

// Intrusive reference count. A new object starts with one reference owned by whoever called `new`;
// `create()` factories hand that reference to the AutoreleasePool, which drops it after the tick.
class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref() = default;

    /// Adds a counted reference.
    void retain() { ++refCount_; }
    /// Drops a counted reference; the object is deleted when the last one goes.
    void release();
    /// Hands one reference to the current autorelease pool (dropped when the pool drains).
    Ref* autorelease();
    /// The current number of counted references (tests and invariants only).
    uint32_t referenceCount() const { return refCount_; }

private:
    uint32_t refCount_ = 1;
};

// The deferred-release pool: drained by the Director after every tick.
class AutoreleasePool {
public:
    /// The process-wide pool.
    static AutoreleasePool& instance();
    /// Takes over one reference to `object`.
    void addObject(Ref* object);
    /// Releases every object handed over since the last drain (objects added while draining wait for the
    /// next).
    void clear();
    /// Number of objects waiting to be released.
    size_t size() const { return objects_.size(); }
    /// True if `object` waits in the pool.
    bool contains(const Ref* object) const;

private:
    std::vector<Ref*> objects_;
    std::vector<Ref*> draining_;
};

// A counted reference, like a shared pointer over the intrusive count.
template <class T> class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : ptr_(p) {
        if (ptr_) ptr_->retain();
    }
    RefPtr(const RefPtr& o) : RefPtr(o.ptr_) {}
    RefPtr(RefPtr&& o) noexcept : ptr_(std::exchange(o.ptr_, nullptr)) {}
    template <class U> RefPtr(const RefPtr<U>& o) : RefPtr(o.get()) {}
    ~RefPtr() { reset(); }
    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(ptr_, o.ptr_);
        return *this;
    }
    void reset() {
        if (ptr_) std::exchange(ptr_, nullptr)->release();
    }
    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    T& operator*() const { return *ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    friend bool operator==(const RefPtr& a, const RefPtr& b) { return a.ptr_ == b.ptr_; }
    friend bool operator==(const RefPtr& a, const T* b) { return a.ptr_ == b; }

private:
    T* ptr_ = nullptr;
};

// An ordered object list holding a counted reference to each member. Walked by index with the
// count re-read at every step, so removing during a walk is safe (the walker decides what to skip).
template <class T> class RefVector {
public:
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    T* at(size_t i) const { return items_[i].get(); }
    T* operator[](size_t i) const { return items_[i].get(); }
    void pushBack(T* item) { items_.emplace_back(item); }
    void insert(size_t index, T* item) {
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), RefPtr<T>(item));
    }
    void erase(size_t index) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index)); }
    /// Removes the first occurrence of `item`; returns false if it is not a member.
    bool eraseObject(const T* item) {
        for (size_t i = 0; i < items_.size(); ++i) {
            if (items_[i].get() == item) {
                erase(i);
                return true;
            }
        }
        return false;
    }
    bool contains(const T* item) const {
        for (const auto& p : items_)
            if (p.get() == item) return true;
        return false;
    }
    long indexOf(const T* item) const {
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i].get() == item) return static_cast<long>(i);
        return -1;
    }
    void clear() { items_.clear(); }
    /// Stable sort by `less` over the members' raw pointers.
    template <class Less> void sort(Less less) {
        std::stable_sort(items_.begin(), items_.end(),
                         [&](const RefPtr<T>& a, const RefPtr<T>& b) { return less(a.get(), b.get()); });
    }
    // Iteration yields the raw members (T*), so `for (T* item : list)` reads naturally.
    class const_iterator {
    public:
        using Base = typename std::vector<RefPtr<T>>::const_iterator;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        const_iterator() = default;
        explicit const_iterator(Base it) : it_(it) {}
        T* operator*() const { return it_->get(); }
        const_iterator& operator++() {
            ++it_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++it_;
            return old;
        }
        bool operator==(const const_iterator& o) const { return it_ == o.it_; }

    private:
        Base it_;
    };
    const_iterator begin() const { return const_iterator(items_.begin()); }
    const_iterator end() const { return const_iterator(items_.end()); }

private:
    std::vector<RefPtr<T>> items_;
};

} // namespace eng
