#include "store/GroupList.h"

#include <new>
#include <utility>

CGroupList::CGroupList(const CGroupList& other) {
    bool ok = true;
    for (const CEntry& entry : other)
        InsertEntry(count_ + 1, entry, ok);
}

CGroupList& CGroupList::operator=(const CGroupList& other) {
    if (this != &other) {
        CGroupList copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CGroupList::CGroupList(CGroupList&& other) noexcept
    : head_(std::exchange(other.head_, nullptr)), tail_(std::exchange(other.tail_, nullptr)),
      count_(std::exchange(other.count_, 0)), cacheNode_(std::exchange(other.cacheNode_, nullptr)),
      cachePos_(std::exchange(other.cachePos_, 0)) {}

CGroupList& CGroupList::operator=(CGroupList&& other) noexcept {
    if (this != &other) {
        RemoveAll();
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
    if (pos == count_)
        return tail_;
    Node* node = head_;
    int at = 1;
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
    if (pos < 1 || pos > count_ + 1)
        return;
    Node* node = new (std::nothrow) Node{std::move(entry), nullptr};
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
        if (before == tail_)
            tail_ = node;
    }
    ++count_;
    if (cacheNode_ != nullptr && cachePos_ >= pos)
        ++cachePos_; // the cached node moved one place down
    ok = true;
}

CEntry* CGroupList::InsertEmptyHead() {
    Node* node = new (std::nothrow) Node;
    if (node == nullptr)
        return nullptr;
    node->next = head_;
    head_ = node;
    if (tail_ == nullptr)
        tail_ = node;
    ++count_;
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
    if (gone == tail_)
        tail_ = before;
    if (cacheNode_ == gone) {
        cacheNode_ = nullptr;
        cachePos_ = 0;
    } else if (cacheNode_ != nullptr && cachePos_ > pos) {
        --cachePos_;
    }
    delete gone;
    --count_;
    ok = true;
}

void CGroupList::RemoveAll() {
    // Iterative on purpose: a recursive teardown of 100,000 nodes would overflow the stack.
    while (head_ != nullptr) {
        Node* next = head_->next;
        delete head_;
        head_ = next;
    }
    tail_ = nullptr;
    count_ = 0;
    cacheNode_ = nullptr;
    cachePos_ = 0;
}
