// CHEQSRV as a server process under the real ambassador with the sample's
// entry: the reader driver DOCREAD and docsim as the reader on COM3; and,
// under the test ambassador, the test driver answering bad input while the
// server goes on.
#include <signal.h>
#include <sys/wait.h>

#include "tam_fixture.h"
#include "upf_proc.h"
#include "veq/upf.h"

using namespace upftest;

namespace {

TEST(CheqsrvSample, DocreadWithDocsimOnCom3) {
  const std::string tmp = scratch("cqsample");
  const std::string root = treeRoot();
  writeFile(tmp + "/reader.txt", "data C 0012345>0123>2038<12345678901<0123456789;1000:\n");
  std::system(("cd '" + tmp + "' && " + std::string(DOCSIM) +
               " -k -f reader.txt < /dev/null > pty.txt 2>/dev/null & echo $! > '" + tmp + "/sim.pid'").c_str());
  std::string pty;
  for (int i = 0; i < 5000 && pty.empty(); ++i) {
    const std::string t = readFile(tmp + "/pty.txt");
    if (t.find('\n') != std::string::npos) pty = t.substr(0, t.find('\n'));
    else usleep(1000);
  }
  const pid_t sim = static_cast<pid_t>(std::atol(readFile(tmp + "/sim.pid").c_str()));
  ASSERT_FALSE(pty.empty());
  {
    tamtest::Tam tam(readFile(root + "/servers/veqtam/sample/sample.tb"), {{"TMP", tmp}, {"VEQ_COM3", pty}});
    ASSERT_TRUE(tam.ok()) << tam.early();
    EXPECT_EQ(callWith("CHEQSRV", "Allocate", {"doc"}), 0);
    EXPECT_EQ(callWith("CHEQSRV", "Read", {"MICR", "nowait"}), 0);
    EXPECT_EQ(callWith("CHEQSRV", "GetStatus", {}), 0);
    EXPECT_EQ(items("retd"), (std::vector<std::string>{"cta=0123456789", "trn=1000", "tal=0012345", "ofi=0123",
                                                        "bco=2038", "imp=12345678901"}));
    EXPECT_EQ(callWith("CHEQSRV", "Read", {}), 3);
    EXPECT_EQ(callWith("CHEQSRV", "Release", {}), 0);
    EXPECT_EQ(callWith("CHEQSRV", "Deallocate", {}), 0);
    EXPECT_EQ(callWith("CHEQSRV", "Read", {"MICR"}), 11);
  }
  if (sim > 0) {
    kill(sim, SIGTERM);
  }
  const std::string log = readFile(tmp + "/CHEQSRV.log");
  EXPECT_TRUE(contains(log, "VERSION UPS: CHEQSRV 1.1")) << log;
  EXPECT_TRUE(contains(log, "): << GetStatus(0)")) << log;
}

TEST(CheqsrvProc, BadInputNeverStopsTheServer) {
  Ambassador tam({"cq"});
  ASSERT_TRUE(tam.ok());
  const std::string dir = scratch("cqp");
  writeFile(dir + "/script", "OCRREAD 0 data=" + std::string(300, ';') + "\nOCRREAD 65535\nOCRREAD 0\n");
  Server s("CHEQSRV", "cq", {std::string("-m") + OCRTEST, "-o::", "-pX"},
           {"TMP=" + dir, "OCRTEST_SCRIPT=" + dir + "/script"});
  EXPECT_EQ(callWith("cq", "Read", {"MICR"}), 11);
  EXPECT_EQ(callWith("cq", "Allocate", {"a:b"}), 12);
  EXPECT_EQ(callWith("cq", "Allocate", {Param{{"x", "1"}}}), 0);  // a buffer: no subdevice text
  EXPECT_EQ(callWith("cq", "Read", {"MICR"}), 0);
  EXPECT_EQ(callWith("cq", "Read", {"MICR", Param{{"nowait", "1"}}}), 22);
  EXPECT_EQ(callWith("cq", "Read", {"bcr"}), 21);
  EXPECT_EQ(callWith("cq", "GetStatus", {}), 21);
  EXPECT_EQ(callWith("cq", "Release", {"", ""}), 0);
  EXPECT_EQ(callWith("cq", "no_existe", {}), 1);
  EXPECT_EQ(callWith("cq", "Deallocate", {}), 0);
}

}  // namespace
