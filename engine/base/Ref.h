#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <unordered_map>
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
//
// Storage is a gap buffer: the members in order with one run of empty slots (the gap) somewhere among
// them. Removing a member moves the gap to it and widens the gap by one, so the battle's walks, which
// remove near where they last removed, pay for the distance walked since, not for the list's length.
// Lookups by identity start at the gap, and a per-member count says when one can stop at the first
// hit (a member held once) or must find the first of several copies.
template <class T> class RefVector {
public:
    RefVector() = default;
    RefVector(const RefVector& o) {
        for (size_t i = 0; i < o.size(); ++i)
            pushBack(o.at(i));
    }
    RefVector(RefVector&& o) noexcept { swap(o); }
    RefVector& operator=(RefVector o) noexcept {
        swap(o);
        return *this;
    }
    ~RefVector() { clear(); }
    void swap(RefVector& o) noexcept {
        items_.swap(o.items_);
        counts_.swap(o.counts_);
        std::swap(gapStart_, o.gapStart_);
        std::swap(gapLength_, o.gapLength_);
    }

    size_t size() const { return items_.size() - gapLength_; }
    bool empty() const { return size() == 0; }
    T* at(size_t i) const { return items_[physical(i)]; }
    T* operator[](size_t i) const { return at(i); }
    void pushBack(T* item) {
        // Slots after the gap are already shifted by its length, so appending needs no move.
        retainMember(item);
        if (gapLength_ > 0 && gapStart_ == size()) {
            items_[gapStart_++] = item;
            --gapLength_;
        } else {
            items_.push_back(item);
        }
    }
    void insert(size_t index, T* item) {
        retainMember(item);
        moveGap(index);
        if (gapLength_ > 0) {
            items_[gapStart_++] = item;
            --gapLength_;
        } else {
            items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), item);
            ++gapStart_;
        }
    }
    void erase(size_t index) {
        moveGap(index);
        T* item = std::exchange(items_[gapStart_ + gapLength_], nullptr);
        ++gapLength_;
        // The gap never outgrows the members, so walks and memory stay proportional to the list.
        if (gapLength_ > 16 && gapLength_ > size()) closeGap();
        // Released last: the member's destructor may look at this list, which is whole again by now.
        releaseMember(item);
    }
    /// Removes the first occurrence of `item`; returns false if it is not a member.
    bool eraseObject(const T* item) {
        long index = indexOf(item);
        if (index < 0) return false;
        erase(static_cast<size_t>(index));
        return true;
    }
    bool contains(const T* item) const { return counts_.find(item) != counts_.end(); }
    long indexOf(const T* item) const {
        auto it = counts_.find(item);
        if (it == counts_.end()) return -1;
        if (it->second > 1) {
            for (size_t i = 0; i < size(); ++i)
                if (at(i) == item) return static_cast<long>(i);
            return -1;
        }
        // A single copy: search outwards from the gap, where the last removal happened.
        const size_t n = size();
        for (size_t d = 0; d < n; ++d) {
            if (gapStart_ + d < n && at(gapStart_ + d) == item) return static_cast<long>(gapStart_ + d);
            if (d < gapStart_ && at(gapStart_ - 1 - d) == item) return static_cast<long>(gapStart_ - 1 - d);
        }
        return -1;
    }
    void clear() {
        closeGap();
        std::vector<T*> old;
        old.swap(items_);
        counts_.clear();
        for (T* item : old)
            if (item) item->release();
    }
    /// Stable sort by `less` over the members. A list that is sorted up to an appended tail (the common
    /// case for a node's children) costs one pass, a sort of the tail and a merge.
    template <class Less> void sort(Less less) {
        closeGap();
        auto first = items_.begin();
        auto sortedEnd = std::is_sorted_until(first, items_.end(), less);
        if (sortedEnd == items_.end()) return;
        std::stable_sort(sortedEnd, items_.end(), less);
        // Ties take the sorted part first, so the merge is stable and equals one stable sort of the whole.
        static thread_local std::vector<T*> merged;
        merged.clear();
        std::merge(first, sortedEnd, sortedEnd, items_.end(), std::back_inserter(merged), less);
        std::copy(merged.begin(), merged.end(), items_.begin());
    }
    // Iteration yields the raw members (T*), so `for (T* item : list)` reads naturally.
    class const_iterator {
    public:
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        const_iterator() = default;
        const_iterator(const RefVector* list, size_t index) : list_(list), index_(index) {}
        T* operator*() const { return list_->at(index_); }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++index_;
            return old;
        }
        bool operator==(const const_iterator& o) const { return index_ == o.index_; }

    private:
        const RefVector* list_ = nullptr;
        size_t index_ = 0;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

private:
    size_t physical(size_t i) const { return i < gapStart_ ? i : i + gapLength_; }
    void retainMember(T* item) {
        if (item) item->retain();
        ++counts_[item];
    }
    void releaseMember(T* item) {
        auto it = counts_.find(item);
        if (it != counts_.end() && --it->second == 0) counts_.erase(it);
        if (item) item->release();
    }
    // Moves the gap so that it starts before logical index `at`; the members it passes slide across it.
    void moveGap(size_t at) {
        if (gapLength_ == 0) {
            gapStart_ = at;
            return;
        }
        auto base = items_.begin();
        if (at < gapStart_) {
            std::copy_backward(base + static_cast<std::ptrdiff_t>(at),
                               base + static_cast<std::ptrdiff_t>(gapStart_),
                               base + static_cast<std::ptrdiff_t>(gapStart_ + gapLength_));
        } else if (at > gapStart_) {
            std::copy(base + static_cast<std::ptrdiff_t>(gapStart_ + gapLength_),
                      base + static_cast<std::ptrdiff_t>(at + gapLength_),
                      base + static_cast<std::ptrdiff_t>(gapStart_));
        }
        // The slots the gap now covers keep stale copies: nothing reads a slot inside the gap.
        gapStart_ = at;
    }
    void closeGap() {
        if (gapLength_ == 0) return;
        const size_t n = size();
        moveGap(n);
        items_.resize(n);
        gapLength_ = 0;
        gapStart_ = 0;
    }
    std::vector<T*> items_; // members in order, with gapLength_ unused slots from gapStart_
    std::unordered_map<const T*, uint32_t> counts_; // member -> number of copies in the list
    size_t gapStart_ = 0;
    size_t gapLength_ = 0;
};

} // namespace eng
