// Supervision through the real ambassador and real echosrv processes: the
// last client's close stops a "when user" server (dying, dead, removed); a
// server killed outright is seen as dead and the next load starts a new
// one; the status file's layout; logging on and off; the stop of the
// ambassador stops its servers; a second ambassador of the same user.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "../../ups/tests/ups_raw.h"
#include "veq/bind_opcm.h"
#include "tam_fixture.h"
#include "veq/kernel/pipe.h"

using namespace tamtest;

namespace {

// Each case gets a run directory of its own: the status file, the log and
// the pipes of one case are not seen by another.
std::string privateRun() {
  static std::string dir;
  if (dir.empty()) {
    dir = runDir() + "/s" + std::to_string(getpid());  // short: socket paths have a limit
    mkdir(dir.c_str(), 0700);
    setenv("VEQ_RUNDIR", dir.c_str(), 1);
  }
  return dir;
}

std::string readFile(const std::string &path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Requests with bit 0x0800 are answered before their work is done; the
// ambassador serves one request at a time, so the answer to a following
// ordinary request means that work is finished.
void syncTam() { EXPECT_EQ(request(TAI_IDENT), 0); }

int early(int code, const char *sn = "", int32_t pid = 0) {
  const int rc = request(code, sn, pid);
  syncTam();
  return rc;
}

// The status file written now.
std::string status() {
  EXPECT_EQ(early(TAI_STATUS), 0);
  return readFile(privateRun() + "/tam.sts");
}

struct Rec {
  std::string name, state;
  pid_t pid = 0;
  int rc = 0, srvIx = 0;
  std::vector<std::string> clients;  // "pid=..." lines
};

// The records of the "tam_stat" section.
std::vector<Rec> records(const std::string &sts) {
  std::vector<Rec> out;
  const std::size_t at = sts.find("tam_stat: Server status table.\n");
  if (at == std::string::npos) return out;
  std::istringstream in(sts.substr(at));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (line.rfind("\tname=", 0) == 0) {
      out.emplace_back();
      out.back().name = line.substr(6);
    } else if (out.empty()) {
      continue;
    } else if (line.rfind("\t\tpid=", 0) == 0 && line.find("\tname=", 2) != std::string::npos) {
      out.back().clients.push_back(line.substr(2));
    } else if (line.rfind("\t\tpid=", 0) == 0) {
      out.back().pid = std::atoi(line.c_str() + 6);
    } else if (line.rfind("\t\tstate=", 0) == 0) {
      out.back().state = line.substr(8);
    } else if (line.rfind("\t\trc=", 0) == 0) {
      out.back().rc = std::atoi(line.c_str() + 5);
    } else if (line.rfind("\t\tsrv_ix=", 0) == 0) {
      out.back().srvIx = std::atoi(line.c_str() + 9);
    }
  }
  return out;
}

std::string load(const char *sn, int32_t pid) {
  TAI_PB *pb = block();
  tai_cpy(pb->sn, sn, sizeof pb->sn);
  pb->pi = pid;
  const int rc = tai_func(TAI_LOAD, pb);
  EXPECT_EQ(rc, 0) << sn;
  return rc == 0 && pb->pn ? pb->pn : "";
}

int closeFor(const char *sn, int32_t pid) {
  TAI_PB *pb = block();
  tai_cpy(pb->sn, sn, sizeof pb->sn);
  pb->pi = pid;
  const int rc = tai_func(TAI_CLOSE, pb);
  syncTam();
  return rc;
}

// Waits until pid has left the process table (ended and reaped).
bool gone(pid_t pid) {
  for (int i = 0; i < 1000; ++i) {
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

const char kSupCaps[] =
    "shared : fn=echosrv : us=multi : as=all\n"
    "keep : fn=echosrv : us=multi : as=all : du=permanent\n";

}  // namespace

TEST(TamSup, LastCloseStopsTheServerDyingDeadRemoved) {
  privateRun();
  Tam tam(kSupCaps);
  ASSERT_TRUE(tam.ok());
  const int32_t c1 = getpid(), c2 = getpid() + 100000;
  const std::string pn = load("shared", c1);
  EXPECT_EQ(load("shared", c2), pn);
  auto recs = records(status());
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].state, "running (2)");
  EXPECT_EQ(recs[0].clients.size(), 2u);
  const pid_t srv = recs[0].pid;
  ASSERT_GT(srv, 0);

  // A close for a name without records changes nothing.
  EXPECT_EQ(closeFor("keep", c1), 0);
  // The first close keeps the server for the second client.
  EXPECT_EQ(closeFor("shared", c1), 0);
  recs = records(status());
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].state, "running (2)");
  ASSERT_EQ(recs[0].clients.size(), 1u);
  EXPECT_EQ(recs[0].clients[0].rfind("pid=" + std::to_string(c2) + "\t", 0), 0u) << recs[0].clients[0];

  // The last close sends 15: dying until the end notice, then dead, then
  // removed after the request that saw it dead.
  EXPECT_EQ(closeFor("shared", c2), 0);
  recs = records(status());
  bool sawDead = false;
  if (!recs.empty()) {
    EXPECT_TRUE(recs[0].state == "dying (3)" || recs[0].state == "dead (4)") << recs[0].state;
    EXPECT_TRUE(recs[0].clients.empty());
    sawDead = recs[0].state == "dead (4)";
  }
  ASSERT_TRUE(gone(srv)) << "the server did not end on 15";
  recs = records(status());
  if (!sawDead && !recs.empty()) {
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].state, "dead (4)");
    EXPECT_EQ(recs[0].pid, srv);
    recs = records(status());
  }
  EXPECT_TRUE(recs.empty());
}

TEST(TamSup, DyingClientOfANodeAndPermanentServers) {
  privateRun();
  Tam tam(kSupCaps);
  ASSERT_TRUE(tam.ok());
  load("shared", 11111);
  load("shared", 22222);
  load("keep", 11111);
  auto recs = records(status());
  ASSERT_EQ(recs.size(), 2u);
  const pid_t shared = recs[0].name == "shared" ? recs[0].pid : recs[1].pid;
  const pid_t keep = recs[0].name == "keep" ? recs[0].pid : recs[1].pid;
  // Process id 0: every client of the node is gone.
  TAI_PB *pb = block();
  pb->pi = 0;
  ASSERT_EQ(tai_func(TAI_CLEND, pb), 0);
  syncTam();
  ASSERT_TRUE(gone(shared));
  status();  // the request that sees it dead removes it
  recs = records(status());
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].name, "keep");
  EXPECT_EQ(recs[0].pid, keep);
  EXPECT_EQ(recs[0].state, "running (2)") << "a permanent server outlives its clients";
  EXPECT_TRUE(recs[0].clients.empty());
  EXPECT_EQ(kill(keep, 0), 0);
}

TEST(TamSup, KilledServerIsSeenDeadAndTheNextLoadStartsANewOne) {
  privateRun();
  Tam tam(kSupCaps);
  ASSERT_TRUE(tam.ok());
  const std::string pn = load("shared", getpid());
  auto recs = records(status());
  ASSERT_EQ(recs.size(), 1u);
  const pid_t srv = recs[0].pid;
  ASSERT_EQ(kill(srv, SIGKILL), 0);
  // The ambassador reaps its child itself; its notice is queued before the
  // process leaves the table, so the next request already sees it dead.
  ASSERT_TRUE(gone(srv));
  recs = records(status());
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].state, "dead (4)");
  EXPECT_EQ(recs[0].rc, 0x100 | SIGKILL);
  // The dead record is gone; the next load starts a new process on the
  // same instance number.
  EXPECT_EQ(load("shared", getpid()), pn);
  recs = records(status());
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].state, "running (2)");
  EXPECT_NE(recs[0].pid, srv);
  EXPECT_EQ(recs[0].srvIx, 1);
  EXPECT_EQ(kill(recs[0].pid, 0), 0);
}

// A process that asks for a load and ends without connecting to the server
// (or without a close): its entry goes when it ends, and the "when user"
// server left without a client stops; another client's entry stays.
TEST(TamSup, ARequesterThatEndsWithoutAConnectLeavesNoEntry) {
  privateRun();
  Tam tam(kSupCaps);
  ASSERT_TRUE(tam.ok());
  // The test process is a client of its own that stays.
  const std::string pn = load("shared", getpid());
  const pid_t srv = records(status())[0].pid;

  // A requester of its own: loads, then exits at once.
  const pid_t child = fork();
  if (child == 0) {
    comOpenDll();
    TAI_PB *pb = block("shared");
    pb->pi = getpid();
    _exit(tai_func(TAI_LOAD, pb) == 0 && pb->pn && pn == pb->pn ? 0 : 1);
  }
  int st = 0;
  ASSERT_EQ(waitpid(child, &st, 0), child);
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  // Its entry goes (the ambassador hears of the end a moment later).
  std::vector<Rec> recs;
  for (int i = 0; i < 500; ++i) {
    recs = records(status());
    if (recs.size() == 1 && recs[0].clients.size() == 1) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(recs.size(), 1u);
  ASSERT_EQ(recs[0].clients.size(), 1u);
  EXPECT_EQ(recs[0].clients[0].rfind("pid=" + std::to_string(getpid()) + "\t", 0), 0u) << recs[0].clients[0];
  EXPECT_EQ(recs[0].state, "running (2)");

  // Alone, it stops the server when it ends: a requester process that
  // loads and exits, with no other client.
  EXPECT_EQ(closeFor("shared", getpid()), 0);
  ASSERT_TRUE(gone(srv));
  records(status());  // the dead record is removed after this request
  const pid_t second = fork();
  if (second == 0) {
    comOpenDll();
    TAI_PB *pb = block("shared");
    pb->pi = getpid();
    _exit(tai_func(TAI_LOAD, pb) == 0 ? 0 : 1);
  }
  ASSERT_EQ(waitpid(second, &st, 0), second);
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  pid_t srv2 = 0;
  for (int i = 0; i < 500 && srv2 == 0; ++i) {
    for (pid_t k : tam.servers()) {
      if (k != srv) srv2 = k;
    }
    if (!srv2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Whether or not the server was seen running, it ends, and the status
  // file keeps no record of it or of the requester.
  if (srv2) {
    EXPECT_TRUE(gone(srv2));
  }
  for (int i = 0; i < 500; ++i) {
    recs = records(status());
    if (recs.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(recs.empty()) << readFile(privateRun() + "/tam.sts");
}

TEST(TamSup, StatusFileLayout) {
  const std::string run = privateRun();
  Tam tam(
      "shared : fn=echosrv : us=multi : as=all : cl=test : co=\"a b\" : wd=/tmp : pr=x.ini : p1=one : p2=two\n"
      "alias : ln=shared\n"
      "far : nd=othernode : cl=rem : co=far : ie=yes : en=A,B\n");
  ASSERT_TRUE(tam.ok());
  load("alias", 4242);
  // A link planted at the status file's place is replaced, never followed.
  const std::string victim = run + "/victim";
  std::ofstream(victim) << "untouched";
  symlink(victim.c_str(), (run + "/tam.sts").c_str());
  const std::string sts = status();
  EXPECT_EQ(readFile(victim), "untouched");
  struct stat st{};
  ASSERT_EQ(lstat((run + "/tam.sts").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));

  const std::size_t cap = sts.find("tam_cap: Server definitions.\n");
  const std::size_t ncap = sts.find("tam_ncap: New server definitions.\n");
  const std::size_t stat = sts.find("tam_stat: Server status table.\n");
  ASSERT_EQ(cap, 0u);
  ASSERT_NE(ncap, std::string::npos);
  ASSERT_NE(stat, std::string::npos);
  ASSERT_LT(ncap, stat);
  const std::string caps = sts.substr(0, ncap);
  const std::string exe = stageBin() + "/echosrv";
  const std::string local =
      "\tname=shared\n"
      "\t\tfile_name=echosrv\n"
      "\t\texpath=" + exe + "\n"
      "\t\tusage=multi (2)\n"
      "\t\tassign=all (3)\n"
      "\t\tduration=when user (1)\n"
      "\t\tdebuggable=no (0)\n"
      "\t\tclass=test\n"
      "\t\tscope=local\n"
      "\t\tcomment=a b\n"
      "\t\tworkdir=/tmp\n"
      "\t\tprofile=x.ini\n"
      "\t\tinherit env=no\n"
      "\t\tenvironment vars=\n"
      "\t\targc=3\n"
      "\t\targv=\n"
      "\t\t\techosrv\n"
      "\t\t\tone\n"
      "\t\t\ttwo\n"
      "\t\tcap line=";
  EXPECT_NE(caps.find(local), std::string::npos) << caps;
  EXPECT_NE(caps.find("\tname=alias\n\t\tlinkage=shared\n\t\tcap line="), std::string::npos) << caps;
  EXPECT_NE(caps.find("\tname=far\n"
                      "\t\tndname=othernode\n"
                      "\t\tclass=rem\n"
                      "\t\tcomment=far\n"
                      "\t\tinherit env=yes\n"
                      "\t\tenvironment vars=A,B\n"
                      "\t\tcap line="),
            std::string::npos)
      << caps;

  const std::string table = sts.substr(stat);
  auto recs = records(sts);
  ASSERT_EQ(recs.size(), 1u);
  char head[400];
  std::snprintf(head, sizeof head,
                "tam_stat: Server status table.\n"
                "\tname=shared\n"
                "\t\tpid=%d\n"
                "\t\tuid=0\n"
                "\t\tgid=0\n"
                "\t\tvtid=0\n"
                "\t\tstate=running (2)\n"
                "\t\tusage= multi (2)\n"
                "\t\tassign=all (3)\n"
                "\t\tduration=when user (1)\n"
                "\t\tport_name=%s\n"
                "\t\trc=0\n"
                "\t\tsrv_ix=1\n"
                "\t\tpid=4242\tname=alias\tnode=",
                static_cast<int>(recs[0].pid), ("\\tp\\" + tam.tag() + "\\TAM00001").c_str());
  EXPECT_EQ(table.rfind(head, 0), 0u) << table;
  ASSERT_EQ(recs[0].clients.size(), 1u);
  EXPECT_NE(recs[0].clients[0].find("\tuser="), std::string::npos);
  EXPECT_NE(recs[0].clients[0].find("\tgroup="), std::string::npos);
  EXPECT_NE(recs[0].clients[0].find("\tdomain="), std::string::npos);
}

TEST(TamSup, LoggingOnAndOff) {
  const std::string run = privateRun();
  Tam tam(kSupCaps);
  ASSERT_TRUE(tam.ok());
  const std::string log = run + "/tam.log", marker = run + "/logon.tam";
  EXPECT_EQ(request(TAI_RUNS, "shared"), 49);
  EXPECT_EQ(readFile(log), "") << "nothing is logged while logging is off";

  ASSERT_EQ(early(TAI_LOGON), 0);
  EXPECT_EQ(readFile(marker), "TAM/UPS logging in progress\n");
  // Switched on twice: the marker of the first switch stays.
  std::ofstream(marker, std::ios::app) << "first\n";
  ASSERT_EQ(early(TAI_LOGON), 0);
  EXPECT_EQ(readFile(marker), "TAM/UPS logging in progress\nfirst\n");

  load("shared", getpid());
  const std::string text = readFile(log);
  EXPECT_NE(text.find(":=  Request from [" + std::to_string(getpid()) + "]: Load shared\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find(":=      Response: rc= 0 dih_rc= 0\n"), std::string::npos) << text;
  // A server started while logging is on traces into the same file.
  auto recs = records(status());
  ASSERT_EQ(recs.size(), 1u);
  const auto env = serverEnv(recs[0].pid);
  EXPECT_EQ(envVal(env, "TAM_LOGFILE"), log);
  EXPECT_EQ(envVal(env, "TAM_LOGON"), marker);

  ASSERT_EQ(early(TAI_LOGOFF), 0);
  struct stat st{};
  EXPECT_NE(stat(marker.c_str(), &st), 0) << "the marker is removed";
  const std::size_t size = readFile(log).size();
  EXPECT_EQ(request(TAI_RUNS, "shared"), 0);
  EXPECT_EQ(readFile(log).size(), size);
}

// A server that does not end on signal 15 (here: busy on a request for half
// a minute) is killed when its grace time has passed, and the log says so.
TEST(TamSup, AServerThatOutlivesSignal15IsKilledAfterItsGraceTime) {
  const std::string run = privateRun();
  Tam tam(kSupCaps, {{"VEQ_TAMKILL", "1"}});
  ASSERT_TRUE(tam.ok());
  ASSERT_EQ(early(TAI_LOGON), 0);
  const std::string pn = load("shared", getpid());
  auto recs = records(status());
  ASSERT_EQ(recs.size(), 1u);
  const pid_t srv = recs[0].pid;
  upstest::Client cl(pn);
  ASSERT_EQ(cl.connect(), 0);
  // Answered at once; the server then waits 30 s before it reads again.
  EXPECT_EQ(cl.call("early", {"30000"}).rc, 0);
  EXPECT_EQ(closeFor("shared", getpid()), 0);
  ASSERT_TRUE(gone(srv)) << "the server outlived its grace time";
  const std::string text = readFile(run + "/tam.log");
  EXPECT_NE(text.find("    UPS did not end on signal 15: killed, pid= " + std::to_string(srv) + "\n"),
            std::string::npos)
      << text;
  early(TAI_LOGOFF);
}

// Stops the ambassador with stop(), then expects its end with code 0 and
// every server it started gone.
template <class Stop>
void stopsItsServers(Stop stop) {
  privateRun();
  Tam tam(kSupCaps);
  ASSERT_TRUE(tam.ok());
  load("shared", getpid());
  load("keep", getpid());
  auto recs = records(status());
  ASSERT_EQ(recs.size(), 2u);
  stop(tam);
  veq::kernel::exit_status st;
  ASSERT_EQ(tam.proc().wait(st, std::chrono::seconds(20)), veq::kernel::err::ok);
  EXPECT_TRUE(st.exited) << "ended by signal " << st.signal;
  EXPECT_EQ(st.code, 0);
  for (const Rec &r : recs) EXPECT_TRUE(gone(r.pid)) << r.name;
}

TEST(TamSup, StopOfTheAmbassadorStopsItsServers) {
  stopsItsServers([](Tam &) { EXPECT_EQ(request(TAI_END), 0); });
}

// SIGTERM (as from kill -TERM or the session's end) is an orderly stop:
// the ambassador is waiting for its next client when the signal comes.
TEST(TamSup, SigtermStopsTheAmbassadorAndItsServers) {
  stopsItsServers([](Tam &tam) { ASSERT_EQ(kill(tam.pid(), SIGTERM), 0); });
}

namespace {

// A second ambassador of the same user on the same pipe does not start: it
// says that one is running, and where, and leaves the first one serving.
TEST(TamSup, SecondAmbassadorSaysOneIsAlreadyRunning) {
  const std::string run = privateRun();
  Tam tam("");
  ASSERT_TRUE(tam.ok());
  FILE *p = popen((std::string("VEQ_DISPLAY=headless exec ") + VEQTAM + " 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 41);
  EXPECT_EQ(out, "VEQTAM: An ambassador is already running for this user (run directory " + run + ") [-41]\n");
  EXPECT_EQ(request(TAI_IDENT), 0) << "the first one still serves";
}

}  // namespace

namespace {

// Waits until pid has ended (a zombie counts: an orphan's reaper is not
// ours); false when it still runs after 15 s.
bool ended(pid_t pid) {
  for (int i = 0; i < 1500; ++i) {
    if (!veq::kernel::process_alive(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string entries(const char *prefix) {
  std::string tb;
  for (int k = 1; k <= 5; ++k)
    tb += std::string(prefix) + std::to_string(k) + " : fn=echosrv : us=multi : as=all : du=permanent\n";
  return tb;
}

}  // namespace

// kill -9 of the ambassador with five servers running: they end by
// themselves; a new ambassador hands out no pipe that another process
// serves (here the test holds the first one), so every call reaches the
// server it was loaded for; a server that never serves its pipe is a
// failed load.
TEST(TamSup, ARestartedAmbassadorHandsOutOnlyItsOwnPipes) {
  privateRun();
  std::vector<pid_t> oldPids;
  std::string firstPipe;
  {
    Tam first(entries("old"));
    ASSERT_TRUE(first.ok());
    for (int k = 1; k <= 5; ++k) {
      const std::string pn = load(("old" + std::to_string(k)).c_str(), getpid());
      if (k == 1) firstPipe = pn;
    }
    for (const Rec &r : records(status())) oldPids.push_back(r.pid);
    ASSERT_EQ(oldPids.size(), 5u);
    ASSERT_EQ(kill(first.pid(), SIGKILL), 0);
    veq::kernel::exit_status st;
    ASSERT_EQ(first.proc().wait(st, std::chrono::seconds(20)), veq::kernel::err::ok);
  }
  for (pid_t p : oldPids) EXPECT_TRUE(ended(p)) << "server " << p << " of the killed ambassador";

  // Another process serves the first instance's pipe.
  char name[DNP_NAMELEN];
  ASSERT_EQ(dnp_pipename(firstPipe.c_str(), name, 1), 0);
  veq::kernel::pipe_listener squatter;
  ASSERT_EQ(veq::kernel::pipe_listener::create(name, 1, squatter), veq::kernel::err::ok);

  Tam second(entries("new") + "bad : fn=false : us=multi : as=all\n");
  ASSERT_TRUE(second.ok());
  for (int k = 1; k <= 5; ++k) {
    const std::string sn = "new" + std::to_string(k);
    const std::string pn = load(sn.c_str(), getpid());
    ASSERT_NE(pn, firstPipe) << sn;
    upstest::Client cl(pn);
    ASSERT_EQ(cl.connect(), 0) << sn;
    const upstest::Reply r = cl.call("client");
    EXPECT_EQ(r.retd.count("name") ? r.retd.at("name") : "<none>", sn);
    int32_t peer = 0;
    ASSERT_EQ(dnp_peercred(cl.cb()->dual_port, &peer, nullptr, nullptr), 0);
    pid_t loaded = 0;
    for (const Rec &rec : records(status()))
      if (rec.name == sn) loaded = rec.pid;
    EXPECT_EQ(peer, loaded) << sn;
  }
  // A server whose pipe never comes (it ends at once): the load fails.
  TAI_PB *pb = block();
  tai_cpy(pb->sn, "bad", sizeof pb->sn);
  pb->pi = getpid();
  EXPECT_EQ(tai_func(TAI_LOAD, pb), 49);
}

