#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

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
} // namespace quillmarsh::test::font_tables
