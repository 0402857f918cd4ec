// The I/O and object-pool traces from real calls: pool reads of a Basic
// object, an os_op of a running program, a server call to echosrv through
// the real ambassador, and requests of the external application as the
// external main announces them; the pool statistics and the lock stack.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "veq/bind_pool.h"
#include "veq/com_pool.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_pb.h"
#include "veq/tai.h"
#include "veq/tdb.h"
#include "veq/upi.h"
#include "../../vth/tests/vth_basfixture.h"
#include "../../vth/vth_keys.h"
#include "veq/vth_key.h"

#ifndef VEQTAM
#define VEQTAM ""
#define ECHOSRV ""
#define TAM_SAMPLE ""
#endif
#include "tam_sample.h"

namespace fs = std::filesystem;

namespace {

int64_t g_now = 0;
int64_t fakeClock() { return g_now; }

std::vector<std::string> fileLines(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<std::string> out;
  for (std::string s; std::getline(in, s);) out.push_back(s);
  return out;
}

class TdbTrace : public VthBasic {
 protected:
  void SetUp() override {
    VthBasic::SetUp();
    if (HasFatalFailure()) return;
    root_->background = 1;
    g_now = 50000;
    tdb_setClock(fakeClock);
    unsetenv("VEQ_IO_TRACE");
    unsetenv("VEQ_OBJ_TRACE");
    ASSERT_EQ(tdb_init(), 0);
    dir_ = base / ("trace-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    object("lib", "evt", "[one]\n  dial.a = 1\n");
    object("lib", "two", "[two]\n  dial.b = 2\n");
    ASSERT_EQ(com_pool(11, &req_), 0);
    req_->kind = 'V';
    req_->max = 40960;
    req_->bufsize = 512;
    ASSERT_EQ(com_pool(0, req_), 0);
  }
  void TearDown() override {
    tdb_kill();
    tdb_setClock(nullptr);
    com_pool(1, req_);
    com_pool(12, req_);
    VthBasic::TearDown();
  }
  // A pool read (get and reference, then release).
  int read(const char *dir, const char *name) {
    dirText_ = dir;
    nameText_ = name;
    req_->dir = dirText_.data();
    req_->name = nameText_.data();
    const int rc = com_pool(3, req_);
    if (rc == 0) com_pool(7, req_);
    return rc;
  }

  fs::path dir_;
  COM_POOLRQ *req_ = nullptr;
  std::string dirText_, nameText_;
};

TEST_F(TdbTrace, IoTraceWritesEveryKindOfOperationAndItsTotal) {
  const fs::path log = dir_ / "io.log";
  ASSERT_EQ(tdb_iocmd(1, log.c_str()), 0);
  EXPECT_EQ(tdb_ioActive(), 1);
  // Read from disc once (a line), then from the pool (none).
  ASSERT_EQ(read("lib", "evt"), 0);
  ASSERT_EQ(read("lib", "evt"), 0);
  // A program's os_op.
  EXPECT_EQ(runLines("10 os_op system, \"true\"\n"), 0);
  // Two requests of the external application, as the external main
  // announces them: 1 on arrival, 0 when answered.
  HOI_NOTIFYPROC notify = hoi_procNotify();
  ASSERT_NE(notify, nullptr);
  KOZ_PB a{}, b{};
  hoi_pbput32(&a, HOI_MAIN_FUN, 0x12);
  hoi_pbput32(&a, HOI_SUB_FUN, 0x10002);
  notify(1, &a);
  g_now += 40;
  hoi_pbput32(&a, HOI_RC, 7);
  notify(0, &a);
  g_now += 1250;
  hoi_pbput32(&b, HOI_MAIN_FUN, 0x3);
  notify(1, &b);
  notify(0, &b);
  ASSERT_EQ(tdb_iocmd(0, nullptr), 0);
  EXPECT_EQ(tdb_ioActive(), 0);
  EXPECT_EQ(hoi_procNotify(), nullptr) << "the hooks go with the trace";

  const auto lines = fileLines(log);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "  Real:                  Xinfo:");
  EXPECT_EQ(lines[1].substr(0, 22), "  0.00" + std::string(16, ' '));
  EXPECT_EQ(lines[1].substr(22), "   Read object: " + std::string("   evt V ") + dirText_);
  EXPECT_EQ(lines[2], "  0.00" + std::string(16, ' ') + "   os_op system: true cuser:        csys:       ");
  EXPECT_EQ(lines[3], "  0.00" + std::string(16, ' ') + "   Call CP >main_fun: 0x0012 sub_fun: 0x00010002 rc: 0 ");
  EXPECT_EQ(lines[4], "  1.25" + std::string(16, ' ') +
                          "   Call CP <main_fun: 0x0012 sub_fun: 0x00010002 rc: 7 >main_fun: 0x0003 sub_fun: "
                          "0x00000000 rc: 0 ");
  EXPECT_EQ(lines[5], "  1.25" + std::string(16, ' ') + "   TOTAL");
}

TEST_F(TdbTrace, TheTraceNamedInTheEnvironmentRunsFromStartToEnd) {
  tdb_kill();
  const fs::path log = dir_ / "env.log";
  setenv("VEQ_IO_TRACE", log.c_str(), 1);
  ASSERT_EQ(tdb_init(), 0);
  unsetenv("VEQ_IO_TRACE");
  EXPECT_EQ(fileLines(log), std::vector<std::string>{"  Real:                  Xinfo:"});
  tdb_kill();
  const auto lines = fileLines(log);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "  0.00" + std::string(16, ' ') + "   TOTAL");
  ASSERT_EQ(tdb_init(), 0);
}

TEST_F(TdbTrace, AnUnwritableFileLeavesTheTraceOff) {
  const fs::path log = dir_ / "missing" / "io.log";
  ASSERT_EQ(tdb_iocmd(1, log.c_str()), 0);
  EXPECT_EQ(tdb_ioActive(), 0);
  EXPECT_EQ(hoi_procNotify(), nullptr);
  // A name far longer than 100 characters is used whole.
  const std::string longName = (dir_ / (std::string(150, 'n') + ".log")).string();
  ASSERT_EQ(tdb_iocmd(1, longName.c_str()), 0);
  EXPECT_EQ(tdb_ioActive(), 1);
  tdb_iocmd(0, nullptr);
  EXPECT_TRUE(fs::exists(longName));
}

TEST_F(TdbTrace, PoolTraceCountsAccessesAndWritesALinePerAccess) {
  const fs::path log = dir_ / ("pool-" + std::string(80, 'p') + ".log");
  ASSERT_EQ(tdb_pcmd(1, log.c_str()), 0);
  ASSERT_EQ(read("lib", "evt"), 0);
  ASSERT_EQ(read("lib", "evt"), 0);
  ASSERT_EQ(read("lib", "two"), 0);
  ASSERT_EQ(tdb_pstatCount(), 2);
  const TDB_PSTAT *e = tdb_pstatEntry(0);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->object, "evt");
  EXPECT_EQ(e->kind, 'V');
  EXPECT_EQ(e->poolAccesses, 2);
  EXPECT_EQ(e->discAccesses, 1);
  EXPECT_GT(e->size, 0);
  EXPECT_EQ(tdb_pstatEntry(1)->poolAccesses, 1);
  EXPECT_EQ(tdb_pstatEntry(2), nullptr);
  tdb_pcmd(0, nullptr);
  const auto lines = fileLines(log);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Object pool trace:");
  char size[32];
  std::snprintf(size, sizeof size, " size: %5ld", static_cast<long>(e->size));
  std::string head = "   evt V " + std::string(e->directory);
  head.resize(30, ' ');
  EXPECT_EQ(lines[1], head + " pool & disc  real: 0.00" + size);
  EXPECT_EQ(lines[2], head + " pool         real: 0.00" + size);
  // The table stays for the statistics after the trace stops.
  EXPECT_EQ(tdb_pstatCount(), 2);
}

TEST_F(TdbTrace, NulKeepsStatisticsWithoutAFile) {
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  ASSERT_EQ(tdb_pcmd(1, "NUL"), 0);
  EXPECT_EQ(tdb_pActive(), 1);
  ASSERT_EQ(read("lib", "evt"), 0);
  tdb_pcmd(0, nullptr);
  fs::current_path(cwd);
  EXPECT_EQ(tdb_pstatCount(), 1);
  EXPECT_FALSE(fs::exists(dir_ / "NUL"));
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(TdbTrace, LocksAccountTheInnermostObjectAndIgnoreStrangers) {
  ASSERT_EQ(tdb_pcmd(1, (dir_ / "lock.log").c_str()), 0);
  ASSERT_EQ(read("lib", "evt"), 0);
  ASSERT_EQ(read("lib", "two"), 0);
  const std::string d = tdb_pstatEntry(0)->directory;
  // An object never accessed through the pool is ignored, as are kinds
  // other than I, S and V.
  tdb_xplock(1, d.c_str(), "never", 'V');
  tdb_xplock(1, d.c_str(), "evt", 'X');
  EXPECT_EQ(tdb_lockDepth(), 0);
  tdb_xplock(1, d.c_str(), "evt", 'V');
  g_now += 100;
  tdb_xplock(1, d.c_str(), "two", 'V');  // evt gets its 100 ms
  g_now += 30;
  tdb_tinh();
  g_now += 5000;  // suspended: not counted
  tdb_tenb();
  tdb_xplock(-1, d.c_str(), "two", 'V');  // two gets 30 ms
  g_now += 20;
  tdb_xplock(0, d.c_str(), "evt", 'V');  // evt gets 20 more
  tdb_xplock(-1, d.c_str(), "evt", 'V');  // empty stack: nothing
  EXPECT_EQ(tdb_lockDepth(), 0);
  EXPECT_EQ(tdb_pstatEntry(0)->locked.real, 120);
  EXPECT_EQ(tdb_pstatEntry(1)->locked.real, 30);
  // The stack holds 256 entries; deeper locks are ignored.
  for (int i = 0; i < TDB_LOCKS + 10; ++i) tdb_xplock(1, d.c_str(), "evt", 'V');
  EXPECT_EQ(tdb_lockDepth(), TDB_LOCKS);
  for (int i = 0; i < TDB_LOCKS + 10; ++i) tdb_xplock(-1, d.c_str(), "evt", 'V');
  EXPECT_EQ(tdb_lockDepth(), 0);
  tdb_pcmd(0, nullptr);
}

// The listings of the pool and the statistics, saved as the tree view saves
// them (the plain tree).
class TdbPoolView : public TdbTrace {
 protected:
  void SetUp() override {
    TdbTrace::SetUp();
    if (HasFatalFailure()) return;
    prim_ = vth_opls("Desk", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    ASSERT_NE(prim_, nullptr);
    vth_opwi(prim_, 0, 0, 0, 0, 0, 30, 100);
  }
  // The listing that show() saves with 28/2 into a file.
  std::vector<std::string> saved(int (*show)()) {
    const fs::path out = dir_ / "listing.txt";
    vth_altbuf(nullptr, 28, 2);
    vth_keybuf(nullptr, 3, 9);
    vth_keybuf(out.c_str(), 0, 0);
    vth_keybuf(nullptr, 8, 5);
    vth_altbuf(nullptr, 8, 15);
    EXPECT_EQ(show(), 1);
    std::vector<std::string> lines = fileLines(out);
    for (std::string &l : lines)
      while (!l.empty() && l.back() == ' ') l.pop_back();
    fs::remove(out);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }
  // A formatted line without its trailing blanks, as saved() gives it.
  static std::string fmt(const char *f, long a, long b, long c, const char *d, const char *e) {
    char t[200];
    std::snprintf(t, sizeof t, f, a, b, c, d, e);
    std::string s = t;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  VTH_LS *prim_ = nullptr;
};

TEST_F(TdbPoolView, UsedAndFreeEntriesAndTheirSums) {
  ASSERT_EQ(tdb_pcmd(1, "NUL"), 0);
  ASSERT_EQ(read("lib", "evt"), 0);
  ASSERT_EQ(read("lib", "evt"), 0);
  // "two" stays in use.
  dirText_ = "lib";
  nameText_ = "two";
  req_->dir = dirText_.data();
  req_->name = nameText_.data();
  ASSERT_EQ(com_pool(3, req_), 0);
  const long evt = tdb_pstatEntry(0)->size, two = tdb_pstatEntry(1)->size;
  const std::string d = tdb_pstatEntry(0)->directory;
  const auto lines = saved(tdb_pool);
  com_pool(7, req_);
  ASSERT_GE(lines.size(), 5u);
  // Text column: the widest prefix ("  +-U", 5) + 4.
  EXPECT_EQ(lines[0], "         " + std::string("   #U:  Usiz:   Fsiz: mxFsiz:  object-  dir-name"));
  EXPECT_EQ(lines[1], "R        " + fmt("      %6ld  %6ld  %6ld   %-6s   %s", two, evt, 40960, "", ""));
  EXPECT_EQ(lines[2], "+-V      " + fmt("      %6ld  %6ld  %6ld   %-6s   %s", two, evt, 40960, "", ""));
  // Entries below the pool (the tree line in front of them depends on the
  // pools registered after it).
  std::vector<std::string> entries;
  for (size_t i = 3; i < 5; ++i) entries.push_back(lines[i].substr(2));
  char used[200], freed[200];
  std::snprintf(used, sizeof used, "+-U    %5d %6ld                   %-6s   %s", 1, two, "two", d.c_str());
  std::snprintf(freed, sizeof freed, "+-F                  %6ld           %-6s   %s", evt, "evt", d.c_str());
  EXPECT_NE(std::find(entries.begin(), entries.end(), std::string(used)), entries.end()) << entries[0];
  EXPECT_NE(std::find(entries.begin(), entries.end(), std::string(freed)), entries.end()) << entries[1];
}

TEST_F(TdbPoolView, StatisticsSortedOnEveryKeyAndExecutionTimes) {
  ASSERT_EQ(tdb_pcmd(1, "NUL"), 0);
  ASSERT_EQ(read("lib", "evt"), 0);
  ASSERT_EQ(read("lib", "evt"), 0);
  ASSERT_EQ(read("lib", "two"), 0);
  const std::string d = tdb_pstatEntry(0)->directory;
  // An object of another kind whose pool access took 1,234 ms.
  tdb_ptrace(0, 0, "lib", "xobj", 'X', 0);
  g_now += 1234;
  tdb_ptrace(1, 1, "lib", "xobj", 'X', 10);
  // evt runs 120 ms.
  tdb_xplock(1, d.c_str(), "evt", 'V');
  g_now += 120;
  tdb_xplock(-1, d.c_str(), "evt", 'V');
  const auto all = saved([] { return tdb_pstatShow(3); });
  ASSERT_GE(all.size(), 2u + 5 * 4);
  EXPECT_EQ(all[0], "         object:  dir:         pool:   disc:  real:");
  EXPECT_EQ(all[1], "R");
  const char *keys[] = {"pool accesses", "disc accesses", "real time", "user time", "system time"};
  for (int s = 0; s < 5; ++s) {
    SCOPED_TRACE(keys[s]);
    const size_t at = 2 + static_cast<size_t>(s) * 4;
    EXPECT_EQ(all[at], std::string("+-(      Sorted on ") + keys[s]);
    std::vector<std::string> names;
    for (size_t i = at + 1; i < at + 4; ++i) names.push_back(all[i].substr(9, 6));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"   evt", "   two", "  xobj"})) << "every record once";
  }
  EXPECT_EQ(all[3].substr(0, 15), "| +-V       evt") << "the most pool accesses first";
  std::string names = "   evt  " + d + " ";
  names.resize(20, ' ');
  EXPECT_EQ(all[3].substr(9), names + "     2       1   0.00") << "figures from position 20";
  const std::string xobj = all[2 + 2 * 4 + 1];
  EXPECT_EQ(xobj.substr(0, 5), "| +-X");
  EXPECT_EQ(xobj.substr(xobj.size() - 4), "1.23") << "1,234 ms of real time";
  // Execution: kinds I, S and V only, by their execution time.
  const auto exec = saved(tdb_xstat);
  ASSERT_EQ(exec.size(), 5u);
  EXPECT_EQ(exec[0], "         object:  dir:         real:");
  EXPECT_EQ(exec[2], "+-(      Sorted on real time");
  EXPECT_EQ(exec[3].substr(0, 15), "  +-V       evt");
  EXPECT_EQ(exec[3].substr(exec[3].size() - 6), "  0.12");
  EXPECT_EQ(exec[4].substr(0, 15), "  +-V       two");
  tdb_pcmd(0, nullptr);
}

class TdbServerTrace : public TdbTrace {
 protected:
  void SetUp() override {
    if (!*VEQTAM) GTEST_SKIP() << "veqtam is not built";
    TdbTrace::SetUp();
    if (HasFatalFailure()) return;
    const std::string tag = std::to_string(getpid());
    tam_ = std::make_unique<tamtest::SampleTam>("\\t\\dtam" + tag, "\\t\\dsrv" + tag);
    ASSERT_TRUE(tam_->ok());
  }
  void TearDown() override {
    TdbTrace::TearDown();
    tam_.reset();
  }
  std::unique_ptr<tamtest::SampleTam> tam_;
};

TEST_F(TdbServerTrace, ServerCallsAndTheAmbassadorAreTraced) {
  const fs::path log = dir_ / "ups.log";
  ASSERT_EQ(tdb_iocmd(1, log.c_str()), 0);
  UPI_PB *pb = nullptr;
  ASSERT_EQ(upi_pball(&pb), 0);
  upi_init(pb);
  upi_pbclr(pb);
  std::strcpy(pb->sn, "echosrv");
  upi_pastr(pb, "echosrv");
  upi_pastr(pb, "echo");
  upi_pastr(pb, "a");
  EXPECT_EQ(upi_exch(pb), 0);
  std::strcpy(pb->sn, "echosrv");
  upi_close(pb);
  tdb_iocmd(0, nullptr);
  upi_kill(pb);
  upi_pbfree(pb);
  const auto lines = fileLines(log);
  std::string all;
  for (const auto &l : lines) all += l + "\n";
  EXPECT_NE(all.find("   Call TAM for echosrv\n"), std::string::npos) << all;
  EXPECT_NE(all.find("   Call ups echosrv. ups_user:       ups_sys:      \n"), std::string::npos) << all;
  EXPECT_EQ(lines.back().substr(22), "   TOTAL");
}

}  // namespace
