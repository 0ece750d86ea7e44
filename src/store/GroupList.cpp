/*
 * A singly linked list of entries, counted from position 1, whose nodes live in chunks of memory
 * the list owns. NewNode takes a node from the free list first, then from the unused end of the
 * newest chunk, and only then allocates a new chunk, each one bigger than the last. DeleteNode
 * destroys the entry and keeps the node's place on the free list. Memory goes back to the system
 * only in FreeChunks, which RemoveAll calls after it destroys the nodes. Positional lookups go
 * through NodeAt and its cache, and every insert or removal keeps that cache's position in step.
 */
#include "store/GroupList.h"

#include "store/PageMemory.h"

#include <algorithm>
#include <new>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Places no node lives in are poisoned, so that the sanitizer still catches a
// dangling entry pointer although the memory stays with the list.
#define ORV_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define ORV_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define ORV_POISON(address, size) ((void)(address), (void)(size))
#define ORV_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

// Chunks are chained newest first through older, so FreeChunks can reach and release every one.
// bytes is the full allocation, which Free needs again.
struct CGroupList::Chunk {
    Chunk* older;
    std::size_t bytes;
    // The nodes follow.
    Node* Nodes() {
        // kFirstChunkBytes counts the header as 16 bytes, and nodes start right after it. The
        // header must therefore be exactly 16 bytes, and Node must need no stricter alignment than
        // that.
        static_assert(sizeof(Chunk*) + sizeof(std::size_t) == 16 && alignof(Node) <= 16);
        return reinterpret_cast<Node*>(this + 1);
    }
};

namespace {

constexpr std::size_t kMaxChunkBytes = 4 * pagememory::kHugePage;

// Small lists stay small; a big one moves on to whole huge pages soon, as faulting
// in megabytes a small page at a time costs more than filling them.
std::size_t NextChunkBytes(std::size_t bytes) {
    // For instance, a chunk of kHugePage/16 bytes is followed by one of kHugePage/8, then
    // kHugePage, then 2 and 4 huge pages. Every later chunk stays at 4.
    if (bytes < pagememory::kHugePage / 8)
        return 2 * bytes;
    if (bytes < pagememory::kHugePage)
        return pagememory::kHugePage;
    return std::min(2 * bytes, kMaxChunkBytes);
}

} // namespace

CGroupList::Node* CGroupList::NewNode(CEntry&& entry) noexcept {
    void* place = free_;
    if (free_ != nullptr) {
        ORV_UNPOISON(place, sizeof(Node));
        // A free place is poisoned, so it must be unpoisoned before its next link is read.
        free_ = free_->next;
    } else {
        if (chunkLeft_ == 0) {
            const std::size_t bytes = nextChunkBytes_;
            void* memory = pagememory::Allocate(bytes);
            if (memory == nullptr)
                return nullptr;
            chunks_ = new (memory) Chunk{chunks_, bytes};
            // Any bytes left after the last whole node are never used.
            chunkLeft_ = (bytes - sizeof(Chunk)) / sizeof(Node);
            nextChunkBytes_ = NextChunkBytes(bytes);
            // The whole unused tail is poisoned at once, and each node is unpoisoned only when it
            // is handed out.
            ORV_POISON(chunks_->Nodes(), chunkLeft_ * sizeof(Node));
        }
        const std::size_t capacity = (chunks_->bytes - sizeof(Chunk)) / sizeof(Node);
        // Nodes are handed out from the front of the chunk. With a capacity of 16 and 13 nodes
        // left, the next one is index 3.
        place = chunks_->Nodes() + (capacity - chunkLeft_);
        --chunkLeft_;
        ORV_UNPOISON(place, sizeof(Node));
    }
    // The node starts unlinked; the caller sets next.
    return new (place) Node{std::move(entry), nullptr};
}

void CGroupList::DeleteNode(Node* node) noexcept {
    node->~Node();
    // The dead node's bytes now hold the free-list link. The memory stays in its chunk until
    // FreeChunks.
    free_ = new (static_cast<void*>(node)) FreePlace{free_};
    ORV_POISON(node, sizeof(Node));
}

// Runs no destructors, so every live node must already be destroyed. Afterwards the next NewNode
// starts again at the first chunk size.
void CGroupList::FreeChunks() noexcept {
    while (chunks_ != nullptr) {
        Chunk* const older = chunks_->older;
        // Parts of the chunk are still poisoned, so it is unpoisoned whole before it is handed
        // back.
        ORV_UNPOISON(chunks_, chunks_->bytes);
        pagememory::Free(chunks_, chunks_->bytes);
        chunks_ = older;
    }
    chunkLeft_ = 0;
    nextChunkBytes_ = kFirstChunkBytes;
    free_ = nullptr;
}

CGroupList::CGroupList(const CGroupList& other) {
    bool ok = true;
    // Appending at count + 1 keeps the source order and reaches the tail without a walk. An entry
    // that gets no node is left out of the copy.
    for (const CEntry& entry : other)
        InsertEntry(count_ + 1, entry, ok);
}

CGroupList& CGroupList::operator=(const CGroupList& other) {
    if (this != &other) {
        // The copy is built first, so an exception while copying leaves this list untouched.
        CGroupList copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// The source is left as an empty list that starts again at the first chunk size, so it can still
// be used.
CGroupList::CGroupList(CGroupList&& other) noexcept
    : chunks_(std::exchange(other.chunks_, nullptr)),
      chunkLeft_(std::exchange(other.chunkLeft_, 0)),
      nextChunkBytes_(std::exchange(other.nextChunkBytes_, kFirstChunkBytes)),
      free_(std::exchange(other.free_, nullptr)), head_(std::exchange(other.head_, nullptr)),
      tail_(std::exchange(other.tail_, nullptr)), count_(std::exchange(other.count_, 0)),
      cacheNode_(std::exchange(other.cacheNode_, nullptr)),
      cachePos_(std::exchange(other.cachePos_, 0)) {}

CGroupList& CGroupList::operator=(CGroupList&& other) noexcept {
    if (this != &other) {
        // This list's own nodes and chunks are released before the other list's are taken over.
        RemoveAll();
        chunks_ = std::exchange(other.chunks_, nullptr);
        chunkLeft_ = std::exchange(other.chunkLeft_, 0);
        nextChunkBytes_ = std::exchange(other.nextChunkBytes_, kFirstChunkBytes);
        free_ = std::exchange(other.free_, nullptr);
        head_ = std::exchange(other.head_, nullptr);
        tail_ = std::exchange(other.tail_, nullptr);
        count_ = std::exchange(other.count_, 0);
        cacheNode_ = std::exchange(other.cacheNode_, nullptr);
        cachePos_ = std::exchange(other.cachePos_, 0);
    }
    return *this;
}

CGroupList::Node* CGroupList::NodeAt(int pos) const {
    if (pos < 1 || pos > count_)
        return nullptr;
    // The last position is answered from tail_ without a walk, and the cache is not changed.
    if (pos == count_)
        return tail_;
    Node* node = head_;
    int at = 1;
    // A walk starts at the cached node only when pos lies at or after it. After a lookup of 5, a
    // lookup of 7 takes two steps from there, while a lookup of 3 starts again at the head.
    if (cacheNode_ != nullptr && cachePos_ <= pos) {
        node = cacheNode_;
        at = cachePos_;
    }
    while (at < pos) {
        node = node->next;
        ++at;
    }
    cacheNode_ = node;
    cachePos_ = at;
    return node;
}

void CGroupList::GetEntry(int pos, CEntry& out, bool& ok) const {
    const Node* node = NodeAt(pos);
    ok = node != nullptr;
    if (ok)
        out = node->entry;
}

const CEntry* CGroupList::EntryAt(int pos) const {
    const Node* node = NodeAt(pos);
    return node != nullptr ? &node->entry : nullptr;
}

void CGroupList::InsertEntry(int pos, CEntry entry, bool& ok) {
    ok = false;
    // Any position from 1 to count + 1 is accepted; a middle one links the entry after the node at
    // pos - 1.
    if (pos < 1 || pos > count_ + 1)
        return;
    Node* node = NewNode(std::move(entry));
    if (node == nullptr)
        return;
    if (pos == 1) {
        node->next = head_;
        head_ = node;
        if (tail_ == nullptr)
            tail_ = node;
    } else {
        Node* before = pos == count_ + 1 ? tail_ : NodeAt(pos - 1);
        node->next = before->next;
        before->next = node;
        // before is the tail only when appending, so the new node becomes the tail.
        if (before == tail_)
            tail_ = node;
    }
    ++count_;
    // Nodes at pos and after move down by one: a cache at 4 becomes 5 after an insert at 2.
    if (cacheNode_ != nullptr && cachePos_ >= pos)
        ++cachePos_; // the cached node moved one place down
    ok = true;
}

bool CGroupList::ReplaceEntry(int pos, CEntry entry) {
    Node* node = NodeAt(pos);
    if (node == nullptr)
        return false;
    node->entry = std::move(entry);
    return true;
}

CEntry* CGroupList::InsertEmptyHead() {
    Node* node = NewNode(CEntry());
    if (node == nullptr)
        return nullptr;
    node->next = head_;
    head_ = node;
    if (tail_ == nullptr)
        tail_ = node;
    ++count_;
    // The new head pushes every other node down by one, the cached one included.
    if (cacheNode_ != nullptr)
        ++cachePos_;
    return &node->entry;
}

void CGroupList::RemoveEntry(int pos, bool& ok) {
    ok = false;
    if (pos < 1 || pos > count_)
        return;
    Node* gone = nullptr;
    Node* before = nullptr;
    if (pos == 1) {
        gone = head_;
        head_ = gone->next;
    } else {
        before = NodeAt(pos - 1);
        gone = before->next;
        before->next = gone->next;
    }
    // Removing the tail makes its predecessor the tail. When the only node goes, before is still
    // nullptr, which empties the tail.
    if (gone == tail_)
        tail_ = before;
    // A cache on the removed node is dropped; a cache after it moves up by one place.
    if (cacheNode_ == gone) {
        cacheNode_ = nullptr;
        cachePos_ = 0;
    } else if (cacheNode_ != nullptr && cachePos_ > pos) {
        --cachePos_;
    }
    DeleteNode(gone);
    --count_;
    ok = true;
}

void CGroupList::RemoveAll() {
    // Iterative on purpose: a recursive teardown of 100,000 nodes would overflow the stack.
    while (head_ != nullptr) {
        Node* next = head_->next;
        // Only destructors run here. Places on the free list are already destroyed and go with
        // their chunks in FreeChunks.
        head_->~Node();
        head_ = next;
    }
    FreeChunks();
    tail_ = nullptr;
    count_ = 0;
    cacheNode_ = nullptr;
    cachePos_ = 0;
}

bool CGroupList::PutInFront(CEntry entry) {
    // Checked before the insert, because afterwards the placeholder sits at position 2. With count
    // 1, EntryAt(1) is never nullptr.
    const bool replacePlaceholder = count_ == 1 && EntryAt(1)->IsPlaceholder();
    bool ok = false;
    InsertEntry(1, std::move(entry), ok);
    if (ok && replacePlaceholder) {
        bool removed = false;
        RemoveEntry(2, removed);
    }
    return ok;
}
