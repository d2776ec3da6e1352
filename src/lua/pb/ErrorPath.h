#pragma once
// Where in a message an encode or decode failed: the failing level sets the text, and each level
// it returns through adds its field name or element key, so the path costs nothing until then.

#include <string>
#include <vector>

namespace Vela::LuaPb {

class ErrorPath {
public:
    bool Fail(std::string text) {
        m_text = std::move(text);
        return false;
    }
    // Adds a field name, or an element "[key]", in front of what is there; returns false.
    bool In(std::string part) {
        m_parts.push_back(std::move(part));
        return false;
    }
    // "<type>.<field>[<key>].<field>: <text>"
    std::string Describe(const std::string& typeName) const {
        std::string described = typeName;
        for (auto part = m_parts.rbegin(); part != m_parts.rend(); ++part) {
            if (!part->starts_with('[')) described += '.';
            described += *part;
        }
        return described + ": " + m_text;
    }
    void Reset() {
        m_text.clear();
        m_parts.clear();
    }

private:
    std::string m_text;
    std::vector<std::string> m_parts;  // innermost first
};

}  // namespace Vela::LuaPb
