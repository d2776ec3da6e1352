/*
 * Shows a growing prefix of a stripped copy of the text, then the full original. StartTyping takes
 * the element's text, blanks the element and prepares the stripped string and the colour rules.
 * OnUpdate works out the visible length from the elapsed time and calls OnFinish once it covers
 * the stripped string. Both show their text through Show, which applies the colour rules.
 */
#include "ui/text/TypewriterEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"

using namespace Vela::Engine;

namespace {

bool Stripped(char c) {
    return c == '<' || c == '>' || c == '=' || c == '#' || c == '/' || (c >= 'a' && c <= 'z');
}

// The first `n` code points of `text` (a continuation byte belongs to the character before it).
std::string_view FirstCharacters(std::string_view text, std::size_t n) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // Cuts where the next character begins, so a multi-byte character stays whole: two
        // characters of "é1a" are three bytes.
        if (characters++ == n) return text.substr(0, i);
    }
    return text;
}

std::size_t CharacterCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

void TypewriterEffect::OnCreate() {
    mText = Owner().GetComponent<Text>();
    if (mText) mText->SetText("");
    isActive = true;
    charsPerSecond = std::max(1, charsPerSecond);
}

void TypewriterEffect::StartTyping() {
    isActive = true;
    elapsed = 0;
    if (!mText) return;
    words = mText->text;
    mText->SetText("");
    tempstr.clear();
    // Going byte by byte is enough: the stripped characters are ASCII, and no byte of a multi-byte
    // character matches them.
    for (char c : words)
        if (!Stripped(c)) tempstr.push_back(c);
    colorConfigArray.clear();
    // An empty string still gives one empty rule, which Coloured skips.
    for (std::size_t start = 0;;) {
        const std::size_t comma = ColorConfigStr.find(',', start);
        colorConfigArray.push_back(
            ColorConfigStr.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

void TypewriterEffect::OnFinish() {
    isActive = false;
    Show(words);
}

void TypewriterEffect::OnUpdate() {
    if (!isActive) return;
    try {
        // A speed set below one after creation would type nothing (or go backwards).
        const double shown = std::max(0.0, std::trunc(double(charsPerSecond) * double(elapsed)));
        // At 10 characters a second, 0.37 s shows 3.
        if (shown < double(CharacterCount(tempstr))) {
            Show(std::string(FirstCharacters(tempstr, std::size_t(shown))));
            // Time is added after showing, so the first update after StartTyping shows no
            // characters.
            elapsed += float(Owner().GetEngine().DeltaTime());
        } else {
            OnFinish();
        }
    } catch (const std::exception& e) {
        Log::Error(std::string("typewriter on ") + Owner().Path() + " stopped: " + e.what());
        OnFinish();
    }
}

std::string TypewriterEffect::Coloured(std::string t) const {
    // Rules apply in list order, each to the result of the one before.
    for (const std::string& rule : colorConfigArray) {
        const std::size_t underscore = rule.find('_');
        // An empty word would match at every position without moving on, and the loop below would
        // not end.
        if (underscore == std::string::npos || underscore == 0) continue;
        const std::string word = rule.substr(0, underscore);
        std::string colour = rule.substr(underscore + 1);
        // Drops whatever follows a second underscore: "HP_FF0000_x" gives the word HP and the
        // colour FF0000.
        colour = colour.substr(0, colour.find('_'));
        const std::string wrapped = "<color=#" + colour + ">" + word + "</color>";
        // One pass: the inserted tag is not searched again.
        std::string out;
        for (std::size_t at = 0;;) {
            const std::size_t found = t.find(word, at);
            out.append(t, at, found == std::string::npos ? std::string::npos : found - at);
            if (found == std::string::npos) break;
            out += wrapped;
            at = found + word.size();
        }
        t = std::move(out);
    }
    return t;
}

void TypewriterEffect::Show(std::string t) {
    if (mText) mText->SetText(Coloured(std::move(t)));
}
