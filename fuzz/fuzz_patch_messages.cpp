// A host's atom sequence as the LV2 reads it for patch:Get: read only within the bytes given
// (the input is copied to a buffer of exactly its size, so a read past it is caught), and
// never more messages found than the sequence has room for events.

#include "util/Lv2PatchMessages.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
// Small URIDs the input's own bytes can name.
constexpr quillmarsh::lv2::PatchUrids urids { 1, 2, 3, 5 };
constexpr LV2_URID patchGet = 4;
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes (data, data + size);
    size_t messages = 0;
    quillmarsh::lv2::forEachPatchMessage (bytes.data(), bytes.size(), urids, patchGet, [&messages] (int64_t, LV2_URID) { ++messages; });

    if (messages > size / (sizeof (LV2_Atom_Event) + sizeof (LV2_Atom_Object_Body)))
        std::abort();
    return 0;
}
