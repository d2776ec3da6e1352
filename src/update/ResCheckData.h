#pragma once
// Shared state of the resource check and the events through which the check talks to the update
// window and the scripts. One instance lives for the whole process (held by the launch manager) and
// is kept when the update scene loads again, so flags once set stay set. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/UpdateFileNames.h"

namespace Vela::Scence::Launch {

// Event names as the window and the scripts compare them.
struct ResCheckEvent {
    static constexpr std::string_view ApkUnZipFinsh = "ApkUnZipFinsh";
    static constexpr std::string_view CheckResFinsh = "CheckResFinsh ";  // the blank is part of it
    static constexpr std::string_view DownFinsh = "DownFinsh";
    static constexpr std::string_view InitFinsh = "InitFinsh";
    static constexpr std::string_view DownLoadFullResFinishAndWirteFullTxt =
        "DownLoadFullResFinishAndWirteFullTxt";
    static constexpr std::string_view WinResFinshStartGame = "WinResFinshStartGame";
    static constexpr std::string_view ShowUpdateTips = "ShowUpdateTips";
    static constexpr std::string_view NetError = "NetError";
    static constexpr std::string_view UpdateVerText = "UpdateVerText";
};

class ResCheckData {
public:
    using ViewEventCallback = std::function<void(const std::string&)>;

    std::string v_baseFile_NamePath{UpdateFileNames::BaseFile};
    std::string v_file_NamePath{UpdateFileNames::Files};
    std::string v_ver_NamePath{UpdateFileNames::Ver};
    std::string v_full_NamePath{UpdateFileNames::Full};
    std::string v_baseZip_NamePath{UpdateFileNames::BaseZip};

    std::string v_ApkVer;     // for the scripts; the check does not fill it
    std::string v_PerVer;     // text of the sandbox ver.txt, shown by the version label
    std::string v_ServerVer;  // for the scripts; the check does not fill it
    std::optional<std::vector<std::string>> v_NeedDownFiles;

    std::string v_ForceReflash_WinResCheck_Tips_Content;   // status tip, shown while the lock is set
    std::string v_ForceReflash_SetUpdateVal_Tips_Content;  // download progress, shown while it is clear
    bool v_SetUpdateVal_Tips_Lock = false;
    bool v_SetUpdateVal_Pause = false;  // the download pass waits before its next file
    bool v_SetUpdateVal_Error = false;  // a download of the pass failed
    float v_UnZipProgress = 0.0f;       // 0..1 during extraction
    std::int64_t v_FinshDownSize = 0;   // bytes completed in the current pass
    std::int64_t v_NeedDownSize = 0;    // bytes the current pass has to fetch
    bool v_IsDownLoadingFullRes = false;
    std::int32_t v_UpDataBasicResChoose = -1;  // -1 not answered, 0 update, 1 declined
    float v_ForceReflash_SetSliderContent = 0.0f;

    ViewEventCallback m_ViewEventCB;

    // Set only by the event operations.
    bool v_IsApkUnZipFinsh() const { return _isApkUnZipFinsh; }
    bool v_IsCheckServerResFinsh() const { return _isCheckServerResFinsh; }
    bool v_IsDownFinsh() const { return _isDownFinsh; }
    bool v_IsInitFinsh() const { return _isInitFinsh; }

    // Replaces the receiver; an empty callback detaches it.
    void SetDataChangeEventCB(ViewEventCallback callback);
    // Passes `name` to the receiver when one is set.
    void SendEvent(const std::string& name);

    void ApkUnZipFinsh();
    void CheckResFinsh();
    void DownFinsh();
    void InitFinsh();
    void DownLoadFullResFinishAndWirteFullTxt();
    void WinResFinshStartGame();
    void ShowUpdateTips();
    void NetError();
    // The same, with what failed, for whoever shows the error beyond the window (`vela run`); a
    // NetError without one clears the reason of an earlier one.
    void NetError(std::string reason);
    // Why the last "NetError" was raised, when the raiser said; else empty.
    const std::string& NetErrorReason() const { return _netErrorReason; }
    void UpdateVerText();

    // Forgets the pass's file list and sizes; does nothing while no list is set.
    void ResetData();

private:
    bool _isApkUnZipFinsh = false;
    bool _isCheckServerResFinsh = false;
    bool _isDownFinsh = false;
    bool _isInitFinsh = false;
    std::string _netErrorReason;
};

}  // namespace Vela::Scence::Launch
