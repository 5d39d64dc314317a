// Faces kept in font collections (.ttc) reach the framework, so CJK texts get their faces.

#include "platform/FontCollections.h"
#include "platform/FontPicker.h"

#include <gtest/gtest.h>

using quillmarsh::FontCollections;
using quillmarsh::FontPicker;

// Looks for the collection on disk, registers what is found, then compares the framework's family
// names with the ones FontPicker chooses.
TEST (FontCollections, NotoCjkFacesOfTheSystemCollectionAreKnownToTheFramework)
{
    bool notoCollectionInstalled = false;
    for (const auto& folder : FontCollections::searchFolders())
        notoCollectionInstalled |= ! folder.findChildFiles (juce::File::findFiles, true, "NotoSansCJK*.ttc").isEmpty();
    // The test depends on a system package, so a machine without it skips rather than fails.
    if (! notoCollectionInstalled)
        GTEST_SKIP() << "fonts-noto-cjk is not installed";

    const int registered = FontCollections::registerWithFramework();
    EXPECT_GT (registered, 0);
    // A second call has to return the first count again, not 0 or a doubled one.
    EXPECT_EQ (FontCollections::registerWithFramework(), registered) << "only once per process";

    const auto families = juce::Font::findAllTypefaceNames();
    for (int language : { 1, 2, 3 })
    {
        const auto family = FontPicker::cjkFamilyForLanguage (language);
        EXPECT_TRUE (families.contains (family)) << family;
        // A requested face gives way to the family of the language.
        EXPECT_EQ (FontPicker::faceFor ("PingFang SC", language), family);
    }
    EXPECT_EQ (FontPicker::faceFor ({}, 0), FontPicker::latinFallback) << "the Latin default is unchanged";
}
