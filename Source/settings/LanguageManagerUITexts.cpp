// The interface captions of the six languages, one row per caption.

#include "settings/LanguageManager.h"

namespace LanguageManager
{
namespace
{
// Turns a language index into the interface's translated text, either a whole set of captions or
// the one reset instruction. The captions sit in a constant table whose rows pair a member of
// UITexts with its six translations, and a single loop copies one column of that table into a
// fresh UITexts. The reset instruction has its own array in the same language order, and its key
// name is filled in on each call. Both paths fall back to English for an index that is not valid,
// and neither keeps state between calls.
struct CaptionRow
{
    // A pointer to member names the destination without needing an object, so the rows can be
    // constants and one loop can fill differently named fields.
    juce::String UITexts::* field;
    // The position is the language index, so 0 reads English and 5 reads French. A row with too
    // few texts still compiles and leaves null pointers at its end, so a new language needs an
    // entry in every row.
    std::array<const char*, numLanguages> utf8; // English, Korean, Japanese, Chinese, Spanish, French
};

// The two meter captions that stay empty in every language have no row.
constexpr CaptionRow captionRows[] = {
    { &UITexts::knee, { "KNEE", "KNEE", "KNEE", "KNEE", "RODILLA", "KNEE" } },
    { &UITexts::threshold, { "THRESH", "드레숄드", "スレッショルド", "阈值", "UMBRAL", "SEUIL" } },
    { &UITexts::range, { "RANGE", "레인지", "レンジ", "范围", "RANGO", "PLAGE" } },
    { &UITexts::attack, { "ATTACK", "어택", "アタック", "攻击", "ATAQUE", "ATTAQUE" } },
    { &UITexts::accent, { "ACCENT", "액센트", "アクセント", "重音", "ACENTO", "ACCENT" } },
    { &UITexts::hysteresis, { "HYST", "히스테리시스", "ヒステリシス", "滞后", "HISTÉRESIS", "HYSTÉRÉSIS" } },
    { &UITexts::hold, { "HOLD", "홀드", "ホールド", "保持", "MANTENER", "MAINTENIR" } },
    { &UITexts::release, { "RELEASE", "릴리즈", "リリース", "释放", "LIBERACIÓN", "RELÂCHEMENT" } },
    { &UITexts::sCurve, { "S-CURVE", "S-커브", "S-カーブ", "S曲线", "S-CURVA", "S-COURBE" } },
    { &UITexts::aGain, { "A-GAIN", "A-게인", "A-ゲイン", "A增益", "A-GANANCIA", "A-GAIN" } },
    { &UITexts::ambience, { "AMBIENCE", "앰비언스", "アンビエンス", "环境", "AMBIENTE", "AMBIANCE" } },
    { &UITexts::inputGain, { "INPUT", "입력", "入力", "输入", "ENTRADA", "ENTRÉE" } },
    { &UITexts::outputGain, { "OUTPUT", "출력", "出力", "输出", "SALIDA", "SORTIE" } },
    { &UITexts::detect, { "DETECT", "검출", "検出", "检测", "DETECCIÓN", "DÉTECTION" } },
    { &UITexts::outputMeter, { "OUTPUT", "출력", "出力", "输出", "SALIDA", "SORTIE" } },
    { &UITexts::detectHold, { "HOLD", "홀드", "ホールド", "保持", "MANTENER", "MAINTENIR" } },
    { &UITexts::mini, { "MINI", "미니", "ミニ", "迷你", "MINI", "MINI" } },
    { &UITexts::reverseMode, { "Reverse Mode", "리버스 모드", "リバースモード", "反向模式", "MODO INVERSO", "MODE INVERSE" } },
    { &UITexts::credit, { "Credit", "크레딧", "クレジット", "信用", "CRÉDITO", "CRÉDIT" } },
    { &UITexts::hint, { "HINT", "힌트", "ヒント", "提示", "PISTA", "INDICE" } },
    { &UITexts::freeze, { "FREEZE", "프리즈", "フリーズ", "冻结", "CONGELAR", "GELER" } },
    { &UITexts::basic, { "BASIC", "기본", "基本", "基本", "BÁSICO", "BASIQUE" } },
    { &UITexts::analyzer, { "ANALYZER", "분석기", "アナライザー", "分析器", "ANALIZADOR", "ANALYSEUR" } },
    { &UITexts::sidechain, { "SIDECHAIN", "사이드체인", "サイドチェーン", "侧链", "SIDECHAIN", "SIDECHAIN" } },
    { &UITexts::utility, { "UTILITY", "유틸리티", "ユーティリティ", "工具", "UTILIDAD", "UTILITAIRE" } },
    { &UITexts::reverse, { "REVERSE", "리버스", "リバース", "反向", "REVERSE", "REVERSE" } },
    { &UITexts::bypass, { "BYPASS", "바이패스", "バイパス", "旁路", "BYPASS", "BYPASS" } },
    { &UITexts::advanced, { "ADVANCED", "고급", "アドバンス", "高级", "AVANZADO", "AVANCÉ" } },
    { &UITexts::focus, { "FOCUS", "포커스", "フォーカス", "聚焦", "ENFOQUE", "FOCUS" } },
    { &UITexts::ambienceOff, { "AMBIENCE OFF", "앰비언스 꺼짐", "アンビエンス OFF", "环境 关闭", "AMBIENTE OFF", "AMBIANCE OFF" } },
    { &UITexts::ambienceS, { "AMBIENCE S", "앰비언스 S", "アンビエンス S", "环境 S", "AMBIENTE S", "AMBIANCE S" } },
    { &UITexts::ambienceM, { "AMBIENCE M", "앰비언스 M", "アンビエンス M", "环境 M", "AMBIENTE M", "AMBIANCE M" } },
    { &UITexts::oversample0x, { "OVERSAMPLE 0X", "오버샘플 0X", "オーバーサンプル 0X", "过采样 0X", "SOBREMUESTREO 0X", "SURÉCHANTILLONNAGE 0X" } },
    { &UITexts::oversample2x, { "OVERSAMPLE 2X", "오버샘플 2X", "オーバーサンプル 2X", "过采样 2X", "SOBREMUESTREO 2X", "SURÉCHANTILLONNAGE 2X" } },
    { &UITexts::oversample4x, { "OVERSAMPLE 4X", "오버샘플 4X", "オーバーサンプル 4X", "过采样 4X", "SOBREMUESTREO 4X", "SURÉCHANTILLONNAGE 4X" } },
    { &UITexts::peakLevelOnHold, { "Peak Level on Hold(3000ms)", "홀드 시 피크 레벨(3000ms)", "ホールド時ピークレベル(3000ms)", "保持时峰值电平(3000ms)", "Nivel de Pico en Retención(3000ms)", "Niveau de Pic en Maintien(3000ms)" } },
    { &UITexts::durationOverThreshold, { "Duration over Threshold", "드레숄드 이상 지속 시간", "スレッショルド超過時間", "超过阈值持续时间", "Duración sobre Umbral", "Durée au-dessus du Seuil" } },
    { &UITexts::detectionAndProcessUnit, { "Detection and Process Unit", "검출 및 처리 단위", "検出および処理単位", "检测和处理单位", "Unidad de Detección y Procesamiento", "Unité de Détection et de Traitement" } },
    { &UITexts::save, { "Save", "저장", "保存", "保存", "Guardar", "Sauvegarder" } },
    { &UITexts::deletePreset, { "Delete", "삭제", "削除", "删除", "Eliminar", "Supprimer" } },
    { &UITexts::undo, { "UNDO", "실행 취소", "元に戻す", "撤销", "DESHACER", "ANNULER" } },
    { &UITexts::slotA, { "A", "A", "A", "A", "A", "A" } },
    { &UITexts::slotB, { "B", "B", "B", "B", "B", "B" } },
};

// "{key}" stands for the name of the key held while clicking a knob.
constexpr std::array<const char*, numLanguages> resetHelpTexts {
    "Load the 'Default' preset from the preset menu to reset all parameters,\nor {key}+click a knob to reset individual parameters.",
    "모든 파라미터를 초기화하려면 프리셋 메뉴에서 'Default' 프리셋을 불러오고,\n파라미터 하나를 초기화하려면 노브를 {key}+클릭하세요.",
    "すべてのパラメーターをリセットするには、プリセットメニューから 'Default' プリセットを読み込みます。\n個別のパラメーターをリセットするには、ノブを {key}+クリックします。",
    "从预设菜单加载 'Default' 预设可重置所有参数，\n{key}+单击旋钮可重置单个参数。",
    "Carga el preset 'Default' desde el menú de presets para restablecer todos los parámetros,\no haz {key}+clic en una perilla para restablecer un parámetro.",
    "Chargez le preset 'Default' depuis le menu des presets pour réinitialiser tous les paramètres,\nou faites {key}+clic sur un bouton pour réinitialiser un paramètre.",
};
} // namespace

// Picks the sentence first and puts the key name in afterwards, so each translation can place the
// key where its grammar wants it. With "Alt", the English text reads "or Alt+click a knob".
juce::String resetHelp (int languageIndex, const juce::String& resetKeyName)
{
    // The index is settled before it is used as a subscript, because the array access below does
    // no range check of its own.
    const auto language = isValidLanguageIndex (languageIndex) ? languageIndex : (int) English;
    // The literals hold multi-byte characters, so they are decoded as UTF-8 before the
    // replacement. The marker must stay spelled exactly {key} in every translation, since a
    // variant would be shown to the user as it stands.
    return juce::String::fromUTF8 (resetHelpTexts[(size_t) language]).replace ("{key}", resetKeyName);
}

// Builds a new set on each call, so a caller that changes language has to fetch the captions again
// and apply them.
UITexts getUITexts (int languageIndex)
{
    // The fallback calls this function once more with English. That ends after one step only as
    // long as English itself counts as a valid index.
    if (! isValidLanguageIndex (languageIndex))
        return getUITexts (English);

    // A field that no row names keeps the value it has here, which is how the captions without a
    // row stay empty.
    UITexts texts;
    // For index 4 the knee row writes "RODILLA" and the threshold row "UMBRAL". The order of rows
    // does not matter unless two name the same field, in which case the later one wins.
    for (const auto& row : captionRows)
        texts.*row.field = juce::String::fromUTF8 (row.utf8[(size_t) languageIndex]);

    return texts;
}
} // namespace LanguageManager
