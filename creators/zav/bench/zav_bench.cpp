// A subroutine set of 500 subroutines (a comment and 40 bytes of compiled
// code each): the stored object generated from the model, and the model
// unpacked from the object, against copying the same lines' items alone
// with tlv_cprepl.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/sdp.h"
#include "veq/tlv_levl.h"
#include "veq/zav.h"

namespace {

constexpr int kSubs = 500;

std::string code() {
  SDP_ADM *h = sdp_open(nullptr, 256);
  const std::string plain(40, '\x11');
  com_bconv(plain.data(), uint32_t(plain.size()), h);
  std::string out(reinterpret_cast<const char *>(sdp_buffer(h)), sdp_bufused(h));
  sdp_close(h);
  return out;
}

void makeModel() {
  comOpenDll();
  if (zav_odescr_bid == nullptr) {
    zav_odescr_bid = tlv_open(nullptr, 128, 0, nullptr, 0, nullptr);
    tlv_witem(zav_odescr_bid, 0xCE00, "fr", 2, "7");
    tlv_witem(zav_odescr_bid, 0xCE00, "vn", 2, "1");
    tlv_witem(zav_odescr_bid, 0xCE00, "tc", 2, "1");
  }
  zav_s08_delete();
  zav_model = zav_m98_init_model();
  zav_m9c_def_model(ZAV_CODE_BLOCK);
  const std::string r = code();
  for (int i = 0; i < kSubs; ++i) {
    ZAV_LINE *l = zav_m9a_init_step();
    ZAV_LINE *last = zav_model->root.prev;
    l->prev = last;
    l->next = &zav_model->root;
    last->next = l;
    zav_model->root.prev = l;
    l->level = 1;
    std::snprintf(l->name, sizeof l->name, "sub_%d", i);
    tlv_witem(l->items, 0xDC00 + ZAV_CODE_SUB, "d", 0, nullptr);
    tlv_witem(l->items, 0xCF00, "c", 0, "a comment of the subroutine");
    tlv_witem(l->items, 0xCC00, "r", int32_t(r.size()), r.data());
  }
}

void BM_GenObj(benchmark::State &state) {
  makeModel();
  for (auto _ : state) {
    TLV_ADM *obj = zav_s04_gen_obj(nullptr);
    if (obj == nullptr) {
      state.SkipWithError("no object");
      break;
    }
    benchmark::DoNotOptimize(obj);
    tlv_close(obj);
  }
}
BENCHMARK(BM_GenObj);

void BM_Unpack(benchmark::State &state) {
  makeModel();
  TLV_ADM *obj = zav_s04_gen_obj(nullptr);
  for (auto _ : state) {
    zav_s08_delete();
    if (zav_s05_unpack(obj) != 0) {
      state.SkipWithError("unpack failed");
      break;
    }
  }
  tlv_close(obj);
}
BENCHMARK(BM_Unpack);

void BM_CopyItemsAlone(benchmark::State &state) {
  makeModel();
  std::vector<TLV_ADM *> items;
  ZAV_LINE *l = &zav_model->root;
  do {
    items.push_back(l->items);
    l = l->next;
  } while (l != &zav_model->root);
  for (auto _ : state) {
    for (TLV_ADM *from : items) {
      TLV_ADM *to = tlv_open(nullptr, 128, 0, nullptr, 0, nullptr);
      tlv_cprepl(from, to);
      benchmark::DoNotOptimize(to);
      tlv_close(to);
    }
  }
}
BENCHMARK(BM_CopyItemsAlone);

}  // namespace

BENCHMARK_MAIN();
