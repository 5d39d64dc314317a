// The interface and hint text tables of the six languages, checked against their fixtures.

#include "settings/LanguageManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <set>
#include <vector>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace text_table_tests
{

using LanguageManager::HintTexts;
using LanguageManager::UITexts;

namespace
{
// Sizes the fixture arrays, so it must be a compile-time constant. If the language count grows,
// rows that still list six texts leave the new last element a null pointer, because a std::array
// zero-fills what its braces omit. Extend the rows of both per-language tables, the code list and
// the out-of-range indexes along with it.
constexpr int languageCount = LanguageManager::numLanguages;
// The valid language indexes are 0 to 5, so 6 and -1 are the nearest misses on either side.
// INT_MAX and INT_MIN catch index arithmetic that would work only for small wrong values.
const int outOfRangeIndexes[] = { 6, 100, -1, INT_MAX, INT_MIN };

// Fixture literals hold raw UTF-8 bytes. juce::String's plain const char* constructor expects
// ASCII, so non-ASCII fixtures have to be decoded here before they are compared. The file itself
// must stay saved and compiled as UTF-8 for the literals to carry the right bytes.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Ties a field of UITexts to its expected text per language through a pointer to member. One loop
// can then read the same field from any record as record.*row.field, and adding a caption means
// adding a row, not another assertion.
struct CaptionFixture
{
    // Serves as a label in failure messages; no lookup uses it. Gaps are allowed, as between 20
    // and 22, but rows must stay in ascending order because the declaration-order test walks them
    // in sequence.
    int number;
    juce::String UITexts::* field;
    std::array<const char*, languageCount> texts; // English, Korean, Japanese, Chinese, Spanish, French
};

// Every caption of every language, numbered as the editor addresses them.
const CaptionFixture captions[] = {
    { 0, &UITexts::knee, { "KNEE", "KNEE", "KNEE", "KNEE", "RODILLA", "KNEE" } },
    { 1, &UITexts::threshold, { "THRESH", "드레숄드", "スレッショルド", "阈值", "UMBRAL", "SEUIL" } },
    { 2, &UITexts::range, { "RANGE", "레인지", "レンジ", "范围", "RANGO", "PLAGE" } },
    { 3, &UITexts::attack, { "ATTACK", "어택", "アタック", "攻击", "ATAQUE", "ATTAQUE" } },
    { 4, &UITexts::accent, { "ACCENT", "액센트", "アクセント", "重音", "ACENTO", "ACCENT" } },
    { 5, &UITexts::hysteresis, { "HYST", "히스테리시스", "ヒステリシス", "滞后", "HISTÉRESIS", "HYSTÉRÉSIS" } },
    { 6, &UITexts::hold, { "HOLD", "홀드", "ホールド", "保持", "MANTENER", "MAINTENIR" } },
    { 7, &UITexts::release, { "RELEASE", "릴리즈", "リリース", "释放", "LIBERACIÓN", "RELÂCHEMENT" } },
    { 8, &UITexts::sCurve, { "S-CURVE", "S-커브", "S-カーブ", "S曲线", "S-CURVA", "S-COURBE" } },
    { 9, &UITexts::aGain, { "A-GAIN", "A-게인", "A-ゲイン", "A增益", "A-GANANCIA", "A-GAIN" } },
    { 10, &UITexts::ambience, { "AMBIENCE", "앰비언스", "アンビエンス", "环境", "AMBIENTE", "AMBIANCE" } },
    { 11, &UITexts::inputGain, { "INPUT", "입력", "入力", "输入", "ENTRADA", "ENTRÉE" } },
    { 12, &UITexts::outputGain, { "OUTPUT", "출력", "出力", "输出", "SALIDA", "SORTIE" } },
    { 13, &UITexts::detect, { "DETECT", "검출", "検出", "检测", "DETECCIÓN", "DÉTECTION" } },
    { 14, &UITexts::inputMeter, { "", "", "", "", "", "" } },
    { 15, &UITexts::outputMeter, { "OUTPUT", "출력", "出力", "输出", "SALIDA", "SORTIE" } },
    { 16, &UITexts::gainReductionMeter, { "", "", "", "", "", "" } },
    { 17, &UITexts::detectHold, { "HOLD", "홀드", "ホールド", "保持", "MANTENER", "MAINTENIR" } },
    { 18, &UITexts::mini, { "MINI", "미니", "ミニ", "迷你", "MINI", "MINI" } },
    { 19, &UITexts::reverseMode, { "Reverse Mode", "리버스 모드", "リバースモード", "反向模式", "MODO INVERSO", "MODE INVERSE" } },
    { 20, &UITexts::credit, { "Credit", "크레딧", "クレジット", "信用", "CRÉDITO", "CRÉDIT" } },
    { 22, &UITexts::hint, { "HINT", "힌트", "ヒント", "提示", "PISTA", "INDICE" } },
    { 23, &UITexts::freeze, { "FREEZE", "프리즈", "フリーズ", "冻结", "CONGELAR", "GELER" } },
    { 24, &UITexts::basic, { "BASIC", "기본", "基本", "基本", "BÁSICO", "BASIQUE" } },
    { 25, &UITexts::analyzer, { "ANALYZER", "분석기", "アナライザー", "分析器", "ANALIZADOR", "ANALYSEUR" } },
    { 26, &UITexts::sidechain, { "SIDECHAIN", "사이드체인", "サイドチェーン", "侧链", "SIDECHAIN", "SIDECHAIN" } },
    { 27, &UITexts::utility, { "UTILITY", "유틸리티", "ユーティリティ", "工具", "UTILIDAD", "UTILITAIRE" } },
    { 28, &UITexts::reverse, { "REVERSE", "리버스", "リバース", "反向", "REVERSE", "REVERSE" } },
    { 29, &UITexts::bypass, { "BYPASS", "바이패스", "バイパス", "旁路", "BYPASS", "BYPASS" } },
    { 30, &UITexts::advanced, { "ADVANCED", "고급", "アドバンス", "高级", "AVANZADO", "AVANCÉ" } },
    { 33, &UITexts::focus, { "FOCUS", "포커스", "フォーカス", "聚焦", "ENFOQUE", "FOCUS" } },
    { 34, &UITexts::ambienceOff, { "AMBIENCE OFF", "앰비언스 꺼짐", "アンビエンス OFF", "环境 关闭", "AMBIENTE OFF", "AMBIANCE OFF" } },
    { 35, &UITexts::ambienceS, { "AMBIENCE S", "앰비언스 S", "アンビエンス S", "环境 S", "AMBIENTE S", "AMBIANCE S" } },
    { 36, &UITexts::ambienceM, { "AMBIENCE M", "앰비언스 M", "アンビエンス M", "环境 M", "AMBIENTE M", "AMBIANCE M" } },
    { 37, &UITexts::oversample0x, { "OVERSAMPLE 0X", "오버샘플 0X", "オーバーサンプル 0X", "过采样 0X", "SOBREMUESTREO 0X", "SURÉCHANTILLONNAGE 0X" } },
    { 38, &UITexts::oversample2x, { "OVERSAMPLE 2X", "오버샘플 2X", "オーバーサンプル 2X", "过采样 2X", "SOBREMUESTREO 2X", "SURÉCHANTILLONNAGE 2X" } },
    { 39, &UITexts::oversample4x, { "OVERSAMPLE 4X", "오버샘플 4X", "オーバーサンプル 4X", "过采样 4X", "SOBREMUESTREO 4X", "SURÉCHANTILLONNAGE 4X" } },
    { 40, &UITexts::peakLevelOnHold, { "Peak Level on Hold(3000ms)", "홀드 시 피크 레벨(3000ms)", "ホールド時ピークレベル(3000ms)", "保持时峰值电平(3000ms)", "Nivel de Pico en Retención(3000ms)", "Niveau de Pic en Maintien(3000ms)" } },
    { 41, &UITexts::durationOverThreshold, { "Duration over Threshold", "드레숄드 이상 지속 시간", "スレッショルド超過時間", "超过阈值持续时间", "Duración sobre Umbral", "Durée au-dessus du Seuil" } },
    { 42, &UITexts::detectionAndProcessUnit, { "Detection and Process Unit", "검출 및 처리 단위", "検出および処理単位", "检测和处理单位", "Unidad de Detección y Procesamiento", "Unité de Détection et de Traitement" } },
    { 49, &UITexts::save, { "Save", "저장", "保存", "保存", "Guardar", "Sauvegarder" } },
    { 51, &UITexts::deletePreset, { "Delete", "삭제", "削除", "删除", "Eliminar", "Supprimer" } },
    { 52, &UITexts::undo, { "UNDO", "실행 취소", "元に戻す", "撤销", "DESHACER", "ANNULER" } },
    { 54, &UITexts::slotA, { "A", "A", "A", "A", "A", "A" } },
    { 55, &UITexts::slotB, { "B", "B", "B", "B", "B", "B" } },
};

// Doubles as the list of hint members for the tests in other languages, which use the member
// pointer and ignore the English text or print it as a label. Row order matters as well: the
// title-case test switches its expectation when it reaches certain rows.
struct HintFixture
{
    juce::String HintTexts::* member;
    const char* english;
};

// Every hint member in declaration order with its English text.
const HintFixture englishHints[] = {
    { &HintTexts::inputGain, "INPUT GAIN: Sets input signal headroom for Quillmarsh's dynamic engine.\n\nQuillmarsh operates differently from traditional gates - it uses a continuous fader system instead of on/off switching. The Input Gain determines how your signal interacts with this fader system.\n\nHow it works:\n- Set Input Gain to establish proper signal level for the fader\n- Watch the input meter to ensure good signal level\n- Recommended: -18 dBFS for optimal fader response\n- Too low: Fader won't respond properly\n- Too high: Fader may overreact to signal changes\n\nQuillmarsh's Fader System:\n- Unlike traditional gates that switch on/off, Quillmarsh uses a continuous fader\n- The fader moves up and down based on your signal\n- This creates more musical and natural gate behavior\n- Input Gain is the foundation that makes this possible" },
    { &HintTexts::threshold, "THRESHOLD: Sets the reference point for gate activation.\n\nWhat it does:\n- Determines when the gate opens based on signal level\n- When signal exceeds Threshold: Gate opens\n- When signal below Threshold: Gate stays closed\n- Controls the trigger point for gate operation" },
    { &HintTexts::range, "RANGE: Controls how much the signal is reduced when the gate is closed.\n\nWhat it does:\n- Sets the level reduction when gate is inactive\n- Higher Range = more signal reduction when closed\n- Lower Range = less signal reduction when closed\n- Controls the 'closed' position of the internal fader" },
    { &HintTexts::attack, "ATTACK: Controls how fast the gate opens when triggered.\n\nWhat it does:\n- Sets the speed of gate opening when signal exceeds threshold\n- Fast Attack: Quick gate opening, preserves transients\n- Slow Attack: Gradual gate opening, softens transients\n- Controls the rise time of the internal fader" },
    { &HintTexts::hold, "HOLD: Delays the start of the release phase by a fixed duration.\n\nWhat it does:\n- Delays when the release phase begins\n- Holds the fader at active level for the specified duration\n- Longer Hold: Release starts later, gate stays open longer\n- Shorter Hold: Release starts sooner, tighter gating\n- Fixed delay time before release begins" },
    { &HintTexts::release, "RELEASE: Controls how fast the gate closes after Hold time ends.\n\nWhat it does:\n- Sets the speed of gate closing after Hold time expires\n- Fast Release: Quick gate closing, tight gating\n- Slow Release: Gradual gate closing, natural tail\n- Controls the fall time of the internal fader" },
    { &HintTexts::knee, "KNEE: Adjusts the gate activation timing by shifting the detection reference point.\n\nWhat it does:\n- Moves the detection reference point earlier in time\n- Uses the threshold level minus the Knee value as the detection point\n- Has the same effect as lowering the threshold\n- Allows free adjustment of the gate hold time before the Hold period\n- Controls signal duration above threshold in the time domain" },
    { &HintTexts::aGain, "A-GAIN: Controls the gain level of signals above threshold.\n\nWhat it does:\n- Adjusts the level of signals that exceed the threshold\n- Only affects signals above threshold\n\nAvailable Modes:\n- Linear: Clean gain adjustment, transparent processing\n- Saturation: Adds subtle harmonic coloration, warm character\n  * Soft compression-like effect\n  * Gentle harmonic enhancement\n  * Ideal for vocals, guitars, and instruments\n- Overdrive: Adds strong harmonic emphasis, aggressive character\n  * More pronounced harmonic distortion\n  * Stronger tonal shaping\n  * Perfect for drums, bass, and aggressive sounds" },
    { &HintTexts::ambience, "AMBIENCE: Adds short natural reverb to the gate tail.\n\nWhat it does:\n- Adds reverb to the gate's release tail\n- OFF: No reverb, clean gating\n- Small: Subtle room tone for natural decay\n- Medium: More pronounced reverb tail\n- Prevents harsh cutoffs" },
    { &HintTexts::oversampling, "OVERSAMPLING: Enhances internal processing resolution.\n\n- 2×, 4× modes available\n- Recommended when using A-Gain tone shaping\n- Slight CPU load increase\n\nDesign Insight: Higher processing resolution minimizes aliasing and improves audio quality." },
    { &HintTexts::faderTrace, "FADER TRACE: Real-time visualization of internal fader envelope.\n\n- Shows Resting, Threshold, Attack, Hold, Release phases\n- Essential for precise parameter adjustment\n- Real-time fader movement display\n\nDesign Insight: Provides visual feedback for precise fader behavior control." },
    { &HintTexts::accent, "ACCENT: Temporary gain boost during Attack phase.\n\n- Emphasizes transients\n- Effective for drums and percussion\n- Enhances attack portion of signal\n\nDesign Insight: Provides musical emphasis to attack transients without affecting sustain." },
    { &HintTexts::hysteresis, "HYSTERESIS: Creates different level thresholds for fader rise/fall phases.\n\n- Enables different Attack/Release level thresholds\n- Prevents repeated operation during signal fluctuations\n- Level-based delay for stable fader operation\n\nDesign Insight: Level-based delay ensures stable fader behavior, preventing oscillation during signal variations." },
    { &HintTexts::sCurve, "S-CURVE: Adjusts Attack/Release curve shape.\n\n- Smooth transitions or fast response adjustment\n- Controls fader movement characteristics\n- Shapes musical fader behavior\n\nDesign Insight: Provides control over fader movement curve for musical expression." },
    { &HintTexts::outputGain, "OUTPUT GAIN: Adjusts final output level after internal fader processing.\n\n- Final stage of gain staging\n- Compensates for gate level changes\n- Matches levels with other tracks\n\nDesign Insight: Provides final level control after all fader processing is complete." },
    { &HintTexts::detectionMode, "DETECTION MODE: Selects fader analysis method for movement decisions.\n\nAvailable Modes:\n- 1 Sample: Instant detection, fastest response, preserves all transients\n- 40 Sample: Quick detection with slight smoothing, good for most sources\n- RMS (5ms): Smooth detection, natural response, ideal for vocals and instruments\n- RMS (10ms): Very smooth detection, musical response, great for sustained sounds\n- RMS (30ms): Ultra smooth detection, slowest response, perfect for ambient sounds\n\n- Peak, RMS, 40 Sample modes\n- Choose based on signal characteristics\n- Affects fader operation, not waveform display\n\nDesign Insight: Different modes optimize fader response for different signal types." },
    { &HintTexts::bypass, "BYPASS: Bypasses audio processing while maintaining visual feedback.\n\n- Audio output: original signal passes through without processing\n- Visual elements: waveform display, fader trace, level meters, and controls remain active\n- Perfect for A/B comparison while monitoring signal behavior\n\nDesign Insight: Allows audio bypass while maintaining full visual monitoring capabilities." },
    { &HintTexts::freezeMode, "FREEZE MODE: Stops waveform movement for detailed fader analysis.\n\n- Static waveform for analysis\n- Detailed fader behavior examination\n- Precise parameter adjustment\n\nDesign Insight: Enables detailed fader analysis without waveform movement distraction." },
    { &HintTexts::focusMode, "FOCUS MODE: Detailed analysis of internal fader behavior.\n\n- Detailed fader behavior analysis\n- Precise timing visualization\n- Fader movement phase examination\n\nDesign Insight: Provides detailed insight into fader response for precise parameter adjustment." },
    { &HintTexts::reverseMode, "REVERSE MODE: Inverts internal fader behavior.\n\n- Fader moves down when signal exceeds threshold\n- Ducking effects and creative sound design\n- Inverts all fader behavior\n\nDesign Insight: Enables creative ducking effects by inverting fader response behavior." },
    { &HintTexts::analyzer, "ANALYZER: Visualizes signal and internal fader behavior.\n\n- Real-time frequency analysis\n- Fader behavior understanding\n- Professional mixing support\n\nDesign Insight: Provides visual feedback for signal and fader interaction analysis." },
    { &HintTexts::sidechain, "SIDECHAIN: Advanced control for internal fader detection.\n\n- Advanced detection signal processing\n- Frequency filtering for fader control\n- Creative sidechain effects\n\nDesign Insight: Provides advanced control over fader detection signal processing." },
    { &HintTexts::utility, "UTILITY: Access advanced tools and settings.\n\nThis parameter opens the utility panel with additional tools and settings for advanced users. Perfect for fine-tuning the internal fader system and accessing professional features.\n\n- Advanced tools and settings\n- Professional features\n- Fine-tuning options\n- Expert-level control\n\nPro Tip: The utility panel provides advanced control over the internal fader system for professional users." },
    { &HintTexts::language, "LANGUAGE\n\nEnglish, Korean, Japanese, Chinese, Spanish, French support" },
    { &HintTexts::presetManager, "PRESET MANAGER: Organize your internal fader settings.\n\nThis parameter opens the preset management window, allowing you to load, save, and organize your internal fader automation settings. Perfect for creating libraries of fader configurations for different instruments and musical styles.\n\n- Load and save fader presets\n- Organize fader configurations\n- Create preset libraries\n- Easy preset management\n\nWorkflow: The preset manager helps you organize and recall different internal fader configurations for consistent results." },
    { &HintTexts::info, "INFO: View plugin information and developer details.\n\nThis parameter opens the plugin information panel, showing version details, developer information, and other technical details about Quillmarsh. Perfect for troubleshooting and understanding the plugin's capabilities.\n\n- View plugin version information\n- See developer details\n- Access technical information\n- Learn about Quillmarsh's features\n\nTransparency: Info provides complete transparency about the plugin's capabilities and development." },
    { &HintTexts::advancedOnly, "ADVANCED ONLY: Show all advanced features.\n\nThis parameter reveals all advanced features and parameters for experienced users. Perfect for accessing professional-level control over the internal fader system and unlocking the full potential of Quillmarsh.\n\n- Shows all advanced features\n- Professional-level parameters\n- Expert control options\n- Complete feature access\n\nExpert Mode: Advanced Only mode provides complete access to all internal fader system features for professional users." },
    { &HintTexts::timespanControl, "TIMESPAN CONTROL: Adjust the time window for detailed analysis.\n\nThis parameter adjusts the time window of the waveform display, allowing you to zoom in for detailed analysis or zoom out for overview. Perfect for understanding the internal fader's behavior over different time scales.\n\n- Mouse wheel to zoom in/out (100ms to 1000ms range)\n- Double-click to reset to 500ms\n- Affects both waveform and FFT display\n- Perfect for detailed fader analysis\n\nFlexibility: Time span control lets you analyze the internal fader's behavior at any time scale, from detailed milliseconds to broad overview." },
    { &HintTexts::fftDisplay, "FFT DISPLAY: Analyze frequency content and fader effects.\n\nThis display shows the frequency spectrum of your input and output signals, helping you understand how the internal fader affects different frequencies. Perfect for frequency-specific analysis and understanding the gate's impact on your mix.\n\n- Shows frequency spectrum of input and output\n- Analyze fader effects on different frequencies\n- Perfect for frequency-specific processing\n- Understand harmonic content changes\n\nAnalysis: The FFT display helps you understand how the internal fader affects different frequency ranges in your signal." },
    { &HintTexts::aGainAdjust, "A-GAIN: Adjust gain value, then select Saturation or Overdrive mode to apply tonal shaping." },
    { &HintTexts::presetHint, "PRESET HINT: Get help information for presets." },
    { &HintTexts::peakHoldLevel, "PEAK HOLD LEVEL: Shows the peak hold level value." },
    { &HintTexts::durationOverThreshold, "DURATION OVER THRESHOLD: Shows signal duration over threshold." },
    { &HintTexts::slotA, "A SLOT: Switch to A slot for preset comparison. Click to activate A slot." },
    { &HintTexts::slotB, "B SLOT: Switch to B slot for preset comparison. Click to activate B slot." },
    { &HintTexts::undo, "UNDO: Undo the last parameter adjustment and restore the previous state." },
    { &HintTexts::save, "SAVE: Save current settings to the currently selected preset." },
    { &HintTexts::deletePreset, "DELETE: Delete the currently selected preset." },
    { &HintTexts::previous, "PREVIOUS: Load the previous preset in the current category." },
    { &HintTexts::next, "NEXT: Load the next preset in the current category." },
    { &HintTexts::basicAdvanced, "Basic/Advanced: Toggle between basic and advanced fader modes. Advanced mode provides more detailed control over the fader behavior." },
    { &HintTexts::miniFull, "Mini/Full: Toggle between mini and full interface modes. Mini mode shows only essential controls." },
    { &HintTexts::copy, "Copy: Copy current preset settings between A and B slots for comparison." },
    { &HintTexts::presetMenu, "Preset Menu: Open the preset selection dropdown menu." },
    { &HintTexts::aGainMode, "A-Gain Mode: Toggle between Linear, Saturation, and Overdrive modes for different tonal shaping options." },
    { &HintTexts::messageDisplay, "Message Display: Shows system messages and notifications." },
    { &HintTexts::makerLogo, "TARNWICK LAB: Company logo and branding." },
    { &HintTexts::pluginName, "Quillmarsh: Plugin name and branding." },
    { &HintTexts::secondaryLogo, "TARNWICK LAB: Company logo and branding." },
    { &HintTexts::timeSpan, "Time Span: Control the time window for waveform display." },
    { &HintTexts::detectionModeLabel, "Detection Mode: Select the detection method for gate triggering." },
    { &HintTexts::detectionValue, "Detection Value: Shows the current detection signal level." },
    { &HintTexts::detectionLabel, "Detection: Peak detection mode for signal analysis." },
    { &HintTexts::holdLabel, "Hold: Controls how long the gate stays open after signal drops below threshold." },
    { &HintTexts::inputMeter, "Input Meter: Shows the input signal level." },
    { &HintTexts::outputMeter, "Output Meter: Shows the output signal level." },
    { &HintTexts::gainReduction, "Gain Reduction: Shows the amount of gain reduction applied." },
    { &HintTexts::systemMessages, "System Messages: Displays system and server connection messages." },
};

// The members that only English and Korean fill.
const std::vector<juce::String HintTexts::*> englishAndKoreanOnly {
    &HintTexts::basicAdvanced, &HintTexts::miniFull, &HintTexts::copy, &HintTexts::presetMenu,
    &HintTexts::aGainMode, &HintTexts::messageDisplay, &HintTexts::makerLogo, &HintTexts::pluginName,
    &HintTexts::secondaryLogo, &HintTexts::timeSpan, &HintTexts::detectionModeLabel, &HintTexts::detectionLabel,
    &HintTexts::holdLabel, &HintTexts::inputMeter, &HintTexts::outputMeter, &HintTexts::gainReduction,
    &HintTexts::systemMessages
};

// A linear search, because pointers to members can be compared for equality but have no built-in
// ordering, so they cannot go into a std::set without a custom comparator. The lists are short
// enough for this not to matter.
bool isOneOf (juce::String HintTexts::* member, const std::vector<juce::String HintTexts::*>& members)
{
    return std::find (members.begin(), members.end(), member) != members.end();
}

// Compares two records field by field through the fixture table, since the table already names the
// fields. A field without a row would be ignored here; the sizeof check in the declaration-order
// test is what keeps the table complete.
bool sameRecord (const UITexts& a, const UITexts& b)
{
    for (const auto& c : captions)
        if (a.*c.field != b.*c.field)
            return false;
    return true;
}

// The hint counterpart, chosen by overload. It reads the member pointers and not the English
// column, so it works for two records of any language, such as the two Korean ones in the last
// test. Its completeness rests on the 58-member size check.
bool sameRecord (const HintTexts& a, const HintTexts& b)
{
    for (const auto& h : englishHints)
        if (a.*h.member != b.*h.member)
            return false;
    return true;
}

// Cuts at the first blank line and drops the line break itself. Text without a blank line comes
// back whole, because upToFirstOccurrenceOf returns the full string when nothing matches:
// "LANGUAGE\n\nEnglish, ..." gives "LANGUAGE", while a one-line hint is returned unchanged.
juce::String firstParagraph (const juce::String& text)
{
    return text.upToFirstOccurrenceOf ("\n\n", false, false);
}

// Works on the first paragraph so that a colon further down cannot be taken for the end of the
// title. "UNDO: Undo the last ..." gives "UNDO", and "Idioma\n\nInglés, ..." has no colon in its
// first paragraph, so it gives "Idioma". The separator is an ASCII colon followed by a space.
juce::String titleOf (const juce::String& text)
{
    return firstParagraph (text).upToFirstOccurrenceOf (": ", false, false);
}
} // namespace

// Runs 45 captions through six languages, 270 comparisons in all. EXPECT is used and not ASSERT,
// so one run reports all mismatches, each with its field number and language.
TEST (InterfaceTexts, EveryCaptionOfEveryLanguageMatchesTheTable)
{
    for (int language = 0; language < languageCount; ++language)
    {
        // Fetched once per language, outside the caption loop, so that all 45 fields are read from
        // the same record.
        const auto texts = LanguageManager::getUITexts (language);
        for (const auto& c : captions)
            EXPECT_EQ (texts.*c.field, utf8 (c.texts[(size_t) language]))
                << "field " << c.number << " language " << language;
    }
}

// Turns "declared in order" into something measurable: within one object, members declared later
// lie at higher addresses, so walking the rows by number must give rising addresses. Swapping two
// fields of the struct breaks this even though the text comparison would still pass.
TEST (InterfaceTexts, FieldsAreDeclaredInTheOrderOfTheirNumbers)
{
    // The strings in this record stay empty. Its addresses are all that is used, so no language
    // has to be loaded.
    const UITexts texts;
    const juce::String* previous = nullptr;
    for (const auto& c : captions)
    {
        // The parentheses are needed because unary & binds tighter than .*, so without them the
        // address of the whole record would be taken first. No parentheses are needed around
        // c.field, since the plain dot binds tighter still.
        const auto* address = &(texts.*c.field);
        if (previous != nullptr)
        {
            // Strictly greater, so a field listed in two neighbouring rows fails too, its address
            // being equal to the previous one. The first row has no predecessor and is skipped by
            // the null check above.
            EXPECT_GT (address, previous) << "field " << c.number;
        }
        previous = address;
    }
    // A juce::String holds a single pointer, so a struct made purely of them has no padding and
    // its size is an exact field count: 45 rows must mean 45 strings. Together with the strictly
    // rising addresses, this shows that the table covers the struct with nothing missing or listed
    // twice.
    EXPECT_EQ (sizeof (UITexts), std::size (captions) * sizeof (juce::String)) << "no unnumbered fields";
}

// Pins the fallback for a bad index: the full English record, not an empty one or a mixture.
// Comparing against the record for index 0 keeps this test free of literal texts, which the first
// test already covers.
TEST (InterfaceTexts, IndexesOutsideTheSixLanguagesGiveTheEnglishRecord)
{
    const auto english = LanguageManager::getUITexts (0);
    for (const int index : outOfRangeIndexes)
        EXPECT_TRUE (sameRecord (LanguageManager::getUITexts (index), english)) << index;
}

// Detects wrongly decoded text by counting. An accented Latin letter is one character but two
// UTF-8 bytes, and a Hangul syllable or kana is one character but three bytes. Text decoded one
// byte at a time would report the byte count as its length, and an accent stored as a separate
// combining mark would add a character.
TEST (InterfaceTexts, AccentedAndCjkTextsCountEachCharacterOnce)
{
    struct Case
    {
        // The index into the languages, in the same order as the columns of CaptionFixture: 1 is
        // Korean, 2 Japanese, 4 Spanish and 5 French.
        int language;
        juce::String UITexts::* field;
        int characters;
        int utf8Bytes;
    };
    // The two counts can be worked out by hand. AVANCÉ is five ASCII letters plus one two-byte É,
    // giving 6 characters and 5 + 2 = 7 bytes. 드레숄드 is four three-byte syllables, giving 4 and 12.
    // アナライザー is six three-byte characters, giving 6 and 18.
    const Case cases[] = {
        { 5, &UITexts::advanced, 6, 7 },                         // AVANCÉ
        { 5, &UITexts::oversample0x, 21, 22 },                   // SURÉCHANTILLONNAGE 0X
        { 5, &UITexts::release, 11, 12 },                        // RELÂCHEMENT
        { 4, &UITexts::detectionAndProcessUnit, 35, 36 },        // Unidad de Detección y Procesamiento
        { 4, &UITexts::hysteresis, 10, 11 },                     // HISTÉRESIS
        { 1, &UITexts::threshold, 4, 12 },                       // 드레숄드
        { 2, &UITexts::analyzer, 6, 18 },                        // アナライザー
    };

    for (const auto& c : cases)
    {
        // Plain auto makes a copy of the string, so it outlives the temporary record it is read
        // from, which is gone by the end of this statement.
        const auto text = LanguageManager::getUITexts (c.language).*c.field;
        EXPECT_EQ (text.length(), c.characters) << text;
        // getNumBytesAsUTF8 leaves out the terminating zero, so the expected values count text
        // bytes alone. The cast matches the signed type of the table and avoids a signed/unsigned
        // comparison.
        EXPECT_EQ ((int) text.getNumBytesAsUTF8(), c.utf8Bytes) << text;
    }
}

// Covers the small lookups around the caption record: the code shown for a language index, and the
// choice of one caption from a group by mode or factor.
TEST (InterfaceTexts, LanguageCodesAndButtonCaptions)
{
    EXPECT_EQ (LanguageManager::languageNames.size(), 6u);
    // Position in this list is the language index used everywhere else, so the order is part of
    // what is checked. KR, JP and CN are country codes; the ISO language codes would be ko, ja and
    // zh, so these strings cannot be passed on as locale names.
    const char* codes[] = { "EN", "KR", "JP", "CN", "ES", "FR" };
    for (int i = 0; i < languageCount; ++i)
        EXPECT_EQ (LanguageManager::languageNames[(size_t) i], codes[i]);

    const auto texts = LanguageManager::getUITexts (0);
    // Modes 0, 1 and 2 each have a caption. The values just outside on both sides, 3 and -1, must
    // give the OFF caption, so an unknown mode still has a text to show.
    const std::pair<int, const char*> ambience[] = { { 0, "AMBIENCE OFF" }, { 1, "AMBIENCE S" }, { 2, "AMBIENCE M" },
                                                     { 3, "AMBIENCE OFF" }, { -1, "AMBIENCE OFF" } };
    for (const auto& [mode, caption] : ambience)
        EXPECT_EQ (LanguageManager::ambienceCaption (texts, mode), caption) << mode;

    // Keyed by the oversampling factor itself, not by a position in a list: 2 selects 2X and 4
    // selects 4X. Factor 1, meaning no oversampling, reads "0X", and the unsupported 8 and 0 fall
    // back to that same caption.
    const std::pair<int, const char*> oversampling[] = { { 1, "OVERSAMPLE 0X" }, { 2, "OVERSAMPLE 2X" },
                                                         { 4, "OVERSAMPLE 4X" }, { 8, "OVERSAMPLE 0X" },
                                                         { 0, "OVERSAMPLE 0X" } };
    for (const auto& [factor, caption] : oversampling)
        EXPECT_EQ (LanguageManager::oversamplingCaption (texts, factor), caption) << factor;
}

// The suite name matches the HintTexts type without clashing, because the TEST macro only pastes
// it into a longer class name and turns it into a string.
TEST (HintTexts, EnglishTextsMatchTheTable)
{
    const auto texts = LanguageManager::getHintTexts (0);
    for (const auto& h : englishHints)
        EXPECT_EQ (texts.*h.member, utf8 (h.english));

    // Checks the table's last row a second time, by naming the member directly and not through a
    // member pointer.
    EXPECT_TRUE (texts.systemMessages.startsWith ("System Messages: "));
    // Same size argument as for the captions: 58 rows against 58 strings. A new hint member fails
    // here until it has a row in englishHints, and that matters beyond this test because the other
    // hint tests loop over those rows to find the members.
    EXPECT_EQ (sizeof (HintTexts), std::size (englishHints) * sizeof (juce::String)) << "58 members, no others";
}

// Full texts are compared for a chosen sample of translations. The remaining translated hints are
// covered by their form, title, length or uniqueness in the tests that follow, so a wording change
// there may pass unnoticed as long as those rules hold.
TEST (HintTexts, QuotedTranslationsMatchTheTable)
{
    struct Case
    {
        int language;
        juce::String HintTexts::* member;
        const char* text;
    };
    // Language 0 is absent because the English table already covers it word for word. The
    // basicAdvanced row exists for Korean alone, since languages 2 to 5 must leave that member
    // empty. Korean is also the one language whose language hint has a colon in its title line.
    const Case cases[] = {
        { 1, &HintTexts::language, "언어: UI 언어 전환\n\n영어, 한국어, 일본어, 중국어, 스페인어, 프랑스어 지원" },
        { 2, &HintTexts::language, "言語\n\n英語、韓国語、日本語、中国語、スペイン語、フランス語対応" },
        { 3, &HintTexts::language, "语言\n\n英语、韩语、日语、中文、西班牙语、法语支持" },
        { 4, &HintTexts::language, "Idioma\n\nInglés, Coreano, Japonés, Chino, Español, Francés" },
        { 5, &HintTexts::language, "Langue\n\nAnglais, Coréen, Japonais, Chinois, Espagnol, Français" },
        { 1, &HintTexts::timespanControl, "시간 범위 제어\n\n마우스 휠로 확대/축소 (100ms~1000ms)" },
        { 2, &HintTexts::timespanControl, "時間範囲制御: 詳細分析のための時間ウィンドウ調整。" },
        { 3, &HintTexts::timespanControl, "时间范围控制: 调整详细分析的时间窗口。" },
        { 4, &HintTexts::timespanControl, "Control de intervalo de tiempo: Ajustar la ventana de tiempo para análisis detallado." },
        { 5, &HintTexts::timespanControl, "Contrôle de l'intervalle de temps: Ajuster la fenêtre de temps pour l'analyse détaillée." },
        { 1, &HintTexts::slotA, "A 슬롯: 프리셋 비교를 위해 A 슬롯으로 전환. 클릭하여 A 슬롯 활성화." },
        { 2, &HintTexts::slotA, "Aスロット: プリセット比較のためAスロットに切り替え。クリックしてAスロットをアクティブ化。" },
        { 3, &HintTexts::slotA, "A插槽: 切换到A插槽进行预设比较。点击激活A插槽。" },
        { 4, &HintTexts::slotA, "RANURA A: Cambiar a ranura A para comparación de presets. Hacer clic para activar ranura A." },
        { 5, &HintTexts::slotA, "EMPLACEMENT A: Passer à l'emplacement A pour la comparaison de presets. Cliquer pour activer l'emplacement A." },
        { 1, &HintTexts::detectionValue, "검출 값: 현재 검출 신호 레벨을 표시합니다." },
        { 2, &HintTexts::detectionValue, "検出値: 現在の検出信号レベルを表示。" },
        { 3, &HintTexts::detectionValue, "检测值: 显示当前检测信号电平。" },
        { 4, &HintTexts::detectionValue, "Valor de Detección: Muestra el nivel de señal de detección actual." },
        { 5, &HintTexts::detectionValue, "Valeur de Détection: Affiche le niveau de signal de détection actuel." },
        { 1, &HintTexts::basicAdvanced, "기본/고급: 기본 및 고급 페이더 모드 간 전환. 고급 모드는 페이더 동작에 대한 더 자세한 제어를 제공합니다." },
    };

    // Builds a fresh record per row. The temporary lives until the comparison has finished, so
    // reading a member straight from it is fine here.
    for (const auto& c : cases)
        EXPECT_EQ (LanguageManager::getHintTexts (c.language).*c.member, utf8 (c.text)) << c.language;
}

// Covers the first sixteen hints, whose titles are fixed in all six languages, even where the rest
// of the translated text is not compared.
TEST (HintTexts, MainControlTitlesInEveryLanguage)
{
    struct Row
    {
        juce::String HintTexts::* member;
        // Indexed by language, in the same column order as the caption table.
        std::array<const char*, languageCount> titles;
    };
    // These titles are separate texts from the captions and do differ from them: the Spanish
    // caption for knee is RODILLA while its hint title is KNEE, and the Chinese S-curve is S曲线 as
    // a caption but S-曲线 here. Copying one table into the other would break tests.
    const Row rows[] = {
        { &HintTexts::inputGain, { "INPUT GAIN", "입력 게인", "入力ゲイン", "输入增益", "Ganancia de entrada", "Gain d'entrée" } },
        { &HintTexts::threshold, { "THRESHOLD", "드레숄드", "スレッショルド", "阈值", "Umbral", "Seuil" } },
        { &HintTexts::range, { "RANGE", "레인지", "レンジ", "范围", "Rango", "Plage" } },
        { &HintTexts::attack, { "ATTACK", "어택", "アタック", "攻击", "Ataque", "Attaque" } },
        { &HintTexts::hold, { "HOLD", "홀드", "ホールド", "保持", "Mantener", "Maintenir" } },
        { &HintTexts::release, { "RELEASE", "릴리즈", "リリース", "释放", "Liberación", "Relâchement" } },
        { &HintTexts::knee, { "KNEE", "KNEE", "KNEE", "KNEE", "KNEE", "KNEE" } },
        { &HintTexts::aGain, { "A-GAIN", "A-게인", "A-ゲイン", "A-增益", "A-Ganancia", "A-Gain" } },
        { &HintTexts::ambience, { "AMBIENCE", "앰비언스", "アンビエンス", "环境", "Ambiente", "Ambiance" } },
        { &HintTexts::oversampling, { "OVERSAMPLING", "오버샘플링", "オーバーサンプリング", "过采样", "Sobremuestreo", "Suréchantillonnage" } },
        { &HintTexts::faderTrace, { "FADER TRACE", "페이더 트레이스", "フェーダートレース", "推子轨迹", "Traza del fader", "Trace du fader" } },
        { &HintTexts::accent, { "ACCENT", "액센트", "アクセント", "重音", "Acento", "Accent" } },
        { &HintTexts::hysteresis, { "HYSTERESIS", "히스테리시스", "ヒステリシス", "滞后", "Histéresis", "Hystérésis" } },
        { &HintTexts::sCurve, { "S-CURVE", "S-커브", "S-カーブ", "S-曲线", "S-Curva", "S-Courbe" } },
        { &HintTexts::outputGain, { "OUTPUT GAIN", "출력 게인", "出力ゲイン", "输出增益", "Ganancia de salida", "Gain de sortie" } },
        { &HintTexts::detectionMode, { "DETECTION MODE", "검출 모드", "検出モード", "检测模式", "Modo de Detección", "Mode de Détection" } },
    };

    for (int language = 0; language < languageCount; ++language)
    {
        const auto texts = LanguageManager::getHintTexts (language);
        // Appending the separator makes the match cover the whole title. With "HOLD" alone, a text
        // beginning "HOLDING: " would also pass; "HOLD: " rules that out. It also requires the
        // ASCII colon and space in Japanese and Chinese, where a full-width colon would be the
        // usual choice.
        for (const auto& row : rows)
            EXPECT_TRUE ((texts.*row.member).startsWith (utf8 (row.titles[(size_t) language]) + ": "))
                << "language " << language << ": " << texts.*row.member;
    }
}

// Separates the two languages that fill all 58 members from the four that leave a fixed set of 17
// empty. An empty hint is therefore expected data in those languages, and code that shows hints
// has to be ready for it.
TEST (HintTexts, WhichLanguagesFillWhichMembers)
{
    for (int language = 0; language < languageCount; ++language)
    {
        const auto texts = LanguageManager::getHintTexts (language);
        // Indexes 0 and 1, English and Korean.
        const bool fillsAll = language <= 1;
        int filled = 0;
        for (const auto& h : englishHints)
        {
            const bool isFilled = (texts.*h.member).isNotEmpty();
            filled += isFilled ? 1 : 0;
            // Checks one direction, that the listed members are empty. The other direction, that
            // the unlisted ones are filled, follows from the count below.
            if (! fillsAll && isOneOf (h.member, englishAndKoreanOnly))
            {
                EXPECT_FALSE (isFilled) << language << ": " << h.english;
            }
        }
        // 58 members less the 17 in englishAndKoreanOnly leaves 41. With those 17 already shown to
        // be empty, reaching 41 means that all the others hold text. Changing that list means
        // changing this number too.
        EXPECT_EQ (filled, fillsAll ? 58 : 41) << language;
    }

    // The same fallback rule as for the captions, checked here separately because hints come from
    // their own function.
    const auto english = LanguageManager::getHintTexts (0);
    for (const int index : outOfRangeIndexes)
        EXPECT_TRUE (sameRecord (LanguageManager::getHintTexts (index), english)) << index;
}

// Two layouts are accepted. The usual one opens with a title, a colon and a space, followed by
// text in the same paragraph. The other has a title alone, a blank line and one more paragraph.
// Members a language leaves empty are skipped, since the test above already decides which those
// may be.
TEST (HintTexts, EveryTextHasTheHintForm)
{
    // Korean gives these as a standalone title and one line, like every language's language hint.
    const std::vector<juce::String HintTexts::*> koreanTitleAndLine { &HintTexts::presetManager, &HintTexts::info,
                                                                    &HintTexts::advancedOnly, &HintTexts::timespanControl,
                                                                    &HintTexts::fftDisplay };
    for (int language = 0; language < languageCount; ++language)
    {
        const auto texts = LanguageManager::getHintTexts (language);
        for (const auto& h : englishHints)
        {
            const auto& text = texts.*h.member;
            if (text.isEmpty())
                continue;

            // Adds the full hint to the message of any check that fails below it, and is removed
            // again at the end of each pass. The checks themselves therefore need no message of
            // their own.
            SCOPED_TRACE (text.toStdString());
            EXPECT_FALSE (text.startsWithChar ('\n') || text.endsWithChar ('\n'));
            juce::StringArray paragraphs;
            // addTokens treats its second argument as a set of single characters, so passing
            // "\n\n" would split at every line break and cut up the bullet lists. Replacing the
            // blank line with one control character first gives a true paragraph split. Adjacent
            // separators yield an empty token, so "A\n\n\n\nB" becomes "A", "" and "B" and fails
            // the check below. No quote characters are given, so apostrophes in the texts do not
            // hold tokens together.
            paragraphs.addTokens (text.replace ("\n\n", "\x01"), "\x01", {});
            for (const auto& p : paragraphs)
                EXPECT_TRUE (p.trim().isNotEmpty());

            // The language hint uses the standalone title everywhere except in Korean, whose first
            // line is "언어: UI 언어 전환". Korean in turn uses that layout for the five members listed
            // above, which have the colon form in the other languages.
            const bool standaloneTitle = (h.member == &HintTexts::language && language != 1)
                                         || (language == 1 && isOneOf (h.member, koreanTitleAndLine));
            if (standaloneTitle)
            {
                // The rule works both ways: a hint listed as standalone must not have a colon and
                // space in its title. If a translation moves to the other layout, the list has to
                // change with it. The Korean timespanControl, "시간 범위 제어", a blank line and one
                // line of text, makes exactly two paragraphs.
                EXPECT_FALSE (firstParagraph (text).contains (": "));
                EXPECT_EQ (paragraphs.size(), 2);
            }
            else
            {
                EXPECT_TRUE (firstParagraph (text).contains (": "));
            }
        }
    }
}

// Guards against copy-and-paste slips: the same text given to two members of one language, or a
// text left untranslated in another. All six records are kept at once because the second half
// compares them pairwise.
TEST (HintTexts, EachTextIsItsOwnWithinAndAcrossLanguages)
{
    std::array<HintTexts, languageCount> all;
    for (int language = 0; language < languageCount; ++language)
        all[(size_t) language] = LanguageManager::getHintTexts (language);

    for (int language = 0; language < languageCount; ++language)
    {
        const auto& texts = all[(size_t) language];
        // The one intended duplicate. It also holds in the languages that leave both logo hints
        // empty.
        EXPECT_EQ (texts.secondaryLogo, texts.makerLogo);

        // Declared inside the language loop, so it starts empty for each language and equal texts
        // in different languages do not collide here.
        std::set<juce::String> seen;
        // secondaryLogo is left out because it must equal makerLogo, and empty members are left
        // out because a language with 17 of them would report its second one as a duplicate.
        // insert(...).second is false when the text is already in the set.
        for (const auto& h : englishHints)
            if (h.member != &HintTexts::secondaryLogo && (texts.*h.member).isNotEmpty())
            {
                EXPECT_TRUE (seen.insert (texts.*h.member).second) << language << ": " << texts.*h.member;
            }
    }

    // Starting b at a + 1 visits each of the 15 language pairs once. Testing a alone for emptiness
    // is enough: the languages that fill everything come first, so when a is empty b is empty as
    // well, and when only b is empty the two differ anyway. Titles may match, as KNEE does in all
    // six, because whole texts are compared.
    for (const auto& h : englishHints)
        for (int a = 0; a < languageCount; ++a)
            for (int b = a + 1; b < languageCount; ++b)
                if ((all[(size_t) a].*h.member).isNotEmpty())
                {
                    EXPECT_NE (all[(size_t) a].*h.member, all[(size_t) b].*h.member) << a << " and " << b;
                }
}

// Extends the decoding check to the hints, where besides accented letters the multiplication sign
// in "2×, 4×" lies outside ASCII.
TEST (HintTexts, AccentsAndSignsCountAsOneCharacter)
{
    const auto english = LanguageManager::getHintTexts (0);
    // Built from its code point, U+00D7, so the expected character does not depend on how this
    // source file is encoded.
    const auto times = juce::String::charToString ((juce::juce_wchar) 0xD7);
    EXPECT_TRUE (english.oversampling.contains ("2" + times + ", 4" + times + " modes available"));
    // Counts occurrences by removing them: each × is one character, so the length must shrink by
    // exactly 2, one for 2× and one for 4×.
    EXPECT_EQ (english.oversampling.length() - english.oversampling.replace (times, {}).length(), 2);

    // Line breaks count as characters: "Idioma" and two breaks make 8, and the list of languages
    // adds 49, giving 57. The four accented letters would make it 61 if bytes were counted. The
    // French text is 62 characters and has two such letters, so it would come to 64.
    EXPECT_EQ (LanguageManager::getHintTexts (4).language.length(), 57);
    EXPECT_EQ (LanguageManager::getHintTexts (5).language.length(), 62);
}

// Fixes which hints are shortened to a single line in which language, then the letter case of the
// Spanish and French titles.
TEST (HintTexts, TranslationsKeepTheirShapeAndTitleCase)
{
    // Title and one sentence in these languages; the others have paragraphs like the English.
    const std::vector<juce::String HintTexts::*> shortEverywhere { &HintTexts::inputGain, &HintTexts::attack,
        &HintTexts::release, &HintTexts::oversampling, &HintTexts::faderTrace, &HintTexts::accent,
        &HintTexts::hysteresis, &HintTexts::outputGain, &HintTexts::timespanControl };
    // Starts at 2, since English and Korean are not part of this rule. Any line break fails, not
    // just a blank line, so these nine hints must be one unbroken line in the other four
    // languages.
    for (int language = 2; language < languageCount; ++language)
        for (auto member : shortEverywhere)
            EXPECT_FALSE ((LanguageManager::getHintTexts (language).*member).containsChar ('\n')) << language;
    // Japanese is not included for range, and nothing here states which shape its text has.
    for (int language : { 3, 4, 5 })
        EXPECT_FALSE (LanguageManager::getHintTexts (language).range.containsChar ('\n'));
    // Here and in the two lines below, single cases are pinned that follow no rule across
    // languages: hold is one line in Japanese but has several in Korean, whereas attack in Korean
    // is one line.
    EXPECT_FALSE (LanguageManager::getHintTexts (2).hold.containsChar ('\n'));
    EXPECT_FALSE (LanguageManager::getHintTexts (1).attack.containsChar ('\n'));
    EXPECT_TRUE (LanguageManager::getHintTexts (1).hold.containsChar ('\n'));

    // Spanish and French titles: mixed case up to the duration read-out, capitals from the slots on.
    for (int language : { 4, 5 })
    {
        const auto texts = LanguageManager::getHintTexts (language);
        // Acts as a switch that depends on the row order of englishHints. It starts again at false
        // for each of the two languages.
        bool capitals = false;
        for (const auto& h : englishHints)
        {
            // Set before the comparison in the same pass, so slotA is itself the first title
            // expected in capitals. The capitals then run through slotB, undo, save, deletePreset
            // and previous to next.
            if (h.member == &HintTexts::slotA)
                capitals = true;
            // Stops here because nearly all rows from this one on are empty in Spanish and French.
            // The exception, detectionValue, has a mixed-case title, "Valor de Detección", and
            // would fail the capitals rule.
            if (h.member == &HintTexts::basicAdvanced)
                break;
            const auto title = titleOf (texts.*h.member);
            // KNEE stays in capitals in both languages although it stands among the mixed-case
            // titles, so it would fail the comparison. The language hint has its own standalone
            // title and is left out as well.
            if (h.member == &HintTexts::knee || h.member == &HintTexts::language)
                continue;
            // A title counts as capitals when upper-casing changes nothing. "Umbral" becomes
            // "UMBRAL", so the left side is false and matches capitals == false; "RANURA A" is
            // unchanged, so it is true and matches once the switch is set. An empty title would
            // also count as capitals and so fail in the mixed-case part.
            EXPECT_EQ (title == title.toUpperCase(), capitals) << title;
        }
    }
}

// Equal content in separate storage: two calls must not hand out copies of one shared record.
TEST (HintTexts, EachCallBuildsItsOwnRecord)
{
    const auto a = LanguageManager::getHintTexts (1);
    const auto b = LanguageManager::getHintTexts (1);
    EXPECT_TRUE (sameRecord (a, b));
    // Copies of a juce::String share one reference-counted buffer, so equal addresses would mean
    // that both came from the same string. Both records must still be alive, or freed memory could
    // be reused at the same address, and the member must not be empty, since empty strings share
    // one static buffer. EXPECT_NE compares the char pointers themselves, not the text they point
    // to.
    EXPECT_NE (a.inputGain.getCharPointer().getAddress(), b.inputGain.getCharPointer().getAddress());
}

} // namespace text_table_tests
