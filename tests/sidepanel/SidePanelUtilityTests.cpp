// The Utility page: what it shows for stored values, what its choices write (through the
// parameters, so a saved session keeps them), the editor's waveform, the link buttons and
// the manual's fallback window.

#include "sidepanel/SidePanelFixtures.h"

#include "helpers/LaunchRecorder.h"
#include "helpers/LogCapture.h"

#include "displays/WaveformComponent.h"
#include "platform/WebAddresses.h"
#include "settings/GlobalSettings.h"
#include "sidepanel/SidePanelUtilityRules.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace side_panel_utility_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;
namespace sp = quillmarsh::sidepanel;

namespace
{
// Restores the shared settings store's theme and advanced-only flag after a case.
struct SettingsGuard
{
    SettingsGuard() : theme (GlobalSettings::getInstance().globalTheme), advanced (GlobalSettings::getInstance().advancedOnly) {}
    ~SettingsGuard()
    {
        auto& s = GlobalSettings::getInstance();
        // The callback set by a case captures that case's locals by reference, so it is cleared
        // here. The guard must be declared before those locals: it is then destroyed after them,
        // and no later case can call into a dead vector.
        s.onThemeChanged = nullptr;
        s.globalTheme = theme;
        s.advancedOnly = advanced;
    }
    int theme;
    bool advanced;
};

// The pop-up menu showing on the desktop with at least `rows` rows, or null.
juce::Component* showingMenu (int rows)
{
    auto& desktop = juce::Desktop::getInstance();
    // The count is decremented in the condition, so an empty desktop never enters the loop. With
    // rows at 0 a menu of any size matches, which is how chooseInCombo checks that none is left
    // open.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->isShowing() && c->getNumChildComponents() >= rows)
            return c;
    return nullptr;
}

// Opens a combo box with a real click and clicks one of its pop-up rows. A pop-up menu closes
// and deletes itself whenever no window of this process has the keyboard focus, and on a shared
// display another test's window can take it at any moment: the menu is reached only through
// safe pointers, and opened again when it closed before its row was clicked.
void chooseInCombo (XTestInput& input, juce::ComboBox& combo, int row)
{
    constexpr int attempts = 5;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        // Focus comes before the click because a menu opened without it would close itself at
        // once.
        input.focus (*combo.getTopLevelComponent());
        input.click (combo, combo.getLocalBounds().getCentre());
        juce::Component::SafePointer<juce::Component> menu;
        // The result of the wait is not looked at: after a timeout the pointer is still null and
        // the check below starts the next attempt.
        pumpUntil ([&]
                   {
                       menu = showingMenu (row + 1);
                       return menu != nullptr;
                   },
                   3000);
        pumpMessages (350); // a menu ignores a release in its first quarter second
        // The check has to follow the pumping, since the menu can delete itself during those 350
        // ms. The safe pointer then reads null instead of dangling.
        if (menu == nullptr)
            continue;
        const juce::Component::SafePointer<juce::Component> item (menu->getChildComponent (row));
        if (item == nullptr)
            continue;
        input.click (*item, item->getLocalBounds().getCentre());
        pumpMessages (50);
        // Both conditions are needed: the wanted row is selected and no menu is still showing.
        // Otherwise the next attempt begins again from focusing the window.
        if (combo.getSelectedItemIndex() == row && showingMenu (0) == nullptr)
            return;
    }
    // FAIL returns from this helper alone, so the calling case runs on and its own expectations
    // fail as well.
    FAIL() << "row " << row << " of " << combo.getName() << " not chosen in " << attempts << " tries";
}
} // namespace

TEST (SidePanelUtility, ValueRules)
{
    // A fraction is cut off, not rounded, so 1.9 gives 1. Values outside 0 to 2, such as 3 and -1,
    // give 2.
    const std::pair<double, int> density[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 2 }, { -1, 2 }, { 1.9, 1 } };
    for (auto [stored, index] : density)
        EXPECT_EQ (sp::densityIndexFor (stored), index) << stored;

    // Only the four exact sizes have a row of their own. Anything else gives row 0 and not the
    // nearest size: 1500 does not become 1024 or 2048.
    const std::pair<double, int> buffer[] = { { 256, 0 }, { 512, 1 }, { 1024, 2 }, { 2048, 3 }, { 768, 0 }, { 300, 0 }, { 1500, 0 }, { 0, 0 } };
    for (auto [stored, index] : buffer)
        EXPECT_EQ (sp::bufferIndexFor (stored), index) << stored;

    const std::pair<int, int> sizes[] = { { 0, 256 }, { 1, 512 }, { 2, 1024 }, { 3, 2048 }, { -1, 256 }, { 4, 256 } };
    for (auto [index, size] : sizes)
        EXPECT_EQ (sp::bufferSizeFor (index), size) << index;

    // An index out of range gives mode 1 here, while the stored densities above fall back to 2.
    const std::pair<int, int> modes[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { -1, 1 }, { 3, 1 } };
    for (auto [index, mode] : modes)
        EXPECT_EQ (sp::waveformDensityFor (index), mode) << index;

    // Each step from 0 to 4 takes 0.2 off full opacity, so setting 3 gives 0.4. Settings outside
    // that range give 0.8, the same as setting 1.
    const std::pair<int, float> opacity[] = { { 0, 1.0f }, { 1, 0.8f }, { 2, 0.6f }, { 3, 0.4f }, { 4, 0.2f }, { 5, 0.8f }, { -1, 0.8f } };
    for (auto [setting, value] : opacity)
        EXPECT_FLOAT_EQ (sp::traceOpacityFor (setting), value) << setting;

    EXPECT_EQ (juce::StringArray::fromLines (sp::aboutText()).size(), 5);
}

TEST (SidePanelUtility, ReadsBackStoredValuesAndWritesNothing)
{
    SettingsGuard guard;
    // The first five fields are what is stored, the last four what the page must show for it. In
    // the first row density 3 shows as row 2, buffer 768 as row 0 and theme 12 as 9, the slider's
    // upper end; the last row's theme -3 shows as 0.
    const struct
    {
        float density, buffer, opacity;
        int theme;
        bool advanced;
        int densityIndex, bufferIndex;
        double opacityShown, themeShown;
    } cases[] = {
        { 3, 768, 4, 12, true, 2, 0, 4, 9 },
        { 0, 512, 0, 0, false, 0, 1, 0, 0 },
        { 1, 2048, 2, 5, true, 1, 3, 2, 5 },
        { 2, 1500, 1, -3, false, 2, 0, 1, 0 },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.set ("vertexDensity", c.density);
        h.set ("bufferSize", c.buffer);
        h.set ("faderOpacity", c.opacity);
        GlobalSettings::getInstance().globalTheme = c.theme;
        GlobalSettings::getInstance().advancedOnly = c.advanced;
        // The recorder starts after the values are set, so any event in it comes from building the
        // panel.
        HostRecorder host (h.processor());

        SidePanelComponent s (h.processor().apvts, &h.processor());
        // Pumping lets updates posted during construction run, so a late write to a parameter
        // would be recorded too.
        pumpMessages (50);

        EXPECT_EQ (s.densityCombo.getSelectedItemIndex(), c.densityIndex);
        EXPECT_EQ (s.bufferSizeCombo.getSelectedItemIndex(), c.bufferIndex);
        EXPECT_DOUBLE_EQ (s.faderOpacitySlider.getValue(), c.opacityShown);
        EXPECT_DOUBLE_EQ (s.themeSlider.getValue(), c.themeShown);
        EXPECT_EQ (s.advancedOnlyToggle.getToggleState(), c.advanced);
        EXPECT_EQ (GlobalSettings::getInstance().globalTheme, c.theme) << "the store keeps its value";
        EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");
        EXPECT_FLOAT_EQ (h.get ("faderOpacity"), c.opacity);
    }

    // Nothing is set in this harness and the panel gets no processor: the controls must still come
    // up with a valid row and value.
    ProcessorHarness h;
    SidePanelComponent alone (h.processor().apvts, nullptr);
    EXPECT_EQ (alone.bufferSizeCombo.getSelectedItemIndex(), 0);
    EXPECT_EQ (alone.densityCombo.getSelectedItemIndex(), 1);
    EXPECT_DOUBLE_EQ (alone.faderOpacitySlider.getValue(), 2.0);
}

TEST (SidePanelUtility, RealChoicesSurviveASavedSession)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable()) << "needs an X display with XTest";

    ProcessorHarness h;
    auto& p = h.processor();
    HostRecorder host (p);
    // Declared outside the block so that the state outlives the panel and its window.
    juce::MemoryBlock saved;
    {
        PanelOnScreen screen (p.apvts, &p, SidePanelMode::Utility);
        auto& s = screen.panel;
        chooseInCombo (input, s.densityCombo, 2);
        chooseInCombo (input, s.bufferSizeCombo, 2);
        auto& slider = s.faderOpacitySlider;
        // Three pixels from the right edge is close enough to the end of the track to give the
        // highest setting, 4.
        input.click (slider, { slider.getWidth() - 3, slider.getHeight() / 2 });

        EXPECT_EQ (s.densityCombo.getText(), "Low");
        EXPECT_EQ (s.bufferSizeCombo.getText(), "1024");
        EXPECT_DOUBLE_EQ (slider.getValue(), 4.0);
        p.getStateInformation (saved);
    }

    for (const char* id : { "vertexDensity", "bufferSize", "faderOpacity" })
    {
        // The recorder's events name a parameter by its index, so the id is turned into that
        // number before counting. Each begun gesture must also be ended.
        const auto index = juce::String (host.indexOf (id));
        EXPECT_GE (host.count ("begin " + index), 1) << id;
        EXPECT_EQ (host.count ("begin " + index), host.count ("end " + index)) << id;
    }

    ProcessorHarness reopened;
    auto& q = reopened.processor();
    q.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FLOAT_EQ (reopened.get ("vertexDensity"), 2.0f);
    EXPECT_FLOAT_EQ (reopened.get ("bufferSize"), 1024.0f);
    EXPECT_FLOAT_EQ (reopened.get ("faderOpacity"), 4.0f);
    // Restoring the state must set the processor's own buffer size as well as the parameter,
    // before any panel exists to do it.
    EXPECT_EQ (q.currentBufferSize.load(), 1024);

    SidePanelComponent s (q.apvts, &q);
    EXPECT_EQ (s.densityCombo.getText(), "Low");
    EXPECT_EQ (s.bufferSizeCombo.getText(), "1024");
    EXPECT_DOUBLE_EQ (s.faderOpacitySlider.getValue(), 4.0);
}

TEST (SidePanelUtility, ChoicesReachTheEditorsWaveformOnlyWhenGiven)
{
    ProcessorHarness h;
    auto& p = h.processor();
    WaveformComponent waveform (p);
    HostRecorder host (p);

    SidePanelComponent floating (p.apvts, &p);
    floating.setMode (SidePanelMode::Utility);
    // The waveform exists but is not handed to this panel, so its mode must be the same after the
    // choices below.
    const int modeBefore = waveform.vertexDensityMode;
    // A synchronous notification runs the change handler before the call returns, so the results
    // can be checked without pumping messages.
    floating.densityCombo.setSelectedItemIndex (0, juce::sendNotificationSync);
    floating.bufferSizeCombo.setSelectedItemIndex (3, juce::sendNotificationSync);
    floating.faderOpacitySlider.setValue (0.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (h.get ("vertexDensity"), 0.0f);
    EXPECT_FLOAT_EQ (h.get ("bufferSize"), 2048.0f);
    EXPECT_FLOAT_EQ (h.get ("faderOpacity"), 0.0f);
    EXPECT_EQ (p.currentBufferSize.load(), 2048);
    EXPECT_EQ (waveform.vertexDensityMode, modeBefore);

    SidePanelComponent docked (p.apvts, &p);
    docked.editorWaveform = &waveform;
    std::vector<int> densities;
    docked.onVertexDensityChanged = [&] (int i) { densities.push_back (i); };

    // The waveform is put at Low by hand while the session still holds density 0 from the floating
    // panel. Choosing row 2 is therefore a real change for the combo box but none for the
    // waveform, which must not ask for a repaint.
    waveform.vertexDensityMode = VertexDensityLow;
    waveform.needsRepaint = false;
    docked.densityCombo.setSelectedItemIndex (2, juce::sendNotificationSync); // already Low
    EXPECT_FALSE (waveform.needsRepaint.load());
    docked.densityCombo.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (waveform.vertexDensityMode, VertexDensityMedium);
    EXPECT_TRUE (waveform.needsRepaint.load());
    // The callback gets row 2 as well, though the waveform was already there: it follows the
    // choice, not the waveform.
    EXPECT_EQ (densities, (std::vector<int> { 2, 1 }));

    // The last setting is 2 on purpose, as the check at the end of this case sets the slider to 2
    // again and expects no event.
    for (auto [setting, opacity] : { std::pair { 4.0, 0.2f }, { 1.0, 0.8f }, { 2.0, 0.6f } })
    {
        docked.faderOpacitySlider.setValue (setting, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (waveform.traceOpacity.load(), opacity) << setting;
    }

    // A choice equal to the session's value sends the host nothing.
    host.events.clear();
    // The session holds 2048, row 3, from the floating panel. Going to row 0 and back makes two
    // real changes, hence two gestures.
    docked.bufferSizeCombo.setSelectedItemIndex (0, juce::sendNotificationSync);
    docked.bufferSizeCombo.setSelectedItemIndex (3, juce::sendNotificationSync);
    const auto index = juce::String (host.indexOf ("bufferSize"));
    EXPECT_EQ (host.count ("begin " + index), 2);
    host.events.clear();
    docked.faderOpacitySlider.setValue (2.0, juce::sendNotificationSync);
    EXPECT_TRUE (host.events.isEmpty());
}

TEST (SidePanelUtility, ThrowingBufferSizeCallbackIsLoggedAndStopsTheHandler)
{
    ProcessorHarness h;
    auto& p = h.processor();
    SidePanelComponent s (p.apvts, &p);
    s.onBufferSizeChanged = [] (int) { throw std::runtime_error ("no room"); };
    LogCapture log;

    s.bufferSizeCombo.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_TRUE (log.contains ("SidePanelComponent bufferSizeCombo onChange exception: no room")) << log.lines().joinIntoString ("\n");
    EXPECT_FLOAT_EQ (h.get ("bufferSize"), 1024.0f);
    // The parameter already holds 1024 but the processor still has 256: the handler writes the
    // parameter, then calls the callback, and takes the new size to the processor only after that.
    // A throw in between skips the last step.
    EXPECT_EQ (p.currentBufferSize.load(), 256);

    // An int is not a std::exception, so it has no message to log and takes the handler's other
    // catch path.
    s.onBufferSizeChanged = [] (int) { throw 7; };
    s.bufferSizeCombo.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_TRUE (log.contains ("SidePanelComponent bufferSizeCombo onChange unknown exception"));
}

TEST (SidePanelUtility, ThemeAndAdvancedOnlyGoToTheStoreAndTheEditor)
{
    SettingsGuard guard;
    auto& settings = GlobalSettings::getInstance();
    // The store is set before the panel is built, because the panel reads its starting values from
    // there. Starting at 1 makes the move to 6 a change.
    settings.globalTheme = 1;
    settings.advancedOnly = false;

    ProcessorHarness h;
    auto& p = h.processor();
    SidePanelComponent s (p.apvts, &p);
    std::vector<int> refreshed, stored;
    s.onThemeRefresh = [&] (int t) { refreshed.push_back (t); };
    settings.onThemeChanged = [&] (ThemeType t) { stored.push_back ((int) t); };

    s.themeSlider.setValue (6.0, juce::sendNotificationSync);
    s.themeSlider.setValue (6.0, juce::sendNotificationSync); // no change: no call at all
    settings.globalTheme = 3;                                 // changed elsewhere
    s.themeSlider.setValue (3.0, juce::sendNotificationSync); // the store already holds 3
    EXPECT_EQ (settings.globalTheme, 3);
    EXPECT_EQ (stored, (std::vector<int> { 6 }));
    // The refresh follows the slider and the store's callback follows the store. Moving the slider
    // from 6 to 3 refreshes the editor, yet the store, already at 3, reports nothing.
    EXPECT_EQ (refreshed, (std::vector<int> { 6, 3 }));

    HostRecorder host (p);
    s.advancedOnlyToggle.triggerClick();
    // triggerClick only posts the click, so the toggle changes once messages are pumped.
    pumpMessages (20);
    EXPECT_TRUE (settings.advancedOnly);
    EXPECT_FLOAT_EQ (h.get ("advancedOnly"), 1.0f);
    EXPECT_EQ (host.count ("begin " + juce::String (host.indexOf ("advancedOnly"))), 1);
}

TEST (SidePanelUtility, LinksReachTheOpenerExactly)
{
    ProcessorHarness h;
    SidePanelComponent s (h.processor().apvts, &h.processor());
    {
        LaunchRecorder launches;
        for (auto* b : { &s.manualButton, &s.youtubeButton, &s.forumButton, &s.copyrightButton })
        {
            b->triggerClick();
            // Pumping after each click keeps the launches in the order of the buttons, which the
            // indexed checks below rely on.
            pumpMessages (20);
        }
        ASSERT_EQ (launches.commands.size(), 4u);
        EXPECT_EQ (launches.commands[0], juce::StringArray ({ "xdg-open", web::manualPage }));
        EXPECT_EQ (launches.commands[1], juce::StringArray ({ "xdg-open", web::videoPlaylist }));
        EXPECT_EQ (launches.commands[2], juce::StringArray ({ "xdg-open", web::forumPage }));
        EXPECT_EQ (launches.commands[3], juce::StringArray ({ "xdg-open", web::agreementPage }));
        EXPECT_EQ (s.welcomePopup, nullptr);
    }
    {
        LaunchRecorder launches;
        int agreementShown = 0;
        // Once this callback is set, the button calls it in place of opening the page.
        s.onShowCopyrightPopup = [&] { ++agreementShown; };
        s.copyrightButton.triggerClick();
        pumpMessages (20);
        EXPECT_EQ (agreementShown, 1);
        EXPECT_TRUE (launches.commands.empty());
    }
}

TEST (SidePanelUtility, ManualThatCannotOpenShowsWhereItIs)
{
    ProcessorHarness h;
    SidePanelComponent s (h.processor().apvts, &h.processor());
    // Built with false, the recorder makes each launch fail, which leads to the fallback window.
    LaunchRecorder failing (false);

    s.manualButton.triggerClick();
    pumpUntil ([&s] { return s.welcomePopup != nullptr; }, 2000);
    ASSERT_NE (s.welcomePopup, nullptr);
    EXPECT_EQ (s.welcomePopup->getName(), "Manual");
    juce::StringArray texts;
    // The labels are gathered in child order, so the comparison also fixes which text comes first.
    for (auto* c : s.welcomePopup->getContentComponent()->getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (c))
            texts.add (l->getText());
    EXPECT_EQ (texts, juce::StringArray (juce::String ("Could not open manual page"), juce::String ("Please visit:\n") + web::manualPage));
    s.closeWelcomePopup();
}

TEST (SidePanelUtility, FaderOpacityDoubleClickAndAltClickGiveTwo)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable()) << "needs an X display with XTest";

    ProcessorHarness h;
    auto& p = h.processor();
    PanelOnScreen screen (p.apvts, &p, SidePanelMode::Utility);
    auto& slider = screen.panel.faderOpacitySlider;

    // The slider starts at 4, where a plain click at the right end would leave it. Only the double
    // click's reset can bring it to 2.
    slider.setValue (4.0, juce::sendNotificationSync);
    input.doubleClick (slider, { slider.getWidth() - 3, slider.getHeight() / 2 });
    EXPECT_TRUE (pumpUntil ([&] { return slider.getValue() == 2.0; })) << slider.getValue();
    EXPECT_FLOAT_EQ (h.get ("faderOpacity"), 2.0f);

    // Starting from 0, an ordinary press at the right end would give 4 and an ignored one would
    // leave 0, so 2 can only come from the alt-click.
    slider.setValue (0.0, juce::sendNotificationSync);
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> at ((float) slider.getWidth() - 3.0f, (float) slider.getHeight() / 2.0f);
    const juce::MouseEvent altClick (juce::Desktop::getInstance().getMainMouseSource(), at,
                                     juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier),
                                     1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &slider, &slider, now, at, now, 1, false);
    // The event is built by hand and passed straight to the slider, so this half needs neither the
    // real pointer nor a held key.
    slider.mouseDown (altClick);
    slider.mouseUp (altClick);
    pumpMessages (20);
    EXPECT_DOUBLE_EQ (slider.getValue(), 2.0);
    EXPECT_FLOAT_EQ (h.get ("faderOpacity"), 2.0f);
}

} // namespace side_panel_utility_tests
