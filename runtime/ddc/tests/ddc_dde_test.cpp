// The DDE client: initiates (again, several answers, none), advise chains
// and the delivery of data into fields, requests that get no answer, bad
// arguments, and ddepeer as the server in a second process.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <strings.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bas_env.h"
#include "veq/bas.h"
#include "veq/bas_ip.h"
#include "veq/bas_scope.h"
#include "veq/dci.h"
#include "veq/bind_tbid.h"
#include "veq/ddc_dde.h"
#include "veq/hoi_dd.h"
#include "veq/kernel/clock.h"
#include "veq/osd.h"
#include "veq/pm.h"
#include "veq/pm_dde.h"

extern char **environ;

namespace {

// A server window of the test: answers every initiate for "Srv" (unless
// silent), counts advises, acknowledges them, ignores requests.
struct Server {
  int advises = 0, requests = 0, terminates = 0;
  bool answer = true;
  std::string image;  // answers requests in another format than text
};
std::vector<Server> g_servers(4);
std::vector<PM_HWND> g_serverWindows;

int serverIndex(PM_HWND h) {
  for (size_t i = 0; i < g_serverWindows.size(); ++i)
    if (g_serverWindows[i] == h) return static_cast<int>(i);
  return 0;
}

PM_MR serverProc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg < WM_DDE_FIRST || msg > WM_DDE_LAST) return pm_defWindowProc(h, msg, mp1, mp2);
  Server &s = g_servers[static_cast<size_t>(serverIndex(h))];
  PM_HWND client = static_cast<PM_HWND>(mp1);
  PM_DDESEG seg = static_cast<PM_DDESEG>(mp2);
  PM_DDEINFO in;
  switch (msg) {
    case WM_DDE_INITIATE:
      if (s.answer && pm_ddeRead(seg, &in) && strcasecmp(in.item, "Srv") == 0)
        pm_ddeRespond(client, h, "Srv", reinterpret_cast<const char *>(in.data));
      return 0;
    case WM_DDE_ADVISE:
      ++s.advises;
      pm_ddeSetStatus(seg, DDE_FACK);
      pm_ddePost(client, h, WM_DDE_ACK, seg);
      return 0;
    case WM_DDE_REQUEST:
      ++s.requests;
      if (!s.image.empty() && pm_ddeRead(seg, &in) && in.format != DDEFMT_TEXT) {
        PM_DDESEG d = pm_ddeAlloc(in.item, DDE_FRESPONSE, in.format, s.image.data(),
                                  static_cast<uint32_t>(s.image.size()));
        pm_ddePost(client, h, WM_DDE_DATA, d);
      }
      pm_ddeFree(seg);
      return 0;
    case WM_DDE_TERMINATE:
      ++s.terminates;
      pm_ddePost(client, h, WM_DDE_TERMINATE, 0);
      return 0;
  }
  pm_ddeFree(seg);
  return 0;
}

class Ddc : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool once = [] {
      const char *base = std::getenv("VEQ_RUNDIR");
      std::string dir = std::string(base && *base ? base : "/tmp") + "/ddcXXXXXX";
      if (system(("mkdir -p " + dir.substr(0, dir.rfind('/'))).c_str()) != 0 || !mkdtemp(dir.data()))
        return false;
      return setenv("VEQ_RUNDIR", dir.c_str(), 1) == 0;
    }();
    ASSERT_TRUE(once);
    setenv("VEQ_DISPLAY", "headless", 1);
    ASSERT_TRUE(env.open());
    hoi_cddr()->dial = env.dial;
    hab = pm_initialize();
    ASSERT_NE(hab, 0u);
    ASSERT_EQ(pm_createMsgQueue(hab, 0), 1);
    ASSERT_EQ(pm_registerClass(hab, "DdcTestServer", serverProc, 0, 0), 1);
    g_servers.assign(4, Server{});
    g_serverWindows.clear();
    ddc_setClock(&clock);
  }
  void TearDown() override {
    ddc_exit();
    ddc_setClock(nullptr);
    for (PM_HWND w : g_serverWindows) pm_destroyWindow(w);
    pm_destroyMsgQueue(hab);
    pm_terminate(hab);
    hoi_cddr()->dial = nullptr;
    env.close();
  }
  PM_HWND server() {
    PM_HWND w = pm_createWindow(PM_HWND_DESKTOP, "DdcTestServer", "", 0, 0, 0, 1, 1, 0, PM_HWND_TOP, 0, nullptr,
                                nullptr);
    g_serverWindows.push_back(w);
    return w;
  }
  void drain() {
    PM_QMSG m;
    while (pm_peekMsg(hab, &m, 0, 0, 0, PM_REMOVE)) pm_dispatchMsg(hab, &m);
  }
  // Sends data as the server would for an advise link.
  void advise(PM_HWND from, PM_HWND to, const char *item, const std::string &text, uint16_t format = DDEFMT_TEXT) {
    PM_DDESEG s = pm_ddeAlloc(item, 0, format, text.c_str(), static_cast<uint32_t>(text.size() + 1));
    ASSERT_EQ(pm_ddePost(to, from, WM_DDE_DATA, s), 1);
    drain();
  }
  std::string field(const char *name) {
    char v[256] = {};
    return tlv_ritem(env.dial, TLV_TEXT, name, sizeof v, v) > 0 ? std::string(v) : std::string("(none)");
  }
  std::string sectField(const char *name) {
    char v[256] = {};
    return tlv_ritem(env.sect, TLV_TEXT, name, sizeof v, v) > 0 ? std::string(v) : field(name);
  }
  // The client window of a channel "DDE_<hex>".
  static PM_HWND windowOf(const char *channel) {
    return static_cast<PM_HWND>(std::strtoul(channel + 4, nullptr, 16));
  }

  BasEnv env;
  PM_HAB hab = 0;
  veq::kernel::manual_clock clock;
};

TEST_F(Ddc, InitiatingTheSameConversationAgainEndsTheFirst) {
  server();
  char first[50] = {}, second[50] = {};
  ASSERT_EQ(ddc_initiate("Srv", "T", first), 0);
  EXPECT_EQ(std::string(first, 4), "DDE_");
  PM_HWND w = windowOf(first);
  EXPECT_TRUE(pm_isWindow(hab, w));
  char hex[20];
  std::snprintf(hex, sizeof hex, "DDE_%lx", static_cast<unsigned long>(w));
  EXPECT_STREQ(first, hex);
  ASSERT_EQ(ddc_initiate("srv", "t", second), 0);  // names compare without case
  EXPECT_STRNE(first, second);
  EXPECT_EQ(g_servers[0].terminates, 1);
  EXPECT_FALSE(pm_isWindow(hab, w));  // its last conversation ended
  EXPECT_EQ(ddc_trm(first), 2);
  EXPECT_EQ(ddc_trm(second), 0);
}

TEST_F(Ddc, NoAnswerGivesMinus2AndSeveralAnswersKeepTheFirst) {
  char ch[50] = {};
  EXPECT_EQ(ddc_initiate("Srv", "T", ch), -2);
  server();
  server();
  ASSERT_EQ(ddc_initiate("Srv", "T", ch), 0);
  drain();
  // One of the two answers was ended, on this conversation's window only.
  EXPECT_EQ(g_servers[0].terminates + g_servers[1].terminates, 1);
  char other[50] = {};
  ASSERT_EQ(ddc_initiate("Srv", "U", other), 0);
  drain();
  EXPECT_EQ(g_servers[0].terminates + g_servers[1].terminates, 2);
  EXPECT_EQ(ddc_poke(ch, "a", "1"), 0);  // both channels still work
  EXPECT_EQ(ddc_poke(other, "a", "1"), 0);
}

// The field writes of deliveries, in order (the dialogue buffer shows
// section fields, so every write passes the field-write hook).
std::vector<std::string> g_writes;
int recordWrite(const char *, TLV_ADM *, const char *item, const char *) {
  g_writes.emplace_back(item ? item : "");
  return 3;  // written by the interpreter all the same
}

TEST_F(Ddc, AdviseTargetsShareOneLinkAndAreServedInTheirOrder) {
  PM_HWND s = server();
  char ch[50] = {};
  ASSERT_EQ(ddc_initiate("Srv", "T", ch), 0);
  EXPECT_EQ(ddc_advise(ch, "EUR", "rateA", nullptr), 0);
  EXPECT_EQ(ddc_advise(ch, "EUR", "rateB", nullptr), 0);
  EXPECT_EQ(ddc_advise(ch, "EUR", "rateA", nullptr), 0);
  // A name that another one holds is a target of its own.
  EXPECT_EQ(ddc_advise(ch, "EUR", "rate", nullptr), 0);
  drain();
  EXPECT_EQ(g_servers[0].advises, 1);
  tlv_admSetBufType(env.dial, 0x0100);
  g_writes.clear();
  bas_proc(1, reinterpret_cast<BAS_HOOK>(recordWrite));
  advise(s, windowOf(ch), "EUR", "1.08\r\n");
  bas_proc(1, nullptr);
  EXPECT_EQ(g_writes, (std::vector<std::string>{"rateA", "rateB", "rate"}));
  EXPECT_EQ(field("rateA"), "1.08");
  EXPECT_EQ(field("rateB"), "1.08");
  EXPECT_EQ(field("rate"), "1.08");
  // A structure link on an item with a text link, and links on nothing.
  auto lookup = [](const char *) -> void * { return nullptr; };
  EXPECT_EQ(ddc_advise_struct(ch, "EUR", lookup, "rec", nullptr, nullptr), 4);
  EXPECT_EQ(ddc_unadvise(ch, "USD"), 4);
  // Data of an item without link is not taken.
  advise(s, windowOf(ch), "USD", "2\r\n");
  EXPECT_EQ(field("USD"), "(none)");
}

// Structure data, advised or requested, fills the fields of the declared
// structure, found through the interpreter's declaration lookup.
TEST_F(Ddc, StructureDataFillsTheDeclaredStructuresFields) {
  DCI_STDECL *d = dci_stDecl_new("acct", nullptr);
  dci_stDecl_member(d, 3, 1, 0, "no", nullptr, nullptr);
  dci_stDecl_member(d, 7, 1, 8, "name", nullptr, nullptr);
  ASSERT_EQ(bas_scope_cStruct(d), 1);
  PM_HWND s = server();
  char ch[50] = {};
  ASSERT_EQ(ddc_initiate("Srv", "T", ch), 0);
  // The lookup as the runtime hands it over: untyped, the interpreter's
  // typed declaration lookup behind it.
  ASSERT_NE(bas_ddeop_findDecl(), nullptr);
  DDC_LOOKUP lookup = [](const char *n) -> void * { return reinterpret_cast<DCI_STLOOKUP>(bas_ddeop_findDecl())(n); };
  ASSERT_EQ(ddc_advise_struct(ch, "acct", lookup, "acct", nullptr, nullptr), 0);
  drain();
  EXPECT_EQ(g_servers[0].advises, 1);
  std::string image(12, '\0');
  const int32_t no = 42;
  std::memcpy(image.data(), &no, 4);
  std::memcpy(image.data() + 4, "Smith", 5);
  const uint16_t fmt = static_cast<uint16_t>(pm_findAtom("VEQ_DATASTRUCT"));
  ASSERT_NE(fmt, 0);
  PM_DDESEG seg = pm_ddeAlloc("acct", 0, fmt, image.data(), static_cast<uint32_t>(image.size()));
  ASSERT_EQ(pm_ddePost(windowOf(ch), s, WM_DDE_DATA, seg), 1);
  drain();
  EXPECT_EQ(sectField("no"), "+42");
  EXPECT_EQ(sectField("name"), "Smith");
  // A text link on an item with a structure link: refused.
  EXPECT_EQ(ddc_advise(ch, "acct", "x", nullptr), 4);
  // A structure request: the answer fills the fields of the buffers given.
  std::memcpy(image.data(), "\x07\0\0\0Lee\0\0", 9);
  g_servers[0].image = image;
  TLV_ADM *into = tlv_openUsr("into", 0, 512);
  ASSERT_EQ(ddc_request_struct(ch, "acct", lookup, "acct", nullptr, into, into, env.dial), 0);
  char v[32] = {};
  EXPECT_GT(tlv_ritem(into, TLV_TEXT, "no", sizeof v, v), 0);
  EXPECT_STREQ(v, "+7");
  EXPECT_GT(tlv_ritem(into, TLV_TEXT, "name", sizeof v, v), 0);
  EXPECT_STREQ(v, "Lee");
  // Without a declaration of that name nothing is taken.
  EXPECT_EQ(ddc_request_struct(ch, "acct", lookup, "nodecl", nullptr, into, into, env.dial), 0);
  tlv_close(into);
}

TEST_F(Ddc, DeliveredTextLosesItsCarriageReturnsAndTheLastLineFeed) {
  PM_HWND s = server();
  char ch[50] = {};
  ASSERT_EQ(ddc_initiate("Srv", "T", ch), 0);
  ASSERT_EQ(ddc_advise(ch, "memo", "note", nullptr), 0);
  drain();
  advise(s, windowOf(ch), "memo", "x\r\ny\r\n");
  EXPECT_EQ(field("note"), "x\ny");
}

TEST_F(Ddc, ARequestWithoutAnswerGivesMinus2AfterTheTimeOut) {
  server();
  char ch[50] = {};
  ASSERT_EQ(ddc_initiate("Srv", "T", ch), 0);
  EXPECT_EQ(ddc_request(ch, "EUR", "rate"), -2);
  EXPECT_EQ(g_servers[0].requests, 1);
  EXPECT_EQ(field("rate"), "(none)");
  // The next operation does not wait for the lost answer.
  EXPECT_EQ(ddc_execute(ch, "[go]"), 0);
}

TEST_F(Ddc, BadArgumentsAreRefusedBeforeAnythingIsSent) {
  server();
  char ch[50] = {};
  ASSERT_EQ(ddc_initiate("Srv", "T", ch), 0);
  std::string longTarget(230, 'f');
  auto lookup = [](const char *) -> void * { return nullptr; };
  struct Case {
    const char *what;
    int rc, want;
  } cases[] = {
      {"initiate without topic", ddc_initiate("Srv", "", ch), 4},
      {"initiate without buffer", ddc_initiate("Srv", "T", nullptr), 4},
      {"request without item", ddc_request(ch, "", "f"), 4},
      {"request without target", ddc_request(ch, "i", nullptr), 4},
      {"request of a target too long for one line", ddc_request(ch, "i", longTarget.c_str()), 4},
      {"advise of nothing", ddc_advise(ch, "i", nullptr, nullptr), 4},
      {"advise with an empty subroutine", ddc_advise(ch, "i", "f", ""), 4},
      {"advise of a target too long for one line", ddc_advise(ch, "i", longTarget.c_str(), nullptr), 4},
      {"structure advise without lookup", ddc_advise_struct(ch, "i", nullptr, "rec", nullptr, nullptr), 4},
      {"structure request without name", ddc_request_struct(ch, "i", lookup, "", nullptr, nullptr, nullptr, nullptr),
       4},
      {"poke without text", ddc_poke(ch, "i", nullptr), 4},
      {"structure poke of nothing", ddc_poke_struct(ch, "i", "x", 0), 4},
      {"execute of nothing", ddc_execute(ch, ""), 4},
      {"unknown channel", ddc_poke("DDE_0", "i", "x"), 2},
      {"no channel", ddc_trm(""), 4},
  };
  for (const Case &c : cases) EXPECT_EQ(c.rc, c.want) << c.what;
  drain();
  EXPECT_EQ(g_servers[0].advises + g_servers[0].requests, 0);
}

// ddepeer serving in a second process.
struct Peer {
  pid_t pid = 0;
  int in = -1;
  std::string out;
};

Peer startPeer(const std::vector<std::string> &args) {
  Peer p;
  p.out = std::string(std::getenv("VEQ_RUNDIR")) + "/peer.out";
  std::vector<std::string> all{DDEPEER};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return p;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[0], 0);
  posix_spawn_file_actions_addclose(&fa, fds[1]);
  posix_spawn_file_actions_addopen(&fa, 1, p.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn(&p.pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[0]);
  p.in = fds[1];
  // Wait until it serves.
  for (int i = 0; i < 5000; ++i) {
    FILE *f = std::fopen(p.out.c_str(), "r");
    char b[64] = {};
    bool up = f && std::fgets(b, sizeof b, f);
    if (f) std::fclose(f);
    if (up) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return p;
}

std::string stopPeer(Peer &p) {
  close(p.in);
  int st = 0;
  for (int i = 0; i < 5000 && waitpid(p.pid, &st, WNOHANG) != p.pid; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  kill(p.pid, SIGKILL);
  waitpid(p.pid, &st, 0);
  FILE *f = std::fopen(p.out.c_str(), "r");
  std::string s;
  char b[256];
  while (f && std::fgets(b, sizeof b, f)) s += b;
  if (f) std::fclose(f);
  return s;
}

TEST_F(Ddc, AServerInAnotherProcess) {
  ddc_setClock(nullptr);  // the partner answers in real time
  ASSERT_EQ(pm_openPostPort(nullptr, nullptr), 1);
  Peer p = startPeer({"serve", "PeerApp", "RATES", "EUR=1.08"});
  char ch[50] = {};
  ASSERT_EQ(ddc_initiate("PeerApp", "RATES", ch), 0);
  EXPECT_EQ(ddc_request(ch, "EUR", "rate"), 0);
  EXPECT_EQ(field("rate"), "1.08");
  EXPECT_EQ(ddc_advise(ch, "EUR", "linked", nullptr), 0);
  EXPECT_EQ(ddc_poke(ch, "EUR", "1.10"), 0);
  EXPECT_EQ(ddc_execute(ch, "[refresh]"), 0);
  EXPECT_EQ(ddc_request(ch, "EUR", "rate"), 0);  // after the poke's acknowledgement
  EXPECT_EQ(field("rate"), "1.10");
  EXPECT_EQ(field("linked"), "1.10");
  EXPECT_EQ(ddc_request(ch, "NONE", "rate"), -2);
  EXPECT_EQ(ddc_trm(ch), 0);
  for (int i = 0; i < 200; ++i) {
    drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::string out = stopPeer(p);
  EXPECT_EQ(out,
            "serving PeerApp RATES\n"
            "initiate PeerApp RATES\n"
            "request EUR\n"
            "advise EUR\n"
            "served EUR=1.08\n"
            "poke EUR=1.10\n"
            "execute [refresh]\n"
            "request EUR\n"
            "request NONE\n"
            "terminate\n"
            "item EUR=1.10\n");
  pm_closePostPort();
}

// The runtime reads its signal queue through osdep's registration: the
// initiate's wait for the other processes ends with the server's answer.
// The wait's clock moves on only after a generous real bound, when the
// answer has not come.
TEST_F(Ddc, AnInitiateOfTheRuntimeEndsWithTheAnswerOfAServerInAnotherProcess) {
  ddc_setClock(nullptr);
  OSD_SIGNAL *reg = osd_signal_register(nullptr, 0, 0);
  ASSERT_NE(reg, nullptr);
  Peer p = startPeer({"serve", "PeerApp", "RATES", "EUR=1.08"});
  veq::kernel::manual_clock stepped(false);
  pm_ddeSetClock(&stepped);
  std::atomic<bool> ended{false};
  std::thread bound([&] {
    for (int i = 0; i < 30000 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!ended) stepped.advance(std::chrono::hours(1));
  });
  char ch[50] = {};
  EXPECT_EQ(ddc_initiate("PeerApp", "RATES", ch), 0);
  ended = true;
  bound.join();
  pm_ddeSetClock(nullptr);
  EXPECT_EQ(stepped.now(), veq::kernel::nanos(0)) << "the initiate waited until its deadline";
  EXPECT_EQ(ddc_request(ch, "EUR", "rate"), 0);
  EXPECT_EQ(field("rate"), "1.08");
  EXPECT_EQ(ddc_trm(ch), 0);
  for (int i = 0; i < 200; ++i) {
    drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(stopPeer(p),
            "serving PeerApp RATES\n"
            "initiate PeerApp RATES\n"
            "request EUR\n"
            "terminate\n"
            "item EUR=1.08\n");
  osd_signal_unregister(reg);
}

}  // namespace
