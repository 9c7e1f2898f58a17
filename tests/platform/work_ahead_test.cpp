/*
 * Runs WorkAhead with a callback that records each call, then checks the order, the worker numbers
 * and how far the making ran ahead of the taking. The callback writes to a Made shared by the
 * workers, so its counters are atomic and its vectors are sized before the start. The WorkAhead
 * sits in an inner block because its end must come before the final counts are read.
 */
#include "platform/work_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the workers did, seen from outside.
struct Made {
    std::vector<std::string> items;
    std::vector<int> worker;
    std::atomic<std::size_t> begun{0}, furthest{0};
};

WorkAhead::Make recorder(Made& made) {
    return [&made](std::size_t index, int worker) {
        ++made.begun;
        std::size_t seen = made.furthest.load();
        // Raises the maximum without a lock: a failed exchange reloads seen, so the loop ends once
        // another worker has stored an equal or larger index.
        while (index > seen && !made.furthest.compare_exchange_weak(seen, index)) {
        }
        if (index % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));  // out of step
        made.items[index] = "item " + std::to_string(index);
        made.worker[index] = worker;
    };
}

}  // namespace

TEST(WorkAhead, EveryItemIsMadeOnceAndTakenInOrderOnAWorkerOfItsNumbers) {
    for (int workers : {1, 3, 8}) {
        constexpr std::size_t Count = 200, Ahead = 4;
        Made made;
        made.items.resize(Count);
        made.worker.assign(Count, -1);
        {
            WorkAhead ahead(Count, workers, Ahead, recorder(made));
            for (std::size_t i = 0; i < Count; ++i) {
                ahead.take(i);
                EXPECT_EQ(made.items[i], "item " + std::to_string(i)) << workers;
                EXPECT_GE(made.worker[i], 0);
                EXPECT_LT(made.worker[i], workers);
                // With item 0 taken and Ahead 4, items 0 to 3 may have begun, but not item 4.
                EXPECT_LT(made.furthest.load(), i + Ahead) << "made too far ahead of " << i;
            }
        }
        EXPECT_EQ(made.begun.load(), Count) << workers;
    }
}

TEST(WorkAhead, ACallerThatStopsEarlyLeavesTheRestUnmade) {
    constexpr std::size_t Count = 1000, Ahead = 5;
    Made made;
    made.items.resize(Count);
    made.worker.assign(Count, -1);
    {
        WorkAhead ahead(Count, 3, Ahead, recorder(made));
        ahead.take(0);
        ahead.take(1);
    }
    // After take(1) the furthest item allowed is 5, so at most items 0 to 5 have begun: six, which
    // is 1 + Ahead.
    EXPECT_LE(made.begun.load(), 1 + Ahead);
    EXPECT_EQ(made.items[1], "item 1");
}

TEST(WorkAhead, NoItemsNoWork) {
    Made made;
    { WorkAhead ahead(0, 3, 4, recorder(made)); }
    EXPECT_EQ(made.begun.load(), 0u);
}
