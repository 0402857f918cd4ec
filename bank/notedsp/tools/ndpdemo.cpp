// ndpdemo: a teller's payment and deposit through NOTEDSP, loaded by module
// name as a VEQ-Basic program loads it: NdpOpen with a headless window,
// NdpGetCassId, NdpMoveNotes, NdpDeliverNotes, NdpSupvNotesTaken (signal 7,
// error 8, 30 s) and the message 4214 that comes when the mouth is
// emptied, then a deposit, RclEstadoContable and NdpClose.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/kernel/module.h"
#include "veq/notedsp.h"
#include "veq/pm.h"
#include "veq/usage.h"

namespace k = veq::kernel;

namespace {

const char *const kUsage[] = {
    "usage: ndpdemo [-s I|D] [-n c1,c2,c3,c4,c5,c6] [-t seconds]",
    "Pays notes and takes a deposit through NOTEDSP (which drives the cash module",
    "through CASHLINK with $TMP\\cx80conf, as CASHCFG writes it): NdpOpen with a",
    "headless window, NdpGetCassId, NdpMoveNotes of the counts (default 0,2,0,0,0,0)",
    "on side I (or -s D), NdpDeliverNotes, NdpSupvNotesTaken with signal 7, error 8",
    "and a time-out of 30 s (or -t), the message 4214 and its first parameter, a",
    "deposit, RclEstadoContable and NdpClose. Ends with 0 when every step succeeded.",
    "Example: VEQ_COM1=/dev/pts/3 TMP=/tmp/cash ndpdemo",
    nullptr};

PM_MR quiet(PM_HWND h, uint32_t m, PM_MP a, PM_MP b) { return pm_defWindowProc(h, m, a, b); }

k::module lib;
template <typename F>
F fn(const char *name) {
  F f = reinterpret_cast<F>(lib.symbol(name));
  if (!f) {
    std::fprintf(stderr, "ndpdemo: NOTEDSP lacks %s\n", name);
    std::exit(1);
  }
  return f;
}

int failures = 0;
void show(const char *what, int rc) {
  std::printf("%-24s %d\n", what, rc);
  if (rc != 0) ++failures;
}

int16_t g16(const uint8_t *p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
int32_t g32(const uint8_t *p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "ndpdemo")) return 0;
  char side = 'I';
  int16_t c[6] = {0, 2, 0, 0, 0, 0};
  int32_t seconds = 30;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-s" && i + 1 < argc) side = argv[++i][0];
    else if (a == "-t" && i + 1 < argc) seconds = std::atoi(argv[++i]);
    else if (a == "-n" && i + 1 < argc) {
      int v[6] = {};
      if (std::sscanf(argv[++i], "%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6)
        return veq_usageFail(kUsage, 2);
      for (int j = 0; j < 6; ++j) c[j] = static_cast<int16_t>(v[j]);
    } else return veq_usageFail(kUsage, 2);
  }
  if (!std::getenv("VEQ_DISPLAY")) setenv("VEQ_DISPLAY", "headless", 1);
  const PM_HAB hab = pm_initialize();
  pm_createMsgQueue(hab, 0);
  pm_registerClass(hab, "ndpdemo", quiet, 0, 0);
  const PM_HWND hwnd = pm_createWindow(PM_HWND_OBJECT, "ndpdemo", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 1, nullptr, nullptr);
  if (k::module::load("NOTEDSP", lib) != k::err::ok) {
    std::fprintf(stderr, "ndpdemo: NOTEDSP does not load: %s\n", k::module_last_error().c_str());
    return 1;
  }
  int32_t handle = 0;
  show("NdpOpen", fn<decltype(&NdpOpen)>("NdpOpen")(&handle, hwnd));
  char t[7][8] = {};
  show("NdpGetCassId", fn<decltype(&NdpGetCassId)>("NdpGetCassId")(handle, t[0], t[1], t[2], t[3], t[4], t[5], t[6]));
  std::printf("    cassettes:");
  for (int i = 1; i < 7; ++i) std::printf(" [%s]", t[i]);
  std::printf("\n");
  show("NdpMoveNotes", fn<decltype(&NdpMoveNotes)>("NdpMoveNotes")(handle, side, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]));
  std::printf("    planned: %d %d %d %d %d %d\n", c[0], c[1], c[2], c[3], c[4], c[5]);
  show("NdpDeliverNotes",
       fn<decltype(&NdpDeliverNotes)>("NdpDeliverNotes")(handle, side, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]));
  std::printf("    paid: %d %d %d %d %d %d\n", c[0], c[1], c[2], c[3], c[4], c[5]);
  show("NdpSupvNotesTaken", fn<decltype(&NdpSupvNotesTaken)>("NdpSupvNotesTaken")(handle, 7, 8, seconds));
  PM_QMSG m{};
  while (pm_getMsg(hab, &m, 0, 0, 0) && m.msg != ndp_message) pm_dispatchMsg(hab, &m);
  std::printf("message %u mp1 %u mp2 %u\n", m.msg, static_cast<unsigned>(m.mp1), static_cast<unsigned>(m.mp2));
  show("RclInicioAcumula", fn<decltype(&RclInicioAcumula)>("RclInicioAcumula")());
  int16_t total = 0, stuck = 0, unrec = 0;
  uint8_t pos[6 * NDP_POS] = {}, den[11 * NDP_POS] = {};
  show("RclDepositar",
       fn<decltype(&RclDepositar)>("RclDepositar")(handle, side, &total, &stuck, &unrec, pos, den));
  std::printf("    total %d stuck %d unrecognised %d\n", total, stuck, unrec);
  for (int i = 0; i < 6; ++i)
    if (g16(pos + NDP_POS * i + 4)) std::printf("    position %d: %d x %d\n", i + 1, g16(pos + NDP_POS * i + 4), g32(pos + NDP_POS * i));
  uint8_t acct[6 * NDP_ACCT] = {};
  show("RclEstadoContable", fn<decltype(&RclEstadoContable)>("RclEstadoContable")(handle, acct));
  for (int i = 0; i < 6; ++i) {
    const uint8_t *r = acct + NDP_ACCT * i;
    if (g32(r + NDP_ACCT_VALUE) == 0) continue;
    std::printf("    %-7.7s %6d initial %d dispensed %d/%d deposited %d/%d held %d\n",
                reinterpret_cast<const char *>(r + NDP_ACCT_TEXT), g32(r + NDP_ACCT_VALUE), g16(r + NDP_ACCT_INITIAL),
                g16(r + NDP_ACCT_DISP_LEFT), g16(r + NDP_ACCT_DISP_RIGHT), g16(r + NDP_ACCT_DEP_LEFT),
                g16(r + NDP_ACCT_DEP_RIGHT), g16(r + NDP_ACCT_HELD));
  }
  uint16_t index = 0, v[6] = {};
  fn<decltype(&NdpGetRequestRc)>("NdpGetRequestRc")(0, &index, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  std::printf("error index %u\n", index);
  show("NdpClose", fn<decltype(&NdpClose)>("NdpClose")());
  pm_destroyWindow(hwnd);
  pm_destroyMsgQueue(hab);
  return failures == 0 ? 0 : 1;
}
