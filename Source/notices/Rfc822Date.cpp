/*
 * Converts an RFC 822 style date into a juce::Time, or returns nothing as soon as a part fails its
 * check. parseRfc822Date strips an optional day name, splits the rest into day, month, year, clock
 * and zone, and validates them in an order where later checks rely on earlier ones. The pieces are
 * then combined arithmetically into UTC seconds, so the machine's own time zone plays no part.
 */
#include "notices/Rfc822Date.h"

namespace quillmarsh::notices
{
namespace
{
constexpr const char* dayNames[] = { "mon", "tue", "wed", "thu", "fri", "sat", "sun" };
constexpr const char* monthNames[] = { "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec" };

struct NamedZone
{
    const char* name;
    int offsetMinutes;
};

constexpr NamedZone namedZones[] = {
    { "ut", 0 }, { "gmt", 0 }, { "utc", 0 }, { "z", 0 },
    { "est", -300 }, { "edt", -240 }, { "cst", -360 }, { "cdt", -300 },
    { "mst", -420 }, { "mdt", -360 }, { "pst", -480 }, { "pdt", -420 },
};

// Index of a lower-case name in a table, or -1.
template <size_t n>
int indexIn (const char* const (&names)[n], const juce::String& name)
{
    for (size_t i = 0; i < n; ++i)
        if (name == names[i])
            return (int) i;
    return -1;
}

bool isDigits (const juce::String& s, int minLength, int maxLength)
{
    return s.length() >= minLength && s.length() <= maxLength && s.containsOnly ("0123456789");
}

bool isLeapYear (int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth (int year, int month)
{
    constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // The month must be 1 to 12, as it indexes the table; the caller has already turned unknown
    // names away.
    return month == 2 && isLeapYear (year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
juce::int64 daysFromCivil (int year, int month, int day)
{
    // Years are counted from March, which puts the leap day at the end: January and February
    // belong to the year before. For 1970-01-01, y is 1969, era 4, yearOfEra 369 and dayOfYear
    // 306, so dayOfEra is 135080 and the result 584388 + 135080 - 719468 = 0.
    const int y = year - (month <= 2 ? 1 : 0);
    // Division truncates toward zero, so the shift by 399 makes a negative y round down and keeps
    // yearOfEra within 0 to 399.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return (juce::int64) era * 146097 + dayOfEra - 719468;
}

std::optional<int> zoneOffsetMinutes (const juce::String& zone)
{
    for (const auto& z : namedZones)
        if (zone.equalsIgnoreCase (z.name))
            return z.offsetMinutes;

    if ((zone.startsWithChar ('+') || zone.startsWithChar ('-')) && isDigits (zone.substring (1), 4, 4))
    {
        // "-0530" splits into 5 and 30 and gives -330 minutes.
        const int hours = zone.substring (1, 3).getIntValue();
        const int minutes = zone.substring (3, 5).getIntValue();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        return (zone.startsWithChar ('-') ? -1 : 1) * (hours * 60 + minutes);
    }
    return std::nullopt;
}
} // namespace

std::optional<juce::Time> parseRfc822Date (const juce::String& text)
{
    auto rest = text.trim();
    if (const auto comma = rest.indexOfChar (','); comma >= 0)
    {
        const auto dayName = rest.substring (0, comma).trim().toLowerCase();
        // The name only has to be one of the seven; it is not compared with the date.
        if (indexIn (dayNames, dayName) < 0)
            return std::nullopt;
        rest = rest.substring (comma + 1);
    }

    juce::StringArray parts;
    parts.addTokens (rest, " \t", {});
    parts.removeEmptyStrings();
    // The zone is required, so a date without one is rejected.
    if (parts.size() != 5)
        return std::nullopt;

    const auto& dayText = parts[0];
    const auto monthText = parts[1].toLowerCase();
    const auto& yearText = parts[2];
    if (! isDigits (dayText, 1, 2) || ! isDigits (yearText, 2, 4))
        return std::nullopt;

    // An unknown name gives -1, which becomes 0 here; known months run from 1 to 12.
    const int month = indexIn (monthNames, monthText) + 1;
    if (month == 0)
        return std::nullopt;

    // 49 becomes 2049, 50 becomes 1950 and 103 becomes 2003. This comes before the day check
    // because 29 February depends on the full year.
    int year = yearText.getIntValue();
    if (yearText.length() == 2)
        year += year < 50 ? 2000 : 1900;
    else if (yearText.length() == 3)
        year += 1900;

    const int day = dayText.getIntValue();
    if (day < 1 || day > daysInMonth (year, month))
        return std::nullopt;

    juce::StringArray clock;
    clock.addTokens (parts[3], ":", {});
    if (clock.size() < 2 || clock.size() > 3)
        return std::nullopt;
    for (const auto& field : clock)
        if (! isDigits (field, 2, 2))
            return std::nullopt;

    const int hour = clock[0].getIntValue();
    const int minute = clock[1].getIntValue();
    const int second = clock.size() == 3 ? clock[2].getIntValue() : 0;
    // A leap second of 60 is accepted and lands on the first second of the next minute.
    if (hour > 23 || minute > 59 || second > 60)
        return std::nullopt;

    const auto offset = zoneOffsetMinutes (parts[4]);
    if (! offset.has_value())
        return std::nullopt;

    // The offset is subtracted to reach UTC: 12:00 +0200 is 10:00. The 64-bit day count keeps the
    // sum from overflowing an int.
    const auto seconds = daysFromCivil (year, month, day) * 86400 + hour * 3600 + minute * 60 + second - *offset * 60;
    return juce::Time (seconds * 1000);
}
} // namespace quillmarsh::notices
