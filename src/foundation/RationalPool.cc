#include "foundation/FastRational.h"

namespace tallisk {

FastRational::mpqPool::mpqPool() = default;

// Members go in reverse order: the free list, then the store, which clears
// every rational it created.
FastRational::mpqPool::~mpqPool() = default;

mpq_ptr FastRational::mpqPool::alloc() {
    std::lock_guard<std::mutex> lock(mtx);
    if (free_.empty()) {
        free_.reserve(store.size() + 1);
        store.emplace_back();
        return store.back().get_mpq_t();
    }
    mpq_ptr q = free_.top();
    free_.pop();
    return q;
}

void FastRational::mpqPool::release(mpq_ptr q) {
    std::lock_guard<std::mutex> lock(mtx);
    free_.push(q);
}

std::size_t FastRational::mpqPool::inUse() {
    std::lock_guard<std::mutex> lock(mtx);
    return store.size() - free_.size();
}

} // namespace tallisk
