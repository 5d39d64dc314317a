// The messages of files that were not written, in the six languages, one row per message.

#include "settings/LanguageManager.h"

namespace LanguageManager
{
namespace
{
// Ties one message's target field to its texts in all languages. Keeping the translations side by
// side makes a gap easy to spot, and the member pointer lets a single loop in getFileMessageTexts
// fill any field without code per message.
struct MessageRow
{
    // A pointer to a member rather than to a string: it says which field to fill and is combined
    // with a particular record only inside the loop. A renamed or removed field therefore stops
    // the build here, but a new field without a row compiles and stays empty.
    juce::String FileMessageTexts::* field;
    // The position is the language index, so the order must match LanguageIndex. Too many texts in
    // a row fail to compile, but too few leave null pointers at the end without an error. These
    // are plain char literals, so the compiler's execution character set has to be UTF-8 for the
    // later conversion to read them correctly.
    std::array<const char*, numLanguages> utf8; // English, Korean, Japanese, Chinese, Spanish, French
};

// "Save as..." stays as the preset menu shows it in every language. The message dialog does not
// wrap: each line is broken where it still fits the dialog's width.
constexpr MessageRow messageRows[] = {
    { &FileMessageTexts::presetReadOnly,
      { "Failed to save preset: the preset file is read-only.\n\nIt was kept as it was. To save these settings, use\n"
        "'Save as...' with another name, or make the file\nwritable first.",
        "프리셋을 저장하지 못했습니다: 프리셋 파일이 읽기 전용입니다.\n\n파일은 그대로 유지되었습니다. 'Save as...'로\n"
        "다른 이름으로 저장하거나, 먼저 파일을 쓰기 가능하게\n바꾸세요.",
        "プリセットを保存できませんでした：\nプリセットファイルは読み取り専用です。\n\nファイルはそのまま残っています。"
        "「Save as...」で\n別の名前で保存するか、先にファイルを\n書き込み可能にしてください。",
        "无法保存预设：预设文件为只读。\n\n文件保持不变。请使用“Save as...”以其他名称保存，\n或先将文件设为可写。",
        "No se pudo guardar el preset: el archivo del preset\nes de solo lectura.\n\nSe ha conservado tal como estaba. "
        "Guárdelo con otro\nnombre mediante 'Save as...' o permita primero la\nescritura en el archivo.",
        "Impossible d'enregistrer le preset : le fichier du\npreset est en lecture seule.\n\nIl a été conservé tel quel. "
        "Enregistrez-le sous un\nautre nom avec « Save as... », ou rendez d'abord le\nfichier modifiable." } },
    { &FileMessageTexts::factoryPresetsWritten,
      { "Only %written% of %total% factory presets were written.",
        "팩토리 프리셋 %total%개 중 %written%개만 저장되었습니다.",
        "ファクトリープリセット%total%個のうち、書き込めたのは%written%個だけです。",
        "%total% 个出厂预设中仅写入了 %written% 个。",
        "Solo se escribieron %written% de %total% presets de fábrica.",
        "Seuls %written% presets d'usine sur %total% ont été écrits." } },
    { &FileMessageTexts::factoryDiskFull,
      { "The disk is full. Free some space on the disk, then restore the factory presets again.",
        "디스크가 가득 찼습니다. 디스크 공간을 확보한 뒤 팩토리 프리셋을 다시 복원하세요.",
        "ディスクがいっぱいです。ディスクの空き容量を確保してから、ファクトリープリセットをもう一度復元してください。",
        "磁盘已满。请释放磁盘空间，然后再次恢复出厂预设。",
        "El disco está lleno. Libere espacio en el disco y vuelva a restaurar los presets de fábrica.",
        "Le disque est plein. Libérez de l'espace sur le disque, puis restaurez à nouveau les presets d'usine." } },
    { &FileMessageTexts::presetGoneElsewhere,
      { "Preset not found: %name%\n\nAnother program renamed, overwrote or deleted its file.\nIt has been removed from the list.",
        "프리셋을 찾을 수 없습니다: %name%\n\n다른 프로그램이 파일의 이름을 바꾸거나, 덮어쓰거나,\n삭제했습니다. 목록에서 제거했습니다.",
        "プリセットが見つかりません：%name%\n\n別のプログラムがファイルの名前を変更、上書き、\nまたは削除しました。一覧から削除しました。",
        "找不到预设：%name%\n\n另一个程序已将其文件重命名、覆盖或删除。\n已从列表中移除。",
        "No se encontró el preset: %name%\n\nOtro programa cambió el nombre de su archivo, lo\nsobrescribió o lo eliminó. Se ha quitado de la lista.",
        "Preset introuvable : %name%\n\nUn autre programme a renommé, écrasé ou supprimé\nson fichier. Il a été retiré de la liste." } },
    { &FileMessageTexts::nameInSeveralFiles,
      { "(stored in %count% files)", "(%count%개 파일에 저장됨)", "（%count%個のファイルに保存）", "（保存在 %count% 个文件中）",
        "(guardado en %count% archivos)", "(enregistré dans %count% fichiers)" } },
};
} // namespace

// Returns the texts with their %name%, %count%, %written% and %total% markers still in place, for
// the caller to fill in. The markers have to be replaced by name and not by position, because the
// order differs between languages: English puts %written% before %total%, while Korean, Japanese
// and Chinese put %total% first.
FileMessageTexts getFileMessageTexts (int languageIndex)
{
    // This has to come before the array access below, which does no range check of its own. An
    // invalid index restarts the call with English, which is valid, so it recurses only once.
    if (! isValidLanguageIndex (languageIndex))
        return getFileMessageTexts (English);

    // The fields start empty and the five rows of the table cover all five of them, so none is
    // left empty for a valid language.
    FileMessageTexts texts;
    // Takes one column of the table: for index 3 the row of factoryPresetsWritten supplies
    // utf8[3], the Chinese text, and stores it in that field of texts. The cast to size_t is sound
    // only because the index is known to be 0 to 5 here; a -1 would turn into a huge offset.
    for (const auto& row : messageRows)
        texts.*row.field = juce::String::fromUTF8 (row.utf8[(size_t) languageIndex]);

    return texts;
}
} // namespace LanguageManager
