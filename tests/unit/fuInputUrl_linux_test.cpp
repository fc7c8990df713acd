// The address dialog's rules over a fake window, the history file in a temporary folder.
#include "shell/fuInputUrl.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "LinuxPlatformFakes.h"
#include "linux/LinuxEnvironment.h"
#include "platform/Exception.h"
#include "platform/MessageBox.h"
#include "shell/TesraBrowser.h"
#include "support/TextCodec.h"

namespace tesra {
namespace {

namespace fs = std::filesystem;
using platform::ModalResult;

using testing::ReadFile;

void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The dialog's window: the combo box's state, and a script of user actions that ShowModal plays.
class FakeInputUrlView : public platform::InputUrlView {
public:
    std::string text;
    std::vector<std::string> items;
    int focused = 0;
    ModalResult result = ModalResult::None;
    // Each action runs after the window became active, until one of them sets a result.
    std::vector<std::function<void(const Handlers&)>> script;

    std::string UrlText() const override { return text; }
    void SetUrlText(const std::string& t) override { text = t; }
    std::vector<std::string> UrlItems() const override { return items; }
    void AddUrlItem(const std::string& t) override { items.push_back(t); }
    void ClearUrlItems() override { items.clear(); }
    void FocusUrl() override { ++focused; }
    void SetModalResult(ModalResult r) override { result = r; }
    ModalResult ShowModal(const Handlers& handlers) override {
        handlers.onActivate();
        for (auto& action : script) {
            action(handlers);
            if (result != ModalResult::None) return result;
        }
        return ModalResult::Cancel;  // the user closed the window
    }
};

auto Type(const std::string& t, FakeInputUrlView& view) {
    return [&view, t](const platform::InputUrlView::Handlers&) { view.text = t; };
}
auto Ok() {
    return [](const platform::InputUrlView::Handlers& h) { h.onOk(); };
}
auto Clear() {
    return [](const platform::InputUrlView::Handlers& h) { h.onClear(); };
}

// ---- The pure rules -----------------------------------------------------------------------------

TEST(NormalizeAddress, MakesATypedAddressBrowsable) {
    struct Case {
        std::string typed;
        std::string result;
    };
    const Case cases[] = {
        {"192.168.0.10:8080", "http://192.168.0.10:8080/"},
        {"host/app", "http://host/app/"},
        {"http://host", "http://host/"},
        {"http://host/app/login.aspx", "http://host/app/login.aspx"},
        {"https://host/app", "https://host/app/"},
        {"HTTP://host", "http://host/"},  // the scheme in any case
        {"abc", "http://abc/"},           // short addresses too: the web view and the setup read the same
        {"a.b", "http://a.b/"},
        {"hosts", "http://hosts/"},
        {"http://host/app/", "http://host/app/"},
        {"host:8080/app", "http://host:8080/app/"},
        {"http://host/a.b/c", "http://host/a.b/c/"},  // only the part after the last "/" counts
        {"http://host/应用", "http://host/%E5%BA%94%E7%94%A8/"},
        {"http://host/a b", "http://host/a%20b/"},
        {"http://host/app?main=true", "http://host/app/?main=true"},  // the path, not the query
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string address = c.typed;
        EXPECT_TRUE(NormalizeAddress(address));
        EXPECT_EQ(address, c.result);
    }
    for (std::string refused : {"http://127.0.0.1:8081\\@127.0.0.1:8082/app/", "ftp://host/", "http://a b/"}) {
        SCOPED_TRACE(refused);
        const std::string typed = refused;
        EXPECT_FALSE(NormalizeAddress(refused));
        EXPECT_EQ(refused, typed) << "left as typed";
    }
}

TEST(History, LinesAreReadWithAnyLineEnd) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"mixed", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
        {"empty lines kept", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"one empty line", "\r\n", {""}},
        {"empty file", "", {}},
        {"GBK", "\xD6\xD0\xCE\xC4\r\n", {"中文"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseHistory(c.bytes), c.lines);
    }
}

TEST(History, EveryLineIsWrittenInGbkWithCrLf) {
    EXPECT_EQ(HistoryBytes({"a", "中文"}), "a\r\n\xD6\xD0\xCE\xC4\r\n");
    EXPECT_EQ(HistoryBytes({""}), "\r\n");
    EXPECT_EQ(HistoryBytes({}), "");
}

TEST(History, EntriesAreUniqueIgnoringCase) {
    EXPECT_EQ(HistoryItemsToAdd({}, {"A", "a", "", "b", "B", "c"}), (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_EQ(HistoryItemsToAdd({"X"}, {"x", "y"}), std::vector<std::string>{"y"});
    EXPECT_EQ(HistoryToSave("B", {"a", "b", "c"}), (std::vector<std::string>{"B", "a", "c"}));
    EXPECT_EQ(HistoryToSave("", {"a", "", "A"}), (std::vector<std::string>{"", "a"}));
    EXPECT_EQ(HistoryToSave("", {}), std::vector<std::string>{""});
}

TEST(History, LivesNextToTheProgramOnlyWhereTheProgramOwnsAWritableFolder) {
    using enum FolderAccess;
    using enum HistoryPlace;
    struct Case {
        const char* name;
        std::string program;
        FolderAccess access;
        std::string package;
        HistoryPlace place;
    };
    const Case cases[] = {
        {"a folder of the user's own", "/home/u/tesra/", Writable, "/usr/bin", ProgramFolder},
        {"the per-user copy's folder", "/home/u/.local/share/Kestal/TesraBrowser/", Writable, "/usr/bin",
         ProgramFolder},
        {"a folder the user may not write", "/opt/tesra/", ReadOnly, "/usr/bin", AppFolder},
        {"the package's folder, for a normal user", "/usr/bin/", ReadOnly, "/usr/bin", AppFolder},
        {"the package's folder, even for root", "/usr/bin/", Writable, "/usr/bin", AppFolder},
        {"the package's folder spelt otherwise", "/usr/lib/../bin", Writable, "/usr/bin/", AppFolder},
        {"a folder whose name starts like the package's", "/usr/bin2/", Writable, "/usr/bin", ProgramFolder},
        {"a platform without a package", "/usr/bin/", Writable, "", ProgramFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HistoryPlaceOf(c.program, c.access, c.package), c.place);
    }
}

// ---- The dialog -------------------------------------------------------------------------------------

// GLib reads the home and data folders (where the trash is) once per process: one temporary home for
// the whole test program, made before anything asks.
testing::TempHome& ProcessHome() {
    static testing::TempHome home;
    return home;
}

fs::path TrashFolder() { return ProcessHome().Root() / "home/.local/share/Trash"; }

// A fresh folder for one test's files.
fs::path TestFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path folder = ProcessHome().Root() / (std::string(info->test_suite_name()) + "." + info->name());
    fs::create_directories(folder);
    return folder;
}

class AddressDialog : public ::testing::Test {
protected:
    fs::path History() const { return folder / "Browser.CFG"; }
    fs::path Cache() const { return folder / "TesraBrowserCache"; }
    bool Run() {
        TfmInputUrl form(fakes.handle.environment, appBoxes, view, History().string(), Cache().string());
        const bool confirmed = form.ShowModal();
        address = form.Address().value_or("");
        return confirmed;
    }

    fs::path folder = TestFolder();
    fakes::LinuxFakePlatform fakes;
    testing::FakeApplication& app = fakes.app;
    testing::FakeBoxes& boxes = fakes.boxes;
    AppBoxes appBoxes{boxes, app};
    FakeInputUrlView view;
    std::string address;  // what the last Run confirmed
};

TEST_F(AddressDialog, TheHistoryFillsTheListOnce) {
    WriteFile(History(), "A\r\na\r\n\r\nhttp://b/\r\n");
    TfmInputUrl form(fakes.handle.environment, appBoxes, view, History().string(), Cache().string());
    form.FormActivate();
    EXPECT_EQ(view.items, (std::vector<std::string>{"A", "http://b/"}));
    EXPECT_EQ(view.text, "A");
    view.text = "typed";
    form.FormActivate();
    EXPECT_EQ(view.items.size(), 2u) << "later activations do nothing";
    EXPECT_EQ(view.text, "typed");
}

TEST_F(AddressDialog, AMissingHistoryIsAnEmptyOne) {
    TfmInputUrl form(fakes.handle.environment, appBoxes, view, History().string(), Cache().string());
    form.FormActivate();
    EXPECT_TRUE(view.items.empty());
    EXPECT_EQ(view.text, "");
}

TEST_F(AddressDialog, OkNormalisesTheAddressAndPutsTheTypedOneFirst) {
    WriteFile(History(), "a\r\nhost/app\r\nc\r\n");
    view.script = {Type("  HOST/app \t", view), Ok()};
    EXPECT_TRUE(Run());
    EXPECT_EQ(address, "http://HOST/app/");
    EXPECT_EQ(view.text, "HOST/app") << "the trimmed text is written back";
    EXPECT_EQ(ReadFile(History()), "HOST/app\r\na\r\nc\r\n");
}

TEST_F(AddressDialog, OnlyBlanksKeepTheDialogOpen) {
    WriteFile(History(), "a\r\n");
    view.script = {Type("   ", view), Ok()};
    EXPECT_FALSE(Run());
    EXPECT_EQ(view.text, "");
    EXPECT_EQ(view.focused, 1);
    EXPECT_EQ(address, "");
    EXPECT_EQ(ReadFile(History()), "a\r\n") << "nothing is written";
}

TEST_F(AddressDialog, ARefusedAddressIsSaidAndTheDialogStaysOpen) {
    WriteFile(History(), "a\r\n");
    view.script = {Type("http://127.0.0.1:8081\\@127.0.0.1:8082/app/", view), Ok()};
    EXPECT_FALSE(Run());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "网络出错：请检查网络是否正常或输入的网址是否正确！");
    EXPECT_EQ(view.focused, 1);
    EXPECT_EQ(address, "");
    EXPECT_EQ(ReadFile(History()), "a\r\n") << "nothing is written";

    // The next address that reads the same for everybody is taken.
    view.script = {Type("127.0.0.1:8081/应用", view), Ok()};
    EXPECT_TRUE(Run());
    EXPECT_EQ(address, "http://127.0.0.1:8081/%E5%BA%94%E7%94%A8/");
    EXPECT_EQ(ReadFile(History()), "127.0.0.1:8081/\xD3\xA6\xD3\xC3\r\na\r\n") << "the history keeps what was typed";
}

TEST_F(AddressDialog, ClearThenCancelLeavesOneEmptyLine) {
    WriteFile(History(), "a\r\nb\r\n");
    view.script = {Clear()};
    EXPECT_FALSE(Run());
    EXPECT_TRUE(view.items.empty());
    EXPECT_EQ(view.text, "");
    EXPECT_EQ(ReadFile(History()), "\r\n");

    FakeInputUrlView again;
    TfmInputUrl form(fakes.handle.environment, appBoxes, again, History().string(), Cache().string());
    form.FormActivate();
    EXPECT_TRUE(again.items.empty()) << "the empty line reads back as no addresses";
}

TEST_F(AddressDialog, ALongHistoryWithMixedLineEndsKeepsEveryAddress) {
    std::string bytes;
    const char* ends[] = {"\r\n", "\r", "\n", "\r\n\r\n"};
    for (int i = 0; i < 5000; ++i) bytes += "http://host" + std::to_string(i) + "/" + ends[i % 4];
    bytes += "HTTP://HOST7/\r\n";  // a repeat in another case
    WriteFile(History(), bytes);
    view.script = {Type("http://host4321/", view), Ok()};
    EXPECT_TRUE(Run());
    const std::vector<std::string> lines = ParseHistory(ReadFile(History()));
    ASSERT_EQ(lines.size(), 5000u);
    EXPECT_EQ(lines[0], "http://host4321/");
    EXPECT_EQ(lines[1], "http://host0/");
    EXPECT_EQ(lines[4999], "http://host4999/");
    EXPECT_EQ(ReadFile(History()).find('\n'), ReadFile(History()).find("\r\n") + 1) << "CR LF after each line";
}

TEST_F(AddressDialog, TwoDialogsAtOnceLoseNoAddress) {
    WriteFile(History(), "a\r\nb\r\n");
    FakeInputUrlView first, second;
    TfmInputUrl one(fakes.handle.environment, appBoxes, first, History().string(), Cache().string());
    TfmInputUrl two(fakes.handle.environment, appBoxes, second, History().string(), Cache().string());
    one.FormActivate();
    two.FormActivate();
    second.text = "z";
    two.btnOkClick();
    first.text = "b";
    one.btnOkClick();
    EXPECT_EQ(ReadFile(History()), "b\r\nz\r\na\r\n") << "the other dialog's address stays, the confirmed one is first";

    // Clear addresses still writes the one empty line, whatever the file holds.
    two.btnClearClick();
    EXPECT_EQ(ReadFile(History()), "\r\n");
}

TEST_F(AddressDialog, ProcessesConfirmingAtOnceKeepEveryAddress) {
    constexpr int kProcesses = 8;
    WriteFile(History(), "old\r\n");
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            FakeInputUrlView own;
            TfmInputUrl form(fakes.handle.environment, appBoxes, own, History().string(), Cache().string());
            form.FormActivate();
            own.text = "http://host" + std::to_string(i) + "/";
            form.btnOkClick();
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) waitpid(pid, nullptr, 0);
    std::vector<std::string> lines = ParseHistory(ReadFile(History()));
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> expected{"old"};
    for (int i = 0; i < kProcesses; ++i) expected.push_back("http://host" + std::to_string(i) + "/");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
}

TEST_F(AddressDialog, AFailedHistoryWriteStillEndsWithTheAddress) {
    const fs::path notFolder = folder / "not-a-folder";
    WriteFile(notFolder, "a file");
    TfmInputUrl form(fakes.handle.environment, appBoxes, view, (notFolder / "Browser.CFG").string(), Cache().string());
    view.text = "host/app";
    EXPECT_THROW(form.btnOkClick(), Exception);
    EXPECT_EQ(view.result, ModalResult::Ok);
    EXPECT_EQ(form.Address(), "http://host/app/");
}

TEST_F(AddressDialog, ClearCacheReportsWhetherTheFolderIsGone) {
    TfmInputUrl form(fakes.handle.environment, appBoxes, view, History().string(), Cache().string());
    form.btnClearCacheClick();  // no folder yet
    fs::create_directories(Cache() / "sub");
    WriteFile(Cache() / "sub/page", "cached");
    form.btnClearCacheClick();
    EXPECT_FALSE(fs::exists(Cache()));
    ASSERT_EQ(boxes.shown.size(), 2u);
    for (const auto& box : boxes.shown) {
        EXPECT_EQ(box.text, "缓存已清空！");
        EXPECT_EQ(box.caption, "蓝岸浏览器");
        EXPECT_EQ(box.flags, platform::MB_OK);
    }
    EXPECT_TRUE(fs::exists(TrashFolder() / "files/TesraBrowserCache/sub/page")) << "the folder went to the trash";
}

TEST_F(AddressDialog, ACacheFolderThatCannotGoIsReported) {
    // Nothing in the process file system can be moved or deleted.
    TfmInputUrl form(fakes.handle.environment, appBoxes, view, History().string(), "/proc/self/fdinfo");
    form.btnClearCacheClick();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "缓存清空失败！");
}

TEST(DeleteCacheFolder, DeletesWhenThereIsNoTrash) {
    platform::LinuxEnvironment environment;
    const fs::path cache = TestFolder() / "cache";
    fs::create_directories(cache / "a/b");
    // A file where the trash belongs: the folder cannot go there and is deleted instead.
    fs::remove_all(TrashFolder());
    WriteFile(TrashFolder(), "no trash");
    EXPECT_TRUE(DeleteCacheFolder(environment, cache.string()));
    fs::remove(TrashFolder());
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_FALSE(DeleteCacheFolder(environment, "/proc/self/fdinfo"));
}

}  // namespace
}  // namespace tesra
