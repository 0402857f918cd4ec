// The totals file and the cash accounting against cashsim: the account
// built at the first open, bookings of dispenses and deposits, balances,
// the close of the account, a missing TotalsFile, a safe rewrite of the
// file and the wait for another writer; the file as another program reads
// it.
#include <sys/file.h>
#include <sys/stat.h>

#include <cstdio>

#include "cl_sim.h"

namespace cl_tot_test {

using namespace cl_sim;
using namespace cashlink;
using namespace std::chrono_literals;

using CashTotals = session;

const uint8_t *entry(int i) { return GTotals + i * CL_TOTAL; }
std::string code(int i) { return reinterpret_cast<const char *>(entry(i) + CL_TOT_CODE); }
int16_t f16(int i, int off) { return cl_get16(entry(i) + off); }

TEST_F(CashTotals, TheFirstOpenBuildsTheAccountFromTheCassettes) {
  open({"positions 0", "pos 0 EUKA 100 400 A Y", "pos 1 EULA 80 400 B Y", "pos 2 EULB 5 400 C Y",
        "pos 3 EU** 7 400 D Y", "pos 4 EUNA 9 400 E N"});
  ASSERT_EQ(f.read("TOTALS.DAT").size(), 1152u);
  ASSERT_TRUE(TotalsReadFile(nullptr));
  struct {
    std::string code;
    int mixed, mark, opening;
    int32_t value, amount;
  } want[] = {
      {"EUKA", 0, 0, 100, 1000, 100000},
      {"EUL*", 0, 0, 80, 2000, 160000},  // a second variant marks the entry
      {"EU**", 1, 1, 7, 9999999, 0},     // mixed notes cannot be valued
      {"", 0, 0, 0, 0, 0},               // the disabled cassette has no entry
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(code(i), want[i].code);
    EXPECT_EQ(f16(i, CL_TOT_MIXED), want[i].mixed);
    EXPECT_EQ(cl_get32(entry(i) + CL_TOT_MARK), want[i].mark);
    EXPECT_EQ(f16(i, CL_TOT_OPENING), want[i].opening);
    EXPECT_EQ(cl_get32(entry(i) + CL_TOT_VALUE), want[i].value);
    EXPECT_EQ(cl_get32(entry(i) + CL_TOT_AMOUNT), want[i].amount);
  }
}

TEST_F(CashTotals, BookingsBalancesAndTheCloseOfTheAccount) {
  open({"positions 0", "pos 0 EUKA 100 400 A Y", "pos 1 EUMA 50 400 B Y"});
  std::vector<uint8_t> req = notes({{5000, 3, "EUR"}}), res(8 * CL_NOTE);
  ASSERT_EQ(CX80Dispense(req.data(), res.data()), 0);
  ASSERT_TRUE(TotalsReadFile(nullptr));
  EXPECT_EQ(code(1), "EUMA");
  EXPECT_EQ(f16(1, CL_TOT_DISPENSED), 3);      // left
  EXPECT_EQ(f16(1, CL_TOT_DISPENSED + 2), 0);  // right
  EXPECT_EQ(cl_get32(entry(1) + CL_TOT_AMOUNT), 250000 - 15000);

  dev.ask("deposit EUKA 4 XXXX 2");
  int16_t total = 0, stuck = 0, unrec = 0;
  std::vector<uint8_t> in(24 * CL_NOTE);
  ASSERT_EQ(CX80StartDeposit(), 0);
  ASSERT_EQ(CX80Deposit(&total, &stuck, &unrec, in.data()), 0);
  EXPECT_EQ(total, 6);
  EXPECT_EQ(unrec, 2);  // "XXXX" notes are not listed
  EXPECT_EQ(shown(in), "4 x 1000 EUR");
  std::vector<uint8_t> pending(8 * CL_NOTE);
  CX80StatusDeposit(pending.data());
  EXPECT_EQ(shown(pending), "4 x 1000 EUR");
  ASSERT_TRUE(TotalsReadFile(nullptr));
  EXPECT_EQ(f16(0, CL_TOT_DEPOSITED), 4);
  EXPECT_EQ(cl_get32(entry(0) + CL_TOT_AMOUNT), 104000);

  std::vector<uint8_t> copy(24 * CL_TOTAL);
  EXPECT_EQ(CX80GetTotals(copy.data()), 0);
  EXPECT_EQ(cl_get16(copy.data() + CL_TOT_MODULE), 104);
  EXPECT_EQ(cl_get16(copy.data() + CL_TOT_BALANCE), 104);
  EXPECT_EQ(cl_get16(copy.data() + CL_TOTAL + CL_TOT_BALANCE), 47);

  dev.ask("pos 1 EUMA 45 400 B Y");  // five notes went missing
  EXPECT_EQ(CX80GetTotals(copy.data()), 55);
  EXPECT_EQ(cl_get16(copy.data() + CL_TOTAL + CL_TOT_MODULE), 45);
  EXPECT_EQ(cl_get16(copy.data() + CL_TOTAL + CL_TOT_BALANCE), 47);

  EXPECT_EQ(CX80CloseAccount(), 55);
  ASSERT_TRUE(TotalsReadFile(nullptr));
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    for (int off = CL_TOT_LOADED; off < CL_TOT_MODULE; off += 2) EXPECT_EQ(f16(i, off), 0) << off;
    EXPECT_EQ(f16(i, CL_TOT_OPENING), f16(i, CL_TOT_MODULE));
  }
  EXPECT_EQ(f16(0, CL_TOT_OPENING), 104);
  EXPECT_EQ(f16(1, CL_TOT_OPENING), 45);
  EXPECT_EQ(cl_get32(entry(1) + CL_TOT_AMOUNT), 45 * 5000);  // revalued at the module's count
  EXPECT_EQ(CX80CloseAccount(), 0);
  dev.ask("clear");

  // The deposit goes back: a reverse pays the pending notes out.
  std::vector<uint8_t> back(8 * CL_NOTE);
  EXPECT_EQ(CX80ReverseDeposit(back.data()), 0);
  EXPECT_EQ(shown(back), "4 x 1000 EUR");
  CX80StatusDeposit(pending.data());
  EXPECT_EQ(shown(pending), "");
  EXPECT_EQ(CX80ReverseDeposit(back.data()), 0);  // nothing pending
  EXPECT_EQ(dev.letters(), "GW");
}

// The file as another program reads it: 24 entries of '<hhih8hhhhi8si'.
TEST_F(CashTotals, TheFileReadWithPythonsStructMatchesGTotals) {
  if (std::system("python3 -c 'import struct' 2>/dev/null") != 0) GTEST_SKIP() << "no python3";
  open({"positions 0", "pos 0 EUKA 100 400 A Y", "pos 1 EUMA 50 400 B Y"});
  std::vector<uint8_t> req = notes({{5000, 3, "EUR"}}), res(8 * CL_NOTE);
  ASSERT_EQ(CX80Dispense(req.data(), res.data()), 0);
  ASSERT_TRUE(TotalsReadFile(nullptr));
  const std::string script =
      "import struct,sys\n"
      "d=open(sys.argv[1],'rb').read()\n"
      "assert len(d)==1152\n"
      "for i in range(24):\n"
      "  e=struct.unpack('<hhih8hhhhi8si',d[48*i:48*i+48])\n"
      "  print(*e[:15],e[15],e[17],e[16].split(b'\\0')[0].decode())\n";
  f.write("read.py", script);
  const std::string cmd = "python3 " + f.at("read.py") + " " + f.at("TOTALS.DAT");
  std::FILE *p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char b[512];
  while (std::fgets(b, sizeof b, p)) out += b;
  EXPECT_EQ(pclose(p), 0);
  std::string want;
  for (int i = 0; i < 24; ++i) {
    const uint8_t *e = entry(i);
    want += std::to_string(cl_get16(e)) + " " + std::to_string(cl_get16(e + 2)) + " " + std::to_string(cl_get32(e + 4));
    for (int off = 8; off < 32; off += 2) want += " " + std::to_string(cl_get16(e + off));
    want += " " + std::to_string(cl_get32(e + 32)) + " " + std::to_string(cl_get32(e + 44)) + " " + code(i) + "\n";
  }
  EXPECT_EQ(out, want);
  EXPECT_NE(out.find(" 3 0 0 0 ") , std::string::npos);  // the three notes dispensed on the left
}

TEST_F(CashTotals, WithoutATotalsFileEveryBookingAndBalanceGives53) {
  open({}, "Currency=EUR\n", false);
  std::vector<uint8_t> req = notes({{1000, 1, "EUR"}}), res(8 * CL_NOTE);
  EXPECT_EQ(CX80Dispense(req.data(), res.data()), 53);
  EXPECT_EQ(shown(res), "1 x 1000 EUR");  // the module paid all the same
  EXPECT_EQ(CX80Unload(req.data(), res.data()), 53);
  int32_t total = 0;
  EXPECT_EQ(CX80DispenseAmount(2000, &total, res.data(), "EUR"), 53);
  dev.ask("deposit EUKA 1");
  int16_t n = 0, stuck = 0, unrec = 0;
  std::vector<uint8_t> in(24 * CL_NOTE);
  EXPECT_EQ(CX80Deposit(&n, &stuck, &unrec, in.data()), 53);
  std::vector<uint8_t> copy(24 * CL_TOTAL);
  EXPECT_EQ(CX80GetTotals(copy.data()), 53);
  EXPECT_EQ(CX80CloseAccount(), 53);
  EXPECT_EQ(CX80SetCassetteConfig("EUKA", 'A', 'Y'), 53);
  EXPECT_EQ(TotalsWriteFile(), 0);
}

// A rewrite goes to a file beside the totals and is renamed over them: a
// write that fails leaves the old account whole.
TEST_F(CashTotals, AFailedWriteLeavesTheOldAccountWhole) {
  open();
  const std::string before = f.read("TOTALS.DAT");
  ASSERT_EQ(before.size(), 1152u);
  struct stat was {};
  ASSERT_EQ(stat(f.at("TOTALS.DAT").c_str(), &was), 0);
  // The file beside cannot be made: a folder holds its name.
  fs::create_directory(f.at("TOTALS.DAT.new" + std::to_string(getpid())));
  std::vector<uint8_t> req = notes({{1000, 2, "EUR"}}), res(8 * CL_NOTE);
  EXPECT_EQ(CX80Dispense(req.data(), res.data()), 53);
  EXPECT_EQ(f.read("TOTALS.DAT"), before);
  fs::remove(f.at("TOTALS.DAT.new" + std::to_string(getpid())));
  EXPECT_EQ(CX80Dispense(req.data(), res.data()), 0);
  const std::string after = f.read("TOTALS.DAT");
  EXPECT_EQ(after.size(), 1152u);
  EXPECT_NE(after, before);
  struct stat now {};
  ASSERT_EQ(stat(f.at("TOTALS.DAT").c_str(), &now), 0);
  EXPECT_NE(now.st_ino, was.st_ino);  // replaced, not written in place
  for (const auto &e : fs::directory_iterator(f.dir))
    EXPECT_EQ(e.path().filename().string().find(".new"), std::string::npos) << e.path();
}

TEST_F(CashTotals, AWriteWaitsWhileAnotherWriterHoldsTheFile) {
  open();
  veq::kernel::manual_clock waits;
  cl_st().clk = &waits;
  veq::kernel::unique_fd other(::open(f.at("TOTALS.DAT").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(other);
  ASSERT_EQ(flock(other.get(), LOCK_EX), 0);
  ASSERT_TRUE(TotalsReadFile(nullptr));
  EXPECT_EQ(TotalsWriteFile(), 1);  // after six tries it writes all the same
  EXPECT_EQ(waits.now(), 5s);
  flock(other.get(), LOCK_UN);
  EXPECT_EQ(TotalsWriteFile(), 1);
  EXPECT_EQ(waits.now(), 5s);  // nobody holds it: no wait
}

TEST_F(CashTotals, ShortAndLongTotalsFiles) {
  open();
  struct {
    const char *what;
    std::size_t size;
    int16_t read;
  } cases[] = {{"short", 1151, 0}, {"empty", 0, 0}, {"long", 2000, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(GTotals, 0x11, sizeof GTotals);
    f.write("TOTALS.DAT", std::string(c.size, '\x22'));
    EXPECT_EQ(TotalsReadFile(nullptr), c.read);
    EXPECT_EQ(GTotals[0], c.read ? 0x22 : 0x11);  // a short file changes nothing
  }
  // A short file at open is no account: a new one is built.
  f.write("TOTALS.DAT", "short");
  ASSERT_EQ(CX80Close(), 0);
  ASSERT_EQ(CX80Open("", 1, 'L'), 0);
  EXPECT_EQ(f.read("TOTALS.DAT").size(), 1152u);
}

}  // namespace cl_tot_test
