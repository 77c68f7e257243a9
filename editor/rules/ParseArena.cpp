/*
 * Hands out parse memory by size class. Small requests are cut in order from 1 MiB slabs, and each
 * class keeps a free list that take() pops before cutting more. give() finds a block's class from
 * the map of slab starts. Large requests sit 8 bytes past a malloc'd block recorded in a set, and
 * the destructor frees whatever slabs and large blocks remain.
 */
#include "ParseArena.h"

#include <sys/mman.h>

#include <cstdlib>

namespace quillon {

ParseArena::~ParseArena()
{
    for (const auto &slab : m_slabClass)
        munmap(reinterpret_cast<void *>(slab.first), kSlab);
    for (void *block : m_large)
        std::free(block);
}

bool ParseArena::holds(const void *memory) const
{
    return m_slabClass.count(slabOf(memory)) > 0
           || m_large.count(const_cast<char *>(static_cast<const char *>(memory)) - kHeader) > 0;
}

// Example: 9 bytes gives (9-1)/8 = class 1 of 16 bytes, 513 bytes lands in class 64 of 1024 bytes,
// and anything over 4096 goes large.
int ParseArena::classOf(size_t size)
{
    if (size <= kFineLargest)
        return size == 0 ? 0 : int((size - 1) / kFineStep);
    for (int sizeClass = kFineClasses; sizeClass < kClasses; ++sizeClass) {
        if (size <= classSize(sizeClass))
            return sizeClass;
    }
    return kLarge;
}

size_t ParseArena::classSize(int sizeClass)
{
    return sizeClass < kFineClasses ? kFineStep * size_t(sizeClass + 1)
                                    : kFineLargest << (sizeClass - kFineClasses + 1);
}

void *ParseArena::take(size_t size)
{
    const int sizeClass = classOf(size);
    if (sizeClass == kLarge) {
        char *block = static_cast<char *>(std::malloc(kHeader + size));
        if (!block)
            return nullptr;
        m_large.insert(block);
        return block + kHeader;
    }
    if (char *block = m_free[sizeClass]) {
        m_free[sizeClass] = *reinterpret_cast<char **>(block);
        return block;
    }
    Slab &slab = m_current[sizeClass];
    const size_t wanted = classSize(sizeClass);
    // The old slab's leftover bytes go unused, but it stays in the map for give() and the
    // destructor.
    if (slab.left < wanted) {
        char *memory = mapSlab();
        if (!memory)
            return nullptr;
        m_slabClass.emplace(reinterpret_cast<uintptr_t>(memory), sizeClass);
        slab = {memory, kSlab};
    }
    char *block = slab.next;
    slab.next += wanted;
    slab.left -= wanted;
    return block;
}

// kSlab bytes aligned to kSlab: twice that mapped, and the ends around the
// aligned middle given back.
char *ParseArena::mapSlab()
{
    void *mapped = mmap(nullptr, 2 * kSlab, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    // Rounds up to the next 1 MiB boundary. At most kSlab-1 bytes lie before it, so the aligned
    // slab always fits inside the doubled mapping.
    const uintptr_t slab = (start + kSlab - 1) & ~uintptr_t(kSlab - 1);
    if (slab > start)
        munmap(mapped, slab - start);
    if (start + 2 * kSlab > slab + kSlab)
        munmap(reinterpret_cast<void *>(slab + kSlab), start + 2 * kSlab - (slab + kSlab));
    return reinterpret_cast<char *>(slab);
}

void ParseArena::give(void *memory)
{
    if (!memory)
        return;
    const auto slab = m_slabClass.find(slabOf(memory));
    // The address lies in no known slab, so it is treated as a large block.
    if (slab == m_slabClass.end()) {
        char *block = static_cast<char *>(memory) - kHeader;
        m_large.erase(block);
        std::free(block);
        return;
    }
    *static_cast<char **>(memory) = m_free[slab->second];
    m_free[slab->second] = static_cast<char *>(memory);
}

} // namespace quillon
