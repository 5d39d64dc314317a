// The editor's side of the notices: starting fetches on the shared channel, taking a reply's
// list and pop-ups on the message thread, the ticker text and the notice dialogs.

#include "editor/PluginEditor.h"

#include "notices/NoticeTicker.h"

void PluginEditor::initializeServerMessageSystem()
{
    quillmarsh::notices::initializeServerMessageSystem (noticeChannel);
}

void PluginEditor::fetchMessagesFromServer()
{
    // Blocks for the whole request: the notice worker calls it, never the message thread.
    quillmarsh::notices::fetchMessagesFromServer (*noticeChannel);
}

void PluginEditor::countTickForNoticeFetch()
{
    // The counter is one for all editors of the process; the editor completing 1800 ticks asks.
    if (quillmarsh::notices::countMessageCheckTick())
        quillmarsh::notices::startPeriodicFetch (noticeChannel);
}

void PluginEditor::receiveNotices (quillmarsh::notices::NoticeDelivery delivery)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (isEditorClosing.load())
        return;

    serverMessages = std::move (delivery.messages);
    updateMessageDisplay();

    // Recorded as shown only now that an open editor takes them, so no set is lost to a closed one.
    const auto dialogs = quillmarsh::notices::dialogsToShow (delivery, GlobalSettings::getInstance().propertiesFile.get(),
                                                             juce::Time::currentTimeMillis());
    for (const auto& request : dialogs)
        showModernMessageDialog (request.title, request.message, request.linkText, request.address);
}

void PluginEditor::updateMessageDisplay()
{
    scrollingMessageLabel.showMessageText (quillmarsh::notices::buildTickerText (serverMessages));
    messageDisplayLabel.setVisible (false);
}
