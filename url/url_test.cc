// Unit tests of the URL parser: the cases the `uri` format relies on, the URL record's parts, input
// that is not UTF-8, and hostile input that must neither crash nor hang.
#include "url/url.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vardel::url {
namespace {

// The href of `input`, or "failure".
std::string href_of(std::string_view input) {
  const std::optional<Url> url = parse(input);
  return url ? url->href() : "failure";
}

TEST(Url, AbsoluteUrlsOnly) {
  struct Case {
    std::string_view input, want;
  };
  constexpr Case CASES[] = {
      {"a:b", "a:b"},
      {"file:///x", "file:///x"},
      {"abc", "failure"},     // no scheme
      {"/a/b", "failure"},    // relative, and there is no base
      {"ftp://", "failure"},  // a special scheme needs a host
      {"http://", "failure"},
      {"1a:b", "failure"},  // a scheme starts with a letter
      {"a+b-c.d:x", "a+b-c.d:x"},
      {"A:B", "a:B"},
      {"foo://", "foo://"},  // a non-special scheme may have an empty host
      {"foo:", "foo:"},
      {"file:", "file:///"},
      {"mailto:a@b", "mailto:a@b"},
      {"", "failure"},
      {":", "failure"},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(href_of(c.input), c.want);
  }
}

TEST(Url, StripsOuterControlsAndSpacesAndInnerTabsAndNewlines) {
  struct Case {
    std::string_view input, want;
  };
  const Case cases[] = {
      {"  a:b  ", "a:b"},
      {std::string_view("\0\x01\x1F a:b\x7F", 8), "a:b%7F"},  // DEL is not a control here
      {"\t\n\ra:b\r\n", "a:b"},
      {"ht\ttp://ex\nample.com/p\ra", "http://example.com/pa"},
      {" \x1F", "failure"},
      {"a: b c ", "a: b c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(href_of(c.input), c.want);
  }
}

TEST(Url, Serializes) {
  struct Case {
    std::string_view input, want;
  };
  constexpr Case CASES[] = {
      {"HTTP://User:Pass@EXAMPLE.com:80/a/./b/../c?q#f", "http://User:Pass@example.com/a/c?q#f"},
      {"http://a:b:c@d@host/", "http://a:b%3Ac%40d@host/"},
      {"http://:@host/", "http://host/"},
      {"http://@host/", "http://host/"},
      {"http://u@/", "failure"},
      {"https://host:443/", "https://host/"},
      {"https://host:0443/", "https://host/"},
      {"https://host:65535/", "https://host:65535/"},
      {"https://host:65536/", "failure"},
      {"https://host:8a/", "failure"},
      {"https://host:/", "https://host/"},
      {"http://host?q", "http://host/?q"},
      {"http://h/%2e%2E/a/.%2e/b", "http://h/b"},
      {"http:\\\\h\\a\\b", "http://h/a/b"},
      {"foo:\\\\h\\a", "foo:\\\\h\\a"},
      {"http://h/ \"<>`{}^|", "http://h/%20%22%3C%3E%60%7B%7D%5E|"},
      {"http://h/?'\"#`", "http://h/?%27%22#%60"},
      {"foo://h/?'", "foo://h/?'"},
      {"a:b ?c", "a:b%20?c"},
      {"a:b #c", "a:b%20#c"},
      {"web+demo:/.//not-a-host/", "web+demo:/.//not-a-host/"},
      {"web+demo:/path/..//not-a-host/", "web+demo:/.//not-a-host/"},
      {"foo://h:1/x", "foo://h:1/x"},
      {"foo://:1/x", "failure"},
      {"foo://a%20b/", "foo://a%20b/"},
      {"foo://a b/", "failure"},
      {"foo://[::1]:2/", "foo://[::1]:2/"},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(href_of(c.input), c.want);
  }
}

TEST(Url, ParsesHosts) {
  struct Case {
    std::string_view input;
    std::optional<std::string_view> host;  // nullopt: the URL fails
  };
  constexpr Case CASES[] = {
      {"http://0x7F.1/", "127.0.0.1"},
      {"http://0177.0.0.1/", "127.0.0.1"},
      {"http://4294967295/", "255.255.255.255"},
      {"http://4294967296/", std::nullopt},
      {"http://1.2.3.4./", "1.2.3.4"},
      {"http://1.2.3.4.5/", std::nullopt},
      {"http://1.2.3.09/", std::nullopt},  // ends in a number, so it must be an address
      {"http://09.example/", "09.example"},
      {"http://0x/", "0.0.0.0"},
      {"http://0xffffffffffffffffffffff/", std::nullopt},
      {"http://256.1.1/", std::nullopt},
      {"http://1.2.65536/", std::nullopt},
      {"http://1.2.65535/", "1.2.255.255"},
      {"http://[0:0:0:0:0:0:0:1]/", "[::1]"},
      {"http://[1:0:0:2:0:0:0:3]/", "[1:0:0:2::3]"},
      {"http://[1:0::]/", "[1::]"},
      {"http://[::ffff:1.2.3.4]/", "[::ffff:102:304]"},
      {"http://[::1.2.3]/", std::nullopt},
      {"http://[1:2:3:4:5:6:7:8:9]/", std::nullopt},
      {"http://[1::2::3]/", std::nullopt},
      {"http://[::1/", std::nullopt},
      {"http://EXAMPLE.Com/", "example.com"},
      {"http://ex%41mple.com/", "example.com"},
      {"http://ex%25mple.com/", std::nullopt},  // decodes to a forbidden "%"
      {"http://a^b/", std::nullopt},
      {"http://xn--a/", "xn--a"},  // an ASCII domain is only lower-cased
      {"http://faß.de/", "xn--fa-hia.de"},
      {"http://%C3%A9.com/", "xn--9ca.com"},
      {"http://\xEF\xBC\x85\xEF\xBC\x94\xEF\xBC\x91.com/", std::nullopt},  // fullwidth "%41"
      {"http://\xEF\xBC\xA1.com/", "a.com"},                               // fullwidth "A"
      {"http://\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x97.1/", "127.0.0.1"},     // fullwidth digits
      {"file://localhost/x", ""},
      {"file://LOCALHOST/x", ""},
      {"file://h/x", "h"},
      {"foo://EXAMPLE/", "EXAMPLE"},  // an opaque host keeps its case
      {"foo://\xC3\xA9/", "%C3%A9"},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.input);
    const std::optional<Url> url = parse(c.input);
    ASSERT_EQ(url.has_value(), c.host.has_value()) << (url ? url->href() : "failure");
    if (url) {
      EXPECT_EQ(url->host, c.host);
    }
  }
}

TEST(Url, FilePathsAndDriveLetters) {
  struct Case {
    std::string_view input, want;
    std::vector<std::string_view> segments;
  };
  const Case cases[] = {
      {"file://C|/x", "file:///C:/x", {"C:", "x"}},
      {"file:c:\\a\\..\\..\\b", "file:///c:/b", {"c:", "b"}},
      {"file:///C:/../..", "file:///C:/", {"C:", ""}},
      {"file:/x/y/..", "file:///x/", {"x", ""}},
      {"file://h/c|/x", "file://h/c:/x", {"c:", "x"}},
      {"file:///a/c|", "file:///a/c|", {"a", "c|"}},  // only a first segment is a drive
      {"http://h/c|/..", "http://h/", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const std::optional<Url> url = parse(c.input);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->href(), c.want);
    EXPECT_EQ(url->path_segments(), c.segments);
  }
}

TEST(Url, KeepsParts) {
  const std::optional<Url> url = parse("wss://u:p@h:81/a/b?c#d#e");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "wss");
  EXPECT_EQ(url->username, "u");
  EXPECT_EQ(url->password, "p");
  EXPECT_EQ(url->host, "h");
  EXPECT_EQ(url->port, 81);
  EXPECT_FALSE(url->opaque_path);
  EXPECT_EQ(url->path, "/a/b");
  EXPECT_EQ(url->query, "c");
  EXPECT_EQ(url->fragment, "d#e");

  const std::optional<Url> opaque = parse("urn:isbn:0451450523?");
  ASSERT_TRUE(opaque);
  EXPECT_EQ(opaque->host, std::nullopt);
  EXPECT_TRUE(opaque->opaque_path);
  EXPECT_EQ(opaque->path, "isbn:0451450523");
  EXPECT_TRUE(opaque->path_segments().empty());
  EXPECT_EQ(opaque->query, "");
  EXPECT_EQ(opaque->fragment, std::nullopt);
}

TEST(Url, ReadsInvalidUtf8AsReplacementCharacter) {
  struct Case {
    std::string_view input, want;
  };
  constexpr Case CASES[] = {
      {"http://h/\xFF", "http://h/%EF%BF%BD"},
      {"http://h/\xE2\x82", "http://h/%EF%BF%BD"},                        // truncated: one U+FFFD
      {"http://h/\xC0\x80", "http://h/%EF%BF%BD%EF%BF%BD"},               // overlong: one per byte
      {"http://h/\xED\xA0\x80", "http://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},  // a surrogate
      {"http://h/?\xF4\x90\x80\x80", "http://h/?%EF%BF%BD%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
      {"a:\xFE#\x80", "a:%EF%BF%BD#%EF%BF%BD"},
      {"foo://\xFF/", "foo://%EF%BF%BD/"},
      {"http://\xFF.com/", "failure"},  // U+FFFD is never part of a domain
      {"http://%FF.com/", "failure"},   // neither is a percent-encoded byte that is not UTF-8
      {"h\xFFttp://h/", "failure"},
      {"http://h/\xC3\xA9", "http://h/%C3%A9"},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(href_of(c.input), c.want);
  }
}

TEST(Url, SurvivesHostileInput) {
  const std::string mb_percent(1 << 20, '%');
  const std::string deep_dots = [] {
    std::string s = "http://h/";
    for (int i = 0; i < 200000; ++i) {
      s += "../";
    }
    return s + "x";
  }();
  struct Case {
    std::string input;
    std::string_view want;  // the href, or its first bytes when it ends with "..."
  };
  const Case cases[] = {
      {"a:" + mb_percent, "a:%%%..."},
      {"http://h/" + mb_percent, "http://h/%%%..."},
      {"http://" + mb_percent, "failure"},
      {"foo://" + mb_percent + "/", "foo://%%%..."},
      {deep_dots, "http://h/x"},
      {"file:///C:/" + deep_dots.substr(9), "file:///C:/x"},
      {"http://" + std::string(1 << 20, 'a') + "/", "http://aaa..."},
      {"http://" + std::string(1 << 20, '9') + "/", "failure"},
      {"http://0x" + std::string(1 << 20, 'f') + "/", "failure"},
      {"http://[" + std::string(1 << 20, ':') + "]/", "failure"},
      {"http://h:" + std::string(1 << 20, '0') + "80/", "http://h/"},
      {"http://" + std::string(1 << 19, '@') + "h/", "http://%40%40%40..."},
      {"http://" + std::string(1 << 20, '.') + "/", "http://...."},
      {"http://" +
           [] {
             std::string s;
             for (int i = 0; i < 100000; ++i) {
               s += "\xC3\xA9.";
             }
             return s;
           }() +
           "/",
       "http://xn--9ca.xn--9ca..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 40));
    const std::string href = href_of(c.input);
    if (c.want.ends_with("...")) {
      const std::string_view prefix = c.want.substr(0, c.want.size() - 3);
      EXPECT_EQ(href.substr(0, prefix.size()), prefix);
    } else {
      EXPECT_EQ(href, c.want);
    }
  }
}

// A long domain of many non-ASCII labels: converted in linear time, and the Bidi rule still holds
// between labels far apart (a label starting with a digit is refused once any label is
// right-to-left).
TEST(Url, ConvertsLongInternationalDomains) {
  const auto repeat = [](std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
      out += text;
    }
    return out;
  };
  const std::string middle = repeat("\xC3\xA9.", 3000);  // "é." three thousand times
  const std::string converted = repeat("xn--9ca.", 3000);
  const std::string hebrew = "\xD7\x90";  // U+05D0, right to left
  struct Case {
    std::string host;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"1a." + middle + "b", "1a." + converted + "b"},
      {"1a." + middle + hebrew, std::nullopt},
      {"a." + middle + hebrew, "a." + converted + "xn--4db"},
      {hebrew + "." + middle + "1a", std::nullopt},
      {middle + middle + middle + "x", converted + converted + converted + "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host.substr(0, 8) + "..." + c.host.substr(c.host.size() - 4));
    const std::optional<Url> url = parse("https://" + c.host + "/");
    ASSERT_EQ(url.has_value(), c.want.has_value());
    if (url) {
      EXPECT_EQ(url->host, c.want);
    }
  }
}

// Random bytes, weighted towards the characters that steer the parser: every input gives a
// result, and a URL read back from its href is the same URL.
TEST(Url, RandomInputRoundTrips) {
  constexpr std::string_view ALPHABET = "ab:/\\?#@[]%.0x19 \t\x01\x7F\xC3\xA9\xFF|fileHTTPs";
  std::mt19937 random(12345);
  for (int n = 0; n < 20000; ++n) {
    std::string input = n % 3 == 0 ? "http://" : n % 3 == 1 ? "file:" : "x:";
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) {
      input += random() % 8 == 0 ? static_cast<char>(random() % 256)
                                 : ALPHABET[random() % ALPHABET.size()];
    }
    const std::optional<Url> url = parse(input);
    if (!url) {
      continue;
    }
    const std::string href = url->href();
    SCOPED_TRACE(input);
    EXPECT_EQ(href_of(href), href);
  }
}

// The IDNA processor is shared; several threads converting hosts at once get the same answers.
TEST(Url, ParsesFromManyThreads) {
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < 2000; ++i) {
        if (href_of("https://b\xC3\xBC"
                    "cher.de/") != "https://xn--bcher-kva.de/") {
          ++wrong[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace vardel::url
