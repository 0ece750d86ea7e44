#pragma once

#include "store/Entry.h"

#include <cstddef>
#include <iterator>

// The entries of one group: a singly linked list with positions counted from 1.
//
// Callers walk it by position (1 to count). To keep such a walk linear, the list
// remembers the last node it reached and starts the next lookup from there when
// the position lies at or beyond it.
//
// Nodes are carved from chunks the list owns, each bigger than the last, and a
// removed node's place is used again: loading a big book costs a few large
// allocations instead of one per entry.
class CGroupList {
    struct Node {
        CEntry entry;
        Node* next = nullptr;
    };
    struct Chunk;
    struct FreePlace {
        FreePlace* next;
    };

public:
    CGroupList() = default;
    ~CGroupList() { RemoveAll(); }
    CGroupList(const CGroupList& other);
    CGroupList& operator=(const CGroupList& other);
    CGroupList(CGroupList&& other) noexcept;
    CGroupList& operator=(CGroupList&& other) noexcept;

    int GetCount() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }

    // Copies the entry at pos into out; for a position outside 1..count ok is false
    // and out stays as it was.
    void GetEntry(int pos, CEntry& out, bool& ok) const;
    // The entry at pos, or nullptr outside 1..count. Does not copy.
    const CEntry* EntryAt(int pos) const;
    // pos 1 makes a new head, count + 1 a new tail; any other position fails.
    void InsertEntry(int pos, CEntry entry, bool& ok);
    // A new, empty entry at position 1, to be filled in place; nullptr when no
    // memory is left. Spares the loader two moves of every entry it reads.
    CEntry* InsertEmptyHead();
    void RemoveEntry(int pos, bool& ok);
    // Puts entry in the place of the one at pos; false outside 1..count.
    bool ReplaceEntry(int pos, CEntry entry);
    // Puts the entry at position 1; the placeholder of an empty group gives way to it.
    bool PutInFront(CEntry entry);
    void RemoveAll();

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = const CEntry*;
        using reference = const CEntry&;

        const_iterator() = default;
        reference operator*() const { return node_->entry; }
        pointer operator->() const { return &node_->entry; }
        const_iterator& operator++() {
            node_ = node_->next;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            node_ = node_->next;
            return old;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        friend class CGroupList;
        explicit const_iterator(const Node* node) : node_(node) {}
        const Node* node_ = nullptr;
    };
    // Positions 1 to count, in order.
    const_iterator begin() const { return const_iterator(head_); }
    const_iterator end() const { return const_iterator(nullptr); }

private:
    Node* NodeAt(int pos) const;
    // A node holding entry, or nullptr when no memory is left.
    Node* NewNode(CEntry&& entry) noexcept;
    void DeleteNode(Node* node) noexcept;
    void FreeChunks() noexcept;

    Chunk* chunks_ = nullptr;
    std::size_t chunkLeft_ = 0; // unused nodes at the end of the newest chunk
    static constexpr std::size_t kFirstChunkBytes = 16 + 16 * sizeof(Node); // header, 16 nodes
    std::size_t nextChunkBytes_ = kFirstChunkBytes;
    FreePlace* free_ = nullptr; // places of removed nodes

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    int count_ = 0;
    // Lookup cache; only a hint, so it may change in const lookups.
    mutable Node* cacheNode_ = nullptr;
    mutable int cachePos_ = 0;
};
