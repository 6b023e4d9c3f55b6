#include "syntax/vec.hpp"

#include <cstdint>
#include <stdexcept>

namespace tavrin {

namespace {

// Free blocks by size class: class k holds blocks of 64 << k bytes. Under
// AddressSanitizer none are kept, so that it sees every use after free.
#if defined(__SANITIZE_ADDRESS__)
#define TVR_KEEP_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TVR_KEEP_BLOCKS 0
#endif
#endif
#ifndef TVR_KEEP_BLOCKS
#define TVR_KEEP_BLOCKS 1
#endif
constexpr std::size_t kSizes = 11;  // up to 64 KiB; larger blocks go to operator new
constexpr std::size_t kClasses = TVR_KEEP_BLOCKS ? kSizes : 0;
constexpr std::size_t kMinBlock = 64;

struct FreeBlock {
    FreeBlock* next;
};

// Trivially destructible, so that it stays usable while other thread-local
// objects that own streams are destroyed; `Drain` empties it at thread exit.
struct FreeLists {
    FreeBlock* head[kClasses > 0 ? kClasses : 1];
    bool closed;
};
thread_local FreeLists free_lists{};

struct Drain {
    ~Drain() {
        for (FreeBlock*& head : free_lists.head) {
            while (head != nullptr) {
                FreeBlock* next = head->next;
                ::operator delete(head);
                head = next;
            }
        }
        free_lists.closed = true;  // later frees go straight to operator delete
    }
};

// The class of a block of `bytes`; kClasses or more for one that is not kept.
std::size_t size_class(std::size_t bytes) {
    if (bytes > (kMinBlock << (kSizes - 1))) return kSizes;
    std::size_t k = 0;
    while ((kMinBlock << k) < bytes) ++k;
    return k;
}

}  // namespace

void* vec_allocate(std::size_t bytes) {
    std::size_t k = size_class(bytes);
    if (k >= kClasses) return ::operator new(bytes);
    static thread_local Drain drain;  // registered before any block is kept
    (void)drain;
    FreeBlock*& head = free_lists.head[k];
    if (head != nullptr) {
        FreeBlock* block = head;
        head = block->next;
        return block;
    }
    return ::operator new(kMinBlock << k);
}

void vec_free(void* p, std::size_t bytes) noexcept {
    if (p == nullptr) return;
    std::size_t k = size_class(bytes);
    if (k >= kClasses || free_lists.closed) {
        ::operator delete(p);
        return;
    }
    FreeBlock* block = static_cast<FreeBlock*>(p);
    block->next = free_lists.head[k];
    free_lists.head[k] = block;
}

std::size_t vec_block_bytes(std::size_t bytes) noexcept {
    std::size_t k = size_class(bytes);
    return k < kClasses ? kMinBlock << k : bytes;
}

std::size_t vec_capacity(std::size_t cap, std::size_t need, std::size_t elem) {
    std::size_t most = SIZE_MAX / elem;
    std::size_t n = cap > most / 2 ? most : 2 * cap;
    if (n < need) n = need;
    if (n > most) throw std::bad_alloc();
    return vec_block_bytes(n * elem) / elem;
}

void vec_out_of_range() { throw std::out_of_range("index past the end of a Vec"); }

void* vec_regrow(void* old, std::size_t used, std::size_t old_bytes, std::size_t new_bytes) {
    void* fresh = vec_allocate(new_bytes);
    if (used != 0) std::memcpy(fresh, old, used);
    vec_free(old, old_bytes);
    return fresh;
}

}  // namespace tavrin
