#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>

namespace quillmarsh
{
// Hands the newest value of something from the message thread to the audio thread.
//
// The message thread posts heap-allocated values; the audio thread takes the newest one at
// the start of a block, and gives the one it stops using back through a fixed queue. Only
// the message thread allocates and frees, so the audio thread never touches the heap and
// never waits.
template <typename Value, int retiredCapacity = 16>
class RealtimeMailbox
{
public:
    RealtimeMailbox() = default;

    ~RealtimeMailbox()
    {
        delete pending.exchange (nullptr);
        delete current;
        collectRetired();
    }

    // Only while the audio thread is not running (construction, activation): makes the
    // value the one in use and drops anything still on its way.
    void replaceWhileStopped (std::unique_ptr<Value> value)
    {
        delete pending.exchange (nullptr);
        collectRetired();
        delete std::exchange (current, value.release());
    }

    // Message thread: offers a new value. An older value that the audio thread never took
    // is freed here.
    void post (std::unique_ptr<Value> value)
    {
        collectRetired();
        delete pending.exchange (value.release(), std::memory_order_acq_rel);
    }

    // Audio thread: when a newer value was posted, hands it to `use` and only then gives the
    // previous one back, so whatever `use` stops referring to stays alive until the message
    // thread frees it. Returns whether a new value arrived.
    template <typename Use>
    bool takeNewest (Use&& use) noexcept
    {
        // Without room to hand the old value back, keep using it until the next block.
        if (retiredFifo.getFreeSpace() == 0 || pending.load (std::memory_order_relaxed) == nullptr)
            return false;

        auto* fresh = pending.exchange (nullptr, std::memory_order_acq_rel);
        if (fresh == nullptr)
            return false;

        use (*fresh);

        if (current != nullptr)
        {
            const auto scope = retiredFifo.write (1);
            if (scope.blockSize1 > 0)
                retired[(size_t) scope.startIndex1] = current;
        }

        current = fresh;
        return true;
    }

    // Message thread: frees the values that the audio thread has finished with.
    void collectRetired()
    {
        const auto scope = retiredFifo.read (retiredFifo.getNumReady());
        for (int i = 0; i < scope.blockSize1; ++i)
            delete std::exchange (retired[(size_t) (scope.startIndex1 + i)], nullptr);
        for (int i = 0; i < scope.blockSize2; ++i)
            delete std::exchange (retired[(size_t) (scope.startIndex2 + i)], nullptr);
    }

private:
    std::atomic<Value*> pending { nullptr };
    Value* current = nullptr; // owned by the audio thread once taken
    juce::AbstractFifo retiredFifo { retiredCapacity + 1 };
    std::array<Value*, (size_t) retiredCapacity + 1> retired {};

    JUCE_DECLARE_NON_COPYABLE (RealtimeMailbox)
};
} // namespace quillmarsh
