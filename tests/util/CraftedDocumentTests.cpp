// Damaged and hostile documents through every reader of outside files and sessions: none may
// hang or crash, each keeps what it had and says so in one line.

#include "helpers/LogCapture.h"
#include "helpers/TemporaryHome.h"

#include "platform/UserFolders.h"
#include "presets/NewPresetManager.h"
#include "presets/NewPresetManagerFormat.h"
#include "presets/PresetManager.h"
#include "processor/PluginProcessor.h"
#include "settings/GlobalSettings.h"
#include "util/SafeXml.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace crafted_document_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace
{
// Far beyond any honest document, even in a sanitizer build on a loaded machine.
constexpr auto readerBound = std::chrono::seconds (120);

// Runs the reader on a thread of its own, as a host may. A reader that does not return in time
// ends the test program: its thread still uses the case's objects.
void runBounded (const char* what, std::function<void()> reader)
{
    // Both this function and the thread hold the promise. The wait can end while set_value is
    // still running on the other thread, so a promise that lived only on this stack could be
    // destroyed under it.
    auto finished = std::make_shared<std::promise<void>>();
    auto done = finished->get_future();
    // The thread is detached because joining it would wait for a hung reader without limit, which
    // is what the bound is there to prevent. An exception that leaves the reader ends the program
    // through std::terminate, so cases must not count on catching one here.
    std::thread ([reader = std::move (reader), finished] {
        reader();
        finished->set_value();
    }).detach();

    if (done.wait_for (readerBound) != std::future_status::ready)
    {
        // std::_Exit runs no destructors and need not flush streams, so the name of the stuck case
        // is written and flushed first.
        std::fprintf (stderr, "Reader did not return within the bound: %s\n", what);
        std::fflush (stderr);
        std::_Exit (EXIT_FAILURE);
    }
}

// One document and the name its case is traced under. The bytes are a std::string rather than a C
// string so that a document can hold a zero byte and still know its full length.
struct Crafted
{
    const char* what;
    std::string bytes;
};

// Joins the given number of copies of the text, reserving the whole size first so that the
// 100,000-level document grows without repeated reallocation. The count must not be negative,
// since it is cast to size_t.
std::string repeated (const std::string& s, int times)
{
    std::string out;
    out.reserve (s.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

// Documents that no reader may accept.
std::vector<Crafted> malformedDocuments()
{
    // Each entity is ten references to the one before it. lol1 therefore stands for 10 copies of
    // "lol" and lol9 for 10 to the power of 9, about 3 GB of text from a very short document. A
    // reader that expands entities would run out of time or memory.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY lol" + std::to_string (i) + " \"" + repeated ("&lol" + std::to_string (i - 1) + ";", 10) + "\">";
    laughs += "]><PRESETS name=\"&lol9;\">&lol9;</PRESETS>";

    // The literals are split between the two question marks because the unsplit text would contain
    // a trigraph, which older C++ modes replace with a closing brace. The zero byte row gives its
    // length, 10 characters of tag plus 2 bytes, because a plain literal would end at the zero.
    // The nested row comes to 700,000 bytes: 100,000 opening tags of 3 and as many closing tags of
    // 4.
    return {
        { "processing instruction inside content", "<P><?" "?>E" },
        { "processing instruction inside a state", "<Parameters><?" "?>x</Parameters>" },
        { "unterminated character reference", "<a>&#x10FFFF" },
        { "unterminated short character reference", "<a>x&#x1" },
        { "100,000 levels", repeated ("<a>", 100000) + repeated ("</a>", 100000) },
        { "internal entity", "<!DOCTYPE PRESETS [<!ENTITY e \"x\">]><PRESETS name=\"&e;\"/>" },
        { "billion laughs", laughs },
        { "invalid UTF-8", "<PRESETS name=\"\xff\xfe\xc0\xaf\"/>" },
        { "zero byte", std::string ("<PRESETS/>\0\xff", 12) },
        { "empty", "" },
        { "truncated", "<?xml version=\"1.0\"?><Parameters><PARAM id=\"threshold\" value=\"-3\"/><PARAM id=\"ra" },
    };
}

// Counts by prefix because what follows it, such as a path or a reason, differs from case to case.
int linesStartingWith (const LogCapture& log, const juce::String& prefix)
{
    int count = 0;
    for (const auto& line : log.lines())
        count += line.startsWith (prefix) ? 1 : 0;
    return count;
}

// Replaces the file with exactly these bytes and creates its folder if needed. An ASSERT that
// fails in here returns from this function only, so the calling test is marked as failed but runs
// on.
void writeBytes (const juce::File& file, const std::string& bytes)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    // appendData adds to the end, so an earlier file has to go first or its content would stay in
    // front of the crafted bytes.
    file.deleteFile();
    ASSERT_TRUE (file.create().wasOk());
    // For the empty document the created file is left at zero length, so the reader meets an empty
    // file and not a missing one.
    if (! bytes.empty())
    {
        ASSERT_TRUE (file.appendData (bytes.data(), bytes.size()));
    }
}

// Reads the file back byte for byte, zero bytes included. A file that cannot be read gives an
// empty string, the same as an empty file.
std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data.isEmpty() ? std::string() : std::string (static_cast<const char*> (data.getData()), data.getSize());
}

// ---------------------------------------------------------------------------------------
// Saved state

juce::MemoryBlock stateBlock (const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    // Lays out the frame that getXmlFromBinary expects: a fixed word, the length of the text, the
    // text, then a zero byte that the length leaves out. A 13-byte text thus gives 4 + 4 + 13 + 1
    // = 22 bytes. The frame is written directly because malformed text could not be held in an
    // XmlElement.
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return block;
}

juce::MemoryBlock saveState (PluginProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// The saved text without the detection code, which the engine publishes anew every block.
juce::String stateText (const juce::MemoryBlock& block)
{
    // A block that holds no readable XML gives an empty string. Otherwise the XML is printed again
    // after the attribute is removed, so two states compare by content and not by their raw bytes.
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (xml == nullptr)
        return {};
    xml->removeAttribute ("currentDetectionMode");
    return xml->toString();
}

// Takes a snapshot of the parameters by ID, in their own units and not normalised, so that whole
// instances can be compared with one EXPECT_EQ. Each ranged parameter must belong to apvts,
// because the pointer looked up by its ID is read without a check.
std::map<juce::String, float> valuesOf (PluginProcessor& p)
{
    std::map<juce::String, float> values;
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->paramID] = p.apvts.getRawParameterValue (ranged->paramID)->load();
    return values;
}

// An instance away from its defaults, so that a value the state spoils would show.
void moveAwayFromDefaults (PluginProcessor& p)
{
    // The numbers are normalised positions from 0 to 1, not values in the parameter's units. Only
    // the first pair spells out its type; the bare braces after it take the same one.
    for (const auto& [id, normalised] : { std::pair { "threshold", 0.3f }, { "range", 0.7f }, { "release", 0.4f } })
        p.apvts.getParameter (id)->setValueNotifyingHost (normalised);
}

// What the instance holds after the load is what its next saved state restores.
void expectSavedStateRestoresTheSame (PluginProcessor& p)
{
    // The fresh instance starts from its defaults, so a value missing from the saved state shows
    // up as a default where the first instance has something else. Saving the fresh instance again
    // also compares what is not a parameter, such as the root attributes.
    const auto saved = saveState (p);
    PluginProcessor fresh;
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (valuesOf (fresh), valuesOf (p));
    EXPECT_EQ (stateText (saveState (fresh)), stateText (saved));
}

void restoreBounded (PluginProcessor& p, const std::string& text, const char* what)
{
    // The reader captures the block and the processor by reference. That holds because runBounded
    // returns only once the reader has finished, and otherwise ends the program.
    const auto block = stateBlock (text);
    runBounded (what, [&p, &block] { p.setStateInformation (block.getData(), (int) block.getSize()); });
}

// ---------------------------------------------------------------------------------------
// The preset library's files

// A library of its own, built after the case has laid out its files.
struct Library : PresetManager
{
    // The constructor itself reads the preset list and the favourites file, so the cases that test
    // those files run the construction under the time bound.
    Library() : PresetManager (presets::compiledFactoryPresetXml()) {}
    using PresetManager::presets;
};

class CraftedDocuments : public ::testing::Test
{
protected:
    // Wiping on both sides keeps a case from meeting files that an earlier test or a broken-off
    // run left behind. The locals of a test body are destroyed before TearDown, so whatever their
    // destructors write is wiped too.
    void SetUp() override { TemporaryHome::wipe(); }
    void TearDown() override { TemporaryHome::wipe(); }
};
} // namespace

TEST_F (CraftedDocuments, SavedStatesAreRefusedAndChangeNothing)
{
    for (const auto& c : malformedDocuments())
    {
        SCOPED_TRACE (c.what);
        PluginProcessor p;
        moveAwayFromDefaults (p);
        const auto before = valuesOf (p);

        // Capture starts after the instance is set up, so the count below concerns the load alone.
        LogCapture log;
        restoreBounded (p, c.bytes, c.what);

        EXPECT_EQ (valuesOf (p), before);
        // Together with the prefix check on the next line, this proves that the refusal is the
        // only thing logged.
        EXPECT_EQ (log.lines().size(), 1);
        EXPECT_EQ (linesStartingWith (log, "PluginProcessor::setStateInformation - state ignored: "), 1);
        expectSavedStateRestoresTheSame (p);
    }
}

TEST_F (CraftedDocuments, StateValuesThatAreNoNumbersLeaveTheRunningValue)
{
    struct Case
    {
        const char* value;
        bool logged;
    };
    // Each row gives the whole attribute and not just its value, so that one row can leave the
    // attribute out. The rows cover words that number parsers accept as not-a-number or infinity,
    // exponents beyond the range of a double, plain text, an empty value and a number with
    // trailing text.
    const Case cases[] = {
        { "value=\"nan\"", true },   { "value=\"NaN\"", true }, { "value=\"inf\"", true },
        { "value=\"-inf\"", true },  { "value=\"1e400\"", true }, { "value=\"-1e400\"", true },
        { "value=\"abc\"", true },   { "value=\"\"", true },      { "", true },
        { "value=\"-3x\"", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        PluginProcessor p;
        moveAwayFromDefaults (p);
        const auto before = valuesOf (p);

        LogCapture log;
        // The good range entry comes after the bad threshold entry, so it only takes effect if the
        // load carries on past the bad one.
        const auto text = std::string ("<Parameters><PARAM id=\"threshold\" ") + c.value
                          + "/><PARAM id=\"range\" value=\"-30\"/></Parameters>";
        restoreBounded (p, text, c.value);

        // Only range may differ from the snapshot. The threshold has to keep the value it was
        // moved to, neither its default nor an end of its range.
        auto expected = before;
        expected["range"] = -30.0f;
        EXPECT_EQ (valuesOf (p), expected);
        EXPECT_EQ (log.lines().size(), 1);
        EXPECT_TRUE (log.contains ("PluginProcessor::setStateInformation - values that are not numbers left as they were: threshold"));
        expectSavedStateRestoresTheSame (p);
    }
}

TEST_F (CraftedDocuments, StateValuesAreHeldToTheirRangeAndGarbledEntriesAreHarmless)
{
    PluginProcessor p;
    moveAwayFromDefaults (p);
    const auto before = valuesOf (p);
    const auto* threshold = p.apvts.getParameter ("threshold");
    // The bound is read from the parameter itself, so the case still holds if the range is
    // changed. -1e30 is a finite number that fits in a float, which is why it is clamped to the
    // low end and not rejected like the values in the case above.
    const auto lowest = threshold->getNormalisableRange().start;

    LogCapture log;
    restoreBounded (p,
                    "<Parameters><PARAM id=\"threshold\" value=\"-1e30\"/><PARAM value=\"-3\"/><PARAM id=\"nothing\" value=\"nan\"/>"
                    "<PARAM id=\"release\"><PARAM id=\"release\" value=\"nan\"/></PARAM><PARAM id=\"\"/>"
                    "<PARAM id=\"range\" value=\"-30\"/><PARAM id=\"range\" value=\"-20\"/>text</Parameters>",
                    "garbled entries");

    EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("threshold")->load(), lowest);
    // The outer release entry has no value, and the one nested inside it must not be read in its
    // place, so the running value stays.
    EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("release")->load(), before.at ("release"));
    EXPECT_TRUE (log.contains ("PluginProcessor::setStateInformation - values that are not numbers left as they were: release"));
    // One line for the whole load: the unknown ID with "nan" and the entries without a usable ID
    // add no lines of their own.
    EXPECT_EQ (log.lines().size(), 1);
    expectSavedStateRestoresTheSame (p);

    // A parameter the state leaves out keeps running, and the next saved state holds it.
    PluginProcessor q;
    moveAwayFromDefaults (q);
    const auto kept = valuesOf (q);
    restoreBounded (q, "<Parameters/>", "no entries");
    EXPECT_EQ (valuesOf (q), kept);
    expectSavedStateRestoresTheSame (q);
}

TEST_F (CraftedDocuments, SavedStatesHoldOnlyWhatThePluginReads)
{
    // A bare '>' is legal inside an attribute value, but a writer that spells each one as &gt;
    // makes it four times as long. Kept and saved again, 1.1 MB of them would come to about 4.4
    // MB, so the attribute has to be dropped and not carried along.
    const auto attributeOf = [] (size_t bytes) {
        return "<Parameters autoBufferEnabled=\"0\" note=\"" + std::string (bytes, '>') + "\">"
               "<PARAM id=\"threshold\" value=\"-7\"/><PARAM id=\"range\" value=\"-9\"/></Parameters>";
    };
    // The first entry for an ID counts: range is expected at -9 although every later copy says
    // -60.
    const auto duplicatesOf = [] (int copies) {
        std::string text = "<Parameters><PARAM id=\"threshold\" value=\"-7\"/><PARAM id=\"range\" value=\"-9\"/>";
        for (int i = 0; i < copies; ++i)
            text += "<PARAM id=\"range\" value=\"-60\"/>";
        return text + "</Parameters>";
    };
    struct Case
    {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        { "unknown attributes, entries and children",
          "<Parameters note=\"x\" currentTheme=\"3\"><PARAM id=\"threshold\" value=\"-7\" extra=\"y\"><PARAM id=\"z\"/></PARAM>"
          "<PARAM id=\"range\" value=\"-9\"/><PARAM id=\"nothing\" value=\"1\"/><OTHER id=\"hold\"/><OTHER/></Parameters>" },
        { "a long attribute of a 1.1 MB state", attributeOf (1100 * 1000) },
        { "119,000 duplicate entries of a 4.05 MB state", duplicatesOf (119000) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The texts must stay below the reader's size limit. Above it the state could be refused
        // for its length, and the case would no longer show what a load keeps.
        ASSERT_LT (c.text.size(), SafeXml::defaultMaxBytes);
        PluginProcessor p;
        LogCapture log;
        restoreBounded (p, c.text, c.what);

        EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("threshold")->load(), -7.0f);
        EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("range")->load(), -9.0f);
        EXPECT_EQ (linesStartingWith (log, "PluginProcessor::setStateInformation - state ignored"), 0);

        // One entry per parameter and the plug-in's own root settings, nothing else.
        const auto saved = saveState (p);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        // The count shows that duplicates were folded into one entry and that entries for unknown
        // IDs or with other tags are gone.
        EXPECT_EQ (xml->getNumChildElements(), (int) p.getParameters().size());
        for (const auto* entry : xml->getChildIterator())
        {
            EXPECT_EQ (entry->getTagName(), "PARAM");
            // The two attributes are the ID and the value, so an extra one from the loaded text
            // has not been carried over.
            EXPECT_EQ (entry->getNumAttributes(), 2);
            EXPECT_EQ (entry->getNumChildElements(), 0);
        }
        EXPECT_FALSE (xml->hasAttribute ("note"));
        // This is a fixed count, so a root setting added to the saved state has to be counted here
        // as well.
        EXPECT_EQ (xml->getNumAttributes(), 15); // with the ambience choice, its wet level and A-Gain's mode
        expectSavedStateRestoresTheSame (p);
    }
}

TEST_F (CraftedDocuments, PresetFilesAreSkippedAndTheOthersListed)
{
    for (const auto& c : malformedDocuments())
    {
        SCOPED_TRACE (c.what);
        // The fixture wipes only around the whole test, so each document needs a wipe of its own
        // or it would meet the files of the one before.
        TemporaryHome::wipe();
        const auto folder = UserFolders::userPresetsFolder();
        Library library;
        // The good preset goes through the library's own save, so its file is certain to be in the
        // form the scan reads. Listing it shows that the damaged neighbour does not end the scan.
        ASSERT_TRUE (library.savePresetToFile ("Kept", juce::ValueTree ("STATE").setProperty ("threshold", -3.0, nullptr), {}));
        const auto crafted = folder.getChildFile ("Crafted.qmp");
        writeBytes (crafted, c.bytes);

        LogCapture log;
        juce::StringArray names;
        runBounded (c.what, [&] { names = library.scanPresetFiles (folder, true); });

        EXPECT_EQ (names, juce::StringArray ({ "Kept" }));
        EXPECT_EQ (log.lines().size(), 1);
        EXPECT_EQ (linesStartingWith (log, "Preset file skipped: " + crafted.getFullPathName()), 1);
        // Skipping must leave the file untouched, so that the user can still recover something
        // from it.
        EXPECT_EQ (bytesOf (crafted), c.bytes);
    }
}

TEST_F (CraftedDocuments, PresetListFilesMergeNothing)
{
    for (const auto& c : malformedDocuments())
    {
        SCOPED_TRACE (c.what);
        const auto listFile = UserFolders::presetListFolder().getChildFile ("presets.xml");
        writeBytes (listFile, c.bytes);

        LogCapture log;
        std::unique_ptr<Library> library;
        runBounded (c.what, [&library] { library = std::make_unique<Library>(); });

        // This is what a library holds when the list file adds nothing. The number has to follow
        // any change to the built-in presets.
        EXPECT_EQ (library->presets.size(), 26u);
        EXPECT_EQ (linesStartingWith (log, "Preset list file skipped: " + listFile.getFullPathName()), 1);
        EXPECT_EQ (bytesOf (listFile), c.bytes);
    }
}

TEST_F (CraftedDocuments, FavouritesFilesAreReadAsTextOrSkipped)
{
    for (const auto& c : malformedDocuments())
    {
        SCOPED_TRACE (c.what);
        const auto file = UserFolders::userPresetsFolder().getChildFile ("favorites.txt");
        writeBytes (file, c.bytes);

        LogCapture log;
        std::unique_ptr<Library> library;
        runBounded (c.what, [&library] { library = std::make_unique<Library>(); });

        // Favourites are plain lines, each read on its own: a line that is not UTF-8 or holds a
        // zero byte is passed over, and every other line is kept.
        juce::StringArray lines;
        int damaged = 0;
        // The bound is <= so that an empty file, or the text after a final line break, still
        // counts as one empty line. For "a\r\nb" the starts are 0 and 3; the next is 5, past the
        // size of 4, and the loop ends.
        for (size_t start = 0; start <= c.bytes.size();)
        {
            auto end = start;
            while (end < c.bytes.size() && c.bytes[end] != '\n' && c.bytes[end] != '\r')
                ++end;
            const std::string line (c.bytes.begin() + (std::ptrdiff_t) start, c.bytes.begin() + (std::ptrdiff_t) end);
            // The zero byte is looked for separately because it is a valid character in UTF-8.
            // Lines that are only white space are dropped without counting as damage, and a
            // repeated name is kept once.
            if (line.find ('\0') != std::string::npos || ! juce::CharPointer_UTF8::isValidString (line.data(), (int) line.size()))
                ++damaged;
            else if (const auto name = juce::String::fromUTF8 (line.data(), (int) line.size()); name.trim().isNotEmpty())
                lines.addIfNotAlreadyThere (name);
            start = end + (end + 1 < c.bytes.size() && c.bytes[end] == '\r' && c.bytes[end + 1] == '\n' ? 2 : 1);
        }
        EXPECT_EQ (linesStartingWith (log, "Favourites file skipped: " + file.getFullPathName()), 0);
        // However many lines are damaged, the file gets a single line in the log. The crafted
        // documents contain no line breaks, so each is one line: the invalid UTF-8 and the zero
        // byte document count as damaged, and the other non-empty ones become favourites as they
        // stand.
        EXPECT_EQ (linesStartingWith (log, "Favourites file: "), damaged > 0 ? 1 : 0);
        EXPECT_EQ (library->favorites, lines);
        EXPECT_EQ (bytesOf (file), c.bytes);
    }
}

TEST_F (CraftedDocuments, SecondStoreFilesKeepThePreviousSetAndASaveKeepsTheDamageAside)
{
    using namespace quillmarsh::newpresets;
    const auto folder = TemporaryHome::root().getChildFile ("crafted-second-store");

    const auto presetNamed = [] (const char* name) {
        juce::ValueTree preset (presetType);
        preset.setProperty (nameProperty, name, nullptr);
        preset.setProperty (categoryProperty, "User", nullptr);
        preset.setProperty (timestampProperty, 1, nullptr);
        return preset;
    };
    const auto namesOf = [] (const juce::ValueTree& presets) {
        juce::StringArray names;
        for (const auto& p : presets)
            names.add (p[nameProperty].toString());
        return names;
    };

    for (const auto& c : malformedDocuments())
    {
        SCOPED_TRACE (c.what);
        // Starting from an empty folder matters for the count further down: a copy set aside for
        // an earlier document would match the same pattern.
        folder.deleteRecursively();
        const NewPresetManager::Locations locations { folder.getChildFile ("factory.xml"), folder.getChildFile ("user.xml") };

        // Both files readable at first: a factory set and a user set.
        {
            NewPresetManager writer (locations);
            ASSERT_TRUE (writer.saveUserPreset (presetNamed ("Kept")));
            juce::ValueTree factory ("PRESETS");
            factory.appendChild (presetNamed ("Factory"), nullptr);
            ASSERT_TRUE (writer.savePresetsToFile (factory, locations.factoryFile));
        }
        // The store reads both files as it is constructed. They are damaged only after that, so it
        // has a good set in memory that the failed reloads must not clear.
        NewPresetManager store (locations);
        ASSERT_EQ (namesOf (store.factoryPresets), juce::StringArray ({ "Factory" }));

        writeBytes (locations.userFile, c.bytes);
        writeBytes (locations.factoryFile, c.bytes);

        LogCapture log;
        runBounded (c.what, [&store] {
            store.loadFactoryPresets();
            store.loadUserPresets();
        });

        EXPECT_EQ (namesOf (store.factoryPresets), juce::StringArray ({ "Factory" }));
        EXPECT_EQ (namesOf (store.userPresets), juce::StringArray ({ "Kept" }));
        EXPECT_EQ (linesStartingWith (log, "Failed to parse XML file: " + locations.factoryFile.getFullPathName()), 1);
        EXPECT_EQ (linesStartingWith (log, "Failed to parse XML file: " + locations.userFile.getFullPathName()), 1);

        // A save keeps the damaged bytes aside, whole, and writes the set held here in their
        // place; the factory file, which no save writes, stays as it is.
        EXPECT_TRUE (store.saveUserPreset (presetNamed ("New"))) << store.lastSaveFailure();
        // The end of the name is matched with a wildcard because only its beginning is fixed.
        const auto kept = folder.findChildFiles (juce::File::findFiles, false, "user.xml.unreadable-*");
        ASSERT_EQ (kept.size(), 1);
        EXPECT_EQ (bytesOf (kept[0]), c.bytes);
        // A new manager knows only what is on disk, so this shows that the save wrote the preset
        // held in memory along with the new one.
        EXPECT_EQ (namesOf (NewPresetManager (locations).userPresets), juce::StringArray ({ "Kept", "New" }));
        EXPECT_EQ (bytesOf (locations.factoryFile), c.bytes);
    }
}

TEST_F (CraftedDocuments, SettingsFilesAreNeverHandedToTheFrameworksReader)
{
    auto documents = malformedDocuments();
    // These two have the root element of a settings file, so a reader that rejects a document only
    // for its root tag would not refuse them.
    documents.push_back ({ "processing instruction inside the settings", "<PROPERTIES><?" "?>E" });
    documents.push_back ({ "unterminated reference inside the settings", "<PROPERTIES><VALUE name=\"GlobalTheme\" val=\"4\"/>&#x10FFFF" });

    // The path comes from the options of GlobalSettings itself, so the bytes land where its
    // constructor looks.
    const auto file = GlobalSettings::makeOptions().getDefaultFile();
    for (const auto& c : documents)
    {
        SCOPED_TRACE (c.what);
        writeBytes (file, c.bytes);

        LogCapture log;
        std::unique_ptr<GlobalSettings> settings;
        runBounded (c.what, [&settings] { settings = std::make_unique<GlobalSettings>(); });

        EXPECT_EQ (linesStartingWith (log, "GlobalSettings: Settings file could not be read, using defaults: "), 1);
        // One of the documents sets GlobalTheme to 4 before its damaged part. Finding the default
        // of 1 there shows that a broken file is refused as a whole and not read up to the damage.
        EXPECT_EQ (settings->globalTheme, 1);
        settings.reset();
    }

    // A file that reads safely but holds what the framework would not write keeps its values.
    writeBytes (file, "<?xml version=\"1.0\"?><!-- kept --><PROPERTIES><?note?><VALUE name=\"GlobalTheme\" val=\"4\"/>"
                      "<VALUE name=\"GlobalBufferSize\"><![CDATA[2048]]></VALUE></PROPERTIES>");
    LogCapture log;
    GlobalSettings settings;
    // The value stands after a comment and a processing instruction. Finding 4 and not the default
    // of 1 shows that neither kept the file from being read.
    EXPECT_EQ (settings.globalTheme, 4);
    EXPECT_EQ (linesStartingWith (log, "GlobalSettings: Settings file could not be read"), 0);
}

} // namespace crafted_document_tests
