#pragma once

#include "editor/EditorAlerts.h"

#include <optional>

namespace quillmarsh::test
{
// Answers every box that EditorAlerts shows while it lives, in place of a person: it types
// the chosen text into a name field, presses the chosen result and remembers what each box
// said. With no answer set it leaves the boxes open.
class AlertResponder
{
public:
    explicit AlertResponder (std::optional<int> answerToGive = 1, std::optional<juce::String> textToType = std::nullopt)
        : answer (answerToGive), typed (std::move (textToType))
    {
        EditorAlerts::setResponderForTesting ([this] (EditorAlerts::Window& window)
                                              {
                                                  kinds.push_back (window.getKind());
                                                  icons.push_back (window.getAlertType());
                                                  titles.add (window.getTitle());
                                                  messages.add (window.getMessage());
                                                  buttons.add (window.getButtonTexts().joinIntoString ("|"));
                                                  fields.add (window.getFieldText());
                                                  if (typed)
                                                      window.setFieldText (*typed);
                                                  if (answer)
                                                      window.answer (*answer);
                                              });
    }

    ~AlertResponder() { EditorAlerts::setResponderForTesting ({}); }

    std::optional<int> answer;
    std::optional<juce::String> typed;

    std::vector<EditorAlerts::Kind> kinds;
    std::vector<juce::MessageBoxIconType> icons;
    juce::StringArray titles, messages, buttons, fields;

    AlertResponder (const AlertResponder&) = delete;
    AlertResponder& operator= (const AlertResponder&) = delete;
};
} // namespace quillmarsh::test
