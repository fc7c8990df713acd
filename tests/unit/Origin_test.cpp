#include "support/Origin.h"

#include <gtest/gtest.h>

namespace tesra {
namespace {

// Every comparison of sites in the program goes through this one rule: the tray menu's commands and
// the documents that may receive the scripting object.
TEST(IsSameOrigin, SchemeHostAndPort) {
    struct Row {
        std::string address;
        std::string other;
        bool expected;
    };
    const Row rows[] = {
        {"http://host/app/a.aspx", "http://host/app/", true},
        {"HTTP://HOST:80/x", "http://host/app/", true},
        {"https://host/x", "https://host:443/", true},
        {"http://127.0.0.1:8080/app/index.html?main=true&__MAC=x#top", "http://127.0.0.1:8080/", true},
        {"http://user:secret@host/x", "http://host/", true},
        {"http://[::1]:80/x", "http://[::1]/", true},
        {"http://host:8080/x", "http://host/", false},
        {"http://127.0.0.1:8081/app/", "http://127.0.0.1:8080/app/", false},
        {"https://host/x", "http://host/", false},
        {"http://host:443/x", "https://host/", false},
        {"http://host:/x", "http://host/", true},
        {"http://host:99999/x", "http://host:99999/", false},
        {"http://ho st/x", "http://ho st/", false},
        {"http://ho<st/x", "http://ho<st/", false},
        {"http:host/x", "http:host/", false},
        {"http://other/x", "http://host/", false},
        {"http://host.evil.example/x", "http://host/", false},
        {"http://host@evil.example/x", "http://host/", false},
        {"http://evil.example/host/", "http://host/", false},
        {"http://evil.example/?http://host/", "http://host/", false},
        {"file:///etc/passwd", "file:///etc/", false},
        {"javascript:alert(1)", "http://host/", false},
        {"data:text/html,<p>", "http://host/", false},
        {"about:blank", "http://host/", false},
        {"about:blank", "about:blank", false},
        {"notepad.exe", "http://host/", false},
        {"/app/page.aspx", "http://host/", false},
        {"//host/app/", "http://host/", false},
        {"", "http://host/", false},
        {"", "", false},
        {std::string("http://host/\0.evil.example/", 27), "http://host/", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address + " / " + row.other);
        EXPECT_EQ(IsSameOrigin(row.address, row.other), row.expected);
        EXPECT_EQ(IsSameOrigin(row.other, row.address), row.expected);
    }
}

TEST(OriginOf, WritesTheDefaultPortOut) {
    auto origin = OriginOf("HTTPS://App.Example/x");
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->scheme, "https");
    EXPECT_EQ(origin->host, "app.example");
    EXPECT_EQ(origin->port, "443");
    EXPECT_FALSE(OriginOf("ftp://app.example/"));
}

}  // namespace
}  // namespace tesra
