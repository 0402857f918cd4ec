// The I/O and object-pool traces from real calls: pool reads of a Basic
// object, an os_op of a running program, a server call to echosrv through
// the real ambassador, and requests of the external application as the
// external main announces them; the pool statistics and the lock stack.
#include <gtest/gtest.h>

#include <unistd.h>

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
