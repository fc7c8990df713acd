#include "support/Address.h"

#include <gtest/gtest.h>

#include "support/Origin.h"

namespace tesra {
namespace {

struct Row {
    std::string address;
    std::optional<std::string> uri;  // none: refused
};

TEST(AddressUri, EachCharacterIsEncodedOnce) {
    const Row rows[] = {
        {"http://127.0.0.1:8080/app/index.html?main=true", "http://127.0.0.1:8080/app/index.html?main=true"},
        {"http://h/应用/index.html", "http://h/%E5%BA%94%E7%94%A8/index.html"},
        {"http://h/%E5%BA%94%E7%94%A8/", "http://h/%E5%BA%94%E7%94%A8/"},  // already encoded: kept
        {"http://h/应用/%E7%94%A8/", "http://h/%E5%BA%94%E7%94%A8/%E7%94%A8/"},
        {"http://h/my app/x.html", "http://h/my%20app/x.html"},
        {"http://h/a?q=中 文#片", "http://h/a?q=%E4%B8%AD%20%E6%96%87#%E7%89%87"},
        {"  http://h/app/ \t", "http://h/app/"},
        {"h/app/", "http://h/app/"},
        {"127.0.0.1:8080/app/", "http://127.0.0.1:8080/app/"},
        {"HTTP://h/app/", "http://h/app/"},
        {"https://h:8443/app/", "https://h:8443/app/"},
        {"http://h:8080", "http://h:8080"},
        {"http://中国.cn/x", "http://xn--fiqs8s.cn/x"},
        {"http://[::1]:8080/app/", "http://[::1]:8080/app/"},
        {"http://h/a%2Fb", "http://h/a%2Fb"},
        {"http://h/a?q=\"<>^`{|}'$()", "http://h/a?q=%22%3C%3E%5E%60%7B%7C%7D'$()"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address);
        EXPECT_EQ(AddressUri(row.address), row.uri);
        // The result is a fixed point: normalised again, it stays.
        if (row.uri) {
            EXPECT_EQ(AddressUri(*row.uri), row.uri);
        }
    }
}

TEST(AddressUri, RefusesWhatTwoReadersCouldReadDifferently) {
    const char* refused[] = {
        "http://127.0.0.1:8081\\@127.0.0.1:8082/app/",  // the web engine reads the first host, GLib the second
        "http://127.0.0.1\\app/",
        "http://h/a\\b/",
        "http://127.0.0.1:8081 @127.0.0.1:8082/app/",
        "http://h x/app/",
        "http://h%20x/app/",
        "http://h\t/app/",
        "http://h/a\nb/",
        "http://h/a\x7f/",
        "http://user@h/app/",
        "http://a@b@c/",
        "http://h:99999/",
        "http://h:8o/",
        "http://h/a%zz/",
        "http://h<x>/",
        "ftp://h/app/",
        "file:///etc/passwd",
        "javascript://h/%0Aalert(1)",
        "http:///app/",
        "",
        "   ",
    };
    for (const char* address : refused) {
        SCOPED_TRACE(address);
        EXPECT_EQ(AddressUri(address), std::nullopt);
    }
}

// What the program navigates to and what it trusts come from the same text: the origin of the URI
// is the one that the address names.
TEST(AddressUri, TheOriginIsTheOneTheAddressNames) {
    const auto uri = AddressUri("127.0.0.1:8081/应用/");
    ASSERT_TRUE(uri);
    const auto origin = OriginOf(*uri);
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->host, "127.0.0.1");
    EXPECT_EQ(origin->port, "8081");
}

TEST(TypedAddressUri, ATypedFolderEndsInASlash) {
    const Row rows[] = {
        {"192.168.0.10:8080", "http://192.168.0.10:8080/"},
        {"host/app", "http://host/app/"},
        {"http://host", "http://host/"},
        {"http://host/app/login.aspx", "http://host/app/login.aspx"},
        {"https://host/app", "https://host/app/"},
        {"HTTP://host", "http://host/"},
        {"abc", "http://abc/"},
        {"a.b", "http://a.b/"},
        {"host:8080/app", "http://host:8080/app/"},
        {"http://host/a.b/c", "http://host/a.b/c/"},
        {"http://host/app?main=true", "http://host/app/?main=true"},
        {"http://host/a b", "http://host/a%20b/"},
        {"host/应用", "http://host/%E5%BA%94%E7%94%A8/"},
        {"http://host\\@other/", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address);
        EXPECT_EQ(TypedAddressUri(row.address), row.uri);
    }
}

}  // namespace
}  // namespace tesra
