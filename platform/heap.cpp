#include "platform/heap.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kes {

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

// (the sanitizer's builds keep their own heap and ask none of this)
#if !defined(__SANITIZE_ADDRESS__)
// The first bytes of a small system file, or an empty text.
size_t read_small(const char* path, char* buf, size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    ssize_t n = ::read(fd, buf, size - 1);
    ::close(fd);
    n = n < 0 ? 0 : n;
    buf[n] = '\0';
    return static_cast<size_t>(n);
}

// Huge pages are given on request ("madvise") or always.
bool huge_pages_on_request() {
    char buf[128];
    read_small("/sys/kernel/mm/transparent_hugepage/enabled", buf, sizeof buf);
    return std::strstr(buf, "[madvise]") != nullptr || std::strstr(buf, "[always]") != nullptr;
}

// A free block of 2 MiB or more lies in one of the memory zones (a column
// of order 9 or 10 in /proc/buddyinfo above zero): the huge page is then
// taken at once, with no compaction of memory to wait for.
bool free_huge_block() {
    char buf[2048];
    if (read_small("/proc/buddyinfo", buf, sizeof buf) == 0) return false;
    // "Node 0, zone   Normal  n0 n1 ... n10": free blocks of each order
    for (const char* line = buf; *line;) {
        char zone[16] = {};
        long n[11] = {};
        const int got = std::sscanf(line, "Node %*d, zone %15s %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld", zone, &n[0],
                                    &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9], &n[10]);
        if (got == 12 && std::strcmp(zone, "DMA") != 0 && (n[9] > 0 || n[10] > 0)) return true;
        const char* next = std::strchr(line, '\n');
        if (!next) break;
        line = next + 1;
    }
    return false;
}
#endif

}  // namespace

void place_heap_on_huge_page() {
#if defined(__SANITIZE_ADDRESS__)
    return;  // the sanitizer keeps its own heap
#else
    if (!huge_pages_on_request() || !free_huge_block()) return;
    // Grow the heap in steps that always take in a whole aligned 2 MiB, keep
    // large blocks on it too, and never give its top back.
    if (mallopt(M_MMAP_THRESHOLD, 4 << 20) != 1 || mallopt(M_TRIM_THRESHOLD, 16 << 20) != 1 ||
        mallopt(M_TOP_PAD, static_cast<int>(2 * kHugePage)) != 1)
        return;
    // A probe larger than anything freed so far (static constructors free
    // small temporaries, and a small probe would reuse one of them far below
    // the top of the heap) comes from the top: the next block starts right
    // after it. Nothing may touch the 2 MiB above the boundary before it is
    // asked for, or the kernel keeps small pages there.
    constexpr size_t kProbe = 64 << 10;
    void* probe = std::malloc(kProbe);
    if (!probe) return;
    const uintptr_t at = reinterpret_cast<uintptr_t>(probe) + kProbe + 2 * sizeof(size_t);
    const uintptr_t boundary = (at + 4096 + kHugePage - 1) & ~(kHugePage - 1);
    // what lies below the boundary is held unused (never touched, so it
    // costs no memory): the heap goes on from the boundary
    [[maybe_unused]] static void* volatile below;
    void* b = std::malloc(boundary - at - 256);
    below = b;
    // the probe is held too: freed, it would take the next allocations onto
    // small pages below the boundary
    [[maybe_unused]] static void* volatile heldProbe;
    heldProbe = probe;
    if (reinterpret_cast<uintptr_t>(b) != at) return;  // not where the heap went on: leave it as it is
    const uintptr_t top = reinterpret_cast<uintptr_t>(::sbrk(0));
    if (top >= boundary + kHugePage) ::madvise(reinterpret_cast<void*>(boundary), kHugePage, MADV_HUGEPAGE);
#endif
}

}  // namespace kes
