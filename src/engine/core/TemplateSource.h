#pragma once
// Where the scene manager finds scene files: the core reads templates through this interface and
// the asset store implements it, so the core does not stand on the assets.

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace Vela::Engine {

class ObjectTemplate;
class TemplateBuild;

// A template read and parsed on a worker; the main thread polls `done` and reads the rest once it
// is set.
struct TemplateParse {
    virtual ~TemplateParse() = default;
    std::atomic<float> progress{0.0f};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> done{false};
    Result<std::shared_ptr<const ObjectTemplate>> result{Failure{"not read yet"}};
};

class TemplateSource {
public:
    virtual bool TemplateExists(std::string_view path) const = 0;
    // Reads and parses now (cached).
    virtual Result<std::shared_ptr<const ObjectTemplate>> ReadTemplate(std::string_view path) = 0;
    // Reads and parses on the worker pool.
    virtual std::shared_ptr<TemplateParse> ParseTemplateInBackground(std::string path) = 0;
    // Caches a finished background parse's template.
    virtual void KeepParsedTemplate(const TemplateParse& parse) = 0;
    // Makes objects of the build within this frame's budget; true once it is done.
    virtual bool BuildWithinBudget(TemplateBuild& build) = 0;

protected:
    ~TemplateSource() = default;
};

}  // namespace Vela::Engine
