/*
 * Makes font collection files visible to the framework by linking each one, under an .otf name,
 * into a private temporary folder that the framework then scans. The work runs once per process,
 * on the first registration call, and later calls return the stored count. On platforms other than
 * Linux and BSD nothing is linked and the count stays 0.
 */
#include "FontCollections.h"

#include <cstdlib>
#include <mutex>

#if JUCE_LINUX || JUCE_BSD
 #include <unistd.h>
#endif

namespace quillmarsh
{
namespace
{
constexpr const char* collectionPatterns = "*.ttc;*.otc";

// The link folder lives as long as the process and is removed at exit.
struct LinkFolder
{
    ~LinkFolder()
    {
        // An empty File means no folder was made. Deletion does not follow symbolic links by
        // default, so the fonts they point to stay.
        if (folder != juce::File())
            folder.deleteRecursively();
    }

    juce::File folder;
};

#if JUCE_LINUX || JUCE_BSD
juce::File makePrivateFolder()
{
    // mkdtemp makes the folder with owner-only rights and never reuses an existing one.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("quillmarsh-font-collections-XXXXXX")
                       .getFullPathName()
                       .toStdString();
    // mkdtemp replaces the six X characters in place, so the string holds the real path
    // afterwards.
    if (::mkdtemp (pattern.data()) != nullptr)
        return juce::File (juce::String (pattern));
    return {};
}
#endif
} // namespace

juce::Array<juce::File> FontCollections::searchFolders()
{
    juce::Array<juce::File> folders;
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // An unset variable and an empty one both lead to ~/.local/share.
    const juce::String dataHome = std::getenv ("XDG_DATA_HOME") != nullptr ? std::getenv ("XDG_DATA_HOME") : "";
    const auto userData = dataHome.isNotEmpty() ? juce::File (dataHome) : home.getChildFile (".local/share");

    for (const auto& folder : { juce::File ("/usr/share/fonts"), juce::File ("/usr/local/share/fonts"),
                                userData.getChildFile ("fonts"), home.getChildFile (".fonts") })
        if (folder.isDirectory())
            folders.add (folder);

    return folders;
}

int FontCollections::registerWithFramework()
{
    static std::once_flag once;
    static LinkFolder links;
    static int registered = 0;

    std::call_once (once, [] {
#if JUCE_LINUX || JUCE_BSD
        juce::Array<juce::File> collections;
        for (const auto& folder : searchFolders())
            collections.addArray (folder.findChildFiles (juce::File::findFiles, true, collectionPatterns));

        if (collections.isEmpty())
            return;

        links.folder = makePrivateFolder();
        // Returning early still completes the call_once, so a failure here is not retried.
        if (links.folder == juce::File())
            return;

        for (int i = 0; i < collections.size(); ++i)
        {
            // The index keeps names distinct when two folders hold the same file name: Noto.ttc in
            // third place becomes 2-Noto.otf.
            const auto link = links.folder.getChildFile (juce::String (i) + "-" + collections[i].getFileNameWithoutExtension() + ".otf");
            if (collections[i].createSymbolicLink (link, false))
                ++registered;
        }

        juce::Typeface::scanFolderForFonts (links.folder);
#endif
    });

    return registered;
}
} // namespace quillmarsh
