// TLV buffers against a std::unordered_map of the same 1,000 named texts:
// writing, finding by name in a plain and in a hash-indexed buffer, and
// compaction.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "veq/bind.h"
#include "veq/tlv.h"

namespace {

constexpr int kItems = 1000;
constexpr int kSlots = 2003;  // index slots: about half of them stay empty

struct Data {
  std::vector<std::string> names, values;
  Data() {
    char buf[32];
    for (int i = 0; i < kItems; ++i) {
      std::snprintf(buf, sizeof buf, "item%04d", i);
      names.emplace_back(buf);
      std::snprintf(buf, sizeof buf, "value %d", i * 7919);
      values.emplace_back(buf);
    }
  }
};

const Data &data() {
  static const Data d;
  return d;
}

COM_DLL *ctx() {
  static COM_DLL *c = comOpenDll();
  return c;
}

TLV_ADM *openEmpty() { return tlvopen(ctx(), nullptr, 512, 0, nullptr, 0, nullptr); }

TLV_ADM *openFilled() {
  TLV_ADM *h = openEmpty();
  const Data &d = data();
  for (int i = 0; i < kItems; ++i)
    tlv_wapp(h, TLV_TEXT, d.names[i].c_str(), 0, d.values[i].c_str());
  return h;
}

void put16(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}

// The bytes of an indexed buffer: the index item 0xC420, then the named text
// items, each entered in slot tlv_csgn(name, 0, slots) or the next free one.
std::vector<uint8_t> indexedImage() {
  const Data &d = data();
  const size_t ilen = 4 + 2 * kSlots;
  std::vector<uint8_t> b(ilen, 0);
  put16(b, 0, TLV_HINDEX);
  put16(b, 2, static_cast<uint32_t>(ilen));
  for (int i = 0; i < kItems; ++i) {
    const size_t off = b.size();
    const std::string &n = d.names[i], &v = d.values[i];
    const size_t len = 4 + n.size() + 1 + v.size() + 1;
    b.resize(off + len + (len & 1), 0);
    put16(b, off, TLV_TEXT);
    put16(b, off + 2, static_cast<uint32_t>(len));
    std::copy(n.begin(), n.end(), b.begin() + static_cast<long>(off + 4));
    std::copy(v.begin(), v.end(), b.begin() + static_cast<long>(off + 4 + n.size() + 1));
    int slot = tlv_csgn(n.c_str(), 0, kSlots);
    while (b[4 + 2 * slot] || b[5 + 2 * slot]) slot = (slot + 1) % kSlots;
    put16(b, 4 + 2 * static_cast<size_t>(slot), static_cast<uint32_t>(off));
  }
  return b;
}

void BM_TlvWriteWitem(benchmark::State &state) {
  const Data &d = data();
  for (auto _ : state) {
    TLV_ADM *h = openEmpty();
    for (int i = 0; i < kItems; ++i)
      if (!tlv_witem(h, TLV_TEXT, d.names[i].c_str(), 0, d.values[i].c_str()))
        state.SkipWithError("write failed");
    tlv_close(h);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_TlvWriteWitem);

void BM_TlvWriteWapp(benchmark::State &state) {
  const Data &d = data();
  for (auto _ : state) {
    TLV_ADM *h = openEmpty();
    for (int i = 0; i < kItems; ++i)
      if (!tlv_wapp(h, TLV_TEXT, d.names[i].c_str(), 0, d.values[i].c_str()))
        state.SkipWithError("write failed");
    tlv_close(h);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_TlvWriteWapp);

void BM_MapWrite(benchmark::State &state) {
  const Data &d = data();
  for (auto _ : state) {
    std::unordered_map<std::string, std::string> m;
    for (int i = 0; i < kItems; ++i) m[d.names[i]] = d.values[i];
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_MapWrite);

void findAll(benchmark::State &state, TLV_ADM *h) {
  const Data &d = data();
  for (auto _ : state)
    for (int i = 0; i < kItems; ++i) {
      TLV_ITEMREF *r = tlv_sitem(h, TLV_BYTES, d.names[i].c_str());
      if (!r) state.SkipWithError("item not found");
      benchmark::DoNotOptimize(r);
    }
  state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_TlvFindPlain(benchmark::State &state) {
  TLV_ADM *h = openFilled();
  findAll(state, h);
  tlv_close(h);
}
BENCHMARK(BM_TlvFindPlain);

void BM_TlvFindIndexed(benchmark::State &state) {
  const std::vector<uint8_t> image = indexedImage();
  TLV_ADM *h = openEmpty();
  if (tlv_hmv(image.data(), static_cast<int32_t>(image.size()), nullptr, 1, h) != 0 ||
      !tlv_admBufType(h, TLV_F_INDEXED)) {
    state.SkipWithError("index not loaded");
    tlv_close(h);
    return;
  }
  findAll(state, h);
  tlv_close(h);
}
BENCHMARK(BM_TlvFindIndexed);

void BM_MapFind(benchmark::State &state) {
  const Data &d = data();
  std::unordered_map<std::string, std::string> m;
  for (int i = 0; i < kItems; ++i) m[d.names[i]] = d.values[i];
  for (auto _ : state)
    for (int i = 0; i < kItems; ++i) {
      auto it = m.find(d.names[i]);
      if (it == m.end()) state.SkipWithError("key not found");
      benchmark::DoNotOptimize(it);
    }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_MapFind);

// Compaction of the 1,000 items after every second one was deleted: the
// contents are put back (tlv_wall) outside the timed part of each round.
void BM_TlvCompact(benchmark::State &state) {
  const Data &d = data();
  TLV_ADM *h = openFilled();
  for (int i = 0; i < kItems; i += 2) tlv_ditem(h, TLV_BYTES, d.names[i].c_str());
  const std::vector<uint8_t> before(tlv_admBufStart(h), tlv_admBufStart(h) + tlv_admEffSize(h));
  for (auto _ : state) {
    state.PauseTiming();
    tlv_wall(h, static_cast<int32_t>(before.size()), before.data());
    state.ResumeTiming();
    if (tlv_opt(h) < 0) state.SkipWithError("compaction failed");
  }
  state.SetItemsProcessed(state.iterations() * kItems);
  tlv_close(h);
}
BENCHMARK(BM_TlvCompact);

// The map's counterpart: erasing the same 500 entries, which gives their
// memory back.
void BM_MapErase(benchmark::State &state) {
  const Data &d = data();
  std::unordered_map<std::string, std::string> full;
  for (int i = 0; i < kItems; ++i) full[d.names[i]] = d.values[i];
  for (auto _ : state) {
    state.PauseTiming();
    auto m = full;
    state.ResumeTiming();
    for (int i = 0; i < kItems; i += 2) m.erase(d.names[i]);
    benchmark::DoNotOptimize(m);
    state.PauseTiming();
    m.clear();  // the copy's destruction stays outside the timed part
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_MapErase);

}  // namespace

BENCHMARK_MAIN();
