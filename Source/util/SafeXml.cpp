#include "util/SafeXml.h"

namespace quillmarsh
{
std::unique_ptr<juce::XmlElement> SafeXml::parse (const juce::String& text, juce::String& error, size_t maxBytes)
{
    if (text.getNumBytesAsUTF8() > maxBytes)
    {
        error = "document too large";
        return {};
    }

    if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
    {
        error = "document type declarations are not accepted";
        return {};
    }

    juce::XmlDocument document (text);
    auto root = document.getDocumentElement();
    if (root == nullptr)
        error = document.getLastParseError().isNotEmpty() ? document.getLastParseError() : juce::String ("no root element");
    return root;
}

std::unique_ptr<juce::XmlElement> SafeXml::parseFile (const juce::File& file, juce::String& error, size_t maxBytes)
{
    if (! file.existsAsFile())
    {
        error = "file not found";
        return {};
    }

    if ((size_t) file.getSize() > maxBytes)
    {
        error = "file too large";
        return {};
    }

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
    {
        error = "file could not be read";
        return {};
    }

    const auto* bytes = static_cast<const char*> (data.getData());
    if (! juce::CharPointer_UTF8::isValidString (bytes, (int) data.getSize()))
    {
        error = "file is not valid UTF-8";
        return {};
    }

    return parse (juce::String::fromUTF8 (bytes, (int) data.getSize()), error, maxBytes);
}
} // namespace quillmarsh
