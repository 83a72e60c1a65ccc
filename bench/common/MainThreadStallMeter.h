#pragma once

#include <functional>

// The longest time the main thread went without handling its events while a path ran: a 5 ms timer
// ticks on the main thread, and the largest gap between two ticks (or before the path's end) is the stall.
class MainThreadStallMeter {
public:
    struct Result {
        double longestStallMs = 0;
        double totalMs = 0;
        bool finished = false;   // done() answered true before the limit
    };

    // Posts start to the main thread's event loop and runs the loop until done() answers true (asked at
    // every tick) or limitMs has passed.
    static Result measure(const std::function<void()> &start, const std::function<bool()> &done, int limitMs = 600000);
};
