// The favourites file: read by a new library as names, one a line, each once (a line that is
// not text passed over),
// never written, and read the same again after the library saves its list.

#include "FuzzSupport.h"

#include "platform/UserFolders.h"
#include "presets/PresetManager.h"

using namespace quillmarsh;

namespace
{
struct Library : PresetManager
{
    Library() : PresetManager (presets::compiledFactoryPresetXml()) {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::initialise();

    const std::string bytes (reinterpret_cast<const char*> (data), size);
    const auto file = UserFolders::userPresetsFolder().getChildFile ("favorites.txt");
    fuzz::writeFile (file, bytes);

    Library first;
    // Each line on its own: one that is not UTF-8 or holds a zero byte is passed over, every
    // other non-empty line is a name, each once. A line ends at LF, CR LF or CR.
    juce::StringArray lines;
    for (size_t start = 0; start < bytes.size();)
    {
        auto end = bytes.find_first_of ("\r\n", start);
        if (end == std::string::npos)
            end = bytes.size();
        const auto line = bytes.substr (start, end - start);
        if (line.find ('\0') == std::string::npos && juce::CharPointer_UTF8::isValidString (line.data(), (int) line.size()))
            if (const auto name = juce::String::fromUTF8 (line.data(), (int) line.size()); name.trim().isNotEmpty())
                lines.addIfNotAlreadyThere (name);
        start = end + (end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n' ? 2 : 1);
    }
    fuzz::check (first.favorites == lines, "favourites are not the file's readable lines, each once");

    const auto state = juce::ValueTree ("STATE").setProperty ("threshold", -12.0, nullptr);
    fuzz::check (first.savePreset ("Fuzzed", state), "the list file could not be saved");

    Library second;
    fuzz::check (second.favorites == first.favorites, "favourites changed after a save");
    fuzz::check (fuzz::bytesOf (file) == bytes, "the favourites file was written");
    return 0;
}
