/*
 * Works out what a run extracted and downloaded by watching the launch state after each frame,
 * since nothing reports these totals to it directly. AfterFrame opens a pass when a download
 * shows, updates it frame by frame, and has EndPass add it to the totals. Line can be called at
 * any time and counts a pass that is still open. The flow points are logged as they are noticed.
 */
#include "app/RunSummary.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "app/StopPoint.h"
#include "app/UpdateView.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "update/ResCheckData.h"

namespace Vela::App {
namespace {

// The check's tip once a pass fetched its last file, and the root UI the game start loads.
constexpr std::string_view kUpdateDone = "更新完成!";
constexpr std::string_view kUiRoot = "UIRoot";

}  // namespace

void RunSummary::AfterFrame(const Scence::Launch::ResCheckData& info, double now) {
    if (info.v_IsApkUnZipFinsh() && !m_extractionSeen) {
        m_extractionSeen = true;
        // Extraction fills a fresh sandbox: what it holds now came from the package.
        std::size_t files = 0;
        std::error_code error;
        // The error_code overloads keep a folder that cannot be read from throwing; the walk stops
        // there and the files counted so far stand.
        for (auto it = std::filesystem::recursive_directory_iterator(m_sandbox, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            // Kept apart from the loop's error, so one file without a readable size does not end
            // the walk. It still counts as a file, only its bytes are left out.
            std::error_code sizeError;
            if (!it->is_regular_file(sizeError)) continue;
            ++files;
            const std::uintmax_t size = it->file_size(sizeError);
            if (!sizeError) m_extractedBytes += size;
        }
        m_extractedFiles = files;
        Engine::Log::Info(std::string(kFlowPointPrefix) + "extracted");
    }
    // A pass shows each file with the bytes of the files before it, so every new sum is a file;
    // the last one's end shows as the check's "更新完成!".
    const UpdateSnapshot state = ReadUpdateState(info);
    if (ShowsDownload(state)) {
        // A falling sum means a new pass: after 500, a frame showing 0 closes the old pass as
        // incomplete and opens the next one in the same call.
        if (m_pass && state.finishedBytes < m_pass->lastFinished) EndPass(now, false, state.neededBytes);
        if (!m_pass) {
            m_pass = Pass{.start = now};
            Engine::Log::Info(std::string(kFlowPointPrefix) + "download");
        }
        if (state.finishedBytes != m_pass->lastFinished) {
            ++m_pass->files;
            m_pass->lastFinished = state.finishedBytes;
        }
        const std::int64_t current = ParseProgressRecord(state.progressRecord).currentFileBytes.value_or(0);
        // Only ever grows within a pass. With 300 bytes finished and 150 of the current file this
        // is 450; if that file then starts over at 20, it stays 450.
        m_pass->done = std::max(m_pass->done, state.finishedBytes + std::max<std::int64_t>(current, 0));
        m_pass->end = now;
    } else if (m_pass && state.tip == kUpdateDone) {
        EndPass(now, true, state.neededBytes);
    }
    if (Engine::SceneObject::Find(kUiRoot)) m_started = true;
}

void RunSummary::EndPass(double now, bool complete, std::int64_t needed) {
    m_files += m_pass->files;
    // The last file may finish between two frames, so a complete pass counts at least the needed
    // bytes: 900 seen of 1000 counts as 1000. An incomplete one counts the 900, and its time ends
    // at the last frame that showed the download.
    m_bytes += complete ? std::max(needed, m_pass->done) : m_pass->done;
    m_seconds += (complete ? now : m_pass->end) - m_pass->start;
    m_pass.reset();
    if (complete) Engine::Log::Info(std::string(kFlowPointPrefix) + "downloaded");
}

std::string RunSummary::Line() const {
    std::string line;
    if (m_extractedFiles)
        line += "extracted " + std::to_string(*m_extractedFiles) + " files (" +
                FormatMegabytes(static_cast<std::int64_t>(m_extractedBytes)) + " MB) from the package";
    else
        line += "extracted nothing";
    std::size_t files = m_files;
    std::int64_t bytes = m_bytes;
    double seconds = m_seconds;
    // Adds the open pass to local copies, leaving the members as they are, so a later EndPass does
    // not count it twice.
    if (m_pass) files += m_pass->files, bytes += m_pass->done, seconds += m_pass->end - m_pass->start;
    if (files > 0) {
        char time[32];
        std::snprintf(time, sizeof time, "%.1f", seconds);
        line += "; downloaded " + std::to_string(files) + " files (" + FormatMegabytes(bytes) + " MB) in " + time +
                " s" + (m_pass ? " (the last pass unfinished)" : "");
    } else {
        line += "; downloaded nothing";
    }
    line += m_started ? "; the game started" : "; the game did not start";
    return line;
}

}  // namespace Vela::App
