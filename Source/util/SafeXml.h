#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace quillmarsh
{
// Parsing of XML that comes from outside the program (saved sessions, preset files) with a
// parser that neither recurses nor loops: documents with a DTD or entity declarations are
// refused (they can expand without bound), and so are malformed documents, texts beyond a size
// limit and trees deeper or larger than any file the plug-in writes.
struct SafeXml
{
    static constexpr size_t defaultMaxBytes = 4 * 1024 * 1024;
    static constexpr int maxDepth = 64;
    static constexpr size_t maxElements = 1 << 19;
    static constexpr int maxAttributesPerElement = 256;

    // The document's root element, or null with a reason.
    [[nodiscard]] static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String& error,
                                                                  size_t maxBytes = defaultMaxBytes);

    // The element as a value tree, as the framework converts it but passing over text, which
    // a value tree cannot hold (the framework's conversion stops at it with an assertion).
    [[nodiscard]] static juce::ValueTree toValueTree (const juce::XmlElement& element);

    // A file's document as read: only a file read whole (or too large) that does not parse is
    // damaged; one that could not be read at all says nothing of what it holds.
    struct FileDocument
    {
        enum class State
        {
            parsed,
            missing,
            notRead,
            damaged
        };

        State state = State::missing;
        std::unique_ptr<juce::XmlElement> root; // set when parsed
        juce::String error;                     // why not, otherwise
    };

    // Reads and parses a file, refusing files above the limit; the bytes read, when asked for,
    // with a document that parsed. A folder counts as damaged; a pipe, socket or device is not
    // read (its open does not wait) and counts as not read.
    [[nodiscard]] static FileDocument readFile (const juce::File& file, size_t maxBytes = defaultMaxBytes,
                                                juce::MemoryBlock* bytesRead = nullptr);

    // The same, for callers that only need the document or a reason.
    [[nodiscard]] static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, juce::String& error,
                                                                      size_t maxBytes = defaultMaxBytes);
};
} // namespace quillmarsh
