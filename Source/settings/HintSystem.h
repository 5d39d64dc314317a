#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>

// The arithmetic of the hint box: text preparation, line wrapping, size and placement.
namespace TooltipLayout
{
inline constexpr int measuringWrapLimit = 350;
inline constexpr int paintingWrapLimit = 300;
inline constexpr float measuringFontHeight = 11.0f;
inline constexpr float paintingFontHeight = 12.0f;
inline constexpr float lineSpacing = 1.2f;
inline constexpr int maxTextWidth = 540;
inline constexpr int horizontalPadding = 60;
inline constexpr int minTextHeight = 60;
inline constexpr int verticalPadding = 20;
inline constexpr int textInset = 10;
inline constexpr int editorMargin = 20;        // the box never exceeds the editor minus this
inline constexpr int gapToControl = 8;
inline constexpr int screenEdgeMargin = 15;
inline constexpr int miniLayoutMaxHeight = 200; // editors this high or less use the mini rules
inline constexpr int miniLayoutEdge = 50;

using WidthFunction = std::function<int (const juce::String&)>;

enum class WrapPurpose
{
    measuring, // a word wider than the limit gets a line of its own
    painting
};

// Drops "...", collapses runs of line feeds and trims the ends.
[[nodiscard]] juce::String prepareText (const juce::String& text);

// The lines of a hint: one per line feed after preparation (never wrapped), or else the
// single paragraph wrapped at the limit, by character for Korean, Japanese and Chinese.
[[nodiscard]] juce::StringArray layOutLines (const juce::String& text, int languageIndex, int wrapLimit,
                                             WrapPurpose purpose, const WidthFunction& widthOf);

[[nodiscard]] juce::StringArray wrapByCharacter (const juce::String& paragraph, int wrapLimit,
                                                 const WidthFunction& widthOf);
[[nodiscard]] juce::StringArray wrapByWord (const juce::String& paragraph, int wrapLimit, WrapPurpose purpose,
                                            const WidthFunction& widthOf);

// Line height in whole pixels for the measuring font.
[[nodiscard]] int measuringLineHeight (float fontHeight) noexcept;

// Box size before the editor's limit, from the widest line and the number of lines.
[[nodiscard]] juce::Point<int> boxSize (int widestLine, int numLines, int lineHeight) noexcept;

// Where the box goes in the editor, given the control's area in editor coordinates.
[[nodiscard]] juce::Rectangle<int> placeBox (juce::Rectangle<int> controlArea, int editorWidth, int editorHeight,
                                             juce::Point<int> size) noexcept;

// A line as drawn: a Korean, Japanese or Chinese line holding a code point beyond Unicode
// becomes a notice instead.
[[nodiscard]] juce::String lineForDrawing (const juce::String& line, int languageIndex);

// Width of a text in one line, as the glyph arrangement lays it out, rounded up.
[[nodiscard]] int textWidth (const juce::Font& font, const juce::String& text);
} // namespace TooltipLayout

// The dark hint box, a child of the editor above the hovered control.
class CustomTooltipComponent : public juce::Component
{
public:
    explicit CustomTooltipComponent (const juce::String& textToShow);
    ~CustomTooltipComponent() override;

    void paint (juce::Graphics& g) override;

    // The font the box paints with for a language.
    [[nodiscard]] static juce::Font paintFont (int languageIndex);

    const juce::String text;

private:
    // The settings line last logged by this box: a box repaints many times a second while it
    // shows, and a line per paint buried everything else in the log.
    juce::String loggedSettings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomTooltipComponent)
};

// The process-wide registry of hover hints: every editor's controls register their texts
// here, and one box at a time shows the text of the control under the mouse. Message
// thread only, apart from creation.
class HintSystem : public juce::MouseListener
{
public:
    [[nodiscard]] static HintSystem& getInstance();

    ~HintSystem() override;

    static void addHint (juce::Component* component, const juce::String& text);
    static void removeHint (juce::Component* component);
    // One log line for the hints registered since the last one: an editor's start registers
    // dozens, and a line for each buried everything else its start printed.
    static void logRegistrations();

    // Hints are off at start and switch for every editor at once.
    void setEnabled (bool on);
    [[nodiscard]] bool isEnabled() const noexcept { return enabled; }

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

    void showTooltip (juce::Component* component, const juce::String& text);
    void hideCurrentTooltip();

    // The box on screen (null when none), the control it was asked for, and the registry.
    [[nodiscard]] CustomTooltipComponent* getCurrentTooltip() const noexcept { return currentTooltip.getComponent(); }
    [[nodiscard]] juce::Component* getCurrentComponent() const noexcept { return currentComponent; }
    [[nodiscard]] bool hasHint (juce::Component* component) const;
    [[nodiscard]] juce::String getHintText (juce::Component* component) const;

    // Measures a hint as the box will be sized for it, in a language.
    [[nodiscard]] static juce::Point<int> measure (const juce::String& text, int languageIndex);

private:
    HintSystem() = default;

    // A registration remembers its control weakly, so a later control at a freed address
    // does not inherit the old text.
    struct Registration
    {
        juce::Component::SafePointer<juce::Component> control;
        juce::String text;
    };

    [[nodiscard]] const Registration* findLive (juce::Component* component);

    bool enabled = false;
    int registeredSinceLog = 0;
    std::map<juce::Component*, Registration> hints;
    juce::Component::SafePointer<CustomTooltipComponent> currentTooltip;
    juce::Component* currentComponent = nullptr; // only compared, never dereferenced
    juce::Component::SafePointer<juce::Component> currentComponentWatch;
    std::unique_ptr<CustomTooltipComponent> ownedTooltip;
    juce::Component::SafePointer<CustomTooltipComponent> ownedTooltipWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HintSystem)
};
