/*
 * Tests ResCheckData, the state shared between the resource check and its window: starting values,
 * finish flags, events and the download sizes. Operations send their name as a string to a single
 * receiver, and some also set a flag that stays set. Receivers compare these strings, so the odd
 * spellings are part of the interface.
 */
#include "update/ResCheckData.h"

#include <gtest/gtest.h>

namespace Vela::Scence::Launch {
namespace {

TEST(ResCheckDataTest, StartsWithTheFileNamesAndNoAnswer) {
    const ResCheckData data;
    EXPECT_EQ(data.v_baseFile_NamePath, "baseFile.txt");
    EXPECT_EQ(data.v_file_NamePath, "files.txt");
    EXPECT_EQ(data.v_ver_NamePath, "ver.txt");
    EXPECT_EQ(data.v_full_NamePath, "full.txt");
    EXPECT_EQ(data.v_baseZip_NamePath, "base.zip");
    // -1 stands for no answer yet; the flow tests set 0 to go ahead with an update and 1 to
    // decline it.
    EXPECT_EQ(data.v_UpDataBasicResChoose, -1);
    EXPECT_FALSE(data.v_NeedDownFiles);
    EXPECT_FALSE(data.v_IsApkUnZipFinsh() || data.v_IsCheckServerResFinsh() || data.v_IsDownFinsh() ||
                 data.v_IsInitFinsh());
    EXPECT_FALSE(data.m_ViewEventCB);
}

TEST(ResCheckDataTest, EventOperationsSetTheirFlagAndSendTheirName) {
    using Flag = bool (ResCheckData::*)() const;
    struct Case {
        void (ResCheckData::*operation)();
        std::string event;
        Flag flag;  // null when the operation sets none
    };
    // The event of CheckResFinsh ends in a blank. A receiver comparing with the name without the
    // blank would miss it.
    const Case cases[] = {
        {&ResCheckData::ApkUnZipFinsh, "ApkUnZipFinsh", &ResCheckData::v_IsApkUnZipFinsh},
        {&ResCheckData::CheckResFinsh, "CheckResFinsh ", &ResCheckData::v_IsCheckServerResFinsh},
        {&ResCheckData::DownFinsh, "DownFinsh", &ResCheckData::v_IsDownFinsh},
        {&ResCheckData::InitFinsh, "InitFinsh", &ResCheckData::v_IsInitFinsh},
        {&ResCheckData::DownLoadFullResFinishAndWirteFullTxt, "DownLoadFullResFinishAndWirteFullTxt",
         nullptr},
        {&ResCheckData::WinResFinshStartGame, "WinResFinshStartGame", nullptr},
        {&ResCheckData::ShowUpdateTips, "ShowUpdateTips", nullptr},
        {&ResCheckData::NetError, "NetError", nullptr},
        {&ResCheckData::UpdateVerText, "UpdateVerText", nullptr},
    };
    const Flag allFlags[] = {&ResCheckData::v_IsApkUnZipFinsh, &ResCheckData::v_IsCheckServerResFinsh,
                             &ResCheckData::v_IsDownFinsh, &ResCheckData::v_IsInitFinsh};
    for (const Case& c : cases) {
        ResCheckData data;
        std::vector<std::string> received;
        data.SetDataChangeEventCB([&](const std::string& name) { received.push_back(name); });
        (data.*c.operation)();
        (data.*c.operation)();  // flags stay set, the event goes out every time
        EXPECT_EQ(received, (std::vector<std::string>{c.event, c.event}));
        // Each flag must be set exactly when it is the case's own: after DownFinsh only
        // v_IsDownFinsh may be true. With a null flag nothing matches, so all four must be false.
        for (Flag flag : allFlags) EXPECT_EQ((data.*flag)(), flag == c.flag) << c.event;
    }

    ResCheckData silent;  // no receiver: the flag is still set
    silent.CheckResFinsh();
    EXPECT_TRUE(silent.v_IsCheckServerResFinsh());
}

TEST(ResCheckDataTest, TheReceiverCanBeReplacedDetachedAndDetachItself) {
    ResCheckData data;
    data.SendEvent("NetError");  // nobody listens: nothing happens

    std::vector<std::string> first, second;
    data.SetDataChangeEventCB([&](const std::string& name) { first.push_back(name); });
    data.SendEvent("a");
    // Setting a receiver replaces the previous one instead of adding to it, so "b" reaches only
    // the second list.
    data.SetDataChangeEventCB([&](const std::string& name) { second.push_back(name); });
    data.SendEvent("b");
    data.SetDataChangeEventCB(nullptr);
    data.SendEvent("c");
    EXPECT_EQ(first, (std::vector<std::string>{"a"}));
    EXPECT_EQ(second, (std::vector<std::string>{"b"}));

    // A window that closes on an event detaches itself while it is being called.
    std::vector<std::string> closing;
    auto owned = std::make_shared<int>(7);
    // The callback clears its own slot and then still uses its captures. SendEvent therefore has
    // to keep the callable alive until the call returns; destroying it on the reassignment would
    // leave owned dangling.
    data.SetDataChangeEventCB([&, owned](const std::string& name) {
        data.SetDataChangeEventCB(nullptr);
        closing.push_back(name + std::to_string(*owned));
    });
    // Drops the test's own reference, so the callback's copy alone keeps the 7 alive.
    owned.reset();
    data.InitFinsh();
    // Sent after the detach, so it must not show up in the list.
    data.WinResFinshStartGame();
    EXPECT_EQ(closing, (std::vector<std::string>{"InitFinsh7"}));
}

TEST(ResCheckDataTest, ResetDataClearsSizesOnlyWhileAFileListIsSet) {
    ResCheckData data;
    data.v_FinshDownSize = 5;
    data.v_NeedDownSize = 9;
    // No list is set, so the reset leaves both sizes as they are.
    data.ResetData();
    EXPECT_EQ(data.v_FinshDownSize, 5);
    EXPECT_EQ(data.v_NeedDownSize, 9);

    data.v_NeedDownFiles = std::vector<std::string>{"a", "b"};
    data.ResetData();
    EXPECT_FALSE(data.v_NeedDownFiles);
    EXPECT_EQ(data.v_FinshDownSize, 0);
    EXPECT_EQ(data.v_NeedDownSize, 0);

    // The guard is whether a list is set, not whether it has entries, so the 3 below is cleared
    // too.
    data.v_NeedDownFiles = std::vector<std::string>{};  // an empty list is still a set list
    data.v_NeedDownSize = 3;
    data.ResetData();
    EXPECT_FALSE(data.v_NeedDownFiles);
    EXPECT_EQ(data.v_NeedDownSize, 0);
}

}  // namespace
}  // namespace Vela::Scence::Launch
