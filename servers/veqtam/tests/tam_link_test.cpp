// Two ambassadors on one machine, each with its own run directory, its own
// pipe gateway on loopback (shared secret file) and its own node name
// (VEQ_NODENAME): a load of an entry of the other node and a node test are
// forwarded there by node name, and the answer's pipe name reaches that
// node's server through its gateway.
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include "tam_fixture.h"
#include "veq/kernel/pipe.h"

using namespace tamtest;

namespace {

struct Gateway {
  veq::kernel::child proc;
  std::string port;
  FILE *out = nullptr;
  ~Gateway() {
    proc.kill(SIGKILL);
    if (out) fclose(out);
  }
};

void startGateway(Gateway &g, const std::string &run, const std::string &secretFile) {
  veq::kernel::spawn_options o;
  o.program = stageBin() + "/veqpiped";
  for (const std::string &e : veq::kernel::environment_copy())
    if (e.rfind("VEQ_RUNDIR=", 0) != 0 && e.rfind("VEQ_PIPED_", 0) != 0) o.env.push_back(e);
  o.env.push_back("VEQ_RUNDIR=" + run);
  o.env.push_back("VEQ_PIPED_LISTEN=127.0.0.1:0");
  o.env.push_back("VEQ_PIPED_SECRET_FILE=" + secretFile);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  o.stdout_fd = fds[1];
  ASSERT_EQ(veq::kernel::spawn(o, g.proc), veq::kernel::err::ok);
  close(fds[1]);
  g.out = fdopen(fds[0], "r");
  char line[200] = {};
  ASSERT_TRUE(std::fgets(line, sizeof line, g.out));
  const std::string l = line;
  ASSERT_EQ(l.rfind("veqpiped: listening on 127.0.0.1:", 0), 0u) << l;
  g.port = l.substr(l.rfind(':') + 1);
  while (!g.port.empty() && (g.port.back() == '\n' || g.port.back() == '\r')) g.port.pop_back();
}

}  // namespace

TEST(TamLink, LoadIsForwardedByNodeNameThroughTheGateways) {
  const std::string base = runDir() + "/link_" + std::to_string(getpid());
  const std::string runA = base + "_a", runB = base + "_b";
  mkdir(runA.c_str(), 0700);
  mkdir(runB.c_str(), 0700);
  const std::string secret = runA + "/secret";
  {
    std::ofstream(secret) << "the shared secret of the two ambassadors";
    chmod(secret.c_str(), 0600);
  }
  Gateway gwA, gwB;
  startGateway(gwA, runA, secret);
  startGateway(gwB, runB, secret);
  ASSERT_FALSE(gwB.port.empty());
  const std::string nodes = "nodea=127.0.0.1:" + gwA.port + ",nodeb=127.0.0.1:" + gwB.port;
  setenv("VEQ_PIPED_NODES", nodes.c_str(), 1);
  setenv("VEQ_PIPED_SECRET_FILE", secret.c_str(), 1);

  // Node B serves echosrv itself; node A knows it as an entry of node B.
  setenv("VEQ_RUNDIR", runB.c_str(), 1);
  Tam tamB("remecho : fn=echosrv : us=multi : as=all\n", {{"VEQ_NODENAME", "nodeb"}});
  ASSERT_TRUE(tamB.ok());
  setenv("VEQ_RUNDIR", runA.c_str(), 1);
  // A tells node B at its start that it started anew (recovery, code 17).
  // nodez is a server node of A that no gateway serves. A tries each
  // connection once (VEQ_DCTIMEOUT), so that a node that cannot be reached
  // is reported without the transport's retries.
  Tam tamA("remecho : nd=nodeb : cl=rem\n", {{"VEQ_NODES", "nodeb,nodez"},
                                              {"VEQ_RECOVERY", "yes"},
                                              {"VEQ_NODENAME", "nodea"},
                                              {"VEQ_DCTIMEOUT", ",0"}});
  ASSERT_TRUE(tamA.ok());
  // Both ambassadors use the same pipe name, each in its own run directory.
  ASSERT_EQ(tamA.tag(), tamB.tag());

  TAI_PB *pb = block();
  tai_cpy(pb->sn, "remecho", sizeof pb->sn);
  ASSERT_EQ(tai_func(TAI_LOAD, pb), 0);
  ASSERT_NE(pb->pn, nullptr);
  const std::string pn = pb->pn;
  EXPECT_EQ(pn, "\\node\\nodeb\\tp\\" + tamB.tag() + "\\TAM00001");
  // The server runs under B; A started nothing.
  EXPECT_TRUE(tamA.servers().empty());
  ASSERT_EQ(tamB.servers().size(), 1u);

  // The answer reaches B's server through B's gateway (once the server has
  // opened its pipe, as a client's connect waits for it).
  veq::kernel::pipe_end end;
  veq::kernel::err orc = veq::kernel::err::not_found;
  for (int i = 0; i < 500 && orc == veq::kernel::err::not_found; ++i) {
    orc = veq::kernel::pipe_open(pn, end);
    if (orc == veq::kernel::err::not_found) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(orc, veq::kernel::err::ok);

  // Node tests (18): the own node answers at once, a server node is asked
  // through its gateway and answers from there, a node that is no server
  // node gets 95, one that no gateway serves cannot be reached.
  const struct {
    const char *node;
    int rc;
  } nodeTests[] = {{"nodea", 0}, {"NODEB", 0}, {"nodeb", 0}, {"nodec", 95}, {"nodez", 44}};
  for (const auto &t : nodeTests) {
    pb = block();
    tai_cpy(pb->rnd, t.node, sizeof pb->rnd);
    EXPECT_EQ(tai_func(TAI_TENODE, pb), t.rc) << t.node;
  }
  // The client's close goes on to B, whose server then has no client.
  pb = block();
  tai_cpy(pb->sn, "remecho", sizeof pb->sn);
  EXPECT_EQ(tai_func(TAI_CLOSE, pb), 0);

  // A stopped gateway makes its node unreachable; A goes on serving.
  gwB.proc.kill(SIGKILL);
  veq::kernel::exit_status gst;
  gwB.proc.wait(gst);
  pb = block();
  tai_cpy(pb->rnd, "nodeb", sizeof pb->rnd);
  EXPECT_NE(tai_func(TAI_TENODE, pb), 0) << "node B without its gateway";
  EXPECT_EQ(request(TAI_IDENT), 0);
}
