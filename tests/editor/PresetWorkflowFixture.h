#pragma once

#include "helpers/EditorHarness.h"
#include "helpers/MessagePump.h"
#include "helpers/TemporaryHome.h"

#include "platform/UserFolders.h"
#include "presets/PresetManager.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <map>

namespace quillmarsh::test
{
// The user's presets as the preset workflow meets them: two category folders, presets in the
// top folder (files the preset list does not know), presets only in the preset list, and
// favourites; the real editor open over them.
class PresetWorkflowTest : public ::testing::Test
{
protected:
    using Values = std::map<juce::String, juce::String>;

    void SetUp() override
    {
        TemporaryHome::wipe();
        clearLibrary();
    }

    void TearDown() override
    {
        open.reset();
        clearLibrary();
        userFolder().setReadOnly (false, true);
        TemporaryHome::wipe();
    }

    [[nodiscard]] static juce::File userFolder() { return UserFolders::userPresetsFolder(); }
    [[nodiscard]] static PresetManager& library() { return PresetManager::getInstance(); }

    static juce::File writePreset (const juce::String& category, const juce::String& name, const Values& values = {})
    {
        const auto folder = category.isEmpty() ? userFolder() : userFolder().getChildFile (category);
        folder.createDirectory();
        juce::XmlElement xml ("PRESET");
        xml.setAttribute ("name", name);
        xml.setAttribute ("category", category.isEmpty() ? juce::String ("User") : category);
        for (const auto& [id, value] : values)
            xml.setAttribute (id, value);
        const auto file = folder.getChildFile (presets::fileNameFor (name) + ".qmp");
        EXPECT_TRUE (file.replaceWithText (xml.toString()));
        return file;
    }

    // A preset held only in the preset list.
    static void addListPreset (const juce::String& name, const Values& values)
    {
        juce::ValueTree state ("PRESET");
        state.setProperty ("category", "User", nullptr);
        for (const auto& [id, value] : values)
            state.setProperty (juce::Identifier (id), value.getDoubleValue(), nullptr);
        ASSERT_TRUE (library().savePreset (name, state));
        listPresets.add (name);
    }

    // The whole fixture: Drums {Kick Tight, Snare Crack}, Vocals {Lead Vox}, top folder
    // {My Piano, Room Tone}, list-only {Legacy Pad}, favourites {Lead Vox, Ghost Fav}.
    void writeFullFixture()
    {
        writePreset ("Drums", "Kick Tight", { { "threshold", "-31" }, { "range", "-40" }, { "release", "1200" } });
        writePreset ("Drums", "Snare Crack", { { "threshold", "-22" }, { "bypass", "true" } });
        writePreset ("Vocals", "Lead Vox", { { "threshold", "-18" }, { "reverse", "1" }, { "detect", "3" } });
        writePreset ({}, "My Piano", { { "threshold", "-27" }, { "attack", "12" } });
        writePreset ({}, "Room Tone", { { "threshold", "-44" } });
        addListPreset ("Legacy Pad", { { "threshold", "-35" }, { "hold", "120" } });
        library().favorites = { "Lead Vox", "Ghost Fav" };
    }

    // Opens the editor and waits for its preset bar.
    PluginEditor& openEditor()
    {
        open = std::make_unique<EditorHarness>();
        auto& e = open->editor();
        pumpUntil ([&e] { return e.presetDropdown.getNumItems() > 0 && e.newPresetController != nullptr; }, 5000);
        pumpMessages (50);
        return e;
    }

    [[nodiscard]] PluginProcessor& processor() { return open->processor(); }
    [[nodiscard]] float raw (const char* id) { return processor().apvts.getRawParameterValue (id)->load(); }
    void set (const char* id, float value) { open->harness.set (id, value); }

    // The dropdown's rows as "id:text" ("id:text:off" when disabled).
    [[nodiscard]] static juce::StringArray rowsOf (juce::ComboBox& box)
    {
        juce::StringArray rows;
        for (int i = 0; i < box.getNumItems(); ++i)
        {
            const int id = box.getItemId (i);
            rows.add (juce::String (id) + ":" + box.getItemText (i) + (box.isItemEnabled (id) ? "" : ":off"));
        }
        return rows;
    }

    // Whether a row shows exactly the name, with its indent trimmed.
    [[nodiscard]] static bool hasRow (juce::ComboBox& box, const juce::String& name)
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i).trim() == name)
                return true;
        return false;
    }

    // Picks a row the way the dropdown reports a choice: listener first, then its callback.
    static void choose (PluginEditor& e, const juce::String& text)
    {
        for (int i = 0; i < e.presetDropdown.getNumItems(); ++i)
            if (e.presetDropdown.getItemText (i) == text)
            {
                e.presetDropdown.setSelectedId (e.presetDropdown.getItemId (i), juce::sendNotificationSync);
                return;
            }
        ADD_FAILURE() << "no row " << text;
    }

    static void clearLibrary()
    {
        for (const auto& name : listPresets)
            library().deletePreset (name);
        listPresets.clear();
        library().favorites.clear();
    }

    std::unique_ptr<EditorHarness> open;
    static inline juce::StringArray listPresets;
};
} // namespace quillmarsh::test
