#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillmarsh::test::font_tables
{
// Tables of a TrueType or OpenType font file (not a collection) by tag, and back.
constexpr std::size_t offsetTableSize = 12, tableRecordSize = 16;

[[nodiscard]] inline std::uint32_t readU32 (const std::string& bytes, std::size_t at)
{
    return (std::uint32_t) (std::uint8_t) bytes[at] << 24 | (std::uint32_t) (std::uint8_t) bytes[at + 1] << 16
           | (std::uint32_t) (std::uint8_t) bytes[at + 2] << 8 | (std::uint32_t) (std::uint8_t) bytes[at + 3];
}

inline void appendU16 (std::string& bytes, unsigned value)
{
    bytes += (char) ((value >> 8) & 0xff);
    bytes += (char) (value & 0xff);
}

inline void appendU32 (std::string& bytes, std::uint32_t value)
{
    appendU16 (bytes, value >> 16);
    appendU16 (bytes, value & 0xffff);
}

struct Font
{
    std::uint32_t version = 0;
    std::map<std::string, std::string> tables;
};

// Nothing for bytes that are not one font with a whole table directory.
[[nodiscard]] inline std::optional<Font> readFont (const std::string& bytes)
{
    if (bytes.size() < offsetTableSize)
        return std::nullopt;
    Font font;
    font.version = readU32 (bytes, 0);
    const auto count = (std::size_t) (readU32 (bytes, 4) >> 16);
    if (bytes.size() < offsetTableSize + count * tableRecordSize)
        return std::nullopt;
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto record = offsetTableSize + i * tableRecordSize;
        const auto offset = (std::size_t) readU32 (bytes, record + 8), length = (std::size_t) readU32 (bytes, record + 12);
        if (offset > bytes.size() || length > bytes.size() - offset)
            return std::nullopt;
        font.tables[bytes.substr (record, 4)] = bytes.substr (offset, length);
    }
    return font;
}

// The file: the directory in tag order, each table at a 4-byte boundary with its checksum.
[[nodiscard]] inline std::string writeFont (const Font& font)
{
    const auto count = (unsigned) font.tables.size();
    unsigned power = 1, log2 = 0;
    while (power * 2 <= count)
        power *= 2, ++log2;
    std::string head;
    appendU32 (head, font.version);
    appendU16 (head, count);
    appendU16 (head, power * 16);
    appendU16 (head, log2);
    appendU16 (head, count * 16 - power * 16);

    std::string body;
    auto offset = offsetTableSize + count * tableRecordSize;
    for (const auto& [tag, table] : font.tables)
    {
        auto padded = table;
        padded.resize ((padded.size() + 3) / 4 * 4, '\0');
        std::uint32_t sum = 0;
        for (std::size_t at = 0; at < padded.size(); at += 4)
            sum += readU32 (padded, at);
        head += tag;
        appendU32 (head, sum);
        appendU32 (head, (std::uint32_t) offset);
        appendU32 (head, (std::uint32_t) table.size());
        body += padded;
        offset += padded.size();
    }
    return head + body;
}

// A 'kern' table of the given size (at least its first subtable's) that says it has 65,535
// subtables: the first subtable of the table given (a font's own, so that FreeType still reads
// the face's pairs), then subtables of 6 bytes each, every one overlapping the next, whose pair
// count, read where the next one starts, is 65,535. FreeType stops at the first short one; a
// reader that walks them all lists some (size / 6)² / 2 pairs.
[[nodiscard]] inline std::string overlappingKernTable (const std::string& kern, std::size_t size)
{
    constexpr std::size_t headerSize = 4, subtableHeaderSize = 6, unitSize = 6;
    std::string table;
    appendU16 (table, 0);
    appendU16 (table, 0xffff);
    if (kern.size() >= headerSize + subtableHeaderSize)
    {
        const auto firstLength = std::min ((std::size_t) (readU32 (kern, headerSize) & 0xffff), kern.size() - headerSize);
        table += kern.substr (headerSize, firstLength);
    }
    while (table.size() + unitSize <= size)
    {
        appendU16 (table, 0xffff); // version, and the pair count of the subtable before
        appendU16 (table, unitSize);
        appendU16 (table, 0x0001); // horizontal, format 0
    }
    return table;
}

// A 'kern' subtable of format 0 listing the pairs (left glyph, right glyph, value) in the order
// given, with its coverage (1: horizontal, values added) and its pair count (that of the pairs
// when negative).
struct KernPair
{
    unsigned left, right;
    int value;
};

[[nodiscard]] inline std::string kernSubtable (const std::vector<KernPair>& pairs, unsigned coverage = 0x0001, int count = -1)
{
    constexpr unsigned subtableHeaderSize = 14, pairSize = 6;
    std::string subtable;
    appendU16 (subtable, 0);
    appendU16 (subtable, (unsigned) (subtableHeaderSize + pairSize * pairs.size()) & 0xffff);
    appendU16 (subtable, coverage);
    appendU16 (subtable, count < 0 ? (unsigned) pairs.size() : (unsigned) count);
    for (int i = 0; i < 3; ++i)
        appendU16 (subtable, 0); // the binary search fields, which readers recompute
    for (const auto& p : pairs)
    {
        appendU16 (subtable, p.left);
        appendU16 (subtable, p.right);
        appendU16 (subtable, (unsigned) p.value & 0xffff);
    }
    return subtable;
}

// A 'kern' table (version 0) of the subtables, saying it has that many (as many as given when negative).
[[nodiscard]] inline std::string kernTable (const std::vector<std::string>& subtables, int count = -1)
{
    std::string table;
    appendU16 (table, 0);
    appendU16 (table, count < 0 ? (unsigned) subtables.size() : (unsigned) count);
    for (const auto& s : subtables)
        table += s;
    return table;
}

// A small TrueType font: a square glyph for each character given (glyph 1 onwards, after an empty
// .notdef), 1,000 units to the em, with the 'kern' table given (none when empty).
[[nodiscard]] inline std::string smallFont (const std::u16string& characters, const std::string& kern)
{
    constexpr unsigned unitsPerEm = 1000, advance = 600, side = 500;
    constexpr int ascender = 800, descender = -200;
    const auto glyphs = (unsigned) characters.size() + 1;
    Font font;
    font.version = 0x00010000;

    auto& head = font.tables["head"];
    appendU32 (head, 0x00010000);
    appendU32 (head, 0x00010000);
    appendU32 (head, 0);          // checksum adjustment
    appendU32 (head, 0x5F0F3CF5); // magic number
    appendU16 (head, 0);
    appendU16 (head, unitsPerEm);
    for (int i = 0; i < 4; ++i)
        appendU32 (head, 0); // created, modified
    for (const auto v : { 0u, 0u, side, side })
        appendU16 (head, v);
    for (const auto v : { 0u, 8u, 2u, 0u, 0u }) // style, smallest size, direction, short offsets, format
        appendU16 (head, v);

    auto& hhea = font.tables["hhea"];
    appendU32 (hhea, 0x00010000);
    for (const auto v : { (unsigned) ascender, (unsigned) descender & 0xffff, 0u, advance, 0u, 0u, side, 1u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, glyphs })
        appendU16 (hhea, v);

    auto& maxp = font.tables["maxp"];
    appendU32 (maxp, 0x00010000);
    for (const auto v : { glyphs, 4u, 1u, 0u, 0u, 2u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u })
        appendU16 (maxp, v);

    auto& hmtx = font.tables["hmtx"];
    auto& glyf = font.tables["glyf"];
    auto& loca = font.tables["loca"];
    for (unsigned g = 0; g < glyphs; ++g)
    {
        appendU16 (hmtx, advance);
        appendU16 (hmtx, 0);
        appendU16 (loca, (unsigned) glyf.size() / 2);
        if (g == 0)
            continue;
        // One contour: four points on the curve (flag 1), each a 16-bit step from the one before.
        for (const auto v : { 1u, 0u, 0u, side, side, 3u, 0u })
            appendU16 (glyf, v);
        glyf += std::string (4, '\x01');
        for (const auto v : { 0u, side, 0u, (unsigned) -(int) side & 0xffff, 0u, 0u, side, 0u })
            appendU16 (glyf, v);
    }
    appendU16 (loca, (unsigned) glyf.size() / 2);

    // Format 4 of the Unicode map: one segment per character and the closing one.
    auto& cmap = font.tables["cmap"];
    std::vector<std::pair<unsigned, unsigned>> byCode;
    for (unsigned g = 1; g < glyphs; ++g)
        byCode.emplace_back ((unsigned) characters[g - 1], g);
    std::sort (byCode.begin(), byCode.end());
    const auto segments = (unsigned) byCode.size() + 1;
    appendU16 (cmap, 0);
    appendU16 (cmap, 1);
    appendU16 (cmap, 3);
    appendU16 (cmap, 1);
    appendU32 (cmap, 12);
    appendU16 (cmap, 4);
    appendU16 (cmap, 16 + 8 * segments);
    appendU16 (cmap, 0);
    unsigned power = 1, log2 = 0;
    while (power * 2 <= segments)
        power *= 2, ++log2;
    for (const auto v : { segments * 2, power * 2, log2, segments * 2 - power * 2 })
        appendU16 (cmap, v);
    for (const auto& [code, glyph] : byCode)
        appendU16 (cmap, code);
    appendU16 (cmap, 0xffff);
    appendU16 (cmap, 0);
    for (const auto& [code, glyph] : byCode)
        appendU16 (cmap, code);
    appendU16 (cmap, 0xffff);
    for (const auto& [code, glyph] : byCode)
        appendU16 (cmap, (glyph - code) & 0xffff);
    appendU16 (cmap, 1);
    for (unsigned i = 0; i < segments; ++i)
        appendU16 (cmap, 0);

    if (! kern.empty())
        font.tables["kern"] = kern;
    return writeFont (font);
}
} // namespace quillmarsh::test::font_tables
