/*
 * Workers claim indexes in order and make items outside the lock, while take() moves their window
 * forward and waits on the same condition variable.
 */
#include "platform/work_ahead.h"

WorkAhead::WorkAhead(std::size_t count, int workers, std::size_t ahead, Make make)
    : count_(count), ahead_(ahead > 0 ? ahead : 1), make_(std::move(make)), made_(count, false) {
    for (int worker = 0; worker < workers; ++worker) threads_.emplace_back([this, worker] { makeItems(worker); });
}

WorkAhead::~WorkAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

bool WorkAhead::nextToMake(std::size_t& index) {
    std::unique_lock<std::mutex> lock(mutex_);
    // With taken_ 5 and ahead_ 3, items 5 to 7 may begin; 8 waits for take(6).
    changed_.wait(lock, [this] { return stopping_ || nextMake_ >= count_ || nextMake_ < taken_ + ahead_; });
    if (stopping_ || nextMake_ >= count_) return false;
    index = nextMake_++;
    return true;
}

void WorkAhead::makeItems(int worker) {
    for (std::size_t index; nextToMake(index);) {
        make_(index, worker);
        std::lock_guard<std::mutex> lock(mutex_);
        // vector<bool> packs its flags together, so even different indexes need the lock.
        made_[index] = true;
        changed_.notify_all();
    }
}

void WorkAhead::take(std::size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Moved before the wait: with ahead_ 1, item `index` cannot begin until this makes room.
    taken_ = index;  // the ones before it are done with
    changed_.notify_all();
    changed_.wait(lock, [&] { return made_[index]; });
}
