#pragma once
// The one temporary folder everything of a demo lives in (packs, sandbox, settings, logs); removed
// when the object goes unless it is kept.

#include <filesystem>

#include "engine/core/Result.h"

namespace Vela::App::Demo {

class DemoFolder {
public:
    // A fresh folder "vela-demo-XXXXXX" under $TMPDIR (or /tmp), private to the user.
    static Engine::Result<DemoFolder> Create();
    DemoFolder(DemoFolder&& other) noexcept : m_path(std::move(other.m_path)), m_keep(other.m_keep) { other.m_path.clear(); }
    DemoFolder& operator=(DemoFolder&&) = delete;
    ~DemoFolder();

    const std::filesystem::path& Path() const { return m_path; }
    void Keep() { m_keep = true; }

private:
    explicit DemoFolder(std::filesystem::path path) : m_path(std::move(path)) {}
    std::filesystem::path m_path;
    bool m_keep = false;
};

}  // namespace Vela::App::Demo
