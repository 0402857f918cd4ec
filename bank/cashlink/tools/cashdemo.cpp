// cashdemo: a teller's session with the cash module through CASHLINK,
// loaded by module name and called by ordinal as the dispenser library
// calls it: connect, open, cassette status, an amount paid out, a deposit,
// the totals, the close of the account, close and disconnect. Each step
// prints its result with the driver's text for it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/cashlink.h"
#include "veq/kernel/module.h"
#include "veq/usage.h"

namespace k = veq::kernel;

namespace {

const char *const kUsage[] = {
    "usage: cashdemo [-s L|R] [-a amount] [config]",
    "Runs a session with the cash module through CASHLINK: CX80Connect with the",
    "configuration <config>.ini (default: $TMP\\cx80conf, as CASHCFG writes it),",
    "CX80Open on side L (or -s R) with the configured key code, the cassette",
    "status, CX80DispenseAmount of 15000 EUR (or -a), a deposit, CX80GetTotals,",
    "CX80CloseAccount, CX80Close and CX80Disconnect, each with its result and",
    "CX80GetExtendedError's text. Ends with 0 when every step succeeded.",
    "Example: VEQ_COM1=/dev/pts/3 TMP=/tmp/cash cashdemo",
    nullptr};

k::module lib;
template <typename F>
F fn(uint32_t ordinal) {
  return reinterpret_cast<F>(lib.symbol(ordinal));
}

int failures = 0;

void show(const char *what, int16_t rc) {
  static auto text_of = fn<decltype(&CX80GetExtendedError)>(28);
  char text[40] = {};
  text_of(rc, text);
  std::printf("%-24s %d %s\n", what, rc, text);
  if (rc != 0) ++failures;
}

int16_t get16(const uint8_t *p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
int32_t get32(const uint8_t *p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

void notes(const uint8_t *rec, int n) {
  for (int i = 0; i < n; ++i) {
    const uint8_t *r = rec + i * CL_NOTE;
    if (get16(r + 4) == 0) continue;
    std::printf("    %d x %d %.3s\n", get16(r + 4), get32(r), reinterpret_cast<const char *>(r + 6));
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "cashdemo")) return 0;
  char side = 'L';
  int32_t amount = 15000;
  std::string config;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-s" && i + 1 < argc) side = argv[++i][0];
    else if (a == "-a" && i + 1 < argc) amount = std::atoi(argv[++i]);
    else if (a[0] == '-') return veq_usageFail(kUsage, 2);
    else config = a;
  }
  if (config.empty()) {
    const char *tmp = std::getenv("TMP");
    config = std::string(tmp && *tmp ? tmp : ".") + "\\cx80conf";
  }
  if (k::module::load("CASHLINK", lib) != k::err::ok) {
    std::fprintf(stderr, "cashdemo: CASHLINK does not load: %s\n", k::module_last_error().c_str());
    return 1;
  }
  auto connect = fn<decltype(&CX80Connect)>(12);
  auto disconnect = fn<decltype(&CX80Disconnect)>(13);
  auto open = fn<decltype(&CX80Open)>(14);
  auto close = fn<decltype(&CX80Close)>(15);
  auto totals = fn<decltype(&CX80GetTotals)>(16);
  auto close_account = fn<decltype(&CX80CloseAccount)>(17);
  auto dispense_amount = fn<decltype(&CX80DispenseAmount)>(21);
  auto deposit = fn<decltype(&CX80Deposit)>(23);
  auto start_deposit = fn<decltype(&CX80StartDeposit)>(24);
  auto cassettes = fn<decltype(&CX80GetCassettesStatus)>(29);

  show("CX80Connect", connect(config.c_str(), static_cast<uint16_t>(config.size())));
  if (failures) return 1;
  const int16_t opened = open("", 1, side);
  show((std::string("CX80Open ") + side).c_str(), opened);
  if (opened == 0) {
    uint8_t cas[8 * CL_CASSETTE] = {};
    show("CX80GetCassettesStatus", cassettes(cas));
    for (int i = 0; i < 8; ++i) {
      const uint8_t *c = cas + i * CL_CASSETTE;
      if (!c[11]) continue;
      std::printf("    %c %-4.4s count %d capacity %d enabled %c value %d\n", c[11], reinterpret_cast<const char *>(c),
                  get16(c + 6), get16(c + 8), c[10] ? c[10] : '-', get32(c + 12));
    }
    uint8_t paid[8 * CL_NOTE] = {};
    int32_t total = 0;
    show(("CX80DispenseAmount " + std::to_string(amount)).c_str(), dispense_amount(amount, &total, paid, "EUR"));
    std::printf("    paid %d\n", total);
    notes(paid, 8);
    start_deposit();
    uint8_t in[24 * CL_NOTE] = {};
    int16_t count = 0, stuck = 0, unrec = 0;
    show("CX80Deposit", deposit(&count, &stuck, &unrec, in));
    std::printf("    %d notes, %d stuck, %d unrecognised\n", count, stuck, unrec);
    notes(in, 24);
    uint8_t entries[24 * CL_TOTAL] = {};
    show("CX80GetTotals", totals(entries));
    for (int i = 0; i < 24; ++i) {
      const uint8_t *e = entries + i * CL_TOTAL;
      if (get32(e + CL_TOT_VALUE) == 0) continue;
      std::printf("    %-4.4s opening %d dispensed %d deposited %d module %d balance %d amount %d\n",
                  reinterpret_cast<const char *>(e + CL_TOT_CODE), get16(e + CL_TOT_OPENING),
                  get16(e + CL_TOT_DISPENSED) + get16(e + CL_TOT_DISPENSED + 2),
                  get16(e + CL_TOT_DEPOSITED) + get16(e + CL_TOT_DEPOSITED + 2), get16(e + CL_TOT_MODULE),
                  get16(e + CL_TOT_BALANCE), get32(e + CL_TOT_AMOUNT));
    }
    show("CX80CloseAccount", close_account());
    show("CX80Close", close());
  }
  show("CX80Disconnect", disconnect());
  return failures ? 1 : 0;
}
