// The sample: the ambassador on the sample capability file starts HKRAPPC
// (HKR over SCAPPC32) and HKRSIM (HKR over the stand-in library); hostcycle
// prints the same answer through both, and the partner saw the transaction.
#include <sstream>
#include <thread>

#include "appcpeer_sim.h"
#include "sa_peer.h"
#include "tam_fixture.h"
#include "upf_proc.h"

extern "C" int LinkDrop(void);

namespace sa_sample_test {

using namespace upftest;

// The lines of hostcycle's output from the first "receive", without the
// definite-response lines: a conversation asks for no responses, so over
// APPC they always read +0.
std::string answer(const std::string &out) {
  const auto p = out.find("receive");
  if (p == std::string::npos) return "";
  std::string keep;
  std::istringstream in(out.substr(p));
  for (std::string l; std::getline(in, l);)
    if (l.find("rcv_dri=") == std::string::npos) keep += l + "\n";
  return keep;
}

// The link table lives in the run folder: each case takes a run folder of
// its own (short, for the sockets under it), so that the link drop of one
// case never reaches the conversation of another running beside it.
void ownRunFolder() {
  const char *run = std::getenv("VEQ_RUNDIR");
  const std::string dir = std::string(run ? run : "/tmp") + "/r" + std::to_string(getpid());
  ::mkdir(dir.c_str(), 0700);
  ::setenv("VEQ_RUNDIR", dir.c_str(), 1);
}

TEST(Scappc32Sample, HostCycleThroughHkrappcAsThroughHkrsim) {
  ownRunFolder();
  const std::string dir = scratch("appc");
  const std::string tmp = dir + "/tmp";
  ::mkdir(tmp.c_str(), 0700);
  ::mkdir((dir + "/run").c_str(), 0700);
  const std::string root = treeRoot();
  veq::sna::appc_peer peer(readFile(root + "/bank/scappc32/sample/hkrappc.peer"));
  ASSERT_EQ(peer.errors(), 0);
  const int port = peer.start(0);
  ASSERT_GT(port, 0);
  writeFile(dir + "/node.txt", "link LINKAPPC 127.0.0.1 " + std::to_string(port) + "\nplu HOSTAPPC LINKAPPC\n");
  tamtest::Tam tam(readFile(root + "/servers/veqtam/sample/sample.tb"),
                   {{"TMP", tmp},
                    {"VEQ_DRIVE_V", root},
                    {"VEQ_DRIVE_C", dir},
                    {"VEQ_SNANODE", dir + "/node.txt"},
                    {"VEQ_LIBPATH", std::string(SCSIM_DIR) + ";" + VEQ_STAGE_DIR + "/lib"},
                    {"SCSIM_SCRIPT", root + "/bank/hkr/sample/hkrdemo.sim"}});
  ASSERT_TRUE(tam.ok()) << tam.early();
  const std::string appc = commandOutput(std::string(HOSTCYCLE) + " -s HKRAPPC -c HKRAPPC TRN100000420TOFI0001 2>&1");
  const std::string sim = commandOutput(std::string(HOSTCYCLE) + " -s HKRSIM -c HKRDEMO TRN100000420TOFI0001 2>&1");
  EXPECT_TRUE(contains(appc, "init HKRAPPC -> 0\n")) << appc;
  EXPECT_TRUE(contains(appc, "allocate -> 0\nsend 0 -> 0\n")) << appc;
  EXPECT_TRUE(contains(appc, "ln_1=FIN DE OPERACION")) << appc;
  EXPECT_TRUE(contains(appc, "deallocate -> 0")) << appc;
  EXPECT_FALSE(answer(appc).empty()) << appc;
  EXPECT_EQ(answer(appc), answer(sim));
  EXPECT_FALSE(contains(appc, "rcv_dri=+1")) << appc;
  peer.drained();
  const auto rec = peer.record();
  ASSERT_FALSE(rec.empty());
  EXPECT_EQ(rec[0].substr(0, 21), "attach BANKTP #INTER ");
  bool seen = false;
  for (const auto &l : rec) seen = seen || l.find("E3D9D5F1F0F0F0F0F0F4F2F0E3D6C6C9F0F0F0F1") != std::string::npos;
  EXPECT_TRUE(seen) << ::testing::PrintToString(rec);
  peer.stop();
}

// A partner that holds its answer while the link goes down: the next
// receive through HKRAPPC answers 110.
TEST(Scappc32Sample, LinkDropDuringTheConversationMakesTheNextReceiveAnswer110) {
  ownRunFolder();
  const std::string dir = scratch("appcdrop");
  const std::string tmp = dir + "/tmp";
  ::mkdir(tmp.c_str(), 0700);
  ::mkdir((dir + "/run").c_str(), 0700);
  const std::string root = treeRoot();
  veq::sna::appc_peer peer("answer *\nwait 60000\n");
  const int port = peer.start(0);
  ASSERT_GT(port, 0);
  writeFile(dir + "/node.txt", "link LINKAPPC 127.0.0.1 " + std::to_string(port) + "\nplu HOSTAPPC LINKAPPC\n");
  setenv("VEQ_SNANODE", (dir + "/node.txt").c_str(), 1);
  tamtest::Tam tam(readFile(root + "/servers/veqtam/sample/sample.tb"),
                   {{"TMP", tmp},
                    {"VEQ_DRIVE_V", root},
                    {"VEQ_DRIVE_C", dir},
                    {"VEQ_SNANODE", dir + "/node.txt"},
                    {"VEQ_LIBPATH", std::string(SCSIM_DIR) + ";" + VEQ_STAGE_DIR + "/lib"}});
  ASSERT_TRUE(tam.ok()) << tam.early();
  std::string out;
  std::thread cycle([&] { out = commandOutput(std::string(HOSTCYCLE) + " -s HKRAPPC -c HKRAPPC TRN100000420TOFI0001 2>&1"); });
  // Once the partner has the request and the turn, the link goes down.
  bool turned = false;
  for (int i = 0; i < 1000 && !turned; ++i) {
    for (const auto &l : peer.record()) turned = turned || l == "turn";
    if (!turned) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(turned);
  EXPECT_EQ(LinkDrop(), 0);
  cycle.join();
  EXPECT_TRUE(contains(out, "send 0 -> 0\n")) << out;
  EXPECT_TRUE(contains(out, "-> 110")) << out;
  peer.stop();
}

}  // namespace sa_sample_test
