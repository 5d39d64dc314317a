#pragma once

#include "controls/InstalledFontLook.h"
#include "controls/KeysGoBack.h"
#include "controls/TypingFocus.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The one way the editor shows the framework's message boxes and its preset-name window: the
// framework's alert windows, drawn in installed faces, kept track of so that an owner going
// away can close its own, and answered in place of a person while a test responder is set.
class EditorAlerts
{
public:
    enum class Kind { message, okCancel, nameInput };

    // One open box. It deletes itself once answered or dismissed.
    class Window : public juce::AlertWindow
    {
    public:
        ~Window() override;

        [[nodiscard]] Kind getKind() const noexcept { return kind; }
        [[nodiscard]] const juce::String& getTitle() const noexcept { return title; }
        [[nodiscard]] const juce::String& getMessage() const noexcept { return message; }
        [[nodiscard]] juce::StringArray getButtonTexts() const;
        [[nodiscard]] juce::Component* getOwner() const noexcept { return owner.getComponent(); }
        // How many times the box's text has been wrapped anew for drawing (once per size).
        [[nodiscard]] int getTextWrappings() const noexcept { return look.wrappingsMade; }

        // The name field's text (empty for boxes without one), and typing into it.
        [[nodiscard]] juce::String getFieldText() const;
        void setFieldText (const juce::String& newText);

        // Ends the box as the button with that result would, calling back once; the box is
        // gone when this returns.
        void answer (int result);

        // Closes the box without calling back (its owner is going away); the box is gone
        // when this returns.
        void dismissWithoutAnswer();

    private:
        friend class EditorAlerts;
        using Callback = std::function<void (int result, const juce::String& fieldText)>;

        Window (Kind kind, juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                juce::Component* owner, Callback onDismissed);

        void addAnswerButton (const juce::String& caption, int result, const juce::KeyPress& key, const juce::KeyPress& letter = {});
        void finish (int result);
        void updateFieldFont();
        // Keys that reach the box before its field has the focus (its window not yet active) are
        // the name being typed: they go to the field, all but those of the buttons.
        bool keyPressed (const juce::KeyPress& key) override;

        // Each box has its own look, so its title and message get faces that draw them.
        struct Look : quillmarsh::looks::InstalledFontLook
        {
            juce::String titleText, titleAndMessage, message;
            juce::Font getAlertWindowTitleFont() override;
            juce::Font getAlertWindowMessageFont() override;
            juce::Font getAlertWindowFont() override;
            // The icon small enough to sit in its own column left of the title, not under it.
            void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                               juce::TextLayout& textLayout) override;
            // The box's text wrapped evenly within the framework's lines (see the definition).
            [[nodiscard]] const juce::TextLayout& evenlyWrapped (juce::AlertWindow& alert, const juce::TextLayout& framework);

            // The last even wrapping and the framework's width and line count it was made for: a
            // box's text never changes, so it is wrapped again only when its size does.
            juce::TextLayout wrapped;
            float wrappedForWidth = -1.0f;
            int wrappedForLines = -1;
            int wrappingsMade = 0; // how many times the text was wrapped anew
        };

        Look look;
        const Kind kind;
        const juce::String title, message;
        juce::StringArray buttonTexts;
        const juce::Component::SafePointer<juce::Component> owner;
        Callback onDismissed;
        TypingFocus typingFocus;
        // Last: the box is whole while it hands the keys back.
        KeysGoBack keysGoBack { *this };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Window)
    };

    using Handle = juce::Component::SafePointer<Window>;

    // All of these run on the message thread.

    // Boxes of an owner stand above every other window, as its name window does: a modal box
    // that another window covers takes the owner's clicks unseen.

    // The framework's asynchronous message box: one button, no answer.
    static Handle showMessageBoxAsync (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                     const juce::String& buttonText = "OK", juce::Component* owner = nullptr);

    // The framework's OK/Cancel box: onResult gets 1 for the first button (Return), 0 for the
    // second (Escape) or any other dismissal; never when the box is dismissed without answer.
    static Handle showOkCancelBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                   const juce::String& firstButton, const juce::String& secondButton,
                                   juce::Component* owner, std::function<void (int)> onResult);

    // The Save-as name window over the owner: "Save Preset As", a "presetName" field holding
    // the suggested name, "OK" (1, Return) and "Cancel" (0, Escape); 400 by 200, centred on
    // the owner, always on top, modal. onResult gets the result and the field's text.
    static Handle showPresetNameWindow (const juce::String& suggestedName, juce::Component& owner,
                                        std::function<void (int result, const juce::String& name)> onResult);

    // Closes, without answers, every open box whose owner is this component.
    static void dismissAllFor (const juce::Component& owner);

    // Closes, without answers, the owner's name windows that are still open: once a name has
    // been answered, none may stay modal behind what the save shows, taking the owner's clicks.
    static void dismissNameWindowsFor (const juce::Component& owner);

    // Every box open now, oldest first.
    [[nodiscard]] static juce::Array<Handle> openWindows();

    // Answers boxes in place of a person: while a responder is set, boxes stay off the
    // screen and are handed to it in a posted call; it reads them and calls answer().
    using Responder = std::function<void (Window&)>;
    static void setResponderForTesting (Responder responder);

    static constexpr const char* nameFieldId = "presetName";
    static constexpr int nameWindowWidth = 400;
    static constexpr int nameWindowHeight = 200;

private:
    static void present (Window& window);
};
