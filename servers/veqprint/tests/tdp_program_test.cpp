// veqprint as a program: its options, the one order of its command line,
// and requests through a real ambassador that starts it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tam_fixture.h"
#include "veq/bind_misc.h"
#include "veq/upx.h"

namespace {

struct Outcome {
  int code = -1;
  std::string out;
};

// Runs veqprint without UPS_PORT with the shell words `args`; standard error
// is kept apart unless `both`.
Outcome run(const std::string &args, bool both = false) {
  Outcome r;
  const std::string cmd = "env -u UPS_PORT VEQ_DISPLAY=headless " + std::string(VEQPRINT) + " " + args + (both ? " 2>&1" : " 2>/dev/null");
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[512];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int status = pclose(p);
  if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
  return r;
}

TEST(TdpProgram, HelpPrintsTheManualThenTheIdentLine) {
  ASSERT_NE(comOpenDll(), nullptr);
  char ident[COM_RDATE_MAX];
  com_rdate("veqprint", ident);
  comCloseDll();
  const std::string manual =
      "NAME\n\tveqprint - VEQ print UPS\n\nSYNOPSIS\n"
      "\tcall ups (\"veqprint\", \"order\", printBuf, envBuf, [fmtBuf])\n"
      "\tveqprint order name=value ...\n\n"
      "DESCRIPTION\n\tCalled as a UPS from the VEQ interpreter\n\n"
      "\tThe UPS accepts the following order strings:\n"
      "\t- document_print\n\t- hardcopy_print\n\t- eform_print\n\t- get_def_printer\n"
      "\t- get_conn_printers\n\t- printer_setup\n\t- get_paper_size\n\t- printer_fonts\n\n";
  for (const char *opt : {"-help", "-info", "--help", "-?"}) {
    const Outcome o = run(std::string("'") + opt + "'");
    EXPECT_EQ(o.code, 0) << opt;
    EXPECT_EQ(o.out.rfind(manual, 0), 0u) << opt << "\n" << o.out;
    // The variables it really reads, and its ident line last.
    EXPECT_NE(o.out.find("\tIf the environment variable VEQTDP_LOG is set"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("VEQ_TDPLOG"), std::string::npos);
    EXPECT_NE(o.out.find("VEQ_PRINT_QUEUES"), std::string::npos);
    EXPECT_EQ(o.out.substr(o.out.size() - std::strlen(ident) - 1), std::string(ident) + "\n") << opt;
  }
  const Outcome d = run("-date");
  EXPECT_EQ(d.code, 0);
  EXPECT_EQ(d.out, std::string(ident) + "\n");
}

TEST(TdpProgram, CommandLineRunsOneOrderAndEndsWithItsCode) {
  struct Case {
    const char *args;
    int code;
  } cases[] = {
      {"hardcopy_print x=1", 95},        // the order's own code: no "dp"
      {"printer_fonts x=1 y=", 0},       // no operator: the font dialog is cancelled
      {"GET_DEF_PRINTER x=1", 90},       // not an order
      {"get_def_printer x", 90},         // argument without '='
      {"get_def_printer x=1 =v", 90},    // argument without a name
      {"get_def_printer", 90},           // no name=value pair
      {"", 90},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c.args).code, c.code) << c.args;
  const Outcome u = run("get_def_printer", true);
  EXPECT_EQ(u.out, "usage: veqprint order name=value ...\n");
}

// The server through the ambassador, one instance for every client.
class TdpServer : public ::testing::Test {
 protected:
  void start(const std::vector<std::pair<std::string, std::string>> &env = {}) {
    ASSERT_NE(comOpenDll(), nullptr);
    tam_ = std::make_unique<tamtest::Tam>(
        "veqprint : fn=veqprint : us=multi : as=all : du=permanent : cl=print : co=\"print server\"\n", env);
    ASSERT_TRUE(tam_->ok()) << tam_->early();
  }
  void TearDown() override {
    upx_end();
    tam_.reset();
    comCloseDll();
  }
  // order, then printBuf fields (none: no printBuf).
  static int call(const char *order, const std::vector<std::pair<const char *, const char *>> &print) {
    upx_pstr(1, order);
    for (const auto &f : print) upx_pfld(2, f.first, f.second);
    return upx_exch("veqprint");
  }
  // A new, empty folder of the running case.
  static std::string caseDir() {
    const std::string dir = tamtest::runDir() + "/tdp_" + tamtest::caseName() + "_" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
  }
  std::unique_ptr<tamtest::Tam> tam_;
};

TEST_F(TdpServer, OrdersAreCheckedBeforeAnythingRuns) {
  start();
  EXPECT_EQ(call("Hardcopy_print", {{"dp", "x"}}), 90) << "differs only by case";
  EXPECT_EQ(call("hardcopy_print", {}), 90) << "two parameters";
  EXPECT_EQ(call("no_such_order", {{"dp", "x"}}), 90);
  EXPECT_EQ(call("hardcopy_print", {{"x", "1"}}), 95) << "a served order reaches its handler: no \"dp\"";
}

TEST_F(TdpServer, HardcopyReachesThePrinterOfTheRecordingBackEnd) {
  const std::string dir = caseDir();
  std::ofstream(dir + "/queues") << "office;Office printer;;1\n";
  std::ofstream(dir + "/text.txt") << "first\nsecond\n";
  start({{"VEQ_PRINT", "record"}, {"VEQ_PRINT_DIR", dir}, {"VEQ_PRINT_QUEUES", dir + "/queues"}});
  EXPECT_EQ(call("hardcopy_print", {{"dp", (dir + "/text.txt").c_str()}, {"pr", "Office printer"}}), 0);
  std::ifstream in(dir + "/print.log");
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_EQ(log.str().rfind("job \"office\" \"VEQ print\" copies=1 form=A4\npdf\ntext 1 ", 0), 0u) << log.str();
  EXPECT_NE(log.str().find("\"d\"\nnewframe\nend\n"), std::string::npos) << log.str();
  std::filesystem::remove_all(dir);
}

TEST_F(TdpServer, TwoRequestsAppendTwoBlocksToTheLog) {
  const std::string log = tamtest::runDir() + "/tdp_" + tamtest::caseName() + "_" + std::to_string(getpid()) + ".log";
  std::remove(log.c_str());
  start({{"VEQTDP_LOG", log}});
  call("get_def_printer", {{"pr", "Office"}});
  call("get_conn_printers", {{"pr", "Office"}});
  std::ifstream in(log);
  std::stringstream all;
  all << in.rdbuf();
  const std::string block = "\n# ==== veqprint parameter log ====\n+parameter 0 is a string:\nveqprint\n";
  EXPECT_EQ(all.str(), block + "+parameter 1 is a string:\nget_def_printer\n+parameter 2 is a buffer:\npr=Office\n" +
                           block + "+parameter 1 is a string:\nget_conn_printers\n+parameter 2 is a buffer:\npr=Office\n");
  std::remove(log.c_str());
}

// A hard copy of a FIFO or of an endless device is refused at once: the
// permanent server neither waits on the FIFO nor prints without end, and
// serves the next hard copy.
TEST_F(TdpServer, HardcopyOfAFifoOrDeviceIsRefused) {
  const std::string dir = caseDir();
  std::ofstream(dir + "/queues") << "lab;Lab printer;;1\n";
  std::ofstream(dir + "/text.txt") << "first\n";
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
  start({{"VEQ_PRINT", "file"}, {"VEQ_PRINT_DIR", dir}, {"VEQ_PRINT_QUEUES", dir + "/queues"}});
  for (const std::string &dp : {dir + "/fifo", std::string("/dev/zero")})
    EXPECT_EQ(call("hardcopy_print", {{"dp", dp.c_str()}, {"pr", "lab"}}), 47) << dp;
  EXPECT_EQ(call("hardcopy_print", {{"dp", (dir + "/text.txt").c_str()}, {"pr", "lab"}}), 0);
  std::size_t pdfs = 0;
  for (const auto &e : std::filesystem::directory_iterator(dir)) pdfs += e.path().extension() == ".pdf";
  EXPECT_EQ(pdfs, 1u);
  std::filesystem::remove_all(dir);
}

// The print file of a job is made new: links planted under the names the
// permanent server's jobs would have had leave their victim as it was.
TEST_F(TdpServer, PrintFilesNeverFollowLinks) {
  namespace fs = std::filesystem;
  const std::string dir = caseDir();
  std::ofstream(dir + "/queues") << "lab;Lab printer;;1\n";
  std::ofstream(dir + "/victim") << "keep";
  std::ofstream(dir + "/text.txt") << "first\nsecond\n";
  start({{"VEQ_PRINT", "file"}, {"VEQ_PRINT_DIR", dir}, {"VEQ_PRINT_QUEUES", dir + "/queues"}});
  call("get_def_printer", {{"pr", "lab"}});
  const std::vector<pid_t> servers = tam_->servers();
  ASSERT_EQ(servers.size(), 1u);
  for (int n = 1; n <= 20; ++n)
    fs::create_symlink(dir + "/victim", dir + "/lab-" + std::to_string(servers[0]) + "-" + std::to_string(n) + ".pdf");
  EXPECT_EQ(call("hardcopy_print", {{"dp", (dir + "/text.txt").c_str()}, {"pr", "lab"}}), 0);
  std::ifstream in(dir + "/victim");
  std::stringstream victim;
  victim << in.rdbuf();
  EXPECT_EQ(victim.str(), "keep");
  std::size_t files = 0;
  for (const auto &e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".pdf" || fs::is_symlink(e.symlink_status())) continue;
    ++files;
    EXPECT_EQ(e.symlink_status().permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
  EXPECT_EQ(files, 1u);
  fs::remove_all(dir);
}

}  // namespace
