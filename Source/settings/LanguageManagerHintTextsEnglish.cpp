// English hover-hint texts: every member.

#include "settings/LanguageManagerHintTables.h"

namespace LanguageManager::detail
{
namespace
{
// Has an entry for each of the 58 members of HintTexts. Since an invalid language index is
// answered with English, this table also decides what such a caller sees, but it does not fill the
// gaps of another valid language. A new member of HintTexts compiles without an entry here and
// then stays empty, so the two have to be extended together. The text is not pure ASCII, as the
// multiplication signs in the oversampling hint show, so English depends on the UTF-8 conversion
// like the other languages. Entries may stand in any order, because each one names its member.
constexpr HintEntry englishEntries[] = {
    { &HintTexts::inputGain,
      "INPUT GAIN: Sets input signal headroom for Quillmarsh's dynamic engine.\n\n"
      "Quillmarsh operates differently from traditional gates - it uses a continuous fader system instead of on/off switching. The Input Gain determines how your signal interacts with this fader system.\n\n"
      "How it works:\n"
      "- Set Input Gain to establish proper signal level for the fader\n"
      "- Watch the input meter to ensure good signal level\n"
      "- Recommended: -18 dBFS for optimal fader response\n"
      "- Too low: Fader won't respond properly\n"
      "- Too high: Fader may overreact to signal changes\n\n"
      "Quillmarsh's Fader System:\n"
      "- Unlike traditional gates that switch on/off, Quillmarsh uses a continuous fader\n"
      "- The fader moves up and down based on your signal\n"
      "- This creates more musical and natural gate behavior\n"
      "- Input Gain is the foundation that makes this possible" },
    { &HintTexts::threshold,
      "THRESHOLD: Sets the reference point for gate activation.\n\n"
      "What it does:\n"
      "- Determines when the gate opens based on signal level\n"
      "- When signal exceeds Threshold: Gate opens\n"
      "- When signal below Threshold: Gate stays closed\n"
      "- Controls the trigger point for gate operation" },
    { &HintTexts::range,
      "RANGE: Controls how much the signal is reduced when the gate is closed.\n\n"
      "What it does:\n"
      "- Sets the level reduction when gate is inactive\n"
      "- Higher Range = more signal reduction when closed\n"
      "- Lower Range = less signal reduction when closed\n"
      "- Controls the 'closed' position of the internal fader" },
    { &HintTexts::attack,
      "ATTACK: Controls how fast the gate opens when triggered.\n\n"
      "What it does:\n"
      "- Sets the speed of gate opening when signal exceeds threshold\n"
      "- Fast Attack: Quick gate opening, preserves transients\n"
      "- Slow Attack: Gradual gate opening, softens transients\n"
      "- Controls the rise time of the internal fader" },
    { &HintTexts::hold,
      "HOLD: Delays the start of the release phase by a fixed duration.\n\n"
      "What it does:\n"
      "- Delays when the release phase begins\n"
      "- Holds the fader at active level for the specified duration\n"
      "- Longer Hold: Release starts later, gate stays open longer\n"
      "- Shorter Hold: Release starts sooner, tighter gating\n"
      "- Fixed delay time before release begins" },
    { &HintTexts::release,
      "RELEASE: Controls how fast the gate closes after Hold time ends.\n\n"
      "What it does:\n"
      "- Sets the speed of gate closing after Hold time expires\n"
      "- Fast Release: Quick gate closing, tight gating\n"
      "- Slow Release: Gradual gate closing, natural tail\n"
      "- Controls the fall time of the internal fader" },
    { &HintTexts::knee,
      "KNEE: Adjusts the gate activation timing by shifting the detection reference point.\n\n"
      "What it does:\n"
      "- Moves the detection reference point earlier in time\n"
      "- Uses the threshold level minus the Knee value as the detection point\n"
      "- Has the same effect as lowering the threshold\n"
      "- Allows free adjustment of the gate hold time before the Hold period\n"
      "- Controls signal duration above threshold in the time domain" },
    { &HintTexts::aGain,
      "A-GAIN: Controls the gain level of signals above threshold.\n\n"
      "What it does:\n"
      "- Adjusts the level of signals that exceed the threshold\n"
      "- Only affects signals above threshold\n\n"
      "Available Modes:\n"
      "- Linear: Clean gain adjustment, transparent processing\n"
      "- Saturation: Adds subtle harmonic coloration, warm character\n"
      "  * Soft compression-like effect\n"
      "  * Gentle harmonic enhancement\n"
      "  * Ideal for vocals, guitars, and instruments\n"
      "- Overdrive: Adds strong harmonic emphasis, aggressive character\n"
      "  * More pronounced harmonic distortion\n"
      "  * Stronger tonal shaping\n"
      "  * Perfect for drums, bass, and aggressive sounds" },
    { &HintTexts::ambience,
      "AMBIENCE: Adds short natural reverb to the gate tail.\n\n"
      "What it does:\n"
      "- Adds reverb to the gate's release tail\n"
      "- OFF: No reverb, clean gating\n"
      "- Small: Subtle room tone for natural decay\n"
      "- Medium: More pronounced reverb tail\n"
      "- Prevents harsh cutoffs" },
    { &HintTexts::oversampling,
      "OVERSAMPLING: Enhances internal processing resolution.\n\n"
      "- 2×, 4× modes available\n"
      "- Recommended when using A-Gain tone shaping\n"
      "- Slight CPU load increase\n\n"
      "Design Insight: Higher processing resolution minimizes aliasing and improves audio quality." },
    { &HintTexts::faderTrace,
      "FADER TRACE: Real-time visualization of internal fader envelope.\n\n"
      "- Shows Resting, Threshold, Attack, Hold, Release phases\n"
      "- Essential for precise parameter adjustment\n"
      "- Real-time fader movement display\n\n"
      "Design Insight: Provides visual feedback for precise fader behavior control." },
    { &HintTexts::accent,
      "ACCENT: Temporary gain boost during Attack phase.\n\n"
      "- Emphasizes transients\n"
      "- Effective for drums and percussion\n"
      "- Enhances attack portion of signal\n\n"
      "Design Insight: Provides musical emphasis to attack transients without affecting sustain." },
    { &HintTexts::hysteresis,
      "HYSTERESIS: Creates different level thresholds for fader rise/fall phases.\n\n"
      "- Enables different Attack/Release level thresholds\n"
      "- Prevents repeated operation during signal fluctuations\n"
      "- Level-based delay for stable fader operation\n\n"
      "Design Insight: Level-based delay ensures stable fader behavior, preventing oscillation during signal variations." },
    { &HintTexts::sCurve,
      "S-CURVE: Adjusts Attack/Release curve shape.\n\n"
      "- Smooth transitions or fast response adjustment\n"
      "- Controls fader movement characteristics\n"
      "- Shapes musical fader behavior\n\n"
      "Design Insight: Provides control over fader movement curve for musical expression." },
    { &HintTexts::outputGain,
      "OUTPUT GAIN: Adjusts final output level after internal fader processing.\n\n"
      "- Final stage of gain staging\n"
      "- Compensates for gate level changes\n"
      "- Matches levels with other tracks\n\n"
      "Design Insight: Provides final level control after all fader processing is complete." },
    { &HintTexts::detectionMode,
      "DETECTION MODE: Selects fader analysis method for movement decisions.\n\n"
      "Available Modes:\n"
      "- 1 Sample: Instant detection, fastest response, preserves all transients\n"
      "- 40 Sample: Quick detection with slight smoothing, good for most sources\n"
      "- RMS (5ms): Smooth detection, natural response, ideal for vocals and instruments\n"
      "- RMS (10ms): Very smooth detection, musical response, great for sustained sounds\n"
      "- RMS (30ms): Ultra smooth detection, slowest response, perfect for ambient sounds\n\n"
      "- Peak, RMS, 40 Sample modes\n"
      "- Choose based on signal characteristics\n"
      "- Affects fader operation, not waveform display\n\n"
      "Design Insight: Different modes optimize fader response for different signal types." },
    { &HintTexts::bypass,
      "BYPASS: Bypasses audio processing while maintaining visual feedback.\n\n"
      "- Audio output: original signal passes through without processing\n"
      "- Visual elements: waveform display, fader trace, level meters, and controls remain active\n"
      "- Perfect for A/B comparison while monitoring signal behavior\n\n"
      "Design Insight: Allows audio bypass while maintaining full visual monitoring capabilities." },
    { &HintTexts::freezeMode,
      "FREEZE MODE: Stops waveform movement for detailed fader analysis.\n\n"
      "- Static waveform for analysis\n"
      "- Detailed fader behavior examination\n"
      "- Precise parameter adjustment\n\n"
      "Design Insight: Enables detailed fader analysis without waveform movement distraction." },
    { &HintTexts::focusMode,
      "FOCUS MODE: Detailed analysis of internal fader behavior.\n\n"
      "- Detailed fader behavior analysis\n"
      "- Precise timing visualization\n"
      "- Fader movement phase examination\n\n"
      "Design Insight: Provides detailed insight into fader response for precise parameter adjustment." },
    { &HintTexts::reverseMode,
      "REVERSE MODE: Inverts internal fader behavior.\n\n"
      "- Fader moves down when signal exceeds threshold\n"
      "- Ducking effects and creative sound design\n"
      "- Inverts all fader behavior\n\n"
      "Design Insight: Enables creative ducking effects by inverting fader response behavior." },
    { &HintTexts::analyzer,
      "ANALYZER: Visualizes signal and internal fader behavior.\n\n"
      "- Real-time frequency analysis\n"
      "- Fader behavior understanding\n"
      "- Professional mixing support\n\n"
      "Design Insight: Provides visual feedback for signal and fader interaction analysis." },
    { &HintTexts::sidechain,
      "SIDECHAIN: Advanced control for internal fader detection.\n\n"
      "- Advanced detection signal processing\n"
      "- Frequency filtering for fader control\n"
      "- Creative sidechain effects\n\n"
      "Design Insight: Provides advanced control over fader detection signal processing." },
    { &HintTexts::utility,
      "UTILITY: Access advanced tools and settings.\n\n"
      "This parameter opens the utility panel with additional tools and settings for advanced users. Perfect for fine-tuning the internal fader system and accessing professional features.\n\n"
      "- Advanced tools and settings\n"
      "- Professional features\n"
      "- Fine-tuning options\n"
      "- Expert-level control\n\n"
      "Pro Tip: The utility panel provides advanced control over the internal fader system for professional users." },
    { &HintTexts::language,
      "LANGUAGE\n\n"
      "English, Korean, Japanese, Chinese, Spanish, French support" },
    { &HintTexts::presetManager,
      "PRESET MANAGER: Organize your internal fader settings.\n\n"
      "This parameter opens the preset management window, allowing you to load, save, and organize your internal fader automation settings. Perfect for creating libraries of fader configurations for different instruments and musical styles.\n\n"
      "- Load and save fader presets\n"
      "- Organize fader configurations\n"
      "- Create preset libraries\n"
      "- Easy preset management\n\n"
      "Workflow: The preset manager helps you organize and recall different internal fader configurations for consistent results." },
    { &HintTexts::info,
      "INFO: View plugin information and developer details.\n\n"
      "This parameter opens the plugin information panel, showing version details, developer information, and other technical details about Quillmarsh. Perfect for troubleshooting and understanding the plugin's capabilities.\n\n"
      "- View plugin version information\n"
      "- See developer details\n"
      "- Access technical information\n"
      "- Learn about Quillmarsh's features\n\n"
      "Transparency: Info provides complete transparency about the plugin's capabilities and development." },
    { &HintTexts::advancedOnly,
      "ADVANCED ONLY: Show all advanced features.\n\n"
      "This parameter reveals all advanced features and parameters for experienced users. Perfect for accessing professional-level control over the internal fader system and unlocking the full potential of Quillmarsh.\n\n"
      "- Shows all advanced features\n"
      "- Professional-level parameters\n"
      "- Expert control options\n"
      "- Complete feature access\n\n"
      "Expert Mode: Advanced Only mode provides complete access to all internal fader system features for professional users." },
    { &HintTexts::timespanControl,
      "TIMESPAN CONTROL: Adjust the time window for detailed analysis.\n\n"
      "This parameter adjusts the time window of the waveform display, allowing you to zoom in for detailed analysis or zoom out for overview. Perfect for understanding the internal fader's behavior over different time scales.\n\n"
      "- Mouse wheel to zoom in/out (100ms to 1000ms range)\n"
      "- Double-click to reset to 500ms\n"
      "- Affects both waveform and FFT display\n"
      "- Perfect for detailed fader analysis\n\n"
      "Flexibility: Time span control lets you analyze the internal fader's behavior at any time scale, from detailed milliseconds to broad overview." },
    { &HintTexts::fftDisplay,
      "FFT DISPLAY: Analyze frequency content and fader effects.\n\n"
      "This display shows the frequency spectrum of your input and output signals, helping you understand how the internal fader affects different frequencies. Perfect for frequency-specific analysis and understanding the gate's impact on your mix.\n\n"
      "- Shows frequency spectrum of input and output\n"
      "- Analyze fader effects on different frequencies\n"
      "- Perfect for frequency-specific processing\n"
      "- Understand harmonic content changes\n\n"
      "Analysis: The FFT display helps you understand how the internal fader affects different frequency ranges in your signal." },
    { &HintTexts::aGainAdjust,
      "A-GAIN: Adjust gain value, then select Saturation or Overdrive mode to apply tonal shaping." },
    { &HintTexts::presetHint,
      "PRESET HINT: Get help information for presets." },
    { &HintTexts::peakHoldLevel,
      "PEAK HOLD LEVEL: Shows the peak hold level value." },
    { &HintTexts::durationOverThreshold,
      "DURATION OVER THRESHOLD: Shows signal duration over threshold." },
    { &HintTexts::slotA,
      "A SLOT: Switch to A slot for preset comparison. Click to activate A slot." },
    { &HintTexts::slotB,
      "B SLOT: Switch to B slot for preset comparison. Click to activate B slot." },
    { &HintTexts::undo,
      "UNDO: Undo the last parameter adjustment and restore the previous state." },
    { &HintTexts::save,
      "SAVE: Save current settings to the currently selected preset." },
    { &HintTexts::deletePreset,
      "DELETE: Delete the currently selected preset." },
    { &HintTexts::previous,
      "PREVIOUS: Load the previous preset in the current category." },
    { &HintTexts::next,
      "NEXT: Load the next preset in the current category." },
    { &HintTexts::basicAdvanced,
      "Basic/Advanced: Toggle between basic and advanced fader modes. Advanced mode provides more detailed control over the fader behavior." },
    { &HintTexts::miniFull,
      "Mini/Full: Toggle between mini and full interface modes. Mini mode shows only essential controls." },
    { &HintTexts::copy,
      "Copy: Copy current preset settings between A and B slots for comparison." },
    { &HintTexts::presetMenu,
      "Preset Menu: Open the preset selection dropdown menu." },
    { &HintTexts::aGainMode,
      "A-Gain Mode: Toggle between Linear, Saturation, and Overdrive modes for different tonal shaping options." },
    { &HintTexts::messageDisplay,
      "Message Display: Shows system messages and notifications." },
    { &HintTexts::makerLogo,
      "TARNWICK LAB: Company logo and branding." },
    { &HintTexts::pluginName,
      "Quillmarsh: Plugin name and branding." },
    { &HintTexts::secondaryLogo,
      "TARNWICK LAB: Company logo and branding." },
    { &HintTexts::timeSpan,
      "Time Span: Control the time window for waveform display." },
    { &HintTexts::detectionModeLabel,
      "Detection Mode: Select the detection method for gate triggering." },
    { &HintTexts::detectionValue,
      "Detection Value: Shows the current detection signal level." },
    { &HintTexts::detectionLabel,
      "Detection: Peak detection mode for signal analysis." },
    { &HintTexts::holdLabel,
      "Hold: Controls how long the gate stays open after signal drops below threshold." },
    { &HintTexts::inputMeter,
      "Input Meter: Shows the input signal level." },
    { &HintTexts::outputMeter,
      "Output Meter: Shows the output signal level." },
    { &HintTexts::gainReduction,
      "Gain Reduction: Shows the amount of gain reduction applied." },
    { &HintTexts::systemMessages,
      "System Messages: Displays system and server connection messages." },
};
} // namespace

// Serves index 0 and also the default case of detail::hintEntries. It cannot fail and allocates
// nothing; the cost of building the strings falls on getHintTexts, which converts all 58 texts on
// every English call.
std::span<const HintEntry> englishHintEntries() noexcept
{
    // Only a pointer and a length leave this function, the length being deduced from the array.
    // The entries are constants with static storage, so the view may be held for as long as the
    // program runs and must not be used to change a text.
    return englishEntries;
}
} // namespace LanguageManager::detail
