#pragma once

#include <juce_core/juce_core.h>

namespace quillmarsh::logging
{
// One line to the framework's logger: the plug-in's log file, or the console. The files that log
// declare it with a using-declaration, so that several of them can share a compile unit.
inline void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}
} // namespace quillmarsh::logging
