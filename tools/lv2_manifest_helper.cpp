// Build-time helper: asks a JUCE-built LV2 plug-in to write its own Turtle files.
//
// It loads the plug-in under a fresh, empty home folder, so that whatever the plug-in
// does at construction (settings, preset lists, favourites) never touches the files of
// the person running the build, and the manifest reflects only what is compiled in; and
// with no X display, so that no X server the build runs beside can end it.
// What the plug-in logs as it starts shows in the build only when the manifest fails.

#include <lv2/core/lv2.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

namespace
{
// Extension through which JUCE's LV2 client exposes its Turtle writer.
constexpr const char* turtleWriterExtension = "https://lv2-extensions.juce.com/turtle_recall";

struct TurtleWriter
{
    int (*write) (const char* libraryPath);
};

class ScratchHome
{
public:
    ScratchHome()
    {
        char pattern[] = "/tmp/quillmarsh-lv2-manifest-XXXXXX";
        if (const char* made = ::mkdtemp (pattern))
            root = made;
    }

    ~ScratchHome()
    {
        if (! root.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all (root, ignored);
        }
    }

    [[nodiscard]] bool isValid() const { return ! root.empty(); }

    [[nodiscard]] std::string file (const char* name) const { return (std::filesystem::path (root) / name).string(); }

    void applyToEnvironment() const
    {
        const auto sub = [this] (const char* name) {
            const auto path = std::filesystem::path (root) / name;
            std::error_code ignored;
            std::filesystem::create_directories (path, ignored);
            return path.string();
        };

        ::setenv ("HOME", root.c_str(), 1);
        ::setenv ("XDG_CONFIG_HOME", sub (".config").c_str(), 1);
        ::setenv ("XDG_DATA_HOME", sub (".local/share").c_str(), 1);
        ::setenv ("XDG_CACHE_HOME", sub (".cache").c_str(), 1);
        ::setenv ("XDG_DOCUMENTS_DIR", sub ("Documents").c_str(), 1);
        // The build never asks the maker's notice server.
        ::setenv ("QUILLMARSH_MESSAGE_SERVER", "off", 1);
        // The plug-in makes its editor once, to describe its window, and the framework then
        // opens the X display: the one the environment names, or ":0" when it names none. That
        // may be a test's X server beside the build, and one that ends while the editor is open
        // ends the build with a fatal X error. The Turtle files come out the same without a
        // display, so the display is named in a way no X library can connect to (no ":").
        ::setenv ("DISPLAY", "no-display", 1);
    }

private:
    std::string root;
};

// Loads the plug-in and has it write its Turtle files beside itself; the exit status.
int writeManifest (const std::string& libraryPath)
{
    void* library = ::dlopen (libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        std::fprintf (stderr, "%s\n", ::dlerror());
        return 1;
    }

    auto* descriptorFn = reinterpret_cast<LV2_Descriptor_Function> (::dlsym (library, "lv2_descriptor"));
    const LV2_Descriptor* descriptor = descriptorFn != nullptr ? descriptorFn (0) : nullptr;

    if (descriptor == nullptr || descriptor->extension_data == nullptr)
    {
        std::fprintf (stderr, "%s is not an LV2 plug-in\n", libraryPath.c_str());
        return 1;
    }

    const auto* writer = static_cast<const TurtleWriter*> (descriptor->extension_data (turtleWriterExtension));
    if (writer == nullptr || writer->write == nullptr)
    {
        std::fprintf (stderr, "%s cannot write its own manifest\n", libraryPath.c_str());
        return 1;
    }

    // The library stays loaded until exit: its static objects may still be alive.
    return writer->write (libraryPath.c_str());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <plug-in shared object>\n", argv[0]);
        return 1;
    }

    const std::string libraryPath = std::filesystem::absolute (argv[1]).string();

    ScratchHome home;
    if (! home.isValid())
    {
        std::fprintf (stderr, "could not create a temporary home folder\n");
        return 1;
    }
    home.applyToEnvironment();

    // A child of its own writes it, its output kept in a file: a crash is reported with it too.
    const auto logPath = home.file ("manifest.log");
    const pid_t child = ::fork();
    if (child < 0)
    {
        std::perror ("fork");
        return 1;
    }
    if (child == 0)
    {
        const int log = ::open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (log >= 0)
        {
            ::dup2 (log, STDOUT_FILENO);
            ::dup2 (log, STDERR_FILENO);
        }
        std::exit (writeManifest (libraryPath));
    }

    int status = 0;
    while (::waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return 1;

    if (WIFEXITED (status) && WEXITSTATUS (status) == 0)
        return 0;

    if (std::ifstream log (logPath); log.peek() != std::ifstream::traits_type::eof())
        std::cerr << log.rdbuf();
    if (WIFSIGNALED (status))
        std::cerr << "writing the LV2 manifest of " << libraryPath << " ended with signal " << WTERMSIG (status) << "\n";
    else
        std::cerr << "writing the LV2 manifest of " << libraryPath << " failed\n";
    return 1;
}
