#pragma once

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>

namespace quillmarsh::lv2
{
// The URIDs patch messages are read with, mapped before the audio thread reads any.
struct PatchUrids
{
    LV2_URID atomObject = 0, atomBlank = 0, atomUrid = 0, patchProperty = 0;
};

namespace detail
{
template <typename T>
[[nodiscard]] T readAt (const uint8_t* bytes, uint64_t offset) noexcept
{
    T value;
    std::memcpy (&value, bytes + offset, sizeof (T)); // a host's buffer need not be aligned for T
    return value;
}

[[nodiscard]] constexpr uint64_t padded (uint64_t size) noexcept { return (size + 7) & ~uint64_t { 7 }; }

// The patch:property a message names, or 0 when it names none.
[[nodiscard]] inline LV2_URID propertyNamed (const uint8_t* bytes, uint64_t begin, uint64_t end, const PatchUrids& urids) noexcept
{
    constexpr uint64_t propertyHeader = sizeof (LV2_Atom_Property_Body);
    for (auto at = begin; at + propertyHeader <= end;)
    {
        const auto property = readAt<LV2_Atom_Property_Body> (bytes, at);
        const auto valueEnd = at + propertyHeader + property.value.size;
        if (valueEnd > end)
            return 0;
        if (property.key == urids.patchProperty && property.value.type == urids.atomUrid && property.value.size >= sizeof (LV2_URID))
            return readAt<LV2_URID> (bytes, at + propertyHeader);
        at += propertyHeader + padded (property.value.size);
    }
    return 0;
}
} // namespace detail

// Calls onMessage (frames, property) for each patch message of the type `otype` (patch:Get,
// patch:Set) in an atom sequence of `size` bytes (its atom header included), with the event's time
// and the property it names, or 0 when it names none (a patch:Get then asks for every one). It
// reads only within those bytes: an event whose stated size runs past them ends the reading.
template <typename OnMessage>
void forEachPatchMessage (const void* sequence, uint64_t size, const PatchUrids& urids, LV2_URID otype, OnMessage&& onMessage)
{
    const auto* bytes = static_cast<const uint8_t*> (sequence);
    if (bytes == nullptr || size < sizeof (LV2_Atom_Sequence))
        return;

    const auto header = detail::readAt<LV2_Atom> (bytes, 0);
    const auto end = sizeof (LV2_Atom) + header.size < size ? sizeof (LV2_Atom) + header.size : size;
    constexpr uint64_t eventHeader = sizeof (LV2_Atom_Event);
    for (uint64_t at = sizeof (LV2_Atom_Sequence); at + eventHeader <= end;)
    {
        const auto frames = detail::readAt<int64_t> (bytes, at);
        const auto body = detail::readAt<LV2_Atom> (bytes, at + sizeof (int64_t));
        const auto bodyBegin = at + eventHeader;
        const auto bodyEnd = bodyBegin + body.size;
        if (bodyEnd > end)
            return;
        if ((body.type == urids.atomObject || body.type == urids.atomBlank) && body.size >= sizeof (LV2_Atom_Object_Body)
            && detail::readAt<LV2_Atom_Object_Body> (bytes, bodyBegin).otype == otype)
            onMessage (frames, detail::propertyNamed (bytes, bodyBegin + sizeof (LV2_Atom_Object_Body), bodyEnd, urids));
        at = bodyBegin + detail::padded (body.size);
    }
}
} // namespace quillmarsh::lv2
