/*
 * Cuts configuration text into lists, tables and a vector. Plain lists go through
 * ForEachPlainPart, which yields trimmed parts; NumberList turns these into numbers, with
 * StrToNumUtil as the fallback. Tables first go through StrToCodeList, which strips the row
 * comments, and then each remaining block is read as a list of its own. No state is kept between
 * calls, and the results own their contents.
 */
#include "util/StrToListUtil.h"

#include <algorithm>
#include <optional>

#include "util/NumberForms.h"
#include "util/StrToNumUtil.h"
#include "util/UnicodeText.h"

namespace Vela::Tool {

namespace {

// Calls `take(part)` for every trimmed part of a plain list, holding back empty parts until a
// non-empty one follows, so that the empty parts at the end never reach `take`.
template <class Take>
void ForEachPlainPart(std::string_view s, bool xie, Take&& take) {
    char separator = ',';
    // One "," anywhere rules out "/": "1/2" gives "1" and "2", but "1/2,3" gives "1/2" and "3".
    if (xie && s.find(',') == std::string_view::npos) separator = '/';
    size_t heldEmpty = 0;
    size_t start = 0;
    while (true) {
        const size_t end = s.find(separator, start);
        const std::string_view part = TrimWhiteSpace(
            s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (part.empty()) {
            ++heldEmpty;
        } else {
            // A non-empty part shows that the held ones lie in the middle, so they go out before
            // it to keep positions right. "a,,b,," gives "a", "", "b"; the last two are still held
            // when the loop ends and are lost.
            for (; heldEmpty > 0; --heldEmpty) take(std::string_view());
            take(part);
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

// Parts come trimmed; one that is not a number goes through StrToNumUtil for its 0 and its log.
template <class T, class Parse, class Fallback>
std::vector<T> NumberList(std::string_view s, bool xie, Parse&& parse, Fallback&& fallback) {
    std::vector<T> list;
    ForEachPlainPart(s, xie, [&](std::string_view part) {
        // The fallback parses the part again, fails the same way, logs it and returns 0. A bad
        // part therefore keeps its position: "1,x,3" and "1,,3" both give 1, 0, 3.
        if (const std::optional<T> value = parse(part))
            list.push_back(*value);
        else
            list.push_back(fallback(part));
    });
    return list;
}

template <class Row, class Convert>
std::vector<Row> Table(std::string_view s, Convert&& convert) {
    std::vector<Row> rows;
    // An empty block between others still makes a row, so "1//a\n//b\n2//c" gives (1), (), (2).
    for (const std::string& block : StrToListUtil::StrToCodeList(s, "//", "\n"))
        rows.push_back(convert(block));
    return rows;
}

}  // namespace

std::vector<std::string> StrToListUtil::StrToStrList(std::string_view s, bool yin, bool xie) {
    std::vector<std::string> list;
    if (!yin) {
        ForEachPlainPart(s, xie, [&](std::string_view part) { list.emplace_back(part); });
        return list;
    }
    // Quoted mode on a text with no quotes takes the whole text as one element, commas included
    // and untrimmed; an empty text gives no element.
    if (s.find('"') == std::string_view::npos) {
        if (!s.empty()) list.emplace_back(s);
        return list;
    }
    // The texts between pairs of quotes are the parts at odd positions of the split.
    size_t heldEmpty = 0;
    size_t start = 0;
    for (size_t index = 0;; ++index) {
        const size_t end = s.find('"', start);
        // Splitting "a","b" at its quotes gives an empty text, a, the comma, b and an empty text,
        // so positions 1 and 3 are the contents. When the last quote is not closed, the text from
        // it to the end still counts as a part.
        if (index % 2 == 1) {
            const std::string_view part = TrimWhiteSpace(
                s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
            if (part.empty()) {
                ++heldEmpty;
            } else {
                for (; heldEmpty > 0; --heldEmpty) list.emplace_back();
                list.emplace_back(part);
            }
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return list;
}

std::vector<std::int32_t> StrToListUtil::StrToIntList(std::string_view s, bool xie) {
    return NumberList<std::int32_t>(s, xie, ParseInt32,
                                    [](std::string_view part) { return StrToNumUtil::StrToInt(part); });
}

std::vector<std::uint64_t> StrToListUtil::StrToULongList(std::string_view s, bool xie) {
    return NumberList<std::uint64_t>(s, xie, ParseUInt64,
                                     [](std::string_view part) { return StrToNumUtil::StrToULong(part); });
}

std::vector<float> StrToListUtil::StrToFloatList(std::string_view s, bool xie) {
    return NumberList<float>(s, xie, ParseFloat,
                             [](std::string_view part) { return StrToNumUtil::StrToFloat(part); });
}

std::vector<std::string> StrToListUtil::StrToStrListA(std::string_view s) {
    return StrToStrList(s, true, false);
}

std::vector<std::string> StrToListUtil::StrToCodeList(std::string_view s, std::string_view cut,
                                                      std::string_view cut2) {
    std::vector<std::string> parts;
    std::vector<bool> emptyBeforeTrim;
    size_t start = 0;
    // The first part has no comment in front of it and is taken whole. With "//" and a line feed
    // as cuts, "1,2//a\n3,4//b" splits into "1,2", "a\n3,4" and "b"; the second shrinks to "3,4",
    // the third has no line end and becomes empty.
    for (bool first = true;; first = false) {
        // An empty cut would match everywhere: the text is then one part.
        const size_t end = cut.empty() ? std::string_view::npos : s.find(cut, start);
        std::string_view part =
            s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!first) {
            const size_t lineEnd = part.find(cut2);
            part =
                lineEnd == std::string_view::npos ? std::string_view() : part.substr(lineEnd + cut2.size());
        }
        // Noted before trimming because only parts with no characters at all are dropped at the
        // end. A last part of mere spaces stays, as an empty text, and gives a table an extra
        // empty row.
        emptyBeforeTrim.push_back(part.empty());
        parts.emplace_back(TrimWhiteSpace(part));
        if (end == std::string_view::npos) break;
        start = end + cut.size();
    }
    while (!parts.empty() && emptyBeforeTrim[parts.size() - 1]) parts.pop_back();
    return parts;
}

std::vector<std::vector<std::int32_t>> StrToListUtil::StrToIntList2(std::string_view s) {
    return Table<std::vector<std::int32_t>>(
        s, [](const std::string& block) { return StrToIntList(block, false); });
}

std::vector<std::vector<float>> StrToListUtil::StrToFloatList2(std::string_view s) {
    return Table<std::vector<float>>(s,
                                     [](const std::string& block) { return StrToFloatList(block, false); });
}

std::vector<std::vector<std::string>> StrToListUtil::StrToStrListA2(std::string_view s) {
    // The table is cut into blocks before quotes are looked at, so a "//" inside quotes also ends
    // the row.
    return Table<std::vector<std::string>>(s, [](const std::string& block) { return StrToStrListA(block); });
}

glm::vec3 StrToListUtil::StrToVec3(std::string_view s) {
    // The whole list is converted, so a bad fourth part is still logged though only three numbers
    // are used. "1,2" gives (1, 2, 0).
    const std::vector<float> numbers = StrToFloatList(s, false);
    glm::vec3 v(0.0f);
    for (size_t i = 0; i < numbers.size() && i < 3; ++i) v[static_cast<glm::length_t>(i)] = numbers[i];
    return v;
}

}  // namespace Vela::Tool
