#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <vector>

namespace quillmarsh::test
{
// The glyphs a painting drew, in drawing order, each with the font it was drawn in.
struct DrawnGlyphs
{
    struct Glyph
    {
        int number;
        juce::Font font;
        float baseline = 0.0f; // where the drawing put it, in the drawing component's pixels
    };

    // The glyphs read back as text (whitespace is never drawn): each glyph becomes the
    // character of the alphabet that its font draws with that glyph, '?' when none does.
    [[nodiscard]] juce::String text (const juce::String& alphabet) const
    {
        juce::String read;
        for (const auto& g : glyphs)
            read += juce::String::charToString (characterOf (g, alphabet));
        return read;
    }

    // The same, line by line: a line ends where the next glyph sits on another baseline.
    // Glyphs drawn by one component only, so that all baselines share its origin.
    [[nodiscard]] juce::StringArray lines (const juce::String& alphabet) const
    {
        juce::StringArray read;
        for (size_t i = 0; i < glyphs.size(); ++i)
        {
            if (i == 0 || std::abs (glyphs[i].baseline - glyphs[i - 1].baseline) > 0.5f)
                read.add ({});
            read.getReference (read.size() - 1) += juce::String::charToString (characterOf (glyphs[i], alphabet));
        }
        return read;
    }

    std::vector<Glyph> glyphs;

private:
    [[nodiscard]] static juce::juce_wchar characterOf (const Glyph& g, const juce::String& alphabet)
    {
        for (auto c : alphabet)
        {
            juce::Array<int> numbers;
            juce::Array<float> offsets;
            g.font.getGlyphPositions (juce::String::charToString (c), numbers, offsets);
            if (numbers.size() == 1 && numbers[0] == g.number)
                return c;
        }
        return '?';
    }
};

// Paints into an image like the framework's software renderer and notes every glyph on the
// way: a test reads back the text a person sees, an ellipsis the drawing added included,
// instead of predicting how a look lays its text out.
class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    GlyphRecorder (const juce::Image& target, DrawnGlyphs& into) : juce::LowLevelGraphicsSoftwareRenderer (target), drawn (into) {}

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        drawn.glyphs.push_back ({ glyphNumber, getFont(), t.getTranslationY() });
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
    }

private:
    DrawnGlyphs& drawn;
};

// Paints a component (and its children) into a fresh image, noting the glyphs it draws.
inline DrawnGlyphs paintNotingGlyphs (juce::Component& component, juce::Image& image)
{
    image = juce::Image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    DrawnGlyphs drawn;
    GlyphRecorder recorder (image, drawn);
    juce::Graphics g (recorder);
    component.paintEntireComponent (g, true);
    return drawn;
}
} // namespace quillmarsh::test
