/*
 * Saves and recalls the core values of two comparison slots as trees, with one table giving both
 * their ids and their fallbacks. A save builds a fresh tree from the caller's state and then puts
 * it in the slot; a recall hands out a deep copy. Both hold one lock throughout, and both leave
 * the slot blank if an exception stops them.
 */
#include "presets/ABSlotStore.h"
#include "util/LogLine.h"

#include <exception>

namespace
{
// A recall applies detect 1 (the first mode) where a store writes 0.
const ABSlotStore::CoreValue coreValues[ABSlotStore::numCoreValues] {
    { "threshold", -20.0, -20.0, false }, { "range", 0.0, 0.0, false },   { "attack", 1.0, 1.0, false },
    { "hold", 50.0, 50.0, false },        { "release", 50.0, 50.0, false }, { "curve", 0.0, 0.0, false },
    { "knee", 0.0, 0.0, false },          { "hysteresis", 0.0, 0.0, false }, { "accent", 0.0, 0.0, false },
    { "actGain", 0.0, 0.0, false },       { "detect", 0.0, 1.0, false },  { "reverse", 0.0, 0.0, true },
    { "inputGain", 0.0, 0.0, false },     { "outputGain", 0.0, 0.0, false },
};

using quillmarsh::logging::log;
} // namespace

// Valid indices run from 0 to 13; nothing here checks them.
const ABSlotStore::CoreValue& ABSlotStore::coreValue (int index)
{
    return coreValues[index];
}

juce::String ABSlotStore::nameOf (Slot slot)
{
    return slot == Slot::A ? "Slot A" : "Slot B";
}

juce::Identifier ABSlotStore::typeOf (Slot slot)
{
    static const juce::Identifier a ("SLOT_A"), b ("SLOT_B");
    return slot == Slot::A ? a : b;
}

void ABSlotStore::saveSlot (Slot slot, const juce::ValueTree& state)
{
    const std::scoped_lock guard (lock);

    try
    {
        juce::ValueTree stored (typeOf (slot));

        // A state without "detect" stores 0 and one without "reverse" stores false; other
        // properties of the state are not carried over.
        for (const auto& value : coreValues)
            stored.setProperty (value.id, state.getProperty (value.id, value.storeFallbackVar()), nullptr);

        member (slot) = stored;
        log (nameOf (slot) + " saved successfully");
    }
    catch (const std::exception& e)
    {
        member (slot) = juce::ValueTree (typeOf (slot));
        log (nameOf (slot) + " save exception: " + juce::String (e.what()));
    }
    catch (...)
    {
        member (slot) = juce::ValueTree (typeOf (slot));
        log (nameOf (slot) + " save unknown exception");
    }
}

juce::ValueTree ABSlotStore::copySlotForRecall (Slot slot)
{
    const std::scoped_lock guard (lock);
    auto& stored = member (slot);

    try
    {
        // A slot never saved holds an invalid tree: its first recall ends here, its second finds
        // the blank tree and returns a valid copy without values.
        if (! stored.isValid() || ! stored.hasType (typeOf (slot)))
        {
            stored = juce::ValueTree (typeOf (slot));
            log (nameOf (slot) + " is empty");
            return {};
        }

        // Copying a ValueTree object shares its data, so returning the slot itself would let the
        // caller alter it outside the lock.
        auto copy = stored.createCopy();
        log (nameOf (slot) + " loaded successfully");
        return copy;
    }
    catch (const std::exception& e)
    {
        log (nameOf (slot) + " load exception: " + juce::String (e.what()));
    }
    catch (...)
    {
        log (nameOf (slot) + " load unknown exception");
    }

    stored = juce::ValueTree (typeOf (slot));
    return {};
}
