#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace quillon {

// Memory for one parse. The parser makes millions of small blocks and frees
// many of them again; blocks are cut from large slabs, each holding blocks of
// one size, and kept in lists by size for reuse, and the whole tree goes at
// once with the slabs. A small block carries no size of its own: the slab it
// lies in, found from its address, knows it. The slabs are mapped from the
// system and given back to it whole, leaving no holes in the C library's heap.
class ParseArena {
public:
    ParseArena() = default;
    ParseArena(const ParseArena &) = delete;
    ParseArena &operator=(const ParseArena &) = delete;
    ~ParseArena();

    // The parser's allocator and deallocator, with the arena as its user data.
    // A block is aligned to 8 bytes; allocate() gives null when the system
    // has no memory left.
    static void *allocate(void *arena, size_t size) { return static_cast<ParseArena *>(arena)->take(size); }
    static void deallocate(void *arena, void *block) { static_cast<ParseArena *>(arena)->give(block); }

    // Whether memory was taken from this arena.
    bool holds(const void *memory) const;

private:
    // The parser's records hold pointers and integers, so 8-byte alignment is
    // enough, and classes 8 bytes apart waste little on its many node records.
    static constexpr size_t kFineStep = 8;
    static constexpr size_t kFineLargest = 512;
    static constexpr int kFineClasses = int(kFineLargest / kFineStep);
    static constexpr int kClasses = kFineClasses + 3; // then 1, 2 and 4 KiB
    static constexpr int kLarge = kClasses;
    // A slab's size is also its alignment: a block's slab starts at its address rounded down.
    static constexpr size_t kSlab = 1024 * 1024;
    // Large blocks come from the C library, preceded by this much, and are freed
    // with the arena unless the parser frees them first.
    static constexpr size_t kHeader = 8;

    static int classOf(size_t size);
    static size_t classSize(int sizeClass);
    static uintptr_t slabOf(const void *memory) { return reinterpret_cast<uintptr_t>(memory) & ~uintptr_t(kSlab - 1); }
    static char *mapSlab();

    void *take(size_t size);
    void give(void *memory);

    struct Slab {
        char *next = nullptr;
        size_t left = 0;
    };
    Slab m_current[kClasses];
    char *m_free[kClasses] = {};
    // Each slab's start and the class of its blocks.
    std::unordered_map<uintptr_t, int> m_slabClass;
    std::unordered_set<void *> m_large;
};

} // namespace quillon
