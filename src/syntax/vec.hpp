// The core's growable array. It has the part of std::vector's interface that
// the core uses, with plain pointers for iterators, and it is far cheaper to
// compile: std::vector brings its allocator, iterator and growth machinery,
// instantiated again for every element type in every source, and that was
// most of the code that building the core compiled. Here the growth of
// trivially copyable elements (tokens, views, indices) is one function out
// of line, shared by every element type.
//
// Storage comes from blocks that each thread keeps for reuse by size, since
// emitters make and drop many small arrays.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

namespace tavrin {

// A block of at least `bytes`; `vec_block_bytes(bytes)` is its usable size.
// Any thread may free a block, with the size it was asked for or its usable
// size.
void* vec_allocate(std::size_t bytes);
void vec_free(void* p, std::size_t bytes) noexcept;
std::size_t vec_block_bytes(std::size_t bytes) noexcept;

// The capacity, in elements of `elem` bytes, for at least `need` elements
// when there is room for `cap`: at least double, and all of the block.
// Throws std::bad_alloc when the bytes would not fit in a size_t.
std::size_t vec_capacity(std::size_t cap, std::size_t need, std::size_t elem);

// Throws std::out_of_range for an index past the end.
[[noreturn]] void vec_out_of_range();

// A new block of `new_bytes` holding the first `used` bytes of `old`, which
// (of `old_bytes`) is freed.
void* vec_regrow(void* old, std::size_t used, std::size_t old_bytes, std::size_t new_bytes);

template <typename T>
class Vec {
    static constexpr bool kTrivial = std::is_trivially_copyable_v<T>;

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = T*;
    using const_iterator = const T*;

    Vec() noexcept = default;
    explicit Vec(std::size_t n) { resize(n); }
    Vec(std::size_t n, const T& value) { resize(n, value); }
    Vec(std::initializer_list<T> items) { insert(end(), items.begin(), items.end()); }
    template <typename It, typename = std::enable_if_t<!std::is_integral_v<It>>>
    Vec(It first, It last) {
        insert(end(), first, last);
    }
    Vec(const Vec& other) { insert(end(), other.begin(), other.end()); }
    Vec(Vec&& other) noexcept : data_(other.data_), size_(other.size_), cap_(other.cap_) {
        other.data_ = nullptr;
        other.size_ = other.cap_ = 0;
    }
    Vec& operator=(const Vec& other) {
        if (this != &other) {
            clear();
            insert(end(), other.begin(), other.end());
        }
        return *this;
    }
    Vec& operator=(Vec&& other) noexcept {
        Vec taken(std::move(other));
        swap(taken);
        return *this;
    }
    Vec& operator=(std::initializer_list<T> items) {
        clear();
        insert(end(), items.begin(), items.end());
        return *this;
    }
    ~Vec() {
        clear();
        vec_free(data_, cap_ * sizeof(T));
    }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    std::size_t capacity() const noexcept { return cap_; }
    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }
    T* begin() noexcept { return data_; }
    const T* begin() const noexcept { return data_; }
    T* end() noexcept { return data_ + size_; }
    const T* end() const noexcept { return data_ + size_; }
    T& operator[](std::size_t i) noexcept { return data_[i]; }
    const T& operator[](std::size_t i) const noexcept { return data_[i]; }
    T& at(std::size_t i) {
        if (i >= size_) vec_out_of_range();
        return data_[i];
    }
    const T& at(std::size_t i) const {
        if (i >= size_) vec_out_of_range();
        return data_[i];
    }
    T& front() noexcept { return data_[0]; }
    const T& front() const noexcept { return data_[0]; }
    T& back() noexcept { return data_[size_ - 1]; }
    const T& back() const noexcept { return data_[size_ - 1]; }

    void reserve(std::size_t n) {
        if (n > cap_) reallocate(vec_capacity(0, n, sizeof(T)));
    }

    void clear() noexcept { shrink(0); }

    void pop_back() noexcept { shrink(size_ - 1); }

    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }

    template <typename... Args>
    T& emplace_back(Args&&... args) {
        if (size_ == cap_) return emplace_back_grown(std::forward<Args>(args)...);
        T* p = ::new (static_cast<void*>(data_ + size_)) T(std::forward<Args>(args)...);
        ++size_;
        return *p;
    }

    void resize(std::size_t n) {
        if (n <= size_) return shrink(n);
        reserve(n);
        for (; size_ < n; ++size_) ::new (static_cast<void*>(data_ + size_)) T();
    }

    void resize(std::size_t n, const T& value) {
        if (n <= size_) return shrink(n);
        T copy(value);  // `value` may be an element, which growth moves
        reserve(n);
        for (; size_ < n; ++size_) ::new (static_cast<void*>(data_ + size_)) T(copy);
    }

    void assign(std::size_t n, const T& value) {
        T copy(value);
        clear();
        resize(n, copy);
    }

    template <typename It, typename = std::enable_if_t<!std::is_integral_v<It>>>
    void assign(It first, It last) {
        Vec items(first, last);  // the range may lie in this array
        swap(items);
    }

    // Inserts copies of [first, last) before `pos`. The range may lie in
    // this array.
    template <typename It, typename = std::enable_if_t<!std::is_integral_v<It>>>
    T* insert(const T* pos, It first, It last) {
        std::size_t at = static_cast<std::size_t>(pos - data_);
        std::size_t n = static_cast<std::size_t>(last - first);
        if (at != size_) return insert_inside(at, Vec(first, last));
        if (n > cap_ - size_) {
            if constexpr (kTrivial) {
                // The old block stays until the range, which may lie in it,
                // has been copied.
                std::size_t cap = vec_capacity(cap_, size_ + n, sizeof(T));
                T* fresh = static_cast<T*>(vec_allocate(cap * sizeof(T)));
                if (size_ != 0) std::memcpy(static_cast<void*>(fresh), data_, size_ * sizeof(T));
                for (std::size_t i = 0; i < n; ++i, ++first) ::new (static_cast<void*>(fresh + size_ + i)) T(*first);
                vec_free(data_, cap_ * sizeof(T));
                data_ = fresh;
                cap_ = cap;
                size_ += n;
                return data_ + at;
            } else if (size_ != 0) {
                // Copied before growth moves the elements that the range
                // may lie in.
                Vec items;
                items.reserve(n);
                for (std::size_t i = 0; i < n; ++i, ++first) items.emplace_back(*first);
                reserve(size_ + n);
                for (T& item : items) ::new (static_cast<void*>(data_ + size_++)) T(std::move(item));
                return data_ + at;
            }
            reserve(n);
        }
        for (std::size_t i = 0; i < n; ++i, ++first) ::new (static_cast<void*>(data_ + size_++)) T(*first);
        return data_ + at;
    }

    T* insert(const T* pos, std::initializer_list<T> items) { return insert(pos, items.begin(), items.end()); }

    T* insert(const T* pos, T value) {
        std::size_t at = static_cast<std::size_t>(pos - data_);
        if (at == size_) {
            emplace_back(std::move(value));
            return data_ + at;
        }
        Vec one;
        one.emplace_back(std::move(value));
        return insert_inside(at, std::move(one));
    }

    // Removes [first, last); returns the position after the removed ones.
    T* erase(const T* first, const T* last) {
        std::size_t at = static_cast<std::size_t>(first - data_);
        std::size_t n = static_cast<std::size_t>(last - first);
        if (n == 0) return data_ + at;
        for (std::size_t i = at; i + n < size_; ++i) data_[i] = std::move(data_[i + n]);
        shrink(size_ - n);
        return data_ + at;
    }

    T* erase(const T* pos) { return erase(pos, pos + 1); }

    void swap(Vec& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(cap_, other.cap_);
    }

    friend bool operator==(const Vec& a, const Vec& b) {
        if (a.size_ != b.size_) return false;
        for (std::size_t i = 0; i < a.size_; ++i) {
            if (!(a.data_[i] == b.data_[i])) return false;
        }
        return true;
    }
    friend bool operator!=(const Vec& a, const Vec& b) { return !(a == b); }

private:
    void shrink(std::size_t n) noexcept {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (std::size_t i = n; i < size_; ++i) data_[i].~T();
        }
        size_ = n;
    }

    // Moves the elements to a block for `cap`.
    void reallocate(std::size_t cap) {
        if constexpr (kTrivial) {
            data_ = static_cast<T*>(vec_regrow(data_, size_ * sizeof(T), cap_ * sizeof(T), cap * sizeof(T)));
        } else {
            static_assert(std::is_nothrow_move_constructible_v<T>, "elements must move without throwing");
            T* fresh = static_cast<T*>(vec_allocate(cap * sizeof(T)));
            for (std::size_t i = 0; i < size_; ++i) {
                ::new (static_cast<void*>(fresh + i)) T(std::move(data_[i]));
                data_[i].~T();
            }
            vec_free(data_, cap_ * sizeof(T));
            data_ = fresh;
        }
        cap_ = cap;
    }

    template <typename... Args>
    T& emplace_back_grown(Args&&... args) {
        T item(std::forward<Args>(args)...);  // the arguments may refer to elements
        reallocate(vec_capacity(cap_, size_ + 1, sizeof(T)));
        T* p = ::new (static_cast<void*>(data_ + size_)) T(std::move(item));
        ++size_;
        return *p;
    }

    // Moves `items` in before the element at `at`.
    T* insert_inside(std::size_t at, Vec&& items) {
        Vec merged;
        merged.reserve(size_ + items.size_);
        for (std::size_t i = 0; i < at; ++i) merged.emplace_back(std::move(data_[i]));
        for (T& item : items) merged.emplace_back(std::move(item));
        for (std::size_t i = at; i < size_; ++i) merged.emplace_back(std::move(data_[i]));
        swap(merged);
        return data_ + at;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t cap_ = 0;
};

// Sorts [first, last) by `less` in place: a heapsort, O(n log n) without
// recursion. The core sorts in two places, and this costs far less to
// compile than <algorithm>'s sort.
template <typename T, typename Less>
void heap_sort(T* first, T* last, Less less) {
    std::size_t n = static_cast<std::size_t>(last - first);
    auto sift = [&](std::size_t root, std::size_t end) {
        for (std::size_t child = 2 * root + 1; child < end; child = 2 * root + 1) {
            if (child + 1 < end && less(first[child], first[child + 1])) ++child;
            if (!less(first[root], first[child])) return;
            std::swap(first[root], first[child]);
            root = child;
        }
    };
    for (std::size_t i = n / 2; i-- > 0;) sift(i, n);
    for (std::size_t end = n; end > 1; --end) {
        std::swap(first[0], first[end - 1]);
        sift(0, end - 1);
    }
}

}  // namespace tavrin
