#pragma once
// Assets that hold what their file holds: a text, an object template, a font file, a shader name.

#include <memory>
#include <string>

#include "engine/core/Asset.h"
#include "engine/core/ObjectTemplate.h"

namespace Vela::Engine {

// A text or binary file of the assets (scripts, configuration, tables).
class TextAsset : public Asset {
public:
    static constexpr std::string_view kTypeName = "TextAsset";
    TextAsset(std::string bytes, std::string name) : Asset(std::move(name)), m_bytes(std::move(bytes)) {}
    const std::string& Text() const { return m_bytes; }
    std::size_t Size() const { return m_bytes.size(); }

private:
    std::string m_bytes;
};

// An object template as an asset: instantiating it makes the scene objects.
class TemplateAsset : public Asset {
public:
    static constexpr std::string_view kTypeName = "TemplateAsset";
    TemplateAsset(std::shared_ptr<const ObjectTemplate> asset, std::string name)
        : Asset(std::move(name)), m_template(std::move(asset)) {}
    const std::shared_ptr<const ObjectTemplate>& Template() const { return m_template; }

private:
    std::shared_ptr<const ObjectTemplate> m_template;
};

// A font file (TrueType or OpenType) as shipped.
class FontAsset : public Asset {
public:
    static constexpr std::string_view kTypeName = "FontAsset";
    FontAsset(std::string bytes, std::string name) : Asset(std::move(name)), m_bytes(std::move(bytes)) {}
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// The name of a shader a material uses; headless, nothing is compiled.
class Shader : public Asset {
public:
    static constexpr std::string_view kTypeName = "Shader";
    using Asset::Asset;
};

}  // namespace Vela::Engine
