#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace quillmarsh
{
// Parsing of XML that comes from outside the program (saved sessions, preset files):
// documents with a DTD or entity declarations are refused (they can expand without bound),
// and so are texts beyond a size limit.
struct SafeXml
{
    static constexpr size_t defaultMaxBytes = 4 * 1024 * 1024;

    // The document's root element, or null with a reason.
    [[nodiscard]] static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String& error,
                                                                  size_t maxBytes = defaultMaxBytes);

    // Reads and parses a file, refusing files above the limit without reading them.
    [[nodiscard]] static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, juce::String& error,
                                                                      size_t maxBytes = defaultMaxBytes);
};
} // namespace quillmarsh
