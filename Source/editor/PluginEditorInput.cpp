// The editor's own surface: background, wordmark and waveform frame, clicks on it and the
// keyboard shortcuts with the editor's private parameter copy.

#include "editor/PluginEditor.h"

#include "displays/WaveformComponent.h"
#include "platform/FontPicker.h"
#include "platform/LinkOpener.h"
#include "platform/ShortcutKeys.h"
#include "platform/WebAddresses.h"
#include "presets/PresetValues.h"
#include "processor/PluginProcessor.h"
#include "settings/GlobalSettings.h"
#include "settings/LanguageManager.h"

namespace
{
constexpr juce::uint32 editorBackground = 0xFF2C2C2C;
// The copy buffer keeps the name of what was copied beside the values, as a saved session does.
const juce::Identifier copiedPresetName ("presetName");
const juce::Identifier copiedNoPreset ("noPreset");
constexpr juce::uint32 wordmarkGrey = 0xFF808080;
constexpr float wordmarkLetterHeight = 18.0f;
constexpr float wordmarkBandHeight = 20.0f;
constexpr float wordmarkBandFromBottom = 30.0f;
constexpr float wordmarkLeft = 10.0f;
constexpr float wordmarkLetterGap = -1.2f;
constexpr float waveformBorderThickness = 3.0f;
const char* const wordmarkText = "TARNWICK LAB";

void openHomePage()
{
    quillmarsh::LinkOpener::openWebLink (quillmarsh::web::homePage);
}
} // namespace

void PluginEditor::DisplayDragUndo::mouseDown (const juce::MouseEvent&)
{
    // The display has handled the press already, so it knows whether a point was hit. A point
    // moves the gate knobs through their parameters: for the undo history it is a knob drag.
    auto* display = editor.waveform.get();
    if (display == nullptr || ! display->focusMode.load() || ! display->isDraggingPoint)
        return;
    dragging = true;
    editor.knobDragging = true;
    editor.saveUndoState();
}

void PluginEditor::DisplayDragUndo::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;
    dragging = false;
    editor.knobDragging = false;
    editor.armUndoDebounce();
}

void PluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (editorBackground));

    // The wordmark letter by letter, measured with the face it is drawn with.
    auto font = quillmarsh::makeFont (quillmarsh::FontOptions ("Futura", wordmarkLetterHeight, juce::Font::bold));
    const float maxHeight = wordmarkLetterHeight;
    const float baseline = ((float) layoutHeight() - wordmarkBandFromBottom) + (wordmarkBandHeight - maxHeight) / 2.0f + maxHeight;
    float cursorX = wordmarkLeft;
    int tallest = 0;
    g.setColour (juce::Colour (wordmarkGrey));
    const juce::String text (wordmarkText);
    for (int i = 0; i < text.length(); ++i)
    {
        const auto letter = juce::String::charToString (text[i]);
        font.setHeight (wordmarkLetterHeight);
        g.setFont (font);
        const int letterWidth = font.getStringWidth (letter);
        const int fontHeight = (int) font.getHeight();
        g.drawText (letter, (int) cursorX, (int) (baseline - font.getAscent()), letterWidth, fontHeight,
                    juce::Justification::bottomLeft, false);
        cursorX += (float) letterWidth + wordmarkLetterGap;
        tallest = juce::jmax (tallest, fontHeight);
    }
    logoBounds = { wordmarkLeft, baseline - (float) tallest, cursorX - wordmarkLeft, (float) tallest };

    if (waveform != nullptr && waveform->isVisible())
    {
        juce::Path frame;
        frame.addRectangle (waveform->getBounds().toFloat());
        g.setColour (getThemeAccentColour (GlobalSettings::getInstance().globalTheme));
        g.strokePath (frame, juce::PathStrokeType (waveformBorderThickness));
    }
}

void PluginEditor::mouseEnter (const juce::MouseEvent& e)
{
    if (logoBounds.contains (e.getEventRelativeTo (this).position))
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void PluginEditor::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void PluginEditor::mouseDown (const juce::MouseEvent& e)
{
    try
    {
        if (e.eventComponent == &creditLabel)
        {
            showCopyrightPopup();
            return;
        }

        // One page per click, even where a label lies over the painted wordmark.
        if (logoBounds.contains (e.getEventRelativeTo (this).position) || e.eventComponent == &makerLabel
            || e.eventComponent == &wordmarkLabel)
            openHomePage();

        // A name editor without an area on screen would swallow every later shortcut: the
        // editor keeps the keyboard then.
        if (presetNameEditor.getBounds().isEmpty() || getLocalBounds().getIntersection (presetNameEditor.getBounds()).isEmpty())
        {
            grabKeyboardFocus();
            return;
        }

        const juce::Component::SafePointer<PluginEditor> safe (this);
        const auto giveBack = [safe] {
            if (safe != nullptr)
                safe->grabKeyboardFocus();
        };
        if (! presetNameEditor.onReturnKey)
            presetNameEditor.onReturnKey = giveBack;
        if (! presetNameEditor.onEscapeKey)
            presetNameEditor.onEscapeKey = giveBack;
        if (! presetNameEditor.onFocusLost)
            presetNameEditor.onFocusLost = giveBack;
        presetNameEditor.setVisible (true);
        presetNameEditor.setText ("Default preset", juce::sendNotification);
        presetNameTyping.request (presetNameEditor);
        presetNameEditor.selectAll();
    }
    catch (const std::exception& ex)
    {
        juce::Logger::writeToLog ("PluginEditor::mouseDown error: " + juce::String (ex.what()));
    }
    catch (...)
    {
        juce::Logger::writeToLog ("PluginEditor::mouseDown unknown error");
    }
}

void PluginEditor::focusGained (FocusChangeType cause)
{
    // Clicks and Tab move the keys on purpose; only the window's own hand-back is passed on.
    if (cause == focusChangedDirectly)
        TypingFocus::passOnTo (*this);
}

bool PluginEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    const auto letter = (code >= 'a' && code <= 'z') ? code - 'a' + 'A' : code;
    const bool commandOrControl = mods.isCommandDown() || mods.isCtrlDown();
    const bool shift = mods.isShiftDown();

    if (letter == 'C' && commandOrControl && ! shift)
    {
        copyParameters();
        return true;
    }
    if (letter == 'V' && commandOrControl && ! shift)
    {
        pasteParameters();
        return true;
    }
    if (letter == 'Z' && commandOrControl && ! shift)
    {
        undoLastAction();
        return true;
    }
    if (letter == 'Z' && commandOrControl && shift)
    {
        juce::Logger::writeToLog ("Redo requested (not fully implemented yet)");
        return true;
    }
    if (letter == 'R' && ! shift && ! mods.isCtrlDown() && ! mods.isCommandDown())
    {
        // A double click opens a knob's value box; the click with Alt held is the one that resets.
        showAlertBox (juce::MessageBoxIconType::InfoIcon, "Reset Parameter",
                      LanguageManager::resetHelp (languageIndex, quillmarsh::resetClickKeyName()));
        return true;
    }
    if (code == juce::KeyPress::leftKey && ! mods.isCtrlDown() && ! mods.isCommandDown())
    {
        loadPreviousPreset();
        return true;
    }
    if (code == juce::KeyPress::rightKey && ! mods.isCtrlDown() && ! mods.isCommandDown())
    {
        loadNextPreset();
        return true;
    }
    if (letter == 'I' && shift && mods.isCtrlDown())
    {
        showSidePanelInfo();
        return true;
    }
    if (letter == 'C' && shift && mods.isCtrlDown())
    {
        showCopyrightPopup();
        return true;
    }
    strayKeys.noteUnused (key);
    return false;
}

void PluginEditor::copyParameters()
{
    try
    {
        // The state as it is now: the tree the framework keeps is refreshed only lazily.
        copiedParameters = audioProcessor.apvts.copyState();
        // The values go by the name they had: a paste names what it sets by it.
        copiedParameters.setProperty (copiedPresetName, currentLoadedPresetName.get(), nullptr);
        copiedParameters.setProperty (copiedNoPreset, currentLoadedPresetName.namesNoPreset(), nullptr);
        hasCopiedParameters = true;
        juce::Logger::writeToLog ("Parameters copied to clipboard");
        showAlertBox (juce::MessageBoxIconType::InfoIcon, "Parameters Copied",
                      "Current parameters have been copied.\nUse " + quillmarsh::shortcutKeyName() + "+V to paste.");
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Copy parameters exception: " + juce::String (e.what()));
        showAlertBox (juce::MessageBoxIconType::WarningIcon, "Copy Failed",
                      "An error occurred while copying parameters: " + juce::String (e.what()));
    }
}

void PluginEditor::pasteParameters()
{
    if (! hasCopiedParameters || ! copiedParameters.isValid())
    {
        juce::Logger::writeToLog ("No parameters to paste");
        showAlertBox (juce::MessageBoxIconType::InfoIcon, "No Parameters",
                      "No parameters have been copied. Use " + quillmarsh::shortcutKeyName() + "+C to copy current parameters.");
        return;
    }

    try
    {
        saveUndoState();
        {
            // The snapshot above is the paste's one undo step.
            const ScopedEditorWrite writing (*this);
            // Only the values that differ, each once (the first entry of an id, as the framework
            // reads a state): a gesture around an unchanged value reads as a touch to a host
            // that records automation.
            juce::StringArray pasted;
            for (const auto& entry : copiedParameters)
            {
                const auto id = entry.getProperty ("id").toString();
                auto* parameter = audioProcessor.apvts.getParameter (id);
                if (parameter == nullptr || ! entry.hasProperty ("value") || pasted.contains (id))
                    continue;
                pasted.add (id);
                const float value = entry.getProperty ("value");
                if (! quillmarsh::presets::holdsValue (*parameter, value, value))
                    writeAsOneGesture (*parameter, juce::jlimit (0.0f, 1.0f, parameter->convertTo0to1 (value)));
            }
            if ((bool) copiedParameters.getProperty (copiedNoPreset, false))
                currentLoadedPresetName.setNoPreset();
            else
                currentLoadedPresetName = copiedParameters.getProperty (copiedPresetName).toString();
        }
        setupPresetDropdown();
        audioProcessor.updateParameters();
        audioProcessor.updateHostDisplay();
        updateUIFromParametersComplete();
        updateKnobVisibility (audioProcessor.faderIsAdvanced);
        updateFaderGraphFromParameters();
        if (waveform != nullptr)
            waveform->repaint();
        saveCurrentPresetToSlot();
        juce::Logger::writeToLog ("Parameters pasted successfully");
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Paste exception: " + juce::String (e.what()));
        showAlertBox (juce::MessageBoxIconType::WarningIcon, "Paste Failed",
                      "An error occurred while pasting parameters: " + juce::String (e.what()));
    }
}
