#pragma once
// Lists, tables and vectors out of configuration text.
//
// Lists are separated by "," (or, when asked and the text has no ",", by "/"); every part is
// trimmed, and empty parts at the end are dropped while empty parts between others stay. Number
// lists convert every part with StrToNumUtil, logging the parts that are not numbers (they count 0).
// Quoted lists take the texts between pairs of double quotes. Tables are rows of such lists, each
// row ended by a "//" comment that runs to the end of its line:
//
//   1,2//first row
//   3,4//second row          ->  (1, 2), (3, 4)

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

namespace Vela::Tool {

class StrToListUtil {
public:
    // `yin`: quoted mode; `xie`: "/" separates when the text has no ",".
    static std::vector<std::string> StrToStrList(std::string_view s, bool yin, bool xie);
    static std::vector<std::int32_t> StrToIntList(std::string_view s, bool xie);
    static std::vector<std::uint64_t> StrToULongList(std::string_view s, bool xie);
    static std::vector<float> StrToFloatList(std::string_view s, bool xie);
    static std::vector<std::string> StrToStrListA(std::string_view s);

    // Splits at every `cut`; every part after the first starts after its first `cut2` (and is empty
    // when it holds none); parts are trimmed, and the ones that were empty at the end are dropped.
    static std::vector<std::string> StrToCodeList(std::string_view s, std::string_view cut,
                                                  std::string_view cut2);
    static std::vector<std::vector<std::int32_t>> StrToIntList2(std::string_view s);
    static std::vector<std::vector<float>> StrToFloatList2(std::string_view s);
    static std::vector<std::vector<std::string>> StrToStrListA2(std::string_view s);

    // The first three numbers of the list as x, y, z; missing ones are 0.
    static glm::vec3 StrToVec3(std::string_view s);
};

}  // namespace Vela::Tool
