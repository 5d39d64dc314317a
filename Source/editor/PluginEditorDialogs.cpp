// The editor's message and confirm dialogs, the side panel's information box and the agreement page.

#include "editor/PluginEditor.h"

#include "editor/EditorAlerts.h"
#include "platform/LinkOpener.h"
#include "platform/WebAddresses.h"

void PluginEditor::showModernMessageDialog (const juce::String& title, const juce::String& message,
                                            const juce::String& link, std::optional<juce::String> linkAddress)
{
    // Any thread may ask; the dialog is built on the message thread, and only while the editor lives.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<PluginEditor> (this), title, message, link,
                                      linkAddress = std::move (linkAddress)] {
        if (safe == nullptr || safe->isEditorClosing.load())
            return;
        safe->presentDialog (std::make_unique<ModernMessageDialog> (title, message, link, linkAddress));
    });
}

void PluginEditor::showModernConfirmDialog (const juce::String& title, const juce::String& message,
                                            const juce::String& confirmText, const juce::String& cancelText,
                                            std::function<void (bool)> onResult)
{
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<PluginEditor> (this), title, message,
                                      confirmText, cancelText, onResult = std::move (onResult)] {
        if (safe == nullptr || safe->isEditorClosing.load())
            return;
        auto dialog = std::make_unique<ModernMessageDialog> (title, message, juce::String());
        dialog->confirmMode = true;
        dialog->confirmButton.setButtonText (confirmText);
        dialog->cancelButton.setButtonText (cancelText);
        dialog->setupButtons();
        dialog->resized();
        dialog->onResult = onResult;
        safe->presentDialog (std::move (dialog));
    });
}

void PluginEditor::presentDialog (std::unique_ptr<ModernMessageDialog> dialog)
{
    // One dialog at a time: a replaced one goes without answering.
    closeActiveDialog();
    activeDialog = std::move (dialog);
    activeDialog->onClose = [this] { closeActiveDialog(); };
    activeDialog->showCentredOn (getScreenBounds());

    // Over a window that holds the input (a name being typed, the info window) it stands on top:
    // it takes the input until it is closed, and that window has it again, as it was.
    if (activeDialog != nullptr && activeDialog->isOnDesktop() && juce::Component::getCurrentlyModalComponent() != nullptr)
        activeDialog->enterModalState (true);
}

void PluginEditor::makeWayForModalWindow()
{
    // The dialog only reports; the new window comes from something the user did since, and it
    // replaces the dialog as each newer dialog does (a replaced question goes unanswered).
    closeActiveDialog();
}

void PluginEditor::closeActiveDialog()
{
    if (isEditorClosing.load() || activeDialog == nullptr)
        return;
    activeDialog->setVisible (false);
    activeDialog.reset();
}

void PluginEditor::showSidePanelInfo()
{
    try
    {
        const auto yesNo = [] (bool b) { return juce::String (b ? "Yes" : "No"); };
        const int mode = (int) currentPanelMode;
        const juce::String modeName = mode == 0 ? "Analyzer" : mode == 2 ? "Sidechain" : mode == 3 ? "Utility" : "Unknown";

        juce::String text = "SidePanel Information:\n\n";
        text << "Visible: " << yesNo (sidePanel.isVisible()) << "\n";
        text << "Enabled: " << yesNo (sidePanel.isEnabled()) << "\n";
        text << "Position: (" << sidePanel.getX() << ", " << sidePanel.getY() << ")\n";
        text << "Size: " << sidePanel.getWidth() << " x " << sidePanel.getHeight() << "\n";
        text << "Current Mode: " << modeName << "\n";
        if (auto* parent = sidePanel.getParentComponent())
        {
            text << "Parent Bounds: (" << parent->getX() << ", " << parent->getY() << ") " << parent->getWidth() << " x "
                 << parent->getHeight() << "\n";
            text << "Relative Position: (" << sidePanel.getX() - parent->getX() << ", " << sidePanel.getY() - parent->getY()
                 << ")\n";
        }
        showAlertBox (juce::MessageBoxIconType::InfoIcon, "SidePanel Debug Info", text);
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("PluginEditor::showSidePanelInfo error: " + juce::String (e.what()));
    }
    catch (...)
    {
        juce::Logger::writeToLog ("PluginEditor::showSidePanelInfo unknown error");
    }
}

void PluginEditor::parentHierarchyChanged()
{
    // A host's window is the host's own; the stand-alone app's window is ours, made and
    // shown by the framework's wrapper around this editor.
    auto* window = getTopLevelComponent();
    firstFrameOfItsWindow.watch (window != this ? window : nullptr);
}

void PluginEditor::showAlertBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    makeWayForModalWindow();
    EditorAlerts::showMessageBoxAsync (icon, title, message, "OK", this);
}

void PluginEditor::showCopyrightPopup()
{
    try
    {
        quillmarsh::LinkOpener::openWebLink (quillmarsh::web::agreementPage);
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("PluginEditor::showCopyrightPopup error: " + juce::String (e.what()));
    }
    catch (...)
    {
        juce::Logger::writeToLog ("PluginEditor::showCopyrightPopup unknown error");
    }
}

PluginEditor::OwnedBoxesCloser::~OwnedBoxesCloser()
{
    EditorAlerts::dismissAllFor (owner);
}
