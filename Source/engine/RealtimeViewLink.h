#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <thread>

namespace quillmarsh
{
// A link from the audio thread to a display that the editor owns.
//
// The editor sets and clears it on the message thread; the audio thread borrows the display
// for the length of one block through `use()`. Clearing waits until no block still borrows
// it, so once `reset()` returns the owner may destroy the display: it is never destroyed
// on the audio thread, and the audio thread never touches a destroyed display. The audio
// side is lock-free and never waits.
template <typename View>
class RealtimeViewLink
{
public:
    RealtimeViewLink() = default;
    ~RealtimeViewLink() { reset(); }

    // A borrowed display for the length of one audio block.
    class Use
    {
    public:
        Use (Use&& other) noexcept : link (std::exchange (other.link, nullptr)), view (std::exchange (other.view, nullptr)) {}
        Use& operator= (Use&&) = delete;
        ~Use()
        {
            if (link != nullptr)
                link->users.fetch_sub (1, std::memory_order_seq_cst);
        }

        [[nodiscard]] View* get() const noexcept { return view; }
        View* operator->() const noexcept { return view; }
        explicit operator bool() const noexcept { return view != nullptr; }

    private:
        friend class RealtimeViewLink;
        Use (const RealtimeViewLink* l, View* v) noexcept : link (l), view (v) {}
        const RealtimeViewLink* link;
        View* view;
    };

    // Audio thread (or any thread): borrows the display, or nothing when none is linked.
    [[nodiscard]] Use use() const noexcept
    {
        users.fetch_add (1, std::memory_order_seq_cst);
        auto* v = view.load (std::memory_order_seq_cst);
        if (v == nullptr)
        {
            users.fetch_sub (1, std::memory_order_seq_cst);
            return Use (nullptr, nullptr);
        }
        return Use (this, v);
    }

    // Message thread: links a display owned elsewhere (shared or plain ownership).
    void set (const std::shared_ptr<View>& display)
    {
        reset();
        owner = display;
        view.store (display.get(), std::memory_order_seq_cst);
    }

    void set (View* display)
    {
        reset();
        view.store (display, std::memory_order_seq_cst);
    }

    RealtimeViewLink& operator= (const std::shared_ptr<View>& display) { set (display); return *this; }
    RealtimeViewLink& operator= (View* display) { set (display); return *this; }

    // Message thread: unlinks and waits for a block that still borrows the display.
    void reset() noexcept
    {
        view.store (nullptr, std::memory_order_seq_cst);
        while (users.load (std::memory_order_seq_cst) != 0)
            std::this_thread::yield();
        owner.reset();
    }

    // Message-thread view of the link, for callers that want ownership-aware access.
    [[nodiscard]] std::shared_ptr<View> lock() const { return owner.lock(); }
    [[nodiscard]] View* get() const noexcept { return view.load (std::memory_order_acquire); }
    [[nodiscard]] bool isLinked() const noexcept { return get() != nullptr; }

private:
    std::atomic<View*> view { nullptr };
    mutable std::atomic<int> users { 0 };
    std::weak_ptr<View> owner; // message thread only

    JUCE_DECLARE_NON_COPYABLE (RealtimeViewLink)
};
} // namespace quillmarsh
