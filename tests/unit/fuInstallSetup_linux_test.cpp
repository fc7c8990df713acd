// The per-address setup: the pure rules, and CheckSetup / DoInstall against a local server, a fake
// progress form, a fake application, the memory registry and a temporary home.
#include <httplib.h>

#include <arpa/inet.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "ExecutableImages.h"
#include "LinuxPlatformFakes.h"
#include "linux/LinuxDrawing.h"
#include "linux/LinuxEnvironment.h"
#include "platform/Environment.h"
#include "platform/InstallForm.h"
#include "registry/MemoryRegistry.h"
#include "setup/fuInstall.h"
#include "setup/tsIni.h"
#include "setup/tsVersionInfo.h"
#include "support/IniFile.h"
#include "support/TextCodec.h"
#include "support/tsCommon.h"

extern char** environ;

namespace tesra {
namespace {

namespace fs = std::filesystem;

using testing::ReadFile;

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// ---- The pure rules -----------------------------------------------------------------------------

TEST(UrlHash, FoldsTheBytesOfTheAddress) {
    struct Case {
        std::string url;
        std::uint32_t hash;
    };
    const Case cases[] = {
        {"abc", 96354},
        {"", 0},
        {"ABC", 64578},                                           // letter case counts
        {"http://server/app/index.html?main=true", 3390651010u},  // wraps modulo 2^32
        {"中", 6842},                                             // the system code page's bytes D6 D0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(UrlHash(c.url), c.hash);
    }
    fakes::LinuxFakePlatform fakes;
    testing::FakeLog log;
    SetupRun run;
    EXPECT_EQ(TtbInstaller(fakes.handle, log, run, "abc").UrlKey(), "96354");
    EXPECT_EQ(TtbInstaller(fakes.handle, log, run, "").UrlKey(), "0");
    EXPECT_EQ(TtbInstaller(fakes.handle, log, run, "http://server/app/index.html?main=true").UrlKey(), "3390651010");
}

TEST(SetupUrlOf, TheSetupFolderBesideTheAddress) {
    struct Case {
        std::string url;
        std::string setup;
    };
    const Case cases[] = {
        {"http://server/app/", "http://server/app/setup/"},
        {"server/app/", "http://server/app/setup/"},
        {"https://server/app/index.html", "https://server/app/setup/"},
        {"http://server:8080", "http://server:8080/setup/"},  // no path: the server's root
        {"ab/", "http://ab/setup/"},
        {"HTTP://server/app/", "http://server/app/setup/"},
        {"host", "http://host/setup/"},
        {"http://server/app/index.html?main=true&x=/y", "http://server/app/setup/"},  // a "/" in the query
        {"http://server/app/index.html#a/b", "http://server/app/setup/"},
        {"http://server/应用/index.html", "http://server/%E5%BA%94%E7%94%A8/setup/"},
        {"http://server/%E5%BA%94%E7%94%A8/", "http://server/%E5%BA%94%E7%94%A8/setup/"},
        {"http://server/my app/", "http://server/my%20app/setup/"},
        {"http://127.0.0.1:8081\\@127.0.0.1:8082/app/", ""},  // refused: nothing to download
    };
    fakes::LinuxFakePlatform fakes;
    testing::FakeLog log;
    SetupRun run;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(SetupUrlOf(c.url), c.setup);
        EXPECT_EQ(TtbInstaller(fakes.handle, log, run, c.url).GetSetupUrl(), c.setup);
    }
}

TEST(ShortcutName, StaysAPlainFileNameInTheDesktopFolder) {
    struct Case {
        std::string iconName;
        std::string name;
    };
    const Case cases[] = {
        {"蓝岸浏览器Demo", "蓝岸浏览器Demo"},
        {"My App", "My App"},
        {"../../etc/evil", "_.._etc_evil"},
        {"/etc/passwd", "_etc_passwd"},
        {"..", kDefaultShortcutName},
        {".", kDefaultShortcutName},
        {".hidden", "hidden"},
        {" . .x", "x"},
        {"", kDefaultShortcutName},
        {"   ", kDefaultShortcutName},
        {"a\nb\rc\td\x7f", "a_b_c_d_"},
        {"a\\b", "a_b"},
        {"名/字", "名_字"},
        {"trailing  ", "trailing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iconName);
        EXPECT_EQ(ShortcutName(c.iconName), c.name);
    }
}

TEST(ShortcutName, ALongNameIsCutAtACharacterBoundary) {
    std::string longName;
    for (int i = 0; i < 300; ++i) longName += "中";
    const std::string name = ShortcutName(longName);
    EXPECT_LE(name.size(), 200u);
    EXPECT_GT(name.size(), 190u);
    EXPECT_TRUE(IsValidUtf8(name));
    EXPECT_EQ(name, longName.substr(0, name.size()));
}

TEST(IsFileRunning, FindsTheProgramFileOfARunningProcess) {
    testing::TempHome home;
    platform::LinuxEnvironment environment;
    const std::string self = environment.ProgramFile();
    EXPECT_TRUE(IsFileRunning(environment, self));
    std::string upper = self;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(IsFileRunning(environment, upper)) << "names compare ignoring case";
    const fs::path copy = home.Root() / fs::path(self).filename();
    fs::copy_file(self, copy);
    EXPECT_FALSE(IsFileRunning(environment, copy.string())) << "a copy that does not run";
    EXPECT_FALSE(IsFileRunning(environment, (home.Root() / "missing").string()));
}

// ---- CheckSetup and DoInstall ---------------------------------------------------------------------

// A PNG picture of that size.
std::string PngOf(int width, int height) {
    g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    gdk_pixbuf_fill(pixbuf, 0x3366ccff);
    g_autofree gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
    return std::string(buffer, size);
}

const std::string kIcon = PngOf(32, 32);
const std::string kMenu = Utf8ToGbk("[System]\r\nIconName=演示应用\r\n[MainMenu]\r\nA=B\r\n");

// The application's "/setup/" folder: each name answers its status and body; requests are counted.
class SetupServer {
public:
    struct Answer {
        int status = 200;
        std::string body;
        int pauseMs = 0;  // sent in five pieces with this pause before each, as a slow server does
    };

    SetupServer() {
        server_.Get("/app/setup/(.*)", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            ++requests_;
            if (auto to = redirects_.find(request.matches[1].str()); to != redirects_.end()) {
                response.status = to->second.first;
                response.set_header("Location", to->second.second);
                return;
            }
            auto it = answers_.find(request.matches[1].str());
            const Answer answer = it == answers_.end() ? Answer{404, ""} : it->second;
            response.status = answer.status;
            if (answer.pauseMs == 0) {
                response.set_content(answer.body, "application/octet-stream");
                return;
            }
            response.set_chunked_content_provider(
                "application/octet-stream", [answer](size_t, httplib::DataSink& sink) {
                    const size_t piece = answer.body.size() / 5 + 1;
                    for (size_t at = 0; at < answer.body.size(); at += piece) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(answer.pauseMs));
                        sink.write(answer.body.data() + at, std::min(piece, answer.body.size() - at));
                    }
                    sink.done();
                    return true;
                });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop before the server runs would be lost, and the thread would never end.
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~SetupServer() {
        server_.stop();
        thread_.join();
    }

    void Set(const std::string& name, Answer answer) {
        std::lock_guard lock(mutex_);
        redirects_.erase(name);
        answers_[name] = std::move(answer);
    }
    // The name answers with that redirection status and Location.
    void Redirect(const std::string& name, int status, const std::string& location) {
        std::lock_guard lock(mutex_);
        redirects_[name] = {status, location};
    }
    int Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/app/index.html?main=true"; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    std::map<std::string, std::pair<int, std::string>> redirects_;
    int requests_ = 0;
};

// What the progress forms went through, in order: "show", "status TEXT", "close".
class FakeInstallForm : public platform::InstallForm {
public:
    explicit FakeInstallForm(std::vector<std::string>& log) : log_(log) {}
    ~FakeInstallForm() override { log_.push_back("close"); }
    void Show() override { log_.push_back("show"); }
    void SetStatus(const std::string& text) override { log_.push_back("status " + text); }

private:
    std::vector<std::string>& log_;
};

class RecordingApp : public testing::FakeApplication {
public:
    std::vector<std::string> icons;
    int processed = 0;
    bool SetIconFile(const std::string& path) override {
        icons.push_back(path);
        return true;
    }
    void ProcessMessages() override { ++processed; }
};

class SetupFlow : public ::testing::Test {
protected:
    void SetUp() override {
        fakes.factory.makeInstallForm = [this] { return std::make_unique<FakeInstallForm>(forms); };
        server.Set("TesraBrowser.ico", {200, kIcon});
        server.Set("TesraBrowserIni.txt", {200, kMenu});
        fs::create_directories(Desktop());
    }

    fs::path Desktop() const { return home.Root() / "home/Desktop"; }
    fs::path AppFolder() const { return home.Root() / "home/.local/share/Kestal/TesraBrowser"; }
    fs::path UrlFolder(const std::string& url) const { return AppFolder() / std::to_string(UrlHash(url)); }
    std::string Record(const std::string& url) {
        return TtsIni("", registry).ReadString(kUrlsSection, std::to_string(UrlHash(url)), "(none)");
    }
    // The form's life and the setup's steps, without the progress of each download.
    std::vector<std::string> Steps() const {
        std::vector<std::string> steps;
        for (const std::string& entry : forms) {
            if (entry == "show" || entry == "close" || entry.ends_with("...")) steps.push_back(entry);
        }
        return steps;
    }
    // The setup's error notifications, in their order.
    std::vector<std::string> Notes() const { return log.Texts(); }
    std::vector<fs::path> DesktopFiles() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(Desktop())) files.push_back(entry.path());
        return files;
    }

    testing::TempHome home;
    platform::MemoryRegistry registry;
    SetupServer server;
    RecordingApp app;
    // The Linux environment and drawing with the fakes, this registry and this application.
    platform::LinuxEnvironment environment;
    platform::LinuxDrawing drawing;
    fakes::FakePlatform fakes{environment};
    const platform::Platform handle = fakes::With(fakes::With(fakes::With(fakes.handle, registry), app), drawing);
    testing::FakeLog log;
    SetupRun run;
    std::vector<std::string> forms;
};

TEST_F(SetupFlow, AFirstStartRunsTheWholeSetupAndRecordsTheAddress) {
    const std::string url = server.Address();
    TtbInstaller(handle, log, run, url).CheckSetup();

    EXPECT_EQ(Steps(), (std::vector<std::string>{"show", "status 正在下载图标...", "status 正在下载菜单...",
                                                 "status 正在创建桌面快捷方式...", "close"}));
    EXPECT_GE(app.processed, 3) << "each status is painted before the work goes on";
    EXPECT_EQ(ReadFile(UrlFolder(url) / "TesraBrowser.ico"), kIcon);
    EXPECT_EQ(ReadFile(UrlFolder(url) / "TesraBrowser.ini"), kMenu);
    EXPECT_EQ(app.icons, std::vector<std::string>{(UrlFolder(url) / "TesraBrowser.ico").string()});
    ASSERT_NE(run.menu, nullptr);
    EXPECT_EQ(run.menu->FileName(), (UrlFolder(url) / "TesraBrowser.ini").string());
    EXPECT_EQ(run.menu->ReadString("System", "IconName", ""), "演示应用");

    const fs::path copy = AppFolder() / "TesraBrowser";
    ASSERT_TRUE(fs::is_regular_file(copy));
    EXPECT_EQ(fs::file_size(copy), fs::file_size(handle.environment.ProgramFile()));
    EXPECT_NE(fs::status(copy).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(DesktopFiles(), std::vector<fs::path>{Desktop() / "演示应用.desktop"});
    const std::string shortcut = ReadFile(Desktop() / "演示应用.desktop");
    EXPECT_NE(shortcut.find("Exec=\"" + copy.string() + "\" \"" + url + "\"\n"), std::string::npos) << shortcut;
    EXPECT_NE(shortcut.find("Icon=" + (UrlFolder(url) / "TesraBrowser.ico").string() + "\n"), std::string::npos);
    EXPECT_EQ(Record(url), url);
    EXPECT_TRUE(Notes().empty());
}

TEST_F(SetupFlow, ASlowDownloadKeepsTheFormPaintedAndShowsWhatArrives) {
    const std::string menu = kMenu + ";" + std::string(50 * 1024, 'm') + "\r\n";
    server.Set("TesraBrowserIni.txt", {200, menu, 300});
    const std::string url = server.Address();
    TtbInstaller(handle, log, run, url).DoInstall();
    EXPECT_EQ(ReadFile(UrlFolder(url) / "TesraBrowser.ini"), menu);
    EXPECT_GE(app.processed, 8) << "the events run while the bytes trickle in";
    bool shownReceived = std::any_of(forms.begin(), forms.end(), [](const std::string& entry) {
        return entry.rfind("status 正在下载菜单... 已接收 ", 0) == 0;
    });
    EXPECT_TRUE(shownReceived) << ::testing::PrintToString(forms);
    EXPECT_EQ(Steps().size(), 5u);
}

// The server sends the headers at once, then nothing for a while: the form says that the answer is
// being received, not the first state of the download.
TEST_F(SetupFlow, TheFormFollowsTheStateOfADownloadThatStallsAfterItsHeaders) {
    server.Set("TesraBrowserIni.txt", {200, kMenu, 400});
    TtbInstaller(handle, log, run, server.Address()).DoInstall();
    std::vector<std::string> menuStates;
    for (const std::string& entry : forms) {
        if (entry.rfind("status 正在下载菜单... ", 0) == 0 && entry.find("已接收") == std::string::npos)
            menuStates.push_back(entry.substr(std::string("status 正在下载菜单... ").size()));
    }
    const std::vector<std::string> expected{"正在查找主机 127.0.0.1", "正在连接到 127.0.0.1", "已经连接到 127.0.0.1",
                                            "正在接收"};
    ASSERT_GE(menuStates.size(), expected.size()) << ::testing::PrintToString(forms);
    EXPECT_EQ(std::vector<std::string>(menuStates.begin(), menuStates.begin() + 4), expected)
        << "each state is shown as it comes, none dropped for the one before";
}

TEST_F(SetupFlow, TheRecordedAddressTakesTheQuickPathIgnoringCase) {
    const std::string url = server.Address();
    WriteFile(UrlFolder(url) / "TesraBrowser.ico", "old icon");
    WriteFile(UrlFolder(url) / "TesraBrowser.ini", "[System]\r\nIconName=Old\r\n");
    std::string recorded = url;
    for (char& c : recorded) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    TtsIni("", registry).WriteString(kUrlsSection, std::to_string(UrlHash(url)), recorded);

    TtbInstaller(handle, log, run, url).CheckSetup();

    EXPECT_EQ(server.Requests(), 0);
    EXPECT_TRUE(forms.empty());
    EXPECT_TRUE(DesktopFiles().empty());
    EXPECT_EQ(app.icons, std::vector<std::string>{(UrlFolder(url) / "TesraBrowser.ico").string()});
    ASSERT_NE(run.menu, nullptr);
    EXPECT_EQ(run.menu->ReadString("System", "IconName", ""), "Old");
    EXPECT_EQ(Record(url), recorded) << "the quick path writes nothing";
}

TEST_F(SetupFlow, TheQuickPathWithoutFilesOpensNoMenu) {
    const std::string url = server.Address();
    TtsIni("", registry).WriteString(kUrlsSection, std::to_string(UrlHash(url)), url);
    TtbInstaller(handle, log, run, url).CheckSetup();
    EXPECT_EQ(server.Requests(), 0);
    EXPECT_TRUE(app.icons.empty());
    EXPECT_EQ(run.menu, nullptr);
}

TEST_F(SetupFlow, AnotherAddressUnderTheSameKeyRunsTheSetupAgain) {
    const std::string url = server.Address();
    TtsIni("", registry).WriteString(kUrlsSection, std::to_string(UrlHash(url)), "http://other/");
    TtbInstaller(handle, log, run, url).CheckSetup();
    EXPECT_EQ(server.Requests(), 2);
    EXPECT_EQ(Record(url), url);
}

TEST_F(SetupFlow, ARecordThatIsNotThisAddressAsTextRunsTheSetupAndIsWrittenAnew) {
    const std::string url = server.Address();
    struct Case {
        const char* what;
        platform::RegistryValue record;
        bool quickPath;
    };
    const Case cases[] = {
        {"a DWORD", platform::RegistryValue::DWord(7), false},
        {"binary", platform::RegistryValue::Binary({'h', 't', 0xff}), false},
        {"a multi-string of the address", platform::RegistryValue::MultiString({url}), false},
        {"empty text", platform::RegistryValue::String(""), false},
        {"very long text", platform::RegistryValue::String(url + std::string(100000, 'x')), false},
        {"the address as an expandable string", platform::RegistryValue::ExpandString(url), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        registry.CreateKey(platform::RootKey::CurrentUser, std::string("Software\\Kestal\\Tesra\\") + kUrlsSection)
            ->SetValue(std::to_string(UrlHash(url)), c.record);
        const int requests = server.Requests();
        TtbInstaller(handle, log, run, url).CheckSetup();
        EXPECT_EQ(server.Requests() - requests, c.quickPath ? 0 : 2);
        EXPECT_EQ(Record(url), c.quickPath ? c.record.text : url);
    }
}

TEST_F(SetupFlow, FailedDownloadsAreReportedAndOnlyMissingFilesCountAsDone) {
    struct Case {
        const char* name;
        SetupServer::Answer icon;
        SetupServer::Answer menu;
        std::string message;
        bool done;  // recorded, so that the next start takes the quick path
    };
    const Case cases[] = {
        {"missing files", {404, ""}, {404, ""}, "SSL Error:接收失败，文件不存在", true},
        {"server errors", {500, "oops"}, {500, "oops"}, "SSL Error:接收失败，", false},
        {"an error page and a picture too large",
         {200, PngOf(300, 300)},
         {200, "<!DOCTYPE html>\n<p>x</p>"},
         "SSL Error:接收“http://127.0.0.1:",
         false},
        {"error pages with 200",
         {200, "<html><body>Not here</body></html>"},
         {200, "<html>\n[System]\n</html>"},
         "SSL Error:接收“http://127.0.0.1:",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.entries.clear();
        const std::string url = server.Address() + "&case=" + c.name;
        // Files from an earlier setup stay as they were.
        WriteFile(UrlFolder(url) / "TesraBrowser.ico", "earlier icon");
        server.Set("TesraBrowser.ico", c.icon);
        server.Set("TesraBrowserIni.txt", c.menu);

        TtbInstaller(handle, log, run, url).DoInstall();

        ASSERT_EQ(Notes().size(), 2u);
        for (const std::string& note : Notes()) EXPECT_EQ(note.rfind(c.message, 0), 0u) << note;
        EXPECT_EQ(ReadFile(UrlFolder(url) / "TesraBrowser.ico"), "earlier icon");
        EXPECT_FALSE(fs::exists(UrlFolder(url) / "TesraBrowser.ini"));
        EXPECT_EQ(run.menu, nullptr);
        EXPECT_TRUE(fs::exists(Desktop() / (std::string(kDefaultShortcutName) + ".desktop")));
        EXPECT_EQ(Record(url), c.done ? url : "(none)");
    }
}

// A file that does not read as what it should be never replaces the one stored: the setup is not
// recorded, and the next start, with the server mended, fetches both again.
TEST_F(SetupFlow, RefusedFilesKeepTheStoredOnesAndTheNextStartTriesAgain) {
    const std::string url = server.Address();
    const std::string earlierIcon = PngOf(16, 16);
    const std::string earlierMenu = "[System]\r\nIconName=Earlier\r\n";
    WriteFile(UrlFolder(url) / "TesraBrowser.ico", earlierIcon);
    WriteFile(UrlFolder(url) / "TesraBrowser.ini", earlierMenu);
    server.Set("TesraBrowser.ico", {200, "<html><body>登录</body></html>"});
    server.Set("TesraBrowserIni.txt", {200, PngOf(8, 8)});

    TtbInstaller(handle, log, run, url).CheckSetup();
    EXPECT_EQ(ReadFile(UrlFolder(url) / "TesraBrowser.ico"), earlierIcon);
    EXPECT_EQ(ReadFile(UrlFolder(url) / "TesraBrowser.ini"), earlierMenu);
    ASSERT_EQ(Notes().size(), 2u);
    EXPECT_NE(Notes()[0].find("TesraBrowser.ico”失败，它不是图标"), std::string::npos) << Notes()[0];
    EXPECT_NE(Notes()[1].find("TesraBrowserIni.txt”失败，它不是菜单文件"), std::string::npos) << Notes()[1];
    EXPECT_EQ(Record(url), "(none)");

    server.Set("TesraBrowser.ico", {200, kIcon});
    server.Set("TesraBrowserIni.txt", {200, kMenu});
    TtbInstaller(handle, log, run, url).CheckSetup();
    EXPECT_EQ(server.Requests(), 4);
    EXPECT_EQ(ReadFile(UrlFolder(url) / "TesraBrowser.ico"), kIcon);
    EXPECT_EQ(ReadFile(UrlFolder(url) / "TesraBrowser.ini"), kMenu);
    EXPECT_EQ(Record(url), url);
}

TEST_F(SetupFlow, RedirectionsAreFollowedToHttpAndHttpsOnly) {
    const std::string base = server.Address().substr(0, server.Address().find("/app/"));
    struct Case {
        const char* name;
        int status;
        std::string location;
        bool stored;
    };
    const Case cases[] = {
        {"302 to another name", 302, "moved.ico", true},
        {"301 to an absolute address", 301, base + "/app/setup/moved.ico", true},
        {"307 twice", 307, "again.ico", true},
        {"a loop", 302, "loop.ico", false},
        {"to another scheme", 302, "ftp://127.0.0.1/TesraBrowser.ico", false},
    };
    server.Set("moved.ico", {200, kIcon});
    server.Redirect("again.ico", 307, "moved.ico");
    server.Redirect("loop.ico", 302, "TesraBrowser.ico");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.entries.clear();
        const std::string url = server.Address() + "&redirect=" + std::to_string(&c - cases);
        server.Redirect("TesraBrowser.ico", c.status, c.location);
        TtbInstaller(handle, log, run, url).DoInstall();
        EXPECT_EQ(fs::exists(UrlFolder(url) / "TesraBrowser.ico"), c.stored);
        if (c.stored) {
            EXPECT_EQ(ReadFile(UrlFolder(url) / "TesraBrowser.ico"), kIcon);
        }
        EXPECT_EQ(Notes().empty(), c.stored) << ::testing::PrintToString(Notes());
    }
}

// The per-user copy cannot be written (here a folder stands in its place): no shortcut to a program
// that is not there, the user is told once the form is gone, and the next start sets up again.
TEST_F(SetupFlow, AFailedProgramCopyMakesNoShortcutAndIsDoneAgain) {
    const std::string url = server.Address();
    fs::create_directories(AppFolder() / "TesraBrowser" / "in the way");
    TtbInstaller(handle, log, run, url).CheckSetup();
    EXPECT_TRUE(DesktopFiles().empty());
    EXPECT_EQ(Record(url), "(none)");
    ASSERT_EQ(fakes.boxes.shown.size(), 1u);
    const std::string text = fakes.boxes.shown[0].text;
    EXPECT_EQ(text.rfind("复制程序到“" + (AppFolder() / "TesraBrowser").string() + "”失败：", 0), 0u) << text;
    EXPECT_NE(text.find("下次启动时将重新安装"), std::string::npos) << text;
    EXPECT_EQ(forms.back(), "close") << "the box comes after the form is gone";

    fs::remove_all(AppFolder() / "TesraBrowser");
    TtbInstaller(handle, log, run, url).CheckSetup();
    EXPECT_TRUE(fs::is_regular_file(AppFolder() / "TesraBrowser"));
    EXPECT_EQ(DesktopFiles(), std::vector<fs::path>{Desktop() / "演示应用.desktop"});
    EXPECT_EQ(Record(url), url);
}

TEST_F(SetupFlow, AServerThatIsNotThereLeavesNoFiles) {
    // A port that is bound but not listening refuses every connection.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/app/";
    TtbInstaller(handle, log, run, url).DoInstall();
    close(fd);
    ASSERT_EQ(Notes().size(), 2u);
    EXPECT_EQ(Notes()[0].rfind("SSL Error:", 0), 0u);
    EXPECT_FALSE(fs::exists(UrlFolder(url) / "TesraBrowser.ico"));
    EXPECT_EQ(Record(url), "(none)") << "the next start tries again";
}

TEST_F(SetupFlow, AShortcutThatCannotBeSavedIsReportedAndTheSetupCompletes) {
    fs::remove(Desktop());
    WriteFile(Desktop(), "a file where the desktop folder belongs");
    const std::string url = server.Address();
    TtbInstaller(handle, log, run, url).CheckSetup();
    ASSERT_FALSE(forms.empty());
    EXPECT_EQ(forms.back(), "close");
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0], "桌面快捷方式未能保存：自动创建“" + Desktop().string() + "”目录失败：Not a directory");
    EXPECT_EQ(ReadFile(UrlFolder(url) / "TesraBrowser.ico"), kIcon) << "the downloads are kept";
    EXPECT_EQ(Record(url), url) << "the next start takes the quick path";
    server.Set("TesraBrowser.ico", {500, ""});
    TtbInstaller(handle, log, run, url).CheckSetup();
    EXPECT_EQ(server.Requests(), 2) << "nothing is downloaded again";
}

TEST_F(SetupFlow, AHostileShortcutNameStaysOnTheDesktop) {
    struct Case {
        std::string iconName;
        std::string file;
    };
    const Case cases[] = {
        {"../../evil", "_.._evil.desktop"},
        {"..", std::string(kDefaultShortcutName) + ".desktop"},
        {".profile", "profile.desktop"},
    };
    int attempt = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iconName);
        for (const fs::path& file : DesktopFiles()) fs::remove(file);
        server.Set("TesraBrowserIni.txt", {200, "[System]\r\nIconName=" + c.iconName + "\r\n"});
        TtbInstaller(handle, log, run, server.Address() + "&run=" + std::to_string(++attempt)).DoInstall();
        EXPECT_EQ(DesktopFiles(), std::vector<fs::path>{Desktop() / c.file});
    }
    EXPECT_FALSE(fs::exists(home.Root() / "evil.desktop"));
    EXPECT_FALSE(fs::exists(home.Root() / "home/evil.desktop"));
}

TEST_F(SetupFlow, ARunningCopyIsNotReplaced) {
    // A program that runs from the copy's place: the setup must leave it as it is.
    const fs::path copy = AppFolder() / "TesraBrowser";
    fs::create_directories(AppFolder());
    fs::copy_file("/bin/sleep", copy);
    const std::string program = copy.string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("60"), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    // The process runs the copy once its program file shows in the process list.
    for (int i = 0; i < 1000 && !IsFileRunning(handle.environment, program); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(IsFileRunning(handle.environment, program));

    const std::string url = server.Address();
    TtbInstaller(handle, log, run, url).DoInstall();

    // Nor does the quick path refresh it, although its version (none) is older than this program's.
    TtbInstaller(handle, log, run, url).CheckSetup();

    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(ReadFile(copy), ReadFile("/bin/sleep"));
    EXPECT_NE(ReadFile(Desktop() / "演示应用.desktop").find("Exec=\"" + program + "\""), std::string::npos);
    EXPECT_EQ(Record(url), url);
}

// A program file that reports the version: an ELF image with a version resource.
std::string ProgramOfVersion(const std::string& version) {
    VersionResourceFields fields;
    fields.strings = {{"FileVersion", version}};
    const Bytes image = test::MakeElf<Elf64_Ehdr, Elf64_Shdr>(BuildVersionResource(fields), test::ByteOrder::Little);
    return std::string(image.begin(), image.end());
}

TEST_F(SetupFlow, TheQuickPathRefreshesOnlyACopyOlderThanTheProgram) {
    ASSERT_EQ(TtsVersionInfo(handle.environment).Version(), ParseVersionNumber(TESRA_PROJECT_VERSION))
        << "this test's own version";
    const std::array<std::int32_t, 4> own = TtsVersionInfo(handle.environment).Version();
    const std::string older = std::to_string(own[0]) + "." + std::to_string(own[1]) + "." + std::to_string(own[2]) +
                              "." + std::to_string(own[3] - 1);
    struct Case {
        const char* name;
        std::string copy;
        bool refreshed;
    };
    const Case cases[] = {
        {"an older build", ProgramOfVersion(older), true},
        {"an older major version", ProgramOfVersion("0.9.9.99"), true},
        {"no version resource", "an older program", true},
        {"a version that does not read", ProgramOfVersion("1.0.x"), true},
        {"the same version", ProgramOfVersion(TESRA_PROJECT_VERSION), false},
        {"a newer build", ProgramOfVersion("1.0.0.9999"), false},
        {"a newer major version", ProgramOfVersion("2.0.0.0"), false},
    };
    const std::string url = server.Address();
    TtsIni("", registry).WriteString(kUrlsSection, std::to_string(UrlHash(url)), url);
    const fs::path copy = AppFolder() / "TesraBrowser";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(copy, c.copy);
        TtbInstaller(handle, log, run, url).CheckSetup();
        EXPECT_EQ(ReadFile(copy), c.refreshed ? ReadFile(handle.environment.ProgramFile()) : c.copy);
    }
    EXPECT_EQ(server.Requests(), 0) << "the quick path fetches nothing";
    EXPECT_TRUE(DesktopFiles().empty()) << "nor does it make a shortcut";
}

TEST(HandOverTarget, TheCopyRunsANewerInstalledProgram) {
    testing::TempHome home;
    platform::LinuxEnvironment environment;
    const fs::path copy = home.Root() / "copy/TesraBrowser";
    const fs::path installed = home.Root() / "bin/TesraBrowser";
    const fs::path other = home.Root() / "build/TesraBrowser";
    struct Case {
        const char* name;
        fs::path running;
        std::string runningFile;
        std::string installedFile;
        bool handOver;
    };
    const Case cases[] = {
        {"an older copy", copy, ProgramOfVersion("1.0.0.40"), ProgramOfVersion("1.0.0.41"), true},
        {"a copy without a version", copy, "no version", ProgramOfVersion("1.0.0.41"), true},
        {"a copy of the installed version", copy, ProgramOfVersion("1.0.0.41"), ProgramOfVersion("1.0.0.41"), false},
        {"a newer copy", copy, ProgramOfVersion("1.0.1.0"), ProgramOfVersion("1.0.0.41"), false},
        {"an installed program without a version", copy, ProgramOfVersion("1.0.0.40"), "no version", false},
        {"an installed version that does not read", copy, ProgramOfVersion("1.0.0.40"), ProgramOfVersion("1.x"), false},
        {"no installed program", copy, ProgramOfVersion("1.0.0.40"), "", false},
        {"a program that is not the copy", other, ProgramOfVersion("1.0.0.40"), ProgramOfVersion("1.0.0.41"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(installed);
        WriteFile(c.running, c.runningFile);
        if (!c.installedFile.empty()) WriteFile(installed, c.installedFile);
        EXPECT_EQ(HandOverTarget(environment, c.running.string(), copy.string(), installed.string()),
                  c.handOver ? installed.string() : "");
    }
    WriteFile(copy, ProgramOfVersion("1.0.0.40"));
    EXPECT_EQ(HandOverTarget(environment, copy.string(), copy.string(), ""), "") << "a platform without a package";
}

TEST_F(SetupFlow, TheQuickPathMakesNoCopyWhereThereIsNone) {
    const std::string url = server.Address();
    TtsIni("", registry).WriteString(kUrlsSection, std::to_string(UrlHash(url)), url);
    TtbInstaller(handle, log, run, url).CheckSetup();
    EXPECT_FALSE(fs::exists(AppFolder() / "TesraBrowser"));
}

TEST_F(SetupFlow, AStaleCopyIsReplacedWhole) {
    WriteFile(AppFolder() / "TesraBrowser", "an older program");
    TtbInstaller(handle, log, run, server.Address()).DoInstall();
    EXPECT_EQ(ReadFile(AppFolder() / "TesraBrowser"), ReadFile(handle.environment.ProgramFile()));
    for (const auto& entry : fs::directory_iterator(AppFolder())) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << "no temporary file remains: " << entry.path();
    }
}

}  // namespace
}  // namespace tesra
