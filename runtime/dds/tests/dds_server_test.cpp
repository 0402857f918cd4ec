// The DDE server: declarations, the System topic, requests, pokes with
// advise links, executes, undeclarations, bad input, the end of the
// server, and a second process (ddepeer) as its client.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "dds_fixture.h"
#include "veq/bas_scope.h"
#include "veq/dci.h"

extern char **environ;

namespace {

using ddstest::DdsTest;
using ddstest::Got;
using ddstest::got;

const Got *find(const std::vector<Got> &v, uint32_t msg, PM_HWND to = 0) {
  for (const Got &g : v)
    if (g.msg == msg && (!to || g.to == to)) return &g;
  return nullptr;
}

TEST_F(DdsTest, SystemTopicAnswersOnceATopicIsDeclaredAndListsTheTopics) {
  EXPECT_EQ(initiate(client, app, "System"), 0u);  // no server yet
  ASSERT_EQ(declare("local", {{"RATES", {{"EUR", "1.08"}}}, {"dial", {}}}), 0);
  ASSERT_EQ(declare("other", "declare", "local", {{"X", {}}}), 0);
  PM_HWND server = initiate(client, app, "system");
  ASSERT_NE(server, 0u);
  EXPECT_EQ(server, dds_window());
  const Got *ack = find(got(), WM_DDE_INITIATEACK);
  EXPECT_EQ(ack->item, app);
  EXPECT_EQ(ack->data, "system");

  struct Case {
    const char *item, *text;
  } cases[] = {{"Topics", "RATES\tdial\r\n"},
               {"SYSITEMS", "SysItems\tTopics\tFormats\r\n"},
               {"Formats", "CF_TEXT\t\"VEQ_DATASTRUCT\"\r\n"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    auto &v = send(client, server, WM_DDE_REQUEST, c.item, 0, DDEFMT_TEXT);
    const Got *d = find(v, WM_DDE_DATA);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->data, c.text);
    EXPECT_EQ(d->status, DDE_FRESPONSE);
  }
  // Nothing to advise or poke on the System topic.
  auto &v = send(client, server, WM_DDE_ADVISE, "Topics", DDE_FACKREQ, DDEFMT_TEXT);
  ASSERT_NE(find(v, WM_DDE_ACK), nullptr);
  EXPECT_EQ(find(v, WM_DDE_ACK)->status, DDE_NOTPROCESSED);
}

TEST_F(DdsTest, InitiateOfOtherNamesGetsNoAnswer) {
  ASSERT_EQ(declare("local", {{"RATES", {}}}), 0);
  EXPECT_EQ(initiate(client, "Other", "System"), 0u);
  EXPECT_EQ(initiate(client, app, "RATEZ"), 0u);
  EXPECT_EQ(initiate(client, app, "rates"), 0u);  // topics match exactly
  EXPECT_EQ(initiate(client, app, std::string(41, 'S')), 0u);
  EXPECT_NE(initiate(client, app, "RATES"), 0u);
}

TEST_F(DdsTest, TextRequestEndsWithCrLfAndAMissingItemIsRefused) {
  ASSERT_EQ(declare("local", {{"RATES", {{"EUR", "1.08"}}}}), 0);
  PM_HWND server = initiate(client, app, "RATES");
  ASSERT_NE(server, 0u);
  auto &v = send(client, server, WM_DDE_REQUEST, "EUR", 0, DDEFMT_TEXT);
  const Got *d = find(v, WM_DDE_DATA);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->item, "EUR");
  EXPECT_EQ(d->data, "1.08\r\n");
  EXPECT_EQ(d->status, DDE_FRESPONSE);

  for (std::string item : {std::string("USD"), std::string(51, 'E')}) {
    auto &n = send(client, server, WM_DDE_REQUEST, item, DDE_FACK | DDE_FACKREQ, DDEFMT_TEXT);
    const Got *a = find(n, WM_DDE_ACK);
    ASSERT_NE(a, nullptr) << item;
    EXPECT_EQ(a->status, DDE_FACKREQ) << item;  // the request's own segment, acknowledgement bit cleared
    EXPECT_EQ(find(n, WM_DDE_DATA), nullptr);
  }
  // An unknown format is refused.
  auto &f = send(client, server, WM_DDE_REQUEST, "EUR", 0, 77);
  EXPECT_EQ(find(f, WM_DDE_DATA), nullptr);
}

TEST_F(DdsTest, PokeWritesAndServesEveryAdviseOfTheTopicThePokingClientIncluded) {
  ASSERT_EQ(declare("local", {{"RATES", {{"EUR", "1.08"}}}, {"OTHER", {}}}), 0);
  PM_HWND second = newClient(), third = newClient();
  PM_HWND server = initiate(client, app, "RATES");
  ASSERT_EQ(initiate(second, app, "RATES"), server);
  ASSERT_EQ(initiate(third, app, "OTHER"), server);
  EXPECT_EQ(find(send(client, server, WM_DDE_ADVISE, "EUR", DDE_FACKREQ, DDEFMT_TEXT), WM_DDE_ACK)->status,
            DDE_FACK);
  EXPECT_EQ(find(send(second, server, WM_DDE_ADVISE, "EUR", DDE_FACKREQ | DDE_FNODATA, DDEFMT_TEXT),
                 WM_DDE_ACK)
                ->status,
            DDE_FACK);
  EXPECT_EQ(find(send(third, server, WM_DDE_ADVISE, "EUR", 0, DDEFMT_TEXT), WM_DDE_ACK)->status, DDE_FACK);
  // A second advise of the same item on the same conversation.
  EXPECT_EQ(find(send(client, server, WM_DDE_ADVISE, "EUR", DDE_FACKREQ, DDEFMT_TEXT), WM_DDE_ACK)->status,
            DDE_NOTPROCESSED);

  auto &v = send(client, server, WM_DDE_POKE, "EUR", DDE_FACKREQ, DDEFMT_TEXT, "1.10\r\nrest");
  const Got *ack = find(v, WM_DDE_ACK, client);
  ASSERT_NE(ack, nullptr);
  EXPECT_EQ(ack->status, DDE_FACK);
  const Got *mine = find(v, WM_DDE_DATA, client);
  const Got *theirs = find(v, WM_DDE_DATA, second);
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);
  EXPECT_EQ(mine->data, "1.10\r\n");
  EXPECT_EQ(mine->status, DDE_FACKREQ);
  EXPECT_FALSE(theirs->hasData);
  EXPECT_EQ(theirs->status, DDE_FACKREQ | DDE_FNODATA);
  EXPECT_EQ(find(v, WM_DDE_DATA, third), nullptr);  // another topic
  EXPECT_EQ(find(send(client, server, WM_DDE_REQUEST, "EUR", 0, DDEFMT_TEXT), WM_DDE_DATA)->data, "1.10\r\n");

  // After the unadvise only the second client hears of a change.
  EXPECT_EQ(find(send(client, server, WM_DDE_UNADVISE, "EUR", DDE_FACKREQ, DDEFMT_TEXT), WM_DDE_ACK)->status,
            DDE_FACK);
  auto &w = send(client, server, WM_DDE_POKE, "EUR", 0, DDEFMT_TEXT, "1.11");
  EXPECT_EQ(find(w, WM_DDE_DATA, client), nullptr);
  EXPECT_NE(find(w, WM_DDE_DATA, second), nullptr);
}

TEST_F(DdsTest, StructureItemsComeBackAsTheirBytes) {
  ASSERT_EQ(declare("local", {{"RATES", {}}}), 0);
  PM_HWND server = initiate(client, app, "RATES");
  uint16_t fmt = dds_structFormat();
  ASSERT_NE(fmt, 0);
  EXPECT_EQ(fmt, pm_findAtom("VEQ_DATASTRUCT"));
  const char bytes[] = {1, 0, 2, 0, 3};
  auto &p = send(client, server, WM_DDE_POKE, "blob", DDE_FACKREQ, fmt, bytes, sizeof bytes);
  EXPECT_EQ(find(p, WM_DDE_ACK)->status, DDE_FACK);
  auto &v = send(client, server, WM_DDE_REQUEST, "blob", 0, fmt);
  const Got *d = find(v, WM_DDE_DATA);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->data, std::string(bytes, sizeof bytes));
  // A missing structure without a declaration to build it from: refused.
  EXPECT_EQ(find(send(client, server, WM_DDE_REQUEST, "none", 0, fmt), WM_DDE_DATA), nullptr);
}

// A declared structure that a local topic's buffer lacks is built from the
// fields of "sect" when a data section is open, else from "dial".
TEST_F(DdsTest, MissingStructuresOfLocalTopicsAreBuiltFromTheDialogueFields) {
  ASSERT_EQ(bas_scope_init(), 1);
  DCI_STDECL *d = dci_stDecl_new("acct", nullptr);
  dci_stDecl_member(d, 3, 1, 0, "no", nullptr, nullptr);  // both by value
  dci_stDecl_member(d, 7, 1, 8, "name", nullptr, nullptr);
  ASSERT_EQ(bas_scope_cStruct(d), 1);
  TLV_ADM *dial = tlv_openUsr("dial", 0, 1024);
  ASSERT_NE(dial, nullptr);
  tlv_witem(dial, TLV_TEXT, "no", 3, "42");
  tlv_witem(dial, TLV_TEXT, "name", 6, "Smith");
  dds_proc(nullptr, dds_structNew, dds_structDel);
  ASSERT_EQ(declare("local", {{"RATES", {}}}), 0);
  ASSERT_EQ(declare(app, "declare", "global", {{"SHARED", {}}}), 0);
  PM_HWND server = initiate(client, app, "RATES");
  const uint16_t fmt = dds_structFormat();
  // The image of the declared layout: a 32-bit int, then 8 bytes of text.
  auto image = [](int32_t no, const char *name) {
    std::string m(12, '\0');
    std::memcpy(m.data(), &no, 4);
    std::memcpy(m.data() + 4, name, std::strlen(name));
    return m;
  };
  const Got *g = find(send(client, server, WM_DDE_REQUEST, "acct", 0, fmt), WM_DDE_DATA);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->format, fmt);
  EXPECT_EQ(g->data.substr(0, 12), image(42, "Smith"));
  TLV_ADM *sect = tlv_openUsr("sect", 0, 1024);
  ASSERT_NE(sect, nullptr);
  tlv_witem(sect, TLV_TEXT, "no", 2, "7");
  tlv_witem(sect, TLV_TEXT, "name", 4, "Lee");
  g = find(send(client, server, WM_DDE_REQUEST, "acct", 0, fmt), WM_DDE_DATA);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->data.substr(0, 12), image(7, "Lee"));
  // No declaration of that name, or a global topic: refused.
  EXPECT_EQ(find(send(client, server, WM_DDE_REQUEST, "nodecl", 0, fmt), WM_DDE_DATA), nullptr);
  PM_HWND other = newClient();
  PM_HWND shared = initiate(other, app, "SHARED");
  ASSERT_NE(shared, 0u);
  EXPECT_EQ(find(send(other, shared, WM_DDE_REQUEST, "acct", 0, fmt), WM_DDE_DATA), nullptr);
  tlv_close(sect);
  tlv_close(dial);
  bas_scope_kill();
}

int g_execs = 0;
std::string g_exec;
DdsTest *g_test = nullptr;
PM_HWND g_nested = 0;

int execProc(const char *application, const char *topic, const char *command) {
  ++g_execs;
  g_exec = std::string(application) + "|" + topic + "|" + command;
  if (g_nested) {
    // A second command while this one runs.
    PM_HWND w = g_nested;
    g_nested = 0;
    auto &v = g_test->send(w, dds_window(), WM_DDE_EXECUTE, "", DDE_FACKREQ, DDEFMT_TEXT, "again");
    g_exec += find(v, WM_DDE_ACK, w)->status == DDE_NOTPROCESSED ? "|refused" : "|taken";
  }
  return 0;
}

TEST_F(DdsTest, ExecuteRunsOnLocalTopicsOneAtATime) {
  g_execs = 0;
  g_test = this;
  dds_proc(execProc, nullptr, nullptr);
  ASSERT_EQ(declare("local", {{"RATES", {}}}), 0);
  ASSERT_EQ(declare("global", {{"WIDE", {}}}), 0);
  PM_HWND server = initiate(client, app, "RATES");
  PM_HWND other = newClient();
  ASSERT_EQ(initiate(other, app, "WIDE"), server);

  auto &v = send(client, server, WM_DDE_EXECUTE, "", DDE_FACKREQ, DDEFMT_TEXT, "[open]");
  EXPECT_EQ(find(v, WM_DDE_ACK)->status, DDE_FACK);
  EXPECT_EQ(g_exec, app + "|RATES|[open]");

  auto &g = send(other, server, WM_DDE_EXECUTE, "", DDE_FACKREQ, DDEFMT_TEXT, "[open]");
  EXPECT_EQ(find(g, WM_DDE_ACK)->status, DDE_NOTPROCESSED);
  EXPECT_EQ(g_execs, 1);

  PM_HWND third = newClient();
  ASSERT_EQ(initiate(third, app, "RATES"), server);
  g_nested = third;
  send(client, server, WM_DDE_EXECUTE, "", DDE_FACKREQ, DDEFMT_TEXT, "[long]");
  EXPECT_EQ(g_exec, app + "|RATES|[long]|refused");
  EXPECT_EQ(g_execs, 2);
}

TEST_F(DdsTest, UndeclaredTopicsAnswerNegativelyButKeepTheirConversations) {
  ASSERT_EQ(declare("local", {{"RATES", {{"EUR", "1.08"}}}}), 0);
  PM_HWND server = initiate(client, app, "RATES");
  ASSERT_EQ(declare(app, "undeclare", "local", {{"RATES", {}}}), 0);
  auto &v = send(client, server, WM_DDE_REQUEST, "EUR", DDE_FACKREQ, DDEFMT_TEXT);
  EXPECT_EQ(find(v, WM_DDE_DATA), nullptr);
  EXPECT_NE(find(v, WM_DDE_ACK), nullptr);
  EXPECT_EQ(initiate(newClient(), app, "RATES"), 0u);
  EXPECT_EQ(tlv_gbid((app + "_RATES").c_str(), 0, 0), nullptr);
}

TEST_F(DdsTest, GlobalRedeclarationAddsOnlyNewItemsLocalReplaces) {
  ASSERT_EQ(declare("global", {{"R", {{"a", "1"}}}}), 0);
  ASSERT_EQ(declare("global", {{"R", {{"a", "2"}, {"b", "3"}}}}), 0);
  TLV_ADM *b = tlv_gbid((app + "_R").c_str(), 0, 0);
  ASSERT_NE(b, nullptr);
  char v[8] = {};
  tlv_ritem(b, TLV_TEXT, "a", sizeof v, v);
  EXPECT_STREQ(v, "1");
  tlv_ritem(b, TLV_TEXT, "b", sizeof v, v);
  EXPECT_STREQ(v, "3");
  ASSERT_EQ(declare("local", {{"R", {{"a", "4"}}}}), 0);
  tlv_ritem(b, TLV_TEXT, "a", sizeof v, v);
  EXPECT_STREQ(v, "4");
}

TEST_F(DdsTest, IncompleteDeclarationsGetTheirCodes) {
  EXPECT_EQ(declare(app, nullptr, "local", {{"R", {}}}), 'Z');
  EXPECT_EQ(declare(app, "declare", nullptr, {{"R", {}}}), 'Z');
  TLV_ADM *empty = tlv_open(nullptr, 256, 0, nullptr, 0, nullptr);
  EXPECT_EQ(dds_topic(empty), '_');
  tlv_close(empty);
  EXPECT_EQ(dds_topic(nullptr), '_');
}

TEST_F(DdsTest, BadSegmentsAreAnsweredOrDropped) {
  ASSERT_EQ(declare("local", {{"RATES", {{"EUR", "1.08"}}}}), 0);
  PM_HWND server = initiate(client, app, "RATES");
  // A number that names no segment, and messages from a window with no
  // conversation.
  got().clear();
  pm_postMsg(server, WM_DDE_REQUEST, client, 0x7F123456);
  drain();
  EXPECT_TRUE(got().empty());
  PM_HWND stranger = newClient();
  auto &v = send(stranger, server, WM_DDE_POKE, "EUR", DDE_FACKREQ, DDEFMT_TEXT, "9");
  EXPECT_EQ(find(v, WM_DDE_ACK)->status, DDE_FACKREQ);
  EXPECT_EQ(find(send(client, server, WM_DDE_REQUEST, "EUR", 0, DDEFMT_TEXT), WM_DDE_DATA)->data, "1.08\r\n");
}

TEST_F(DdsTest, ExitTerminatesEveryConversation) {
  ASSERT_EQ(declare("local", {{"RATES", {}}}), 0);
  PM_HWND server = initiate(client, app, "RATES");
  ASSERT_NE(server, 0u);
  got().clear();
  dds_exit();  // the clients never answer: the clock runs out
  drain();
  EXPECT_NE(find(got(), WM_DDE_TERMINATE, client), nullptr);
  EXPECT_EQ(dds_window(), 0u);
  EXPECT_EQ(tlv_gbid((app + "_RATES").c_str(), 0, 0), nullptr);
  EXPECT_EQ(initiate(client, app, "RATES"), 0u);
}

// ddepeer as a client in a second process; the test's thread serves it.
std::string runPeer(DdsTest *t, std::vector<std::string> args, int *status) {
  std::string out = std::string(std::getenv("VEQ_RUNDIR")) + "/peer.out";
  std::vector<std::string> all{DDEPEER};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  *status = -1;
  while (std::chrono::steady_clock::now() < end) {
    t->drain();
    int st = 0;
    if (waitpid(pid, &st, WNOHANG) == pid) {
      *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (*status == -1) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
  std::ifstream f(out);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST_F(DdsTest, AnotherProcessRequestsPokesAndExecutes) {
  ASSERT_EQ(pm_openPostPort(nullptr, nullptr), 1);
  g_execs = 0;
  dds_proc(execProc, nullptr, nullptr);
  ASSERT_EQ(declare("local", {{"RATES", {{"EUR", "1.08"}}}}), 0);
  int st = 0;
  EXPECT_EQ(runPeer(this, {"request", app, "RATES", "EUR"}, &st), "data EUR=1.08\n");
  EXPECT_EQ(st, 0);
  EXPECT_EQ(runPeer(this, {"request", app, "System", "Topics"}, &st), "data Topics=RATES\n");
  EXPECT_EQ(runPeer(this, {"poke", app, "RATES", "EUR", "1.12"}, &st), "ack EUR 0x0001\n");
  EXPECT_EQ(st, 0);
  EXPECT_EQ(runPeer(this, {"request", app, "RATES", "EUR"}, &st), "data EUR=1.12\n");
  EXPECT_EQ(runPeer(this, {"execute", app, "RATES", "[go]"}, &st), "ack  0x0001\n");
  EXPECT_EQ(g_exec, app + "|RATES|[go]");
  EXPECT_EQ(runPeer(this, {"request", app, "NONE", "EUR"}, &st), "no answer\n");
  EXPECT_EQ(st, 1);
  pm_closePostPort();
}

}  // namespace
