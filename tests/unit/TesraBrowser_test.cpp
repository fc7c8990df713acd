#include "shell/TesraBrowser.h"

#include <gtest/gtest.h>

#include <optional>

#include <stdexcept>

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
        SCOPED_TRACE(testing::PrintToString(c.args));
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
        SCOPED_TRACE(testing::PrintToString(c.args));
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

}  // namespace
}  // namespace tesra
