/*
 * Loads a list of blocked words and stars them in texts. FromFile checks each line and passes the
 * words to the constructor, which lowers their ASCII letters; Filter lowers a copy of the text in
 * the same way, so both sides compare byte for byte. The word list does not change after
 * construction.
 */
#include "devserver/WordFilter.h"

#include <fstream>
#include <iterator>

#include "devserver/PlayerText.h"
#include "engine/core/LogText.h"

namespace Vela::DevServer {

namespace {

constexpr std::size_t kMaxFileBytes = 1024 * 1024;
constexpr std::size_t kMaxWords = 10000;
constexpr std::size_t kMaxWordBytes = 64;

std::string LowerAscii(std::string_view text) {
    std::string lowered(text);
    // Bytes of multi-byte UTF-8 characters lie outside A to Z, so they pass through unchanged.
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

bool ContinuationByte(char c) {
    // UTF-8 continuation bytes have the bit form 10xxxxxx: 0xAC gives 0x80 here, while the lead
    // byte 0xE7 gives 0xC0.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

WordFilter WordFilter::Sample() {
    return WordFilter({"badword", "damn", "idiot", "笨蛋", "傻瓜"});
}

Engine::Result<WordFilter> WordFilter::FromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Engine::Failure{"cannot read the word list " + Engine::QuotedForLog(path)};
    std::string content;
    // One byte more than the limit is asked for, which tells a file that is too large from one of
    // exactly 1 MiB without reading the rest.
    content.resize(kMaxFileBytes + 1);
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<std::size_t>(in.gcount()));
    if (content.size() > kMaxFileBytes)
        return Engine::Failure{"the word list " + Engine::QuotedForLog(path) + " is larger than 1 MiB"};
    std::vector<std::string> words;
    std::size_t lineNumber = 0;
    for (std::size_t at = 0; at < content.size();) {
        std::size_t end = content.find('\n', at);
        // The last line may lack a newline; `at` then lands past the end and the loop stops.
        if (end == std::string::npos) end = content.size();
        std::string_view line(content.data() + at, end - at);
        at = end + 1;
        // Counted before blank lines and comments are skipped, so the number in an error is the
        // line's place in the file.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (std::string fault = CheckPlayerText(line, kMaxWordBytes); !fault.empty())
            return Engine::Failure{"the word list " + Engine::QuotedForLog(path) + ", line " +
                                   std::to_string(lineNumber) + ": the word " + fault};
        if (words.size() == kMaxWords)
            return Engine::Failure{"the word list " + Engine::QuotedForLog(path) +
                                   " holds more than 10000 words"};
        words.emplace_back(line);
    }
    return WordFilter(std::move(words));
}

WordFilter::WordFilter(std::vector<std::string> words) {
    for (std::string& word : words)
        if (!word.empty()) m_words.push_back(LowerAscii(word));
}

std::string WordFilter::Filter(std::string_view text) const {
    // Lower-casing ASCII keeps every byte where it was, so a match marks the original's bytes.
    const std::string lowered = LowerAscii(text);
    std::vector<bool> blocked(text.size(), false);
    for (const std::string& word : m_words)
        for (std::size_t at = lowered.find(word); at != std::string::npos; at = lowered.find(word, at + 1))
            // A match must start and end on character boundaries (the text is valid UTF-8).
            if (!ContinuationByte(text[at]) &&
                (at + word.size() == text.size() || !ContinuationByte(text[at + word.size()])))
                for (std::size_t i = at; i < at + word.size(); ++i) blocked[i] = true;
    std::string filtered;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the first byte of a blocked character writes a star and its other bytes are
        // dropped, so the six bytes of "笨蛋" become "**".
        if (!blocked[i])
            filtered += text[i];
        else if (!ContinuationByte(text[i]))
            filtered += '*';
    }
    return filtered;
}

}  // namespace Vela::DevServer
