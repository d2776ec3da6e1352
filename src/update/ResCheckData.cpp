/*
 * Tells a single receiver about the stages of the resource check by event name. Stages with a
 * lasting result also set a flag or store a reason first, then go through SendEvent, which calls
 * the receiver directly, before the raising method returns.
 */
#include "update/ResCheckData.h"

#include <utility>

namespace Vela::Scence::Launch {

void ResCheckData::SetDataChangeEventCB(ViewEventCallback callback) {
    m_ViewEventCB = std::move(callback);
}

void ResCheckData::SendEvent(const std::string& name) {
    // Without a receiver the event is dropped, not queued; one attached later has to read the
    // flags to learn what already happened.
    if (!m_ViewEventCB) return;
    // A copy, so a receiver that replaces or detaches itself during the call stays alive until it returns.
    ViewEventCallback receiver = m_ViewEventCB;
    receiver(name);
}

void ResCheckData::ApkUnZipFinsh() {
    _isApkUnZipFinsh = true;
    SendEvent(std::string(ResCheckEvent::ApkUnZipFinsh));
}

void ResCheckData::CheckResFinsh() {
    _isCheckServerResFinsh = true;
    SendEvent(std::string(ResCheckEvent::CheckResFinsh));
}

void ResCheckData::DownFinsh() {
    _isDownFinsh = true;
    SendEvent(std::string(ResCheckEvent::DownFinsh));
}

void ResCheckData::InitFinsh() {
    _isInitFinsh = true;
    SendEvent(std::string(ResCheckEvent::InitFinsh));
}

void ResCheckData::DownLoadFullResFinishAndWirteFullTxt() {
    SendEvent(std::string(ResCheckEvent::DownLoadFullResFinishAndWirteFullTxt));
}

void ResCheckData::WinResFinshStartGame() {
    SendEvent(std::string(ResCheckEvent::WinResFinshStartGame));
}

void ResCheckData::ShowUpdateTips() {
    SendEvent(std::string(ResCheckEvent::ShowUpdateTips));
}

void ResCheckData::NetError() {
    NetError(std::string());
}

void ResCheckData::NetError(std::string reason) {
    // Stored before the event goes out, so the receiver can read NetErrorReason during the call.
    _netErrorReason = std::move(reason);
    SendEvent(std::string(ResCheckEvent::NetError));
}

void ResCheckData::UpdateVerText() {
    SendEvent(std::string(ResCheckEvent::UpdateVerText));
}

void ResCheckData::ResetData() {
    // An empty list still counts as set, so the sizes are cleared for it too.
    if (!v_NeedDownFiles) return;
    v_NeedDownFiles.reset();
    v_FinshDownSize = 0;
    v_NeedDownSize = 0;
}

}  // namespace Vela::Scence::Launch
