#include "shell/TesraBrowser.h"

#include <gtest/gtest.h>

#include <optional>

#include <stdexcept>

#include "PlatformFakes.h"
#include "services/CaptureScreen.h"
#include "services/ServerRegistration.h"
#include "services/TesraBrowser_TLB.h"
#include "setup/fuInstall.h"
#include "support/tbLog.h"

namespace tesra {
namespace {

using Action = StartDecision::Action;

TEST(CommandLine, DecidesByArgumentCount) {
    struct Case {
        std::vector<std::string> args;
        Action action;
        std::string address;
    };
    const Case cases[] = {
        {{}, Action::AskAddress, ""},
        {{"http://host/app/"}, Action::Run, "http://host/app/"},
        {{"-install", "http://host/app/"}, Action::Install, "http://host/app/"},
        {{"-INSTALL", "http://host/app/"}, Action::Install, "http://host/app/"},
        {{"-Install", "x"}, Action::Install, "x"},
        {{"http://a/", "http://b/"}, Action::Nothing, ""},
        {{"-installer", "http://b/"}, Action::Nothing, ""},
        {{"http://a/", "b", "c"}, Action::Run, "http://a/"},
        {{"-install", "http://a/", "c"}, Action::Run, "-install"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        StartDecision decision = DecideStart(c.args);
        EXPECT_EQ(decision.action, c.action);
        EXPECT_EQ(decision.address, c.address);
    }
}

TEST(CommandLine, FindsAutomationSwitchesAnywhereInAnyCase) {
    AutomationSwitches s = ParseAutomationSwitches({"http://a/", "/regserver"});
    EXPECT_TRUE(s.registerServer);
    EXPECT_FALSE(s.unregisterServer);
    s = ParseAutomationSwitches({"-UnRegServer"});
    EXPECT_TRUE(s.unregisterServer);
    EXPECT_TRUE(ParseAutomationSwitches({"x", "-Embedding"}).automation);
    EXPECT_TRUE(ParseAutomationSwitches({"/AUTOMATION"}).automation);
    s = ParseAutomationSwitches({"regserver", "--regserver", "-", "/"});
    EXPECT_FALSE(s.registerServer || s.unregisterServer || s.automation);
}

// Records the entry's calls in order.
struct EntryRecorder {
    std::vector<std::string> calls;
    bool dialogAnswer = false;
    bool running = false;
    bool failStartup = false;
    bool failRestore = false;

    EntryActions Actions() {
        EntryActions a;
        a.showAddressDialog = [this]() -> std::optional<std::string> {
            calls.push_back("dialog");
            if (dialogAnswer) return "http://typed/";
            return std::nullopt;
        };
        a.isAlreadyRunning = [this] {
            calls.push_back("lock");
            return running;
        };
        a.install = [this](const std::string& address) { calls.push_back("install " + address); };
        a.startup = [this](const std::string& address) {
            calls.push_back("startup " + address);
            if (failStartup) throw std::runtime_error("connect failed");
        };
        a.restoreEnvironment = [this] {
            calls.push_back("restore");
            if (failRestore) throw std::runtime_error("写入注册表文件“/c/HKCU.reg”失败：No space left on device");
        };
        a.logStartFailure = [this](const std::exception& cause) {
            calls.push_back(std::string("log ") + cause.what());
        };
        a.createMainWindowAndRun = [this](const std::string& address) { calls.push_back("run " + address); };
        a.showInfo = [this](const std::string& text) { calls.push_back("box " + text); };
        return a;
    }
};

TEST(Entry, FollowsTheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        bool dialogAnswer, running, failStartup;
        std::vector<std::string> calls;
    };
    const std::string refused = "box 网络出错：请检查网络是否正常或输入的网址是否正确！";
    const std::string netError = refused + "\nconnect failed";
    const Case cases[] = {
        {{}, false, false, false, {"dialog"}},
        {{}, true, false, false, {"dialog", "lock", "startup http://typed/", "run http://typed/"}},
        {{"http://h/"}, false, false, false, {"lock", "startup http://h/", "run http://h/"}},
        {{"http://h/"}, false, true, false, {"lock"}},
        {{"http://h/"}, false, false, true, {"lock", "startup http://h/", "log connect failed", "restore", netError}},
        {{"-INSTALL", "http://h/"}, false, false, false, {"install http://h/"}},
        {{"a", "b"}, false, false, false, {}},
        {{"http://h/", "x", "y"}, false, false, false, {"lock", "startup http://h/", "run http://h/"}},
        // One form of the address for everything the start makes.
        {{"h/应用/"},
         false,
         false,
         false,
         {"lock", "startup http://h/%E5%BA%94%E7%94%A8/", "run http://h/%E5%BA%94%E7%94%A8/"}},
        {{"-install", "h/my app/"}, false, false, false, {"install http://h/my%20app/"}},
        // Refused before anything is made: no lock, no setup, no window.
        {{"http://127.0.0.1:8081\\@127.0.0.1:8082/app/"}, false, false, false, {refused}},
        {{"-install", "http://h\\/app/"}, false, false, false, {refused}},
        {{"ftp://h/app/"}, false, false, false, {refused}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EntryRecorder recorder;
        recorder.dialogAnswer = c.dialogAnswer;
        recorder.running = c.running;
        recorder.failStartup = c.failStartup;
        RunEntry(c.args, recorder.Actions());
        EXPECT_EQ(recorder.calls, c.calls);
    }
}

TEST(Entry, AFailedRestoreAfterAFailedStartIsLoggedAndTheMessageStillComes) {
    EntryRecorder recorder;
    recorder.failStartup = true;
    recorder.failRestore = true;
    RunEntry({"http://h/"}, recorder.Actions());
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"lock", "startup http://h/", "log connect failed", "restore",
                                                        "log 写入注册表文件“/c/HKCU.reg”失败：No space left on device",
                                                        "box 网络出错：请检查网络是否正常或输入的网址是否正确！\n"
                                                        "connect failed"}));
}

TEST(ProgramEntry, ARuntimeFolderFaultEndsTheStartWithABoxAndALogLine) {
    struct Case {
        const char* name;
        std::string fault;
        bool goesOn;
    };
    const Case cases[] = {
        {"no fault", "", true},
        {"a link", "运行目录“/run/user/1000/tesrabrowser”不能使用：它是符号链接", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::FakePlatform fakes;
        fakes.app.title = "蓝岸浏览器";
        std::vector<std::string> logged;
        auto log = [&](const std::exception& cause) { logged.push_back(cause.what()); };
        EXPECT_EQ(MayStartWithRuntimeFolder(c.fault, fakes.boxes, fakes.app, log), c.goesOn);
        if (c.goesOn) {
            EXPECT_TRUE(fakes.boxes.shown.empty());
            EXPECT_TRUE(logged.empty());
        } else {
            ASSERT_EQ(fakes.boxes.shown.size(), 1u);
            EXPECT_EQ(fakes.boxes.shown[0].text, c.fault);
            EXPECT_EQ(fakes.boxes.shown[0].caption, "蓝岸浏览器");
            EXPECT_EQ(fakes.boxes.shown[0].flags, platform::MB_ICONSTOP | platform::MB_OK);
            EXPECT_EQ(logged, std::vector<std::string>{c.fault});
        }
    }
}

TEST(ProgramEntry, TheStartsBoxFollowsTheCaptionRule) {
    struct Case {
        std::string title, caption;
    };
    const Case cases[] = {{"蓝岸浏览器", "蓝岸浏览器"}, {"", "系统提示"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        fakes::FakePlatform fakes;
        fakes.app.title = c.title;
        TScreenCapture capture(fakes.factory, fakes.screen, fakes.captureUi);
        OpenWindow open;
        TbLog log(fakes.handle, {});
        SetupRun run;
        ProgramEntryActions(fakes.handle, log, run, capture, open).showInfo("网络出错");
        ASSERT_EQ(fakes.boxes.shown.size(), 1u);
        EXPECT_EQ(fakes.boxes.shown[0].text, "网络出错");
        EXPECT_EQ(fakes.boxes.shown[0].caption, c.caption);
        EXPECT_EQ(fakes.boxes.shown[0].flags, platform::MB_ICONINFORMATION | platform::MB_OK);
    }
}

// A message window of the tray icon that answers the session's query as told.
struct SessionWindow {
    explicit SessionWindow(fakes::FakeNotifyIcons& icons) {
        icons.CreateMessageWindow([this](const platform::MessageRecord& message) {
            seen.push_back(message);
            return answer;
        });
    }
    std::intptr_t answer = 1;
    std::vector<platform::MessageRecord> seen;
};

TEST(ProgramSession, TheQueryGoesToTheMessageWindowsWhoseAnswerDecides) {
    for (std::intptr_t answer : {0, 1}) {
        SCOPED_TRACE(answer);
        fakes::FakePlatform fakes;
        SessionWindow window(fakes.notifyIcons);
        window.answer = answer;
        EXPECT_EQ(ProgramSessionEvents(fakes.handle).queryEnd(), answer != 0);
        ASSERT_EQ(window.seen.size(), 1u);
        EXPECT_EQ(window.seen[0].number, platform::WM_QUERYENDSESSION);
    }
}

TEST(ProgramSession, TheRefusalNamesTheApplication) {
    fakes::FakePlatform fakes;
    fakes.app.title = "蓝岸浏览器";
    EXPECT_EQ(ProgramSessionEvents(fakes.handle).refusal(), "蓝岸浏览器正在运行，请先退出!");
}

TEST(ProgramSession, AtTheEndTheIconGoesThenTheProgram) {
    fakes::FakePlatform fakes;
    SessionWindow window(fakes.notifyIcons);
    EXPECT_THROW(ProgramSessionEvents(fakes.handle).end(), std::logic_error) << "the fake's Halt";
    ASSERT_EQ(window.seen.size(), 1u);
    EXPECT_EQ(window.seen[0].number, platform::WM_ENDSESSION);
    EXPECT_EQ(window.seen[0].wParam, 1);
}

TEST(ServerSwitches, EveryStartRegistersAndTheSwitchesEndTheProgram) {
    const std::string classKey = "Software\\Classes\\TesraBrowser.TesraMessage\\Clsid";
    struct Case {
        std::vector<std::string> args;
        bool registered, halted;
    };
    const Case cases[] = {
        {{"http://h/"}, true, false},
        {{"-automation"}, true, false},
        {{"/regserver"}, true, true},
        {{"-unregserver"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        tesra::testing::FakeEnvironment environment;
        environment.programFile = "/opt/tesra/TesraBrowser";
        fakes::FakePlatform fakes(environment);
        RegisterServer(fakes.registry, "/old/TesraBrowser");
        const AutomationSwitches switches = ParseAutomationSwitches(c.args);
        if (c.halted) {
            EXPECT_THROW(HandleServerSwitches(switches, fakes.handle), std::logic_error) << "the fake's Halt";
        } else {
            HandleServerSwitches(switches, fakes.handle);
        }
        EXPECT_EQ(fakes.registry.KeyExists(platform::RootKey::CurrentUser, classKey), c.registered);
        if (c.registered) {
            const std::string server =
                std::string("Software\\Classes\\CLSID\\") + tlb::CLASS_TesraMessage + "\\LocalServer32";
            auto key = fakes.registry.OpenKey(platform::RootKey::CurrentUser, server, platform::Access::Read);
            ASSERT_TRUE(key);
            EXPECT_EQ(key->ReadString(""), "\"/opt/tesra/TesraBrowser\" /automation");
        }
        EXPECT_TRUE(fakes.boxes.shown.empty());
    }
}

}  // namespace
}  // namespace tesra
