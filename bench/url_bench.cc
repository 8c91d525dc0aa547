// Throughput of the URL parser on the kinds of text a `uri` format check meets.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "url/url.h"

namespace {

// Typical absolute URLs, ASCII hosts: what most schema documents hold.
constexpr std::string_view TYPICAL[] = {
    "https://example.com/",
    "https://www.example.org/docs/index.html",
    "http://example.com/search?q=json+schema&lang=en#results",
    "https://api.example.com/v1/users/12345/orders?limit=50&offset=100",
    "https://user:secret@files.example.net:8443/private/report.pdf",
    "http://192.168.0.1:8080/status",
    "http://[2001:db8::1]/index.html",
    "ftp://ftp.example.com/pub/archive.tar.gz",
    "file:///home/user/data/config.json",
    "file:///C:/Users/user/Documents/schema.json",
    "mailto:someone@example.com",
    "urn:isbn:0451450523",
    "urn:uuid:6e8bc430-9c3a-11d9-9669-0800200c9a66",
    "tag:example.com,2024:schema",
    "https://json-schema.org/draft/2020-12/schema",
    "http://json-schema.org/draft-07/schema#",
    "https://cdn.example.com/assets/img/logo.png?v=3",
    "https://example.com/a/b/../c/./d.html",
    "wss://chat.example.com/socket",
    "data:text/plain;base64,SGVsbG8sIFdvcmxkIQ==",
};

// Hosts that need IDNA processing.
constexpr std::string_view INTERNATIONAL[] = {
    "https://b\xC3\xBC"
    "cher.example/",
    "https://fa\xC3\x9F.de/stra\xC3\x9F"
    "e",
    "http://\xE4\xBE\x8B\xE3\x81\x88.\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88/",
    "https://\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.\xD1\x80\xD1\x84/",
};

template <std::size_t N>
void parse_all(benchmark::State& state, const std::string_view (&urls)[N]) {
  std::int64_t bytes = 0;
  for (std::string_view url : urls) {
    bytes += static_cast<std::int64_t>(url.size());
  }
  for (auto _ : state) {
    for (std::string_view url : urls) {
      benchmark::DoNotOptimize(vardel::url::parse(url));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(N));
  state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_ParseTypical(benchmark::State& state) {
  parse_all(state, TYPICAL);
}
BENCHMARK(BM_ParseTypical);

void BM_ParseInternational(benchmark::State& state) {
  parse_all(state, INTERNATIONAL);
}
BENCHMARK(BM_ParseInternational);

void BM_ParseAndSerializeTypical(benchmark::State& state) {
  for (auto _ : state) {
    for (std::string_view url : TYPICAL) {
      benchmark::DoNotOptimize(vardel::url::parse(url)->href());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(TYPICAL)));
}
BENCHMARK(BM_ParseAndSerializeTypical);

// One long URL: many path segments, a long query and a fragment needing percent-encoding.
void BM_ParseLong(benchmark::State& state) {
  std::string url = "https://example.com";
  while (url.size() < 16 * 1024) {
    url += "/segment-name_01";
  }
  url += "?";
  for (int i = 0; i < 500; ++i) {
    url += "key" + std::to_string(i) + "=value with space&";
  }
  url += "#fragment \"quoted\"";
  for (auto _ : state) {
    benchmark::DoNotOptimize(vardel::url::parse(url));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(url.size()));
}
BENCHMARK(BM_ParseLong);

}  // namespace

BENCHMARK_MAIN();
