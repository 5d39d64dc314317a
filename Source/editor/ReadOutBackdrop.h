#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A dark, translucent plate under the read-outs, so that their texts stay readable over
// whatever the waveform draws beneath them. It shows exactly while the read-out it follows
// shows, whichever code hides or shows the read-outs, and takes no clicks: they reach the
// waveform below.
class ReadOutBackdrop : public juce::Component, private juce::ComponentListener
{
public:
    ReadOutBackdrop() { setInterceptsMouseClicks (false, false); }
    ~ReadOutBackdrop() override { stopFollowing(); }

    void follow (juce::Component& readOut)
    {
        stopFollowing();
        followed = &readOut;
        readOut.addComponentListener (this);
        setVisible (readOut.isVisible());
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colour (plateColour));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerSize);
    }

    static constexpr juce::uint32 plateColour = 0xA6000000;
    static constexpr float cornerSize = 6.0f;

private:
    void componentVisibilityChanged (juce::Component& c) override { setVisible (c.isVisible()); }
    void componentBeingDeleted (juce::Component& c) override { c.removeComponentListener (this); followed = nullptr; }

    void stopFollowing()
    {
        if (auto* c = followed.getComponent())
            c->removeComponentListener (this);
        followed = nullptr;
    }

    juce::Component::SafePointer<juce::Component> followed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReadOutBackdrop)
};
