#pragma once

#include "controls/ModernMessageDialog.h"

namespace quillmarsh::test
{
// Answers every message or confirm dialog that is shown while it lives, in place of a
// person: it presses the chosen button and remembers what each dialog said.
class DialogResponder
{
public:
    using Kind = ModernMessageDialog::ButtonKind;

    // `answer` is pressed in confirm dialogs; message dialogs are closed.
    explicit DialogResponder (Kind answer = Kind::confirm)
    {
        ModernMessageDialog::setResponderForTesting ([this, answer] (ModernMessageDialog& dialog)
                                                     {
                                                         titles.add (dialog.getTitle());
                                                         messages.add (dialog.getMessage());
                                                         dialog.press (dialog.confirmMode ? answer : Kind::close);
                                                     });
    }

    ~DialogResponder() { ModernMessageDialog::setResponderForTesting ({}); }

    juce::StringArray titles;
    juce::StringArray messages;

    DialogResponder (const DialogResponder&) = delete;
    DialogResponder& operator= (const DialogResponder&) = delete;
};
} // namespace quillmarsh::test
