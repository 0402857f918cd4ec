// A model set of 2,000 steps (ten dialogue models of 200 data-section steps
// each): the set read from its stored object, checked and generated again,
// against copying the same steps' items alone with tlv_cprepl.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/tlv_levl.h"
#include "veq/zev.h"

namespace {

constexpr int kChains = 10, kSteps = 200;

void link(DMM_CHAIN *c, DMM_STEP *s) {
  DMM_STEP *last = c->head.prev;
  s->prev = last;
  s->next = &c->head;
  last->next = s;
  c->head.prev = s;
}

// The model set as the editor holds it.
void makeModel() {
  comOpenDll();
  zev::reset();
  dmm_hdr = tlv_open(nullptr, 128, 0, nullptr, 0, nullptr);
  for (const char *n : {"vn", "fr", "u", "tc"}) tlv_witem(dmm_hdr, 0xCE00, n, 0, n[0] == 'f' ? "9" : "1");
  for (int m = 0; m < kChains; ++m) {
    DMM_CHAIN *c = dmm_99_init_model();
    if (dmm_first == nullptr) {
      dmm_first = c;
    } else {
      c->prev = dmm_first->prev;
      c->next = dmm_first;
      dmm_first->prev->next = c;
      dmm_first->prev = c;
    }
    c->kind = 0;
    c->head.kind = 2;
    c->head.undef = 0;
    std::snprintf(c->head.name, sizeof c->head.name, "m%d", m);
    tlv_witem(c->head.attr, 0xDC00, "d", 0, nullptr);
    for (int i = 0; i < kSteps; ++i) {
      DMM_STEP *s = dmm_9b_init_step();
      link(c, s);
      s->kind = 1;
      s->level = 1;
      s->undef = 0;
      std::snprintf(s->name, sizeof s->name, "s%d", i);
      tlv_witem(s->attr, 0xDC07, "d", 0, nullptr);
    }
  }
  dmm_curr = dmm_first;
  dmm_curr->current = &dmm_curr->head;
}

void BM_GenObj(benchmark::State &state) {
  makeModel();
  for (auto _ : state) {
    TLV_ADM *obj = dmm_40_gen_obj(nullptr);
    if (obj == nullptr) {
      state.SkipWithError("no object");
      break;
    }
    tlv_close(obj);
  }
  zev::reset();
}
BENCHMARK(BM_GenObj);

void BM_Unpack(benchmark::State &state) {
  makeModel();
  TLV_ADM *obj = dmm_40_gen_obj(nullptr);
  if (obj == nullptr) {
    state.SkipWithError("no object");
    return;
  }
  const int32_t used = tlv_opt(obj);
  const std::vector<uint8_t> bytes(tlv_admBufStart(obj), tlv_admBufStart(obj) + used);
  tlv_close(obj);
  for (auto _ : state) {
    dmm_98_del_object();
    TLV_ADM *h = tlv_open(nullptr, used, 0, nullptr, 0, nullptr);
    tlv_wall(h, used, bytes.data());
    zev_loaded = h;
    try {
      dmm_50_unpack();
    } catch (const ZEV_CLOSE &) {
      state.SkipWithError("not read");
      break;
    }
  }
  zev::reset();
}
BENCHMARK(BM_Unpack);

void BM_Syntax(benchmark::State &state) {
  makeModel();
  for (auto _ : state) {
    int ok = 0;
    dmm_30_syntax(&ok);
    if (ok != 1) {
      state.SkipWithError("not correct");
      break;
    }
  }
  zev::reset();
}
BENCHMARK(BM_Syntax);

// The steps' items copied alone, each into a buffer of its own.
void BM_CopyItems(benchmark::State &state) {
  makeModel();
  for (auto _ : state) {
    DMM_CHAIN *c = dmm_first;
    do {
      DMM_STEP *s = &c->head;
      do {
        TLV_ADM *h = tlv_open(nullptr, 128, 0, nullptr, 0, nullptr);
        tlv_cprepl(s->attr, h);
        tlv_close(h);
        s = s->next;
      } while (s != &c->head);
      c = c->next;
    } while (c != dmm_first);
  }
  zev::reset();
}
BENCHMARK(BM_CopyItems);

}  // namespace

BENCHMARK_MAIN();
