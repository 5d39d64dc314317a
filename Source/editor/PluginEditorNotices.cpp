// The notice system's hand-over points: its fetch thread and the flags that guard it.

#include "editor/PluginEditor.h"

void PluginEditor::initializeServerMessageSystem()
{
    if (isMessageThreadRunning.load() || isFetchingMessages.load())
    {
        juce::Logger::writeToLog ("Server messages: Thread already running, skipping initialization");
        return;
    }

    // Marked running before the thread starts, so the destructor can wait for it.
    isMessageThreadRunning = true;
    juce::Thread::launch ([this] {
        fetchMessagesFromServer();
        isMessageThreadRunning = false;
    });
}

void PluginEditor::fetchMessagesFromServer()
{
    if (isFetchingMessages.exchange (true))
    {
        juce::Logger::writeToLog ("Server messages: Fetch already in progress, skipping");
        return;
    }
    // The reply's parsing and pop-ups come with the notice system; until then nothing is asked.
    isFetchingMessages = false;
}
