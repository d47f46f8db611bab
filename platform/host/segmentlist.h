// The anchors of a stand-in path. A path of a few anchors, by far the most
// common kind, keeps them inside its art record, so that a walk that moves
// or measures many paths reads each path as one run of memory instead of a
// record here and a heap block somewhere else; a longer path keeps them in
// one heap block. The list offers the part of std::vector's interface that
// the suites and tests use, with the same meaning.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <iterator>
#include <new>
#include <type_traits>

#include "platform/hostapi/messages.h"

namespace standin {

// One anchor of a path: the point and its two direction handles.
struct PathSegment {
    AIRealPoint p{0, 0};
    AIRealPoint in{0, 0};
    AIRealPoint out{0, 0};
    bool corner = true;
};

class SegmentList {
public:
    // Anchors kept inside the record: a rectangle's.
    static constexpr size_t kInline = 4;

    using value_type = PathSegment;
    using size_type = size_t;
    using iterator = PathSegment*;
    using const_iterator = const PathSegment*;

    SegmentList() = default;
    SegmentList(const SegmentList& other) { Assign(other.begin(), other.size()); }
    SegmentList(SegmentList&& other) noexcept { Take(&other); }
    SegmentList& operator=(const SegmentList& other)
    {
        if (this != &other)
            Assign(other.begin(), other.size());
        return *this;
    }
    SegmentList& operator=(SegmentList&& other) noexcept
    {
        if (this != &other) {
            free(heap_);
            heap_ = nullptr;
            capacity_ = kInline;
            Take(&other);
        }
        return *this;
    }
    ~SegmentList() { free(heap_); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_t capacity() const { return capacity_; }
    // Whether the anchors live in a heap block rather than in the record.
    bool OnHeap() const { return heap_ != nullptr; }

    PathSegment* data() { return heap_ ? heap_ : inline_; }
    const PathSegment* data() const { return heap_ ? heap_ : inline_; }
    iterator begin() { return data(); }
    iterator end() { return data() + size_; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size_; }
    PathSegment& operator[](size_t i) { return data()[i]; }
    const PathSegment& operator[](size_t i) const { return data()[i]; }
    PathSegment& front() { return data()[0]; }
    const PathSegment& front() const { return data()[0]; }
    PathSegment& back() { return data()[size_ - 1]; }
    const PathSegment& back() const { return data()[size_ - 1]; }

    void clear() { size_ = 0; }
    void reserve(size_t wanted)
    {
        if (wanted <= capacity_)
            return;
        size_t grown = std::max(wanted, size_t(capacity_) * 2);
        auto* block = static_cast<PathSegment*>(malloc(grown * sizeof(PathSegment)));
        if (!block)
            throw std::bad_alloc();
        std::copy(begin(), end(), block);
        free(heap_);
        heap_ = block;
        capacity_ = uint32_t(grown);
    }
    void push_back(const PathSegment& segment)
    {
        if (size_ == capacity_) {
            PathSegment kept = segment;  // may be one of ours, moved by reserve
            reserve(size_ + 1);
            data()[size_++] = kept;
            return;
        }
        data()[size_++] = segment;
    }

    // Inserts [first, last) before `at`; answers where the first one went.
    template <class It>
    iterator insert(const_iterator at, It first, It last)
    {
        size_t index = size_t(at - begin());
        size_t count = size_t(std::distance(first, last));
        if (count == 0)
            return begin() + index;
        reserve(size_ + count);
        PathSegment* base = data();
        std::copy_backward(base + index, base + size_, base + size_ + count);
        std::copy(first, last, base + index);
        size_ += uint32_t(count);
        return base + index;
    }
    iterator insert(const_iterator at, const PathSegment& segment)
    {
        const PathSegment kept = segment;
        return insert(at, &kept, &kept + 1);
    }
    // Removes [first, last); answers what follows them.
    iterator erase(const_iterator first, const_iterator last)
    {
        PathSegment* base = data();
        size_t from = size_t(first - base), to = size_t(last - base);
        std::copy(base + to, base + size_, base + from);
        size_ -= uint32_t(to - from);
        return base + from;
    }
    iterator erase(const_iterator at) { return erase(at, at + 1); }

private:
    static_assert(std::is_trivially_copyable<PathSegment>::value, "anchors are copied as plain data");

    void Assign(const PathSegment* from, size_t count)
    {
        size_ = 0;
        reserve(count);
        std::copy(from, from + count, data());
        size_ = uint32_t(count);
    }
    void Take(SegmentList* other)
    {
        if (other->heap_) {
            heap_ = other->heap_;
            capacity_ = other->capacity_;
            other->heap_ = nullptr;
            other->capacity_ = kInline;
        } else {
            std::copy(other->inline_, other->inline_ + other->size_, inline_);
        }
        size_ = other->size_;
        other->size_ = 0;
    }

    PathSegment* heap_ = nullptr;  // null while the anchors fit inline
    uint32_t size_ = 0;
    uint32_t capacity_ = kInline;
    PathSegment inline_[kInline];
};

}  // namespace standin
