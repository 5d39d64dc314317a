#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

// The notice ticker in the editor's top bar: one line of text that stands still when it fits
// and otherwise scrolls right to left, one step per editor tick, re-entering at the right edge.
// It draws its own text member; the label text of the base class stays empty. The editor sets
// the font, justification and colours on it like on any label.
class ScrollingMessageLabel : public juce::Label
{
public:
    ScrollingMessageLabel();
    ~ScrollingMessageLabel() override;

    void paint (juce::Graphics& g) override;

    // Takes a new ticker text; a scrolling text then enters from the right edge.
    void showMessageText (const juce::String& text);

    // The editor's timer step: moves a scrolling text left by scrollSpeed, wrapping to the right
    // edge once its right end has passed the left edge; repaints when it moved.
    void advanceScroll();

    // Width of messageText in the ticker's font, in whole pixels.
    [[nodiscard]] int getMessageTextWidth();

    // The offset after one step, or nothing while the text fits (it stands still).
    [[nodiscard]] static std::optional<float> nextScrollOffset (float offset, float speed, int textWidth, int labelWidth);

    juce::String messageText;   // the ticker text
    float scrollOffset = 0.0f;  // x of the text's left edge while it scrolls
    float scrollSpeed = 1.0f;   // pixels per editor tick

private:
    // The text cut into short runs with their x positions, so a paint lays out only the runs
    // in view rather than the whole line; rebuilt when the text or the font changes.
    struct Run
    {
        juce::String text;
        float x = 0.0f;
        float width = 0.0f;
        bool pictograph = false; // drawn in the pictograph face
    };

    void refreshLayout();
    void drawRuns (juce::Graphics& g, std::vector<Run>::const_iterator first, std::vector<Run>::const_iterator last,
                   float left) const;

    juce::String layoutText; // shares messageText's buffer while the layout is current
    juce::Font layoutFont;
    juce::Font drawFont;
    juce::Font pictographFont;
    bool hasPictographs = false;
    int textWidth = 0;
    std::vector<Run> runs;
    bool layoutValid = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrollingMessageLabel)
};
