#pragma once
// Reveals the text of the text element on its object character by character, `charsPerSecond`
// of them a second, and colours configured words. While typing it shows the text stripped of the
// characters "<>=#/" and of lower-case Latin letters (so markup does not show half-typed); the end
// shows the full text. `ColorConfigStr` holds rules "word_RRGGBB" separated by ",": every
// occurrence of the word is wrapped in that colour's tag, while typing and at the end.

#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace Vela::Engine {
class Text;
}

class TypewriterEffect : public Vela::Engine::Component {
public:
    static constexpr std::string_view kTypeName = "TypewriterEffect";

    Vela::Engine::Ref<Vela::Engine::Text> mText;
    int charsPerSecond = 10;
    bool isActive = false;
    std::string ColorConfigStr;
    float elapsed = 0;
    std::string words;
    std::string tempstr;
    std::vector<std::string> colorConfigArray;

    // Starts typing the element's current text from the beginning (scripts call it `OnStart`).
    void StartTyping();
    // Ends typing: the full text shows.
    void OnFinish();

    void OnCreate() override;
    void OnEnable() override { StartTyping(); }
    void OnUpdate() override;

    // `t` with every rule's word wrapped in its colour tag.
    std::string Coloured(std::string t) const;

private:
    void Show(std::string t);
};
