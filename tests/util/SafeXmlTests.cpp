// The reader of outside XML: what it builds, and the documents it refuses.

#include "util/SafeXml.h"

#include <gtest/gtest.h>

#include <string>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace safe_xml_tests
{

using quillmarsh::SafeXml;

namespace
{
// Builds elements that sit one inside the other, so the level count is also the depth of the tree:
// nested (2) gives <a><a></a></a>. The opening and closing tags balance, so depth is the sole
// ground for a refusal.
juce::String nested (int levels)
{
    return juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels);
}
} // namespace

TEST (SafeXmlReader, BuildsTheTreeAsTheFrameworkWould)
{
    juce::String error;
    // The declaration, the comment and the processing instruction leave no element behind. The
    // character references cover both bases: &#x41; is hexadecimal 65, "A", and &#66; is decimal,
    // "B".
    const auto root = SafeXml::parse ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- note -->\n"
                                      "<R a=\"&lt;&amp;&gt;&quot;&apos;\" b=\"&#x41;&#66;\">\n"
                                      "  <C n=\"1\"/>text &amp; more<?skip me?><C n=\"2\"><![CDATA[<raw>]]></C>\n"
                                      "  <D/>\n</R>",
                                      error);
    ASSERT_NE (root, nullptr) << error;
    EXPECT_EQ (root->getTagName(), "R");
    EXPECT_EQ (root->getStringAttribute ("a"), "<&>\"'");
    EXPECT_EQ (root->getStringAttribute ("b"), "AB");

    // Children in order; text between them as text elements, white space alone dropped.
    ASSERT_EQ (root->getNumChildElements(), 4);
    EXPECT_EQ (root->getChildElement (0)->getIntAttribute ("n"), 1);
    EXPECT_TRUE (root->getChildElement (1)->isTextElement());
    EXPECT_EQ (root->getChildElement (1)->getText(), "text & more");
    EXPECT_EQ (root->getChildElement (2)->getAllSubText(), "<raw>");
    EXPECT_EQ (root->getChildElement (3)->getTagName(), "D");

    // The text is UTF-8 whatever the document declares.
    const auto umlaut = SafeXml::parse (juce::String::fromUTF8 ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R n=\"B\xc3\xa4ss\"/>"), error);
    // Had the declared ISO-8859-1 been applied, the two bytes c3 a4 would have become two
    // characters instead of one umlaut.
    ASSERT_NE (umlaut, nullptr) << error;
    EXPECT_EQ (umlaut->getStringAttribute ("n"), juce::String::fromUTF8 ("B\xc3\xa4ss"));
}

TEST (SafeXmlReader, LimitsOfDepthCountAndSize)
{
    juce::String error;
    // Each limit is tried on both sides, at the last allowed value and one past it, so a
    // comparison that is off by one fails here.
    EXPECT_NE (SafeXml::parse (nested (SafeXml::maxDepth), error), nullptr) << error;
    EXPECT_EQ (SafeXml::parse (nested (SafeXml::maxDepth + 1), error), nullptr);
    EXPECT_EQ (error, "elements nested too deeply");

    const auto siblings = [] (size_t count) {
        std::string text = "<R>";
        // Counting starts at 1 because the root is an element too: siblings (3) is
        // <R><a/><a/></R>, three elements in all.
        for (size_t i = 1; i < count; ++i)
            text += "<a/>";
        return juce::String (text + "</R>");
    };
    // The third argument raises the size limit. Each sibling takes four characters, so eight per
    // element leaves room and the element count is what decides.
    EXPECT_NE (SafeXml::parse (siblings (SafeXml::maxElements), error, 8 * SafeXml::maxElements), nullptr) << error;
    EXPECT_EQ (SafeXml::parse (siblings (SafeXml::maxElements + 1), error, 8 * SafeXml::maxElements), nullptr);
    EXPECT_EQ (error, "too many elements");

    juce::String attributes;
    // The loop runs up to and including the limit, which makes one attribute too many. The names
    // differ, so the refusal can't come from a duplicate.
    for (int i = 0; i <= SafeXml::maxAttributesPerElement; ++i)
        attributes << " a" << i << "=\"\"";
    EXPECT_EQ (SafeXml::parse ("<R" + attributes + "/>", error), nullptr);
    EXPECT_EQ (error, "too many attributes");

    // With its tags the text is 107 characters long, over the limit of 100 passed here.
    EXPECT_EQ (SafeXml::parse ("<R>" + juce::String::repeatedString ("x", 100) + "</R>", error, 100), nullptr);
    EXPECT_EQ (error, "document too large");
}

TEST (SafeXmlReader, RefusesWhatIsNotAPlainWellFormedDocument)
{
    struct Case
    {
        const char* what;
        const char* text;
    };
    const Case cases[] = {
        { "processing instruction without target", "<P><?" "?>E" },
        { "unterminated character reference", "<a>&#x10FFFF" },
        { "reference to no character", "<a>&#0;</a>" },
        { "reference to a non-character", "<a>&#xFFFE;</a>" },
        { "undeclared entity", "<a>&nbsp;</a>" },
        { "document type", "<!DOCTYPE a><a/>" },
        { "internal entity", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>" },
        { "external entity", "<!DOCTYPE a [<!ENTITY e SYSTEM \"/etc/passwd\">]><a>&e;</a>" },
        { "junk after the root", "<a/><b/>" },
        { "mismatched tags", "<a><b></a></b>" },
        { "duplicate attribute", "<a x=\"1\" x=\"2\"/>" },
        { "empty", "" },
        { "only a declaration", "<?xml version=\"1.0\"?>" },
        { "truncated", "<Parameters><PARAM id=\"threshold\" value=\"-3\"/><PARAM id=\"ra" },
    };
    for (const auto& c : cases)
    {
        // Declared anew for each case, so a message left by an earlier one can't satisfy the check
        // that this refusal gives a reason.
        juce::String error;
        EXPECT_EQ (SafeXml::parse (c.text, error), nullptr) << c.what;
        EXPECT_TRUE (error.isNotEmpty()) << c.what;
    }
}

TEST (SafeXmlReader, FilesMustBeWholeUtf8WithoutZeroBytes)
{
    const auto file = juce::File::createTempFile ("xml");
    const auto write = [&file] (const std::string& bytes) {
        // appendData adds to the end of what exists, so without the deletion each document would
        // follow the one before.
        file.deleteFile();
        file.appendData (bytes.data(), bytes.size());
    };

    juce::String error;
    write ("<a n=\"\xc3\xa4\"/>");
    EXPECT_NE (SafeXml::parseFile (file, error), nullptr) << error;

    write ("<a n=\"\xff\xfe\"/>");
    EXPECT_EQ (SafeXml::parseFile (file, error), nullptr);
    EXPECT_EQ (error, "file is not valid UTF-8");

    // The length is given because a string built from the bare literal would end at the zero byte.
    // The six bytes are the four of <a/>, the zero and ff, so a reader that stopped at the zero
    // would see a well-formed document.
    write (std::string ("<a/>\0\xff", 6));
    EXPECT_EQ (SafeXml::parseFile (file, error), nullptr);
    EXPECT_EQ (error, "file is not valid UTF-8");

    // The same six bytes are still in the file. With a limit of five the size is reported, not the
    // encoding.
    EXPECT_EQ (SafeXml::parseFile (file, error, 5), nullptr);
    EXPECT_EQ (error, "file too large");
    file.deleteFile();
}

} // namespace safe_xml_tests
