#include "util/SafeXml.h"

#include "util/AtomicFile.h"

#include <expat.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace quillmarsh
{
namespace
{
// The framework writes control characters in names and values as references ("&#1;") that
// XML 1.0 does not allow; they are read through stand-ins from a private-use range.
constexpr juce::juce_wchar controlStandIn = 0xf0000;

[[nodiscard]] bool isWrittenControl (juce::int64 c) noexcept
{
    return c >= 1 && c < 32 && c != '\t' && c != '\n' && c != '\r';
}

// The text with each reference to a control character replaced by one to its stand-in; false
// (and the text untouched) when there is none.
bool replaceControlReferences (std::string& text)
{
    std::string out;
    bool replaced = false;
    size_t copied = 0;
    for (auto at = text.find ("&#"); at != std::string::npos; at = text.find ("&#", at + 2))
    {
        const bool hex = at + 2 < text.size() && text[at + 2] == 'x';
        const size_t first = at + (hex ? 3 : 2);
        size_t end = first;
        juce::int64 value = 0;
        while (end < text.size() && end - first < 8 && juce::CharacterFunctions::isLetterOrDigit (text[end])
               && (hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) text[end]) >= 0
                       : juce::CharacterFunctions::isDigit (text[end])))
            value = value * (hex ? 16 : 10) + juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) text[end++]);

        if (end == first || end >= text.size() || text[end] != ';' || ! isWrittenControl (value))
            continue;

        out.append (text, copied, at - copied);
        out += "&#" + std::to_string (controlStandIn + value) + ";";
        copied = end + 1;
        replaced = true;
    }

    if (! replaced)
        return false;

    out.append (text, copied, std::string::npos);
    text.swap (out);
    return true;
}

// The text with the stand-ins turned back into the control characters they stand for.
juce::String restoreControls (const juce::String& text)
{
    juce::String out;
    out.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        out += isWrittenControl ((juce::int64) c - controlStandIn) ? (juce::juce_wchar) (c - controlStandIn) : c;
    }
    return out;
}

// Builds the element tree from Expat's events with an explicit stack, so neither reading nor
// the tree's later destruction (which recurses once per level) can get deep.
class TreeBuilder
{
public:
    TreeBuilder (XML_Parser p, bool standInsUsed) : parser (p), controlsStoodIn (standInsUsed)
    {
        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetCharacterDataHandler (parser, characters);
        XML_SetStartDoctypeDeclHandler (parser, startDoctype);
        XML_SetEntityDeclHandler (parser, entityDeclaration);
        XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);
    }

    [[nodiscard]] std::unique_ptr<juce::XmlElement> takeRoot() { return std::move (root); }
    [[nodiscard]] const juce::String& getRefusal() const { return refusal; }

private:
    // An element still open: its children wait here until it closes, because appending to
    // the element's own list walks the whole list each time.
    struct OpenElement
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    static TreeBuilder& from (void* data) { return *static_cast<TreeBuilder*> (data); }

    [[nodiscard]] juce::String readText (const char* utf8, int bytes) const
    {
        const auto text = juce::String::fromUTF8 (utf8, bytes);
        return controlsStoodIn ? restoreControls (text) : text;
    }

    void refuse (const juce::String& why)
    {
        if (refusal.isEmpty())
            refusal = why;
        XML_StopParser (parser, XML_FALSE);
    }

    bool countElement()
    {
        if (++elements <= SafeXml::maxElements)
            return true;
        refuse ("too many elements");
        return false;
    }

    // Text between tags becomes a text element, as the framework's reader does; text that is
    // only white space is dropped.
    void flushText()
    {
        if (pendingText.empty() || open.empty())
            return pendingText.clear();

        const auto text = readText (pendingText.data(), (int) pendingText.size());
        pendingText.clear();
        if (text.containsNonWhitespaceChars() && countElement())
            open.back().children.push_back (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (text)));
    }

    static void XMLCALL startElement (void* data, const XML_Char* name, const XML_Char** attributes)
    {
        auto& self = from (data);
        self.flushText();
        if (self.refusal.isNotEmpty())
            return;

        if (self.open.size() >= (size_t) SafeXml::maxDepth)
            return self.refuse ("elements nested too deeply");

        const auto tag = juce::String::fromUTF8 (name);
        if (! juce::XmlElement::isValidXmlName (tag))
            return self.refuse ("invalid element name");

        if (! self.countElement())
            return;

        auto element = std::make_unique<juce::XmlElement> (tag);
        for (int i = 0; attributes[i] != nullptr; i += 2)
        {
            // Each attribute is looked up before it is set, so their number is held small.
            if (i / 2 >= SafeXml::maxAttributesPerElement)
                return self.refuse ("too many attributes");

            const auto attribute = juce::String::fromUTF8 (attributes[i]);
            if (! juce::XmlElement::isValidXmlName (attribute))
                return self.refuse ("invalid attribute name");

            element->setAttribute (attribute, self.readText (attributes[i + 1], -1));
        }

        self.open.push_back ({ std::move (element), {} });
    }

    static void XMLCALL endElement (void* data, const XML_Char*)
    {
        auto& self = from (data);
        self.flushText();
        if (self.refusal.isNotEmpty() || self.open.empty())
            return;

        auto closing = std::move (self.open.back());
        self.open.pop_back();

        // Prepending in reverse keeps the order and costs one step per child.
        for (auto child = closing.children.rbegin(); child != closing.children.rend(); ++child)
            closing.element->prependChildElement (child->release());

        if (self.open.empty())
            self.root = std::move (closing.element);
        else
            self.open.back().children.push_back (std::move (closing.element));
    }

    static void XMLCALL characters (void* data, const XML_Char* text, int length)
    {
        auto& self = from (data);
        if (self.refusal.isEmpty() && ! self.open.empty())
            self.pendingText.append (text, (size_t) length);
    }

    // A DTD can declare entities that expand without bound: documents that have one are refused.
    static void XMLCALL startDoctype (void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        from (data).refuse ("document type declarations are not accepted");
    }

    static void XMLCALL entityDeclaration (void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                           const XML_Char*, const XML_Char*, const XML_Char*)
    {
        from (data).refuse ("document type declarations are not accepted");
    }

    XML_Parser parser;
    const bool controlsStoodIn;
    std::vector<OpenElement> open;
    std::unique_ptr<juce::XmlElement> root;
    std::string pendingText;
    size_t elements = 0;
    juce::String refusal;
};

// Owns the Expat parser for one document.
struct ParserHandle
{
    ParserHandle() : parser (XML_ParserCreate ("UTF-8")) {}
    ~ParserHandle()
    {
        if (parser != nullptr)
            XML_ParserFree (parser);
    }

    XML_Parser parser;

    JUCE_DECLARE_NON_COPYABLE (ParserHandle)
};
} // namespace

std::unique_ptr<juce::XmlElement> SafeXml::parse (const juce::String& text, juce::String& error, size_t maxBytes)
{
    const auto length = text.getNumBytesAsUTF8();
    if (length > maxBytes || length > (size_t) std::numeric_limits<int>::max())
    {
        error = "document too large";
        return {};
    }

    ParserHandle handle;
    if (handle.parser == nullptr)
    {
        error = "out of memory";
        return {};
    }

    std::string utf8 (text.toRawUTF8(), length);
    const bool standIns = replaceControlReferences (utf8);

    std::unique_ptr<juce::XmlElement> root;
    {
        TreeBuilder builder (handle.parser, standIns);
        const auto status = XML_Parse (handle.parser, utf8.data(), (int) utf8.size(), XML_TRUE);
        if (status != XML_STATUS_OK)
        {
            if (builder.getRefusal().isNotEmpty())
                error = builder.getRefusal();
            else
                error = juce::String (XML_ErrorString (XML_GetErrorCode (handle.parser))) + " at line "
                        + juce::String ((juce::int64) XML_GetCurrentLineNumber (handle.parser));
            return {};
        }
        root = builder.takeRoot();
    }

    if (root == nullptr)
        error = "no root element";
    return root;
}

juce::ValueTree SafeXml::toValueTree (const juce::XmlElement& element)
{
    // Recursive: the trees this reader builds are never deeper than maxDepth.
    juce::ValueTree tree (element.getTagName());
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        // Binary values travel as "base64:" attributes, as the framework writes them.
        const auto name = element.getAttributeName (i);
        const auto value = element.getAttributeValue (i);
        juce::MemoryBlock binary;
        if (name.startsWith ("base64:") && name.length() > 7 && binary.fromBase64Encoding (value))
            tree.setProperty (name.substring (7), binary, nullptr);
        else
            tree.setProperty (name, value, nullptr);
    }

    for (const auto* child : element.getChildIterator())
        if (! child->isTextElement())
            tree.appendChild (toValueTree (*child), nullptr);
    return tree;
}

SafeXml::FileDocument SafeXml::readFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock* bytesRead)
{
    using State = FileDocument::State;
    FileDocument document;

    // Whether the file is there is decided by its open alone: a separate check that fails for
    // another reason than a missing file would pass for one.
    juce::MemoryBlock data;
    switch (AtomicFile::read (file, maxBytes, data, document.error))
    {
        case AtomicFile::Reading::whole: break;
        case AtomicFile::Reading::missing: return document;
        case AtomicFile::Reading::tooLarge:
        case AtomicFile::Reading::folder: document.state = State::damaged; return document;
        // A pipe or device is another program's: nothing is known of what it stands for.
        case AtomicFile::Reading::notAFile:
        case AtomicFile::Reading::failed: document.state = State::notRead; return document;
    }

    // The framework's check stops at a zero byte, which no XML document holds anyway.
    const auto* bytes = static_cast<const char*> (data.getData());
    if (! data.isEmpty()
        && (std::memchr (bytes, 0, data.getSize()) != nullptr || ! juce::CharPointer_UTF8::isValidString (bytes, (int) data.getSize())))
    {
        document.state = State::damaged;
        document.error = "file is not valid UTF-8";
        return document;
    }

    document.root = parse (data.isEmpty() ? juce::String() : juce::String::fromUTF8 (bytes, (int) data.getSize()), document.error, maxBytes);
    document.state = document.root != nullptr ? State::parsed : State::damaged;
    if (bytesRead != nullptr)
        *bytesRead = std::move (data);
    return document;
}

std::unique_ptr<juce::XmlElement> SafeXml::parseFile (const juce::File& file, juce::String& error, size_t maxBytes)
{
    auto document = readFile (file, maxBytes);
    error = document.error;
    return std::move (document.root);
}
} // namespace quillmarsh
