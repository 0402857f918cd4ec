// The payment form filled by 10,000 injected keys: typed into a data section
// through the input cycle (field read, end of field, key actions, the
// values stored and handed out), against the same five fields filled
// through ncurses' form library (new_field, form_driver on a terminal over
// /dev/null) in the same run.
#include <benchmark/benchmark.h>
#include <curses.h>
#include <form.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/com.h"
#include "veq/dse.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddrtb.h"
#include "veq/hoi_func.h"
#include "veq/hoi_pb.h"
#include "veq/pcconv.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/vth.h"
#include "veq/vth_key.h"
#include "veq/vth_pm.h"
#include "../tests/dse_build.h"

namespace {

constexpr int kKeys = 10000;

// One filling of the form: the text of each field, then the key that ends
// it (8/3 next field, the last 8/5 passing the rest).
const std::array<const char *, 5> kValues = {"4711", "50010000", "Jane Doe", "123450", "EUR"};
int keysPerFill() {
  int n = 0;
  for (const char *v : kValues) n += static_cast<int>(std::strlen(v)) + 1;
  return n;
}

KOZ_PB *g_pb = nullptr;
char g_dir[32] = "/tmp/dsebnXXXXXX";

bool start() {
  static bool ok = [] {
    setenv("VEQ_DISPLAY", "headless", 1);
    static COM_RTBRIDGE bridge{};
    if (comOpenDll() == nullptr || hoi_pball(&g_pb, 0) != 0 || hoi_ddstart(g_pb) != 0) return false;
    hoi_cddr()->curr = hoi_cddr()->globalCurr = tlv_openUsr("curr", 0, 4096);
    hoi_rtbridge(&bridge);
    comSetRtBridge(&bridge);
    if (vth_pmin() < 0 || hoi_func(0, 0, &g_pb) != 0) return false;
    VTH_LS *prim = vth_opls("bench", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    if (prim == nullptr || vth_opwi(prim, 0, 0, 0, 0, 0, 30, 100) == nullptr) return false;
    hoi_pbput16(g_pb, HOI_SEC_LEN, 0);
    if (hoi_func(2, 0, &g_pb) != 0 || mkdtemp(g_dir) == nullptr) return false;
    std::atexit([] {  // the filing folder goes at the program's end
      std::error_code ec;
      std::filesystem::remove_all(g_dir, ec);
    });
    hoi_cddr()->background = 1;
    HOI_DD *dd = hoi_cddr()->cur;
    std::free(dd->dirPath);
    dd->dirPath = strdup(g_dir);
    int32_t *st = nullptr;
    fih_Open(&st);
    using dsetest::Field;
    const std::vector<uint8_t> o = dsetest::object(
        {Field{"ACCOUNT", 0x21, 0x82, 0, 10, 10, 0, 0, 1, 12, {}},
         Field{"BANKCODE", 0x20, 0x80, uint16_t(0 << 4 | 10 << 6), 9, 8, 0, 0, 1, 31, {}},
         Field{"NAME", 0x21, 0x80, 0, 25, 25, 0, 0, 2, 12, {}},
         Field{"AMOUNT", 0x20, 0x82, uint16_t(2 | 1 << 4), 12, 14, 0, 0, 3, 12, {}},
         Field{"CURRENCY", 0x21, 0x80, 0, 3, 3, 0, 0, 3, 39, {}}},
        "ZZ,ZZZ,ZZ9.9999999999", 8, 60);
    uint8_t *buf = nullptr;
    if (fih_BufAlloc(static_cast<uint16_t>(o.size()), &buf) != 0) return false;
    std::memcpy(buf, o.data(), o.size());
    std::memcpy(buf, "PAYM\0\0", 6);
    com_pcwr(buf);
    const int rc = fih_Write(&st, 'S', "PAYM", g_dir, &buf);
    fih_BufFree(&buf);
    if (rc != 0) return false;
    hoi_pbput16(g_pb, HOI_FORM_NO, static_cast<uint16_t>(-1));
    hoi_pbput16(g_pb, HOI_SEC_LEN, 8);
    hoi_pbput16(g_pb, HOI_SEC_WIDTH, 60);
    hoi_pbput16(g_pb, HOI_SEC_MLEN, 0);
    g_pb->bytes[HOI_SEC_PLACE] = 17;
    g_pb->bytes[HOI_SEC_EXP] = 0;
    std::memset(g_pb->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
    std::memcpy(g_pb->bytes + HOI_SEC, "PAYM", 4);
    return hoi_func(0x4007, 1 | SSM_DATA << 8 | 0x8000, &g_pb) == 0;
  }();
  return ok;
}

void BM_DataSection(benchmark::State &state) {
  if (!start()) {
    state.SkipWithError("no runtime");
    return;
  }
  const int fills = kKeys / keysPerFill();
  for (auto _ : state) {
    for (int f = 0; f < fills; ++f) {
      for (size_t i = 0; i < kValues.size(); ++i) vth_keybuf(kValues[i], 8, i + 1 < kValues.size() ? 3 : 5);
      hoi_pbput32(g_pb, HOI_RC, 0);
      if (hoi_func(4, 0x4000, &g_pb) != 0) {
        state.SkipWithError("the receive failed");
        return;
      }
    }
  }
  state.counters["keys"] = benchmark::Counter(static_cast<double>(fills * keysPerFill()) * state.iterations(),
                                              benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DataSection)->Unit(benchmark::kMillisecond);

void BM_NcursesForm(benchmark::State &state) {
  FILE *out = std::fopen("/dev/null", "w");
  FILE *in = std::fopen("/dev/null", "r");
  SCREEN *screen = out != nullptr && in != nullptr ? newterm("xterm", out, in) : nullptr;
  if (screen == nullptr) {
    state.SkipWithError("no terminal");
    return;
  }
  const int widths[5] = {10, 8, 25, 14, 3};
  const int rows[5] = {1, 1, 2, 3, 3}, cols[5] = {12, 31, 12, 12, 39};
  FIELD *fields[6] = {};
  for (int i = 0; i < 5; ++i) {
    fields[i] = new_field(1, widths[i], rows[i], cols[i], 0, 0);
    set_field_back(fields[i], A_UNDERLINE);
  }
  set_field_type(fields[1], TYPE_INTEGER, 0, 0L, 99999999L);
  set_field_type(fields[3], TYPE_NUMERIC, 2, 0.0, 1e10);
  FORM *form = new_form(fields);
  post_form(form);
  const int fills = kKeys / keysPerFill();
  for (auto _ : state) {
    for (int f = 0; f < fills; ++f) {
      form_driver(form, REQ_FIRST_FIELD);
      for (size_t i = 0; i < kValues.size(); ++i) {
        form_driver(form, REQ_CLR_FIELD);
        for (const char *c = kValues[i]; *c != '\0'; ++c) form_driver(form, *c);
        form_driver(form, i + 1 < kValues.size() ? REQ_NEXT_FIELD : REQ_VALIDATION);
      }
      for (int i = 0; i < 5; ++i) benchmark::DoNotOptimize(field_buffer(fields[i], 0));
      wrefresh(form_sub(form));
    }
  }
  state.counters["keys"] = benchmark::Counter(static_cast<double>(fills * keysPerFill()) * state.iterations(),
                                              benchmark::Counter::kIsRate);
  unpost_form(form);
  free_form(form);
  for (int i = 0; i < 5; ++i) free_field(fields[i]);
  endwin();
  delscreen(screen);
  std::fclose(out);
  std::fclose(in);
}
BENCHMARK(BM_NcursesForm)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
