/*
 * Shows a hint box beside whichever registered control the mouse enters, and takes it away when
 * the mouse leaves. A registry maps each control to its text; one shared object listens to those
 * controls and owns at most one box, which it adds to the control's plug-in editor. Showing a hint
 * measures the text, places the box within the editor and adds it on top. Painting lays the text
 * out again with its own font and wrap limit. The layout functions touch no registry state and get
 * text widths through a function passed in, or from a font.
 */
#include "settings/HintSystem.h"

#include "settings/GlobalSettings.h"
#include "settings/LanguageManager.h"
#include "platform/FontPicker.h"
#include "util/LogLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace TooltipLayout
{
namespace
{
// Unicode ends at 0x10ffff, so this value and anything above it cannot be a real character.
constexpr juce::juce_wchar firstCodePointBeyondUnicode = 0x110000;
} // namespace

// Strips "..." and blank lines, so that a newline left in the result marks a line break the text
// itself asks for.
juce::String prepareText (const juce::String& text)
{
    auto prepared = text.replace ("...", "");

    // One pass only shortens a run: three newlines become two, and the second pass makes them one.
    // The loop ends because each pass removes at least one newline.
    while (prepared.contains ("\n\n"))
        prepared = prepared.replace ("\n\n", "\n");

    return prepared.trim();
}

namespace
{
// Fills lines up to a width limit: a piece joins the current line unless that makes the line
// too wide, in which case the piece starts the next one.
class LineFiller
{
public:
    // Keeps a reference to the measuring function, so a filler must not outlive the call that
    // created it.
    LineFiller (int limit, const WidthFunction& measure) : wrapLimit (limit), widthOf (measure) {}

    [[nodiscard]] bool isLineEmpty() const noexcept { return current.isEmpty(); }
    [[nodiscard]] const juce::String& line() const noexcept { return current; }

    // The candidate is the whole line as it would read with the piece added, separator included. A
    // piece too wide even for an empty line is still taken, so no text is lost and no empty line
    // is produced.
    void add (const juce::String& piece, const juce::String& candidate)
    {
        if (widthOf (candidate) > wrapLimit && current.isNotEmpty())
        {
            lines.add (current);
            current = piece;
        }
        else
        {
            current = candidate;
        }
    }

    void addLineOfItsOwn (const juce::String& piece)
    {
        finishLine();
        lines.add (piece);
    }

    [[nodiscard]] juce::StringArray finish()
    {
        finishLine();
        return lines;
    }

private:
    void finishLine()
    {
        if (current.isNotEmpty())
            lines.add (current);
        current.clear();
    }

    const int wrapLimit;
    const WidthFunction& widthOf;
    juce::StringArray lines;
    juce::String current;
};
} // namespace

// Breaks between any two characters, for scripts that do not separate words with spaces. The
// pointer advances by whole code points, so a multi-byte character is not cut in half.
juce::StringArray wrapByCharacter (const juce::String& paragraph, int wrapLimit, const WidthFunction& widthOf)
{
    LineFiller filler (wrapLimit, widthOf);

    for (auto p = paragraph.getCharPointer(); ! p.isEmpty();)
    {
        const auto character = juce::String::charToString (p.getAndAdvance());
        filler.add (character, filler.line() + character);
    }

    return filler.finish();
}

// Words are not split: one wider than the limit stays whole on its line, and that line is then
// wider than the limit. Callers must allow for this, as boxSize does with its width cap.
juce::StringArray wrapByWord (const juce::String& paragraph, int wrapLimit, WrapPurpose purpose,
                              const WidthFunction& widthOf)
{
    juce::StringArray words;
    words.addTokens (paragraph, " ", {});

    LineFiller filler (wrapLimit, widthOf);

    for (const auto& word : words)
    {
        if (purpose == WrapPurpose::measuring && widthOf (word) > wrapLimit)
            filler.addLineOfItsOwn (word);
        else
            filler.add (word, filler.isLineEmpty() ? word : filler.line() + " " + word);
    }

    return filler.finish();
}

// Line breaks in the text win over the wrap limit: such text is split only at its newlines, and
// its lines may be any width. Other text is wrapped by character or by word depending on the
// language. Empty text gives no lines.
juce::StringArray layOutLines (const juce::String& text, int languageIndex, int wrapLimit, WrapPurpose purpose,
                               const WidthFunction& widthOf)
{
    const auto prepared = prepareText (text);

    if (prepared.containsChar ('\n'))
    {
        juce::StringArray lines;
        lines.addTokens (prepared, "\n", {});
        lines.trim();
        lines.removeEmptyStrings();
        return lines;
    }

    if (LanguageManager::usesCjkScript (languageIndex))
        return wrapByCharacter (prepared, wrapLimit, widthOf);

    return wrapByWord (prepared, wrapLimit, purpose, widthOf);
}

// The fraction is dropped, so a line of 19.6 counts as 19 here, while painting keeps the fraction.
int measuringLineHeight (float fontHeight) noexcept
{
    return (int) (fontHeight * lineSpacing);
}

// Width is capped and height has a minimum, both before padding, so even a text with no lines gets
// a box of usable size.
juce::Point<int> boxSize (int widestLine, int numLines, int lineHeight) noexcept
{
    return { juce::jmin (widestLine, maxTextWidth) + horizontalPadding,
             juce::jmax (numLines * lineHeight, minTextHeight) + verticalPadding };
}

// Works in the editor's coordinates; controlArea must already be in them. A preferred position is
// chosen first and then corrected at the edges.
juce::Rectangle<int> placeBox (juce::Rectangle<int> controlArea, int editorWidth, int editorHeight,
                               juce::Point<int> size) noexcept
{
    const int tx = controlArea.getX(), ty = controlArea.getY();
    const int tw = controlArea.getWidth(), th = controlArea.getHeight();
    const int w = juce::jmin (size.x, editorWidth - editorMargin);
    const int h = juce::jmin (size.y, editorHeight - editorMargin);

    const int spaceRight = editorWidth - (tx + tw);
    const int spaceLeft = tx;
    // Centres the box on the control vertically: a control at y 200 with height 40 and a box of
    // height 100 give 200 + 20 - 50 = 170, so both centres lie at 220.
    const int besideY = ty + th / 2 - h / 2;
    const int belowY = ty + th + gapToControl;

    const juce::Point<int> right { juce::jmin (tx + tw + gapToControl, editorWidth - w - 5), besideY };
    const juce::Point<int> left { juce::jmax (tx - w, 13) - gapToControl, besideY };
    const juce::Point<int> below { tx + tw / 2 - w / 2, belowY };

    const bool isMiniLayout = editorHeight <= miniLayoutMaxHeight;
    juce::Point<int> pos;

    // The roomier side wins, and a tie goes left. In an editor 800 wide, a control at x 500 with
    // width 100 has 200 free on its right and 500 on its left, so the box goes left.
    if (! isMiniLayout)
        pos = spaceRight > spaceLeft ? right : left;
    else if (ty < miniLayoutEdge)
        pos = below;
    else if (tx < miniLayoutEdge)
        pos = spaceRight < miniLayoutEdge ? below : right;
    else
        pos = spaceRight > tx ? right : left;

    // The right edge is checked last, so it decides when the box is too wide to respect both
    // margins.
    pos.x = juce::jmax (pos.x, screenEdgeMargin);
    if (pos.x + w > editorWidth - screenEdgeMargin)
        pos.x = editorWidth - screenEdgeMargin - w;

    if (! isMiniLayout)
    {
        // The second test sees the result of the first: a box moved below the control that then
        // overruns the bottom ends up above it.
        if (pos.y < screenEdgeMargin)
            pos.y = belowY;
        if (pos.y + h > editorHeight - screenEdgeMargin)
            pos.y = ty - h - gapToControl;
    }

    return { pos.x, pos.y, w, h };
}

juce::String lineForDrawing (const juce::String& line, int languageIndex)
{
    if (! LanguageManager::usesCjkScript (languageIndex))
        return line;

    for (auto p = line.getCharPointer(); ! p.isEmpty();)
        if (p.getAndAdvance() >= firstCodePointBeyondUnicode)
            return "Text encoding error - please check language settings";

    return line;
}

// Rounded up so that a fraction is not lost: 120.2 counts as 121. The -1 takes in all glyphs, and
// spaces count towards the width too.
int textWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement arrangement;
    arrangement.addLineOfText (font, text, 0.0f, 0.0f);
    return (int) std::ceil (arrangement.getBoundingBox (0, -1, true).getWidth());
}
} // namespace TooltipLayout

namespace
{
constexpr juce::uint32 boxColour = 0xff1a1a2e;
constexpr juce::uint8 shadowAlpha = 0x4c;
constexpr float cornerSize = 4.0f;
constexpr int shadowOffset = 4;
constexpr int boxOffset = 2;

using quillmarsh::logging::log;

juce::Font measuringFont (int languageIndex)
{
    return quillmarsh::makeFont (quillmarsh::FontOptions (TooltipLayout::measuringFontHeight), languageIndex);
}
} // namespace

//==============================================================================
CustomTooltipComponent::CustomTooltipComponent (const juce::String& textToShow)
    : text (textToShow)
{
    // The box may overlap the hovered control; it must not take the mouse away from it.
    setInterceptsMouseClicks (false, false);
}

CustomTooltipComponent::~CustomTooltipComponent() = default;

// Outside CJK languages this is the very font that measure() uses, so painted lines have the
// widths that were measured. CJK text is painted in a named typeface, with a fallback of the same
// height if making that font throws.
juce::Font CustomTooltipComponent::paintFont (int languageIndex)
{
    using namespace TooltipLayout;

    if (LanguageManager::usesCjkScript (languageIndex))
    {
        try
        {
            return quillmarsh::makeFont (quillmarsh::FontOptions ("PingFang SC", paintingFontHeight, juce::Font::plain),
                                         languageIndex);
        }
        catch (...)
        {
            return quillmarsh::makeFont (quillmarsh::FontOptions (paintingFontHeight), languageIndex);
        }
    }

    return measuringFont (languageIndex);
}

void CustomTooltipComponent::paint (juce::Graphics& g)
{
    using namespace TooltipLayout;

    const int w = getWidth(), h = getHeight();
    // Shadow and box share one size and differ only in offset. At width 200 both are 196 wide: the
    // shadow spans 4 to 200 and the box 2 to 198, leaving a 2 pixel shadow at the right and
    // bottom.
    const auto boxW = (float) juce::jmax (0, w - shadowOffset);
    const auto boxH = (float) juce::jmax (0, h - shadowOffset);

    g.setColour (juce::Colours::black.withAlpha (shadowAlpha));
    g.fillRoundedRectangle ((float) shadowOffset, (float) shadowOffset, boxW, boxH, cornerSize);
    g.setColour (juce::Colour (boxColour));
    g.fillRoundedRectangle ((float) boxOffset, (float) boxOffset, boxW, boxH, cornerSize);
    g.setColour (juce::Colours::white);

    const auto& settings = GlobalSettings::getInstance();
    const int languageIndex = settings.globalLanguageIndex;
    const auto font = paintFont (languageIndex);
    g.setFont (font);

    const auto settingsLine = "HintSystem: Global settings - Language: " + juce::String (languageIndex)
                              + ", Advanced: " + (settings.advancedOnly ? "true" : "false");
    // Painting can happen many times for one box, so the line is logged only when it differs from
    // the last one logged.
    if (settingsLine != loggedSettings)
    {
        loggedSettings = settingsLine;
        log (settingsLine);
    }

    const juce::Rectangle<int> textArea (textInset, textInset, juce::jmax (0, w - 2 * textInset),
                                         juce::jmax (0, h - 2 * textInset));

    const auto lines = layOutLines (text, languageIndex, paintingWrapLimit, WrapPurpose::painting,
                                    [&font] (const juce::String& s) { return textWidth (font, s); });

    const float lineHeight = font.getHeight() * lineSpacing;
    // Centres the block of lines: three lines of 20 in an area of 100 start 20 below the inset. If
    // the lines need more than the area, the start moves up and the excess is shared between top
    // and bottom.
    float top = (float) textInset + ((float) textArea.getHeight() - (float) lines.size() * lineHeight) / 2.0f;

    for (const auto& line : lines)
    {
        // The position is truncated only here while the running sum keeps its fraction, so
        // rounding does not build up: lines of 16.5 starting at 0 land at 0, 16 and 33. A line too
        // wide for the area is shortened with an ellipsis.
        g.drawText (lineForDrawing (line, languageIndex),
                    juce::Rectangle<int> (textInset, (int) top, textArea.getWidth(), (int) lineHeight),
                    juce::Justification::left, true);
        top += lineHeight;
    }
}

//==============================================================================
HintSystem& HintSystem::getInstance()
{
    static HintSystem instance;
    return instance;
}

// Controls that are still alive would otherwise go on calling a destroyed listener. Those already
// deleted yield null and are skipped.
HintSystem::~HintSystem()
{
    for (auto& [component, registration] : hints)
        if (auto* live = registration.control.getComponent())
            live->removeMouseListener (this);

    hideCurrentTooltip();
}

juce::Point<int> HintSystem::measure (const juce::String& text, int languageIndex)
{
    using namespace TooltipLayout;

    const auto font = measuringFont (languageIndex);
    const auto widthOf = [&font] (const juce::String& s) { return textWidth (font, s); };
    const auto lines = layOutLines (text, languageIndex, measuringWrapLimit, WrapPurpose::measuring, widthOf);

    int widest = 0;
    for (const auto& line : lines)
        widest = juce::jmax (widest, widthOf (line));

    return boxSize (widest, lines.size(), measuringLineHeight (font.getHeight()));
}

// Unlike hasHint(), this removes a stale entry when it meets one. The result points into the
// registry and is valid only while that entry stays there.
const HintSystem::Registration* HintSystem::findLive (juce::Component* component)
{
    const auto it = hints.find (component);
    if (it == hints.end())
        return nullptr;

    if (it->second.control.getComponent() != component)
    {
        hints.erase (it); // its control is gone; this is another component at the same address
        return nullptr;
    }

    return &it->second;
}

bool HintSystem::hasHint (juce::Component* component) const
{
    const auto it = hints.find (component);
    return it != hints.end() && it->second.control.getComponent() == component;
}

// hasHint() is asked first, so at() finds its key, and a stale entry gives an empty string, not a
// dead control's text.
juce::String HintSystem::getHintText (juce::Component* component) const
{
    return hasHint (component) ? hints.at (component).text : juce::String();
}

// Registering a control again replaces its text.
void HintSystem::addHint (juce::Component* component, const juce::String& text)
{
    if (component == nullptr)
        return;

    auto& self = getInstance();
    self.hints[component] = Registration { component, text };
    // With true, events from nested children arrive here as well, carrying the child as their
    // component. A child without a hint of its own is then not found in the registry and shows
    // nothing.
    component->addMouseListener (&self, true);
    ++self.registeredSinceLog;
}

void HintSystem::logRegistrations()
{
    auto& self = getInstance();
    log ("HintSystem: " + juce::String (self.registeredSinceLog) + " hints registered");
    self.registeredSinceLog = 0;
}

// Must be given a live control, since the listener is removed from it. If its box is showing, the
// box goes too.
void HintSystem::removeHint (juce::Component* component)
{
    if (component == nullptr)
        return;

    auto& self = getInstance();
    self.hints.erase (component);
    component->removeMouseListener (&self);

    if (component == self.currentComponent)
    {
        self.hideCurrentTooltip();
        self.currentComponent = nullptr;
    }
}

// Switching off hides the box but keeps the registrations, so after switching on again the next
// mouse enter shows a hint without any new addHint().
void HintSystem::setEnabled (bool on)
{
    if (on == enabled)
        return;

    enabled = on;

    if (! enabled)
    {
        hideCurrentTooltip();
        currentComponent = nullptr;
    }
}

void HintSystem::mouseEnter (const juce::MouseEvent& event)
{
    if (! enabled)
        return;

    auto* component = event.eventComponent;
    if (component == nullptr)
        return;

    const auto* registration = findLive (component);
    if (registration == nullptr)
        return;

    // The address alone is not proof, because a new control may reuse that of a deleted one; the
    // watch is null once the old one is gone. A box deleted along with its editor also counts as
    // not shown.
    const bool boxAlreadyShown = component == currentComponent && currentComponentWatch != nullptr
                                 && currentTooltip != nullptr;
    if (boxAlreadyShown)
        return;

    const auto text = registration->text; // showTooltip may change the registry's storage
    showTooltip (component, text);
}

void HintSystem::mouseExit (const juce::MouseEvent& event)
{
    // An exit from any other component, such as a nested child, must not hide the current
    // control's box.
    if (! enabled || event.eventComponent != currentComponent)
        return;

    hideCurrentTooltip();
    currentComponent = nullptr;
}

void HintSystem::showTooltip (juce::Component* component, const juce::String& text)
{
    if (! enabled || component == nullptr)
        return;

    try
    {
        hideCurrentTooltip();
        currentComponent = component;
        currentComponentWatch = component;

        const int languageIndex = GlobalSettings::getInstance().globalLanguageIndex;

        log ("HintSystem::showTooltip - Component: " + component->getName() + ", Language: "
             + juce::String (languageIndex) + ", Text length: " + juce::String (text.length())
             + ", First 100 chars: " + text.substring (0, 100));

        ownedTooltip = std::make_unique<CustomTooltipComponent> (text);
        ownedTooltipWatch = ownedTooltip.get();

        const auto size = measure (text, languageIndex);

        auto* editor = component->findParentComponentOfClass<juce::AudioProcessorEditor>();
        // Without an editor there is no parent for the box. It stays owned but unshown until the
        // next hide frees it, and currentTooltip stays null, so the next enter tries again.
        if (editor == nullptr)
            return;

        const auto controlArea = editor->getLocalArea (component, component->getLocalBounds());
        ownedTooltip->setBounds (TooltipLayout::placeBox (controlArea, editor->getWidth(), editor->getHeight(), size));
        // addChildComponent() does not change visibility, so the box has to be made visible
        // separately.
        ownedTooltip->setVisible (true);
        editor->addChildComponent (ownedTooltip.get());
        // False keeps the box from taking keyboard focus.
        ownedTooltip->toFront (false);
        currentTooltip = ownedTooltip.get();
    }
    catch (...)
    {
        hideCurrentTooltip();
    }
}

// Does no harm when nothing is shown. It leaves currentComponent alone, so callers that are
// finished with the control clear that themselves.
void HintSystem::hideCurrentTooltip()
{
    if (auto* box = currentTooltip.getComponent())
        if (auto* parent = box->getParentComponent())
            parent->removeChildComponent (box);

    currentTooltip = nullptr;

    // An editor that deleted its children has deleted the box already.
    if (ownedTooltipWatch == nullptr)
        (void) ownedTooltip.release();

    // The owner now holds either nothing or a box that still exists, so the box is not deleted
    // twice.
    ownedTooltip.reset();
    ownedTooltipWatch = nullptr;
}
