#pragma once
// The engine operations of asynchronous asset loads. Tasks `co_await` them; `OnCompleted`
// callbacks run on the main thread. A load whose owner is destroyed is cancelled: it completes as
// cancelled, holds nothing, and what it had made is destroyed.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Object.h"

namespace Vela::Engine {

class ObjectTemplate;
class SceneObject;

class AssetOperation : public AsyncOperation {
public:
    bool Cancelled() const { return m_cancelled; }
    // Empty on success and when cancelled.
    const std::string& Error() const { return m_error; }
    bool Succeeded() const { return IsDone() && !m_cancelled && m_error.empty(); }

    // For the service that runs the load.
    void Fail(std::string error) {
        m_error = std::move(error);
        Complete();
    }
    void Cancel() {
        m_cancelled = true;
        Complete();
    }

private:
    bool m_cancelled = false;
    std::string m_error;
};

// An object template read and parsed in the background.
class TemplateLoad final : public AssetOperation {
public:
    std::shared_ptr<const ObjectTemplate> Asset() const { return m_asset; }
    void Finish(std::shared_ptr<const ObjectTemplate> asset) {
        m_asset = std::move(asset);
        Complete();
    }
    void Release() { m_asset.reset(); }

private:
    std::shared_ptr<const ObjectTemplate> m_asset;
};

// The objects of a template made over several frames.
class InstantiateOperation final : public AssetOperation {
public:
    // The first root, or null until done (and after a cancel).
    Ref<SceneObject> Result() const { return m_roots.empty() ? Ref<SceneObject>() : m_roots.front(); }
    const std::vector<Ref<SceneObject>>& Roots() const { return m_roots; }
    void Finish(std::vector<Ref<SceneObject>> roots) {
        m_roots = std::move(roots);
        Complete();
    }

private:
    std::vector<Ref<SceneObject>> m_roots;
};

}  // namespace Vela::Engine
