// Items made ahead on a few threads of their own while the calling thread takes them in
// their order: the next files read and made ready while the earlier ones go out.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class WorkAhead {
public:
    // Makes item `index` on worker `worker` (0 to workers - 1, one thread each): whatever
    // a worker keeps from item to item can be kept by its number.
    using Make = std::function<void(std::size_t index, int worker)>;

    // Items 0 to count - 1, made by `make` on `workers` threads, never more than `ahead`
    // beyond the last one taken.
    WorkAhead(std::size_t count, int workers, std::size_t ahead, Make make);
    // Items not yet begun are left unmade; the ones being made are finished first.
    ~WorkAhead();
    WorkAhead(const WorkAhead&) = delete;
    WorkAhead& operator=(const WorkAhead&) = delete;

    // Returns once item `index` is made; taken in order, each item once. The items
    // before it are done with: their room may be taken again.
    void take(std::size_t index);

private:
    bool nextToMake(std::size_t& index);
    void makeItems(int worker);

    std::size_t count_, ahead_;
    Make make_;
    std::vector<bool> made_;
    std::size_t nextMake_ = 0, taken_ = 0;
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::thread> threads_;
};
