#include "util/UnreadableFile.h"

namespace quillmarsh
{
namespace
{
constexpr const char* unreadableSuffix = ".unreadable-";
constexpr int maximumKeptNames = 1000;
} // namespace

juce::File UnreadableFile::keepAside (const juce::File& file)
{
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    const auto base = file.getFileName() + unreadableSuffix + stamp;
    auto keptAs = file.getSiblingFile (base);
    for (int n = 2; keptAs.exists() && n <= maximumKeptNames; ++n)
        keptAs = file.getSiblingFile (base + "-" + juce::String (n));

    if (keptAs.exists() || ! file.moveFileTo (keptAs))
        return {};
    return keptAs;
}
} // namespace quillmarsh
