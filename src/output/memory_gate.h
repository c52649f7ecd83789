// How many large lines of a series are made at once: each line's texts are estimated before they
// are made (as the tracer already does to refuse a text beyond its limit), and a line goes on
// only while what the lines being made are estimated to take fits the memory there is.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace tracemill {

// What one line is estimated to take at its peak, from the estimated bytes of its coordinate
// text: the text, the program made from it (about as long), their working copies. Measured for
// lines of 20,000 characters with 35 to 300 MB of text: 2.7-3.0 times the text resident at the
// peak, about 4.5 times in address space (what a limit set with ulimit -v counts).
inline constexpr double kLinePeakPerTextByte = 5;

// The memory a series of `threads` worker threads may count on: what the system has available
// now (MemAvailable), less where what is left of the process's limited address space
// (ulimit -v) is less; 0 when neither can be read. Within such a limit each worker thread takes
// its stack and its allocator's own heap (64 MB reserved at its first allocation) of what is
// left, before any line is estimated.
double AvailableMemory(unsigned threads = 0);

class MemoryGate {
public:
    // budget <= 0: no limit.
    explicit MemoryGate(double budget) : budget_(budget) {}
    MemoryGate(const MemoryGate&) = delete;
    MemoryGate& operator=(const MemoryGate&) = delete;

    // A line inside the gate; leaves it when destroyed.
    class Pass {
    public:
        Pass() = default;
        Pass(Pass&& other) noexcept : gate_(other.gate_), bytes_(other.bytes_) { other.gate_ = nullptr; }
        Pass& operator=(Pass&& other) noexcept;
        ~Pass() { Leave(); }
        void Leave();

    private:
        friend class MemoryGate;
        Pass(MemoryGate* gate, double bytes) : gate_(gate), bytes_(bytes) {}
        MemoryGate* gate_ = nullptr;
        double bytes_ = 0;
    };

    // Waits until `bytes` fit beside what the lines inside take, or no line is inside (a line
    // larger than the whole budget is made alone rather than refused here).
    Pass Enter(double bytes);

    // For the tests: the most lines and bytes inside at once so far.
    std::size_t mostInside() const;
    double mostBytes() const;

private:
    void Leave(double bytes);

    const double budget_;
    mutable std::mutex mutex_;
    std::condition_variable room_;
    std::size_t inside_ = 0;
    double bytes_ = 0;
    std::size_t mostInside_ = 0;
    double mostBytes_ = 0;
};

}  // namespace tracemill
