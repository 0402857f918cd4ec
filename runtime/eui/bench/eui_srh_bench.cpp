// Storing and retrieving a one-page document through the filing
// dialogue's request path (eui_srh: the request's operation and flags, the
// filing record's names, the refusal mapping) against the same filing
// service called directly with the same requests. The service keeps the
// documents in memory, so the difference is the dialogue path's own cost.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>

#include "veq/eui.h"

namespace {

std::map<std::string, std::string> g_store;
std::string g_page(4000, 'x');  // a page of 50 lines of 80 characters
std::string g_got;

int service(int type, int flags, EUI_SRH *rec) {
  const std::string key = std::string(rec->cname) + "/" + rec->drname + "/" + rec->fname + "/" + rec->dname;
  if (type != 4) return 0;
  if ((flags & 0xFF) == 1 || (flags & 0xFF) == 5) {
    g_store[key] = g_page;
    return 0;
  }
  if ((flags & 0xFF) == 3) {
    const auto it = g_store.find(key);
    if (it == g_store.end()) return 2;
    g_got = it->second;
    return 0;
  }
  return 0;
}

void names() {
  EUI_SRH *rec = eui_srhrec();
  std::strcpy(rec->cname, "CAB1");
  std::strcpy(rec->drname, "DRW1");
  std::strcpy(rec->fname, "FLD1");
  std::strcpy(rec->dname, "DOC1");
}

void BM_DialoguePath(benchmark::State &state) {
  eui_setsrh(service);
  names();
  for (auto _ : state) {
    benchmark::DoNotOptimize(eui_srh(4, 5));  // store ("cont" with "force")
    benchmark::DoNotOptimize(eui_srh(4, 3));  // retrieve
  }
  eui_setsrh(nullptr);
}
BENCHMARK(BM_DialoguePath);

void BM_HandlerDirect(benchmark::State &state) {
  names();
  EUI_SRH *rec = eui_srhrec();
  for (auto _ : state) {
    benchmark::DoNotOptimize(service(4, 5, rec));
    benchmark::DoNotOptimize(service(4, 3, rec));
  }
}
BENCHMARK(BM_HandlerDirect);

}  // namespace

BENCHMARK_MAIN();
