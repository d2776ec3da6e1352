#pragma once
// The word filter behind the name and chat checks: each blocked word found in a text (ASCII
// letters compared without case) has its characters replaced by "*", one per character.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace Vela::DevServer {

class WordFilter {
public:
    // A few words, so that the sample has something to find.
    static WordFilter Sample();
    // One word a line (UTF-8, without control characters, at most 64 bytes); empty lines and
    // lines starting with "#" are skipped. At most 1 MiB and 10000 words.
    static Engine::Result<WordFilter> FromFile(const std::string& path);

    explicit WordFilter(std::vector<std::string> words);

    // The text with every blocked word starred; equal to `text` when it holds none.
    std::string Filter(std::string_view text) const;

private:
    std::vector<std::string> m_words;  // ASCII letters lower-cased
};

}  // namespace Vela::DevServer
