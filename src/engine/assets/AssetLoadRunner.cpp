/*
 * Runs bundle opening and asset decoding as jobs shared by a worker and the main thread.
 * OpenBundle and LoadAsset fill a Job, list it in m_jobs and submit a lambda that stores its
 * result in the Job and sets `done` last. Update takes the finished jobs off the list and passes
 * each to Finish, which turns the result into a bundle or asset object and completes the operation
 * the caller was given.
 */
#include "engine/assets/AssetLoadRunner.h"

#include <algorithm>

#include "engine/assets/BundleSource.h"
#include "engine/core/Engine.h"
#include "engine/core/LogText.h"
#include "engine/core/WorkerPool.h"

namespace Vela::Engine {

// A job that has not started yet skips its work; one already reading runs to its end on the Job it
// co-owns, and no Finish follows.
AssetLoadRunner::~AssetLoadRunner() {
    for (auto& job : m_jobs) job->cancelled.store(true, std::memory_order_relaxed);
}

std::shared_ptr<BundleLoad> AssetLoadRunner::OpenBundle(std::filesystem::path path, std::string scrambleKey) {
    auto job = std::make_shared<Job>();
    job->bundleLoad = std::make_shared<BundleLoad>();
    job->label = PathForLog(path);
    m_jobs.push_back(job);
    m_engine.Workers().Submit([job, path = std::move(path), key = std::move(scrambleKey)] {
        if (!job->cancelled.load(std::memory_order_relaxed)) job->opened = BundleFile::Open(path, key);
        job->done.store(true, std::memory_order_release);
    });
    return job->bundleLoad;
}

std::shared_ptr<AssetLoad> AssetLoadRunner::LoadAsset(AssetBundle& bundle, const BundleEntry& entry,
                                                      const TypeInfo& made) {
    auto job = std::make_shared<Job>();
    job->assetLoad = std::make_shared<AssetLoad>();
    // Held as an id, not a pointer, so Finish can tell that the bundle was destroyed in the
    // meantime.
    job->bundle = bundle.Id();
    job->label = bundle.Label();
    job->entryName = entry.name;
    // Only the address is kept, here and in the lambda, so the TypeInfo must outlive the job.
    job->made = &made;
    m_jobs.push_back(job);
    // The worker keeps the bundle's reader alive even if the bundle is unloaded meanwhile.
    m_engine.Workers().Submit([job, source = bundle.m_source, entry, &made] {
        if (!job->cancelled.load(std::memory_order_relaxed)) {
            auto bytes = source->ReadEntry(entry);
            if (!bytes)
                job->decoded = Failure{bytes.Error()};
            else
                job->decoded = DecodeAsset(entry, made, std::move(*bytes), job->label);
        }
        job->done.store(true, std::memory_order_release);
    });
    return job->assetLoad;
}

void AssetLoadRunner::Update() {
    // Finishing may start new jobs (a completion callback); only the jobs listed now are looked at.
    std::vector<std::shared_ptr<Job>> finished;
    std::erase_if(m_jobs, [&](const std::shared_ptr<Job>& job) {
        if (!job->done.load(std::memory_order_acquire)) return false;
        finished.push_back(job);
        return true;
    });
    for (auto& job : finished) Finish(*job);
}

void AssetLoadRunner::Finish(Job& job) {
    if (job.bundleLoad) {
        if (!job.opened) {
            job.bundleLoad->Fail(job.opened.Error());
            return;
        }
        auto source = std::make_shared<BundleSource>(std::move(*job.opened));
        job.bundleLoad->Finish(AssetBundle::Adopt(std::move(source)));
        return;
    }
    auto* bundle =
        static_cast<AssetBundle*>(ObjectTable::Instance().Resolve(job.bundle, TypeOf<AssetBundle>()));
    // Tested before the decode result, so an unloaded bundle is the reported reason even when the
    // read failed too.
    if (!bundle) {
        job.assetLoad->Fail("the bundle " + job.label + " was unloaded before its asset was read");
    } else if (!job.decoded) {
        job.assetLoad->Fail(job.decoded.Error());
    } else {
        job.assetLoad->Finish(
            bundle->Keep(MakeDecodedAsset(std::move(*job.decoded)), {job.entryName, job.made}));
    }
}

}  // namespace Vela::Engine
