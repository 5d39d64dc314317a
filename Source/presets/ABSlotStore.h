#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <mutex>

// The parameter half of the two A/B comparison slots of one plug-in instance: a tree of the
// 14 core values per slot. Each processor owns its own store, so one instance never recalls
// what another captured. The processor keeps the other half (SlotExtras) beside it.
class ABSlotStore
{
public:
    enum class Slot
    {
        A,
        B
    };

    // Replaces the slot by a new "SLOT_A" / "SLOT_B" tree of the 14 core values taken from
    // the given tree, with defaults for those it lacks.
    void saveSlotA (const juce::ValueTree& state) { saveSlot (Slot::A, state); }
    void saveSlotB (const juce::ValueTree& state) { saveSlot (Slot::B, state); }
    void saveSlot (Slot slot, const juce::ValueTree& state);

    // A deep copy of the slot for a recall. When the slot holds no data it becomes blank (a
    // tree without values, which a later recall applies as the defaults) and the result is
    // an invalid tree.
    [[nodiscard]] juce::ValueTree copySlotForRecall (Slot slot);

    // The slot's name in log lines: "Slot A" or "Slot B".
    [[nodiscard]] static juce::String nameOf (Slot slot);

    // The slot tree's type: "SLOT_A" or "SLOT_B".
    [[nodiscard]] static juce::Identifier typeOf (Slot slot);

    // The values a slot holds, in the order in which a store sets them, with the value a
    // store writes and the value a recall applies when a tree lacks it. "reverse" is the one
    // value kept as a boolean.
    struct CoreValue
    {
        const char* id;
        double storeFallback;
        double recallFallback;
        bool isFlag;

        [[nodiscard]] juce::var storeFallbackVar() const { return isFlag ? juce::var (storeFallback != 0.0) : juce::var (storeFallback); }
    };

    static constexpr int numCoreValues = 14;
    [[nodiscard]] static const CoreValue& coreValue (int index);

private:
    juce::ValueTree& member (Slot slot) noexcept { return slot == Slot::A ? slotA : slotB; }

    // Guards both slots: the message thread stores and copies them while the editor, undo
    // and preset code may call in from posted work.
    mutable std::mutex lock;
    juce::ValueTree slotA;
    juce::ValueTree slotB;
};
