// The favourites file: read by a new library as names, one a line, each once (or refused),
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
    const auto textEnd = bytes.find ('\0');
    const auto text = bytes.substr (0, textEnd);
    if (juce::CharPointer_UTF8::isValidString (text.data(), (int) text.size()))
    {
        juce::StringArray lines;
        lines.addLines (juce::String::fromUTF8 (text.data(), (int) text.size()));
        lines.removeEmptyStrings (true);
        lines.removeDuplicates (false);
        fuzz::check (first.favorites == lines, "favourites are not the file's names, each once");
    }
    else
    {
        fuzz::check (first.favorites.isEmpty(), "favourites read from text that is not UTF-8");
    }

    const auto state = juce::ValueTree ("STATE").setProperty ("threshold", -12.0, nullptr);
    fuzz::check (first.savePreset ("Fuzzed", state), "the list file could not be saved");

    Library second;
    fuzz::check (second.favorites == first.favorites, "favourites changed after a save");
    fuzz::check (fuzz::bytesOf (file) == bytes, "the favourites file was written");
    return 0;
}
