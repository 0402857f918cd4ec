// The server runtime in real processes: echosrv started with UPS_PORT and a
// raw client of the server protocol.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>

#include "ups_raw.h"
#include "veq/dnp.h"
#include "veq/osd.h"

using namespace upstest;

namespace {

std::string runFile(const std::string &name) {
  const char *dir = std::getenv("VEQ_RUNDIR");
  return std::string(dir ? dir : "/tmp") + "/" + name + std::to_string(getpid());
}

std::string readAll(const std::string &path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

TEST(UpsServer, FunctionRequestEchoesTextAndBufferArguments) {
  const std::string port = uniquePort("echo");
  Server srv({{"UPS_PORT", port}, {"UPS_NAME", "echosrv"}});
  Client cl(port);
  Reply r = cl.call("echo", {"x", "yy z"}, {{"tn", "tty7"}, {"cd", "C:\\WORK"}, {"lg", "1"}});
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.retd, (Items{{"a1", "x"}, {"a2", "yy z"}, {"n", "2"}}));
  EXPECT_EQ(r.ctl["sr"], "2");
  EXPECT_EQ(r.ctl.count("rc"), 0u);
  // What the client sent comes back unchanged.
  EXPECT_EQ(r.ctl["sn"], "echosrv");
  EXPECT_EQ(r.ctl["tn"], "tty7");
  EXPECT_EQ(r.ctl["cd"], "C:\\WORK");
  EXPECT_EQ(r.ctl["lg"], "1");

  // A buffer argument comes back with its own items; an empty one adds none.
  const Param buf = Param::buf({{"k1", "v1"}, {"k2", "v2"}});
  const Param empty = Param::buf({});
  cl.build({{"sn", "echosrv"}}, {{"echosrv"}, {"echo"}, buf, empty, {"t"}});
  r = cl.exchange();
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.retd, (Items{{"k1", "v1"}, {"k2", "v2"}, {"a3", "t"}, {"n", "3"}}));

  // veq_unpack flag 4 of a buffer argument.
  cl.build({{"sn", "echosrv"}}, {{"echosrv"}, {"unpack"}, buf});
  r = cl.exchange();
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.ctl["sr"], "2");
  EXPECT_EQ(r.retd, buf.buffer);
  EXPECT_EQ(srv.stop(), 0);
}

TEST(UpsServer, ResultSignAndOtherFunctionCodes) {
  const std::string port = uniquePort("sr");
  Server srv({{"UPS_PORT", port}, {"UPS_VTID", "4711"}});
  Client cl(port);
  const struct {
    const char *value;
    const char *wire;  // "" : no sr item
  } cases[] = {{"-5", "5"}, {"0", ""}, {"300", "300"}, {"-32000", "32000"}};
  for (const auto &c : cases) {
    Reply r = cl.call("sr", {c.value});
    ASSERT_EQ(r.rc, 0) << c.value;
    EXPECT_EQ(r.ctl.count("sr") ? r.ctl["sr"] : "", c.wire) << c.value;
  }
  // 112 gives the terminal id without reaching the program.
  Reply r = cl.code(112);
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.ctl["op"], "4711");
  EXPECT_TRUE(r.retd.empty());
  // Close, disconnect and unknown codes are answered with sr 0.
  for (int fu : {1, 113, 77}) {
    r = cl.code(fu);
    ASSERT_EQ(r.rc, 0) << fu;
    EXPECT_EQ(r.ctl.count("sr"), 0u) << fu;
    EXPECT_EQ(r.ctl["fu"], std::to_string(fu));
  }
  EXPECT_EQ(srv.stop(), 0);
}

TEST(UpsServer, TerminalIdIsZeroWithoutUpsVtid) {
  const std::string port = uniquePort("vtid");
  Server srv({{"UPS_PORT", port}, {"UPS_VTID", ""}});
  Client cl(port);
  Reply r = cl.code(112);
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.ctl.count("op"), 0u);
  EXPECT_EQ(srv.stop(), 0);
}

TEST(UpsServer, NamedResultBuffers) {
  const std::string port = uniquePort("named");
  Server srv({{"UPS_PORT", port}});
  Client cl(port);
  Reply r = cl.call("named", {"orders", "a", "1", "b", "2"});
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.named["orders"], (Items{{"a", "1"}, {"b", "2"}}));
  EXPECT_TRUE(r.retd.empty());
  r = cl.call("named", {"stat", "s", "9"});
  EXPECT_EQ(r.stat, (Items{{"s", "9"}}));
  EXPECT_TRUE(r.named.empty());
  r = cl.call("named", {"retd", "r", "8"});
  EXPECT_EQ(r.retd, (Items{{"r", "8"}}));
  EXPECT_EQ(srv.stop(), 0);
}

TEST(UpsServer, ParameterWalkAndVectorResults) {
  const std::string port = uniquePort("walk");
  Server srv({{"UPS_PORT", port}});
  Client cl(port);
  cl.build({{"sn", "echosrv"}}, {"echosrv", "walk", "abc", Param::buf({{"q", "1"}})});
  Reply r = cl.exchange();
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.ctl["sr"], "3");
  EXPECT_EQ(r.retd, (Items{{"w0", "walk"}, {"t0", "2"}, {"w1", "abc"}, {"t1", "2"}, {"w2", "<tlv>"},
                           {"t2", "16"}, {"len", "4"}}));
  r = cl.call("pack8");
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.ctl.count("sr"), 0u);
  EXPECT_EQ(r.retd, (Items{{"a", "b=c"}, {"k", "v"}}));
  EXPECT_EQ(r.stat, (Items{{"s", "1"}}));
  EXPECT_EQ(srv.stop(), 0);
}

TEST(UpsServer, CloseDisconnectAndReattachOfOneClient) {
  const std::string port = uniquePort("reatt");
  Server srv({{"UPS_PORT", port}});
  Client cl(port);
  ASSERT_EQ(cl.connect(), 0);  // one pipe for all requests: no break between them
  Reply r = cl.call("counts", {}, {{"nd", "Node1"}});
  EXPECT_EQ(r.retd, (Items{{"opens", "1"}, {"closes", "0"}, {"records", "1"}}));
  ASSERT_EQ(cl.code(1, "Node1").rc, 0);     // close: the record stays, closed
  ASSERT_EQ(cl.code(113, "NODE1").rc, 0);   // disconnect: detached from its pipe
  // The same process and node in another case is the same client again:
  // re-attached without a second open.
  r = cl.call("counts", {}, {{"nd", "node1"}});
  EXPECT_EQ(r.retd, (Items{{"opens", "1"}, {"closes", "1"}, {"records", "1"}}));
  // Another node is another client.
  r = cl.call("counts", {}, {{"nd", "Node2"}});
  EXPECT_EQ(r.retd, (Items{{"opens", "2"}, {"closes", "1"}, {"records", "2"}}));
  EXPECT_EQ(srv.stop(), 0);
}

TEST(UpsServer, EarlyReplyIsTheOnlyReply) {
  const std::string port = uniquePort("after");
  Server srv({{"UPS_PORT", port}});
  Client cl(port);
  ASSERT_EQ(cl.connect(), 0);
  Reply r = cl.call("after");
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.ctl.count("sr"), 0u);  // the early reply's 0, not the 7 returned later
  // On the same connection the next reply belongs to the next request.
  r = cl.call("afterpack");
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.ctl["sr"], "97");
  cl.disconnect();
  EXPECT_EQ(srv.stop(), 0);
}

TEST(UpsServer, TimingSwitchedOnByUtStaysOn) {
  const std::string port = uniquePort("timing");
  Server srv({{"UPS_PORT", port}});
  Client cl(port);
  Reply r = cl.call("sleep", {"30"}, {{"ut", "1"}});
  ASSERT_EQ(r.rc, 0);
  ASSERT_TRUE(r.ctl.count("rt"));
  EXPECT_GE(std::atoi(r.ctl["rt"].c_str()), 30);
  EXPECT_EQ(r.ctl.count("ut"), 0u);
  r = cl.call("sleep", {"20"});
  ASSERT_TRUE(r.ctl.count("rt"));
  EXPECT_GE(std::atoi(r.ctl["rt"].c_str()), 20);
  EXPECT_EQ(srv.stop(), 0);
}

TEST(UpsServer, ClientIdsComeFromThePipeNotFromTheRequest) {
  const std::string port = uniquePort("cred");
  Server srv({{"UPS_PORT", port}, {"UPS_OCC", "3"}, {"UPS_USAGE", "multi"}});
  Client cl(port);
  Reply r = cl.call("client", {}, {{"pi", "1"}, {"ui", "0"}, {"gi", "0"}, {"nd", "NODEA"}, {"us", "anna"}});
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.retd["pid"], std::to_string(getpid()));
  EXPECT_EQ(r.retd["uid"], std::to_string(getuid()));
  EXPECT_EQ(r.retd["gid"], std::to_string(getgid()));
  EXPECT_EQ(r.retd["node"], "NODEA");
  EXPECT_EQ(r.retd["user"], "anna");
  EXPECT_EQ(r.retd["name"], "echosrv");
  EXPECT_EQ(r.retd["occ"], "3");
  EXPECT_EQ(r.retd["usage"], "multi");
  // The reply's control block still carries what the client sent.
  EXPECT_EQ(r.ctl["pi"], "1");
  EXPECT_EQ(srv.stop(), 0);
}

TEST(UpsServer, ProfileValues) {
  const std::string prof = runFile("ups.ini");
  {
    std::ofstream f(prof);
    f << "[server]\nlimit=42\n";
  }
  const std::string port = uniquePort("prof");
  Server srv({{"UPS_PORT", port}, {"UPS_PROFILE", prof}});
  Client cl(port);
  Reply r = cl.call("profile", {"server", "limit"});
  EXPECT_EQ(r.retd["value"], "42");
  EXPECT_EQ(r.ctl.count("sr"), 0u);
  r = cl.call("profile", {"server", "missing"});
  EXPECT_EQ(r.ctl["sr"], "95");
  r = cl.call("profile", {"", "limit"});
  EXPECT_EQ(r.ctl["sr"], "90");
  EXPECT_EQ(srv.stop(), 0);
  unlink(prof.c_str());

  const std::string port2 = uniquePort("noprof");
  Server srv2({{"UPS_PORT", port2}, {"UPS_PROFILE", ""}});
  Client cl2(port2);
  r = cl2.call("profile", {"server", "limit"});
  EXPECT_EQ(r.ctl["sr"], "95");
  EXPECT_EQ(srv2.stop(), 0);
}

TEST(UpsServer, TraceLinesOnlyWhileTheMarkerFileExists) {
  const std::string log = runFile("tam.log");
  const std::string marker = runFile("tam.on");
  unlink(log.c_str());
  unlink(marker.c_str());
  const std::string port = uniquePort("trace");
  Server srv({{"UPS_PORT", port}, {"TAM_LOGFILE", log}, {"TAM_LOGON", marker}});
  Client cl(port);
  ASSERT_EQ(cl.call("noop").rc, 0);
  EXPECT_EQ(readAll(log), "");
  { std::ofstream m(marker); }
  ASSERT_EQ(cl.call("sr", {"-3"}).rc, 0);
  const std::string lines = readAll(log);
  const std::string pid = std::to_string(srv.pid());
  EXPECT_NE(lines.find("echosrv:=    Function request from " + std::to_string(getpid()) + " to echosrv [" + pid + "]\n"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find("echosrv:=    Response to " + std::to_string(getpid()) + " from [" + pid + "]. !retc=3\n"),
            std::string::npos)
      << lines;
  unlink(marker.c_str());
  ASSERT_EQ(cl.call("noop").rc, 0);
  EXPECT_EQ(readAll(log), lines);
  EXPECT_EQ(srv.stop(), 0);
  unlink(log.c_str());
}

namespace {

std::mutex sigMu;
std::condition_variable sigCv;
std::vector<int32_t> sigSeen;

void onSignal(int32_t v) {
  std::lock_guard<std::mutex> lk(sigMu);
  sigSeen.push_back(v);
  sigCv.notify_all();
}

bool waitSignal(int32_t v) {
  std::unique_lock<std::mutex> lk(sigMu);
  return sigCv.wait_for(lk, std::chrono::seconds(20), [&] {
    for (int32_t s : sigSeen)
      if (s == v) return true;
    return false;
  });
}

}  // namespace

TEST(UpsServer, WhenuserServerEndsWithItsLastClientAndTellsTamPid) {
  comOpenDll();
  OSD_SIGNAL *reg = osd_signal_register(onSignal, 0, 0);
  ASSERT_NE(reg, nullptr);
  const std::string port = uniquePort("whenuser");
  Server srv({{"UPS_PORT", port}, {"UPS_DURATION", "whenuser"}, {"TAM_PID", std::to_string(getpid())}});
  // A client is its process and node: two nodes make two clients here.
  Client first(port), second(port);
  ASSERT_EQ(first.connect(), 0);
  ASSERT_EQ(second.connect(), 0);
  ASSERT_EQ(first.call("noop", {}, {{"nd", "NODEA"}}).rc, 0);
  ASSERT_EQ(second.call("noop", {}, {{"nd", "NODEB"}}).rc, 0);
  // The first client's break only removes its record.
  first.disconnect();
  ASSERT_EQ(second.call("echo", {"still"}, {{"nd", "NODEB"}}).retd["a1"], "still");
  second.disconnect();
  const int status = srv.wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(waitSignal(srv.pid()));
  osd_signal_unregister(reg);
}

TEST(UpsServer, PermanentServerOutlivesItsClients) {
  const std::string port = uniquePort("perm");
  Server srv({{"UPS_PORT", port}, {"UPS_DURATION", ""}});
  {
    Client cl(port);
    ASSERT_EQ(cl.connect(), 0);
    ASSERT_EQ(cl.call("noop").rc, 0);
  }
  Client again(port);
  EXPECT_EQ(again.call("echo", {"on"}).retd["a1"], "on");
  EXPECT_EQ(srv.stop(), 0);
}

TEST(UpsServer, FailedStartExitsNonZero) {
  const std::string err = runFile("start.err");
  // A node-form name cannot be served here: enabling fails.
  Server srv({{"UPS_PORT", "\\node\\elsewhere\\echo"}}, err);
  const int status = srv.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_NE(readAll(err).find("echosrv: Enable data communication port failed [-41]"), std::string::npos);
  unlink(err.c_str());
}

TEST(UpsServer, WithoutUpsPortNothingIsServed) {
  Server srv(Vars{{"UPS_PORT", ""}});
  const int status = srv.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
