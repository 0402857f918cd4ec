// Server client: calls through the stand-in ambassador (servers/testtam) to
// a server whose answers the test chooses (upi_peer) and to server
// libraries: loading, shared ports, ended servers, named buffers, broken
// replies, close and end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "upi_procs.h"
#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/tlv_levl.h"
#include "veq/upi.h"

namespace {

using upitest::pipeName;
using upitest::Proc;
using upitest::Tam;

// The server of the tests on pipe "\t\<what><pid>".
struct Peer : Proc {
  explicit Peer(const std::string &what = "peer")
      : Proc(std::string("exec ") + UPI_PEER + " '" + pipeName(what) + "'") {}
};
// "name=pipe[:op]" for the ambassador, quoted for the shell.
std::string entry(const std::string &name, const std::string &what, const std::string &op = "") {
  return "'" + name + "=" + pipeName(what) + (op.empty() ? "" : ":" + op) + "'";
}

// A request record with the client state.
struct Client {
  UPI_PB *pb = nullptr;
  Client() {
    setenv("VEQ_DCTIMEOUT", "0,0", 1);  // a pipe that cannot be opened fails at once
    comOpenDll();
    upi_pball(&pb);
    upi_init(pb);
  }
  ~Client() {
    upi_kill(pb);
    upi_pbfree(pb);
  }
  // Calls server sn with the parameters.
  int call(const char *sn, const std::vector<std::string> &params) {
    upi_pbclr(pb);
    tai_cpy(pb->sn, sn, sizeof pb->sn);
    for (const auto &p : params) upi_pastr(pb, p.c_str());
    return upi_exch(pb);
  }
  static std::string item(const char *buffer, const char *name) {
    TLV_ADM *h = tlv_gbid(buffer, 0, 0);
    char v[128] = {};
    if (!h || tlv_ritem(h, TLV_BYTES, name, sizeof v, v) < 0) return "<none>";
    return v;
  }
  static int count(const char *buffer) {
    TLV_ADM *h = tlv_gbid(buffer, 0, 0);
    int n = 0;
    for (TLV_ITEMREF *r = h ? tlv_sstart(h) : nullptr; r; r = tlv_snext(h)) ++n;
    return n;
  }
};

TEST(UpiCall, FirstCallLoadsThroughTheAmbassadorLaterCallsExchangeAtOnce) {
  Peer peer;
  Tam tam(entry("srv", "peer"));
  ASSERT_TRUE(peer.ok() && tam.ok());
  Client c;
  ASSERT_EQ(c.call("srv", {"echo", "3"}), 0);
  EXPECT_EQ(c.pb->sr, 3);
  EXPECT_EQ(c.pb->rc, 0);
  EXPECT_EQ(Client::item("retd", "p0"), "echo");
  EXPECT_EQ(Client::item("retd", "p1"), "3");
  EXPECT_EQ(Client::item("stat", "state"), "ok");
  // The reply's named buffers wait for the caller.
  TLV_ITEM *bufs = upi_gubuf(c.pb);
  ASSERT_NE(bufs, nullptr);
  TLV_ADM *h = tlv_iopen(nullptr, bufs, nullptr, 0, nullptr);
  ASSERT_NE(h, nullptr);
  TLV_ADM *nbuf = tlv_lor(h, TLV_NAMEDCONS, "nbuf", nullptr);
  ASSERT_NE(nbuf, nullptr);
  char x[8] = {};
  EXPECT_GT(tlv_ritem(nbuf, TLV_BYTES, "x", sizeof x, x), 0);
  EXPECT_STREQ(x, "3");
  tlv_close(nbuf);
  tlv_close(h);

  ASSERT_EQ(c.call("srv", {"echo", "-5"}), 0);
  EXPECT_EQ(c.pb->sr, 5);  // a negative result travels as its absolute value
  EXPECT_EQ(Client::item("retd", "clients"), "1");
  const auto lines = tam.lines();
  ASSERT_EQ(lines.size(), 1u);  // one load; the environment went with it
  EXPECT_EQ(lines[0].rfind("2 sn=srv op=0 env=", 0), 0u) << lines[0];
  EXPECT_EQ(lines[0].find("env=0 "), std::string::npos) << lines[0];
}

TEST(UpiCall, ClientStatusesWhenTheServerCannotBeReached) {
  Tam tam(entry("nopipe", "nobody") + " 'nopn='");
  ASSERT_TRUE(tam.ok());
  Client c;
  const struct {
    const char *sn;
    int sr;
  } cases[] = {
      {"unknown", -1},  // the ambassador answers 49
      {"nopn", -2},     // no pipe name in the answer
      {"nopipe", -2},   // the pipe cannot be opened
  };
  for (const auto &k : cases) {
    EXPECT_EQ(c.call(k.sn, {"echo"}), 0) << k.sn;
    EXPECT_EQ(c.pb->sr, k.sr) << k.sn;
  }
}

TEST(UpiCall, NotInitialisedGives97) {
  comOpenDll();
  UPI_PB *pb = nullptr;
  ASSERT_EQ(upi_pball(&pb), 0);
  std::strcpy(pb->sn, "srv");
  EXPECT_EQ(upi_exch(pb), 97);
  EXPECT_EQ(pb->sr, -4);
  EXPECT_EQ(upi_close(pb), 97);
  EXPECT_EQ(upi_preld(pb), 97);
  upi_pbfree(pb);
}

TEST(UpiCall, EndedServerGivesMinus3AndTheNextCallLoadsItAgain) {
  auto peer = std::make_unique<Peer>();
  Tam tam(entry("srv", "peer"));
  ASSERT_TRUE(peer->ok() && tam.ok());
  Client c;
  ASSERT_EQ(c.call("srv", {"echo", "1"}), 0);
  EXPECT_EQ(c.pb->sr, 1);
  peer->stop();
  // The exchange fails and the ambassador says the server does not run.
  EXPECT_EQ(c.call("srv", {"echo", "1"}), 0);
  EXPECT_EQ(c.pb->sr, -3);
  EXPECT_EQ(tam.lines().back().rfind("3 sn=srv", 0), 0u);
  // The connection is gone, not kept dead: the next call asks the
  // ambassador to load the server, and reaches the new instance.
  peer = std::make_unique<Peer>();
  ASSERT_TRUE(peer->ok());
  ASSERT_EQ(c.call("srv", {"echo", "2"}), 0);
  EXPECT_EQ(c.pb->sr, 2);
  int loads = 0;
  for (const auto &l : tam.lines()) loads += l.rfind("2 sn=srv ", 0) == 0;
  EXPECT_EQ(loads, 2);
  // Nothing is left of the old connection for the close.
  std::strcpy(c.pb->sn, "srv");
  EXPECT_EQ(upi_close(c.pb), 0);
}

TEST(UpiCall, ServersOnOnePipeShareAPortAndAreReleasedTogether) {
  auto peer = std::make_unique<Peer>();
  Tam tam(entry("a", "peer") + " " + entry("b", "peer"));
  ASSERT_TRUE(peer->ok() && tam.ok());
  Client c;
  ASSERT_EQ(c.call("a", {"echo", "1"}), 0);
  ASSERT_EQ(c.call("b", {"echo", "2"}), 0);
  EXPECT_EQ(c.pb->sr, 2);
  EXPECT_EQ(Client::item("retd", "clients"), "1");  // one pipe for both
  // The server is replaced: the pipe of the old one is broken while the
  // ambassador says the server runs, so the port and both connections go.
  peer.reset();
  peer = std::make_unique<Peer>();
  ASSERT_TRUE(peer->ok());
  EXPECT_EQ(c.call("a", {"echo", "1"}), 0);
  EXPECT_EQ(c.pb->sr, -2);
  ASSERT_EQ(c.call("b", {"echo", "4"}), 0);
  EXPECT_EQ(c.pb->sr, 4);
  int loadsOfB = 0;
  for (const auto &l : tam.lines()) loadsOfB += l.rfind("2 sn=b ", 0) == 0;
  EXPECT_EQ(loadsOfB, 2);
}

TEST(UpiBuffers, KeepBuffersAndReplyWithoutReturnData) {
  Peer peer;
  Tam tam(entry("srv", "peer"));
  ASSERT_TRUE(peer.ok() && tam.ok());
  Client c;
  ASSERT_EQ(c.call("srv", {"echo", "6"}), 0);
  c.pb->keepbuf = 1;
  ASSERT_EQ(c.call("srv", {"echo", "7"}), 0);
  EXPECT_EQ(c.pb->sr, 7);
  EXPECT_EQ(Client::item("retd", "p1"), "6");
  EXPECT_EQ(Client::item("stat", "state"), "ok");
  c.pb->keepbuf = 0;
  ASSERT_EQ(c.call("srv", {"noretd"}), 0);
  EXPECT_EQ(c.pb->sr, 0);
  EXPECT_EQ(Client::count("retd"), 0);
  EXPECT_EQ(Client::count("stat"), 0);
}

TEST(UpiBuffers, BufferParametersTravelAsConstructors) {
  Peer peer;
  Tam tam(entry("srv", "peer"));
  ASSERT_TRUE(peer.ok() && tam.ok());
  Client c;
  TLV_ADM *mine = tlv_openUsr("mine", 1, 256);
  ASSERT_NE(mine, nullptr);
  tlv_witem(mine, TLV_TEXT, "k", 2, "v");
  tlv_witem(mine, TLV_TEXT, "gone", 2, "g");
  tlv_ditem(mine, TLV_BYTES, "gone");  // compacted away before sending
  upi_pbclr(c.pb);
  std::strcpy(c.pb->sn, "srv");
  ASSERT_EQ(upi_pastr(c.pb, "echo"), 0);
  ASSERT_EQ(upi_pastr(c.pb, "0"), 0);
  ASSERT_EQ(upi_pabid(c.pb, "mine"), 0);
  ASSERT_EQ(upi_pabid(c.pb, "nosuchbuf"), 0);
  EXPECT_EQ(c.pb->parcnt, 4);
  ASSERT_EQ(upi_exch(c.pb), 0);
  TLV_ADM *retd = tlv_gbid("retd", 0, 0);
  ASSERT_NE(retd, nullptr);
  TLV_ADM *p2 = tlv_lor(retd, TLV_NAMEDCONS, "p2", nullptr);
  ASSERT_NE(p2, nullptr);
  char v[8] = {};
  EXPECT_GT(tlv_ritem(p2, TLV_BYTES, "k", sizeof v, v), 0);
  EXPECT_STREQ(v, "v");
  int items = 0;
  for (TLV_ITEMREF *r = tlv_sstart(p2); r; r = tlv_snext(p2)) ++items;
  EXPECT_EQ(items, 1);
  tlv_close(p2);
  TLV_ADM *p3 = tlv_lor(retd, TLV_NAMEDCONS, "p3", nullptr);
  ASSERT_NE(p3, nullptr);
  EXPECT_EQ(tlv_sstart(p3), nullptr);
  tlv_close(p3);
}

TEST(UpiBadReply, BrokenRepliesGiveCodesAndTheNextCallWorks) {
  auto peer = std::make_unique<Peer>();
  Tam tam(entry("srv", "peer"));
  ASSERT_TRUE(peer->ok() && tam.ok());
  Client c;
  const struct {
    const char *what;
    int rc;
  } cases[] = {
      {"wrong", 51},  // an answer of another message type
      {"nocb", 95},   // no control block: the result cannot be believed
  };
  for (const auto &k : cases) {
    EXPECT_EQ(c.call("srv", {k.what, "1"}), k.rc) << k.what;
    EXPECT_EQ(c.pb->sr, -4) << k.what;
    EXPECT_EQ(c.pb->rc, k.rc) << k.what;
    ASSERT_EQ(c.call("srv", {"echo", "2"}), 0) << k.what;
    EXPECT_EQ(c.pb->sr, 2) << k.what;
  }
  // A reply cut short by a server that ends: the server no longer runs.
  EXPECT_EQ(c.call("srv", {"short"}), 0);
  EXPECT_EQ(c.pb->sr, -3);
}

TEST(UpiLibrary, ServerLibraryIsLoadedByNameAndInitialisedOnce) {
  setenv("VEQ_LIBPATH", UPI_TEST_LIBDIR, 1);
  Tam tam(entry("upitlib$$", "lib", "0x800") + " " + entry("upinoreq$$", "lib2", "0x800") + " " +
          entry("nolib$$", "lib3", "0x800"));
  ASSERT_TRUE(tam.ok());
  Client c;
  ASSERT_EQ(c.call("upitlib$$", {"echo", "4"}), 0);
  EXPECT_EQ(c.pb->sr, 4);
  EXPECT_EQ(Client::item("retd", "echo"), "4");
  ASSERT_EQ(c.call("upitlib$$", {"echo", "-5"}), 0);
  EXPECT_EQ(c.pb->sr, 5);
  EXPECT_EQ(Client::item("retd", "inits"), "1");
  // A handler that fails: its reply is read, the call is a client failure.
  EXPECT_EQ(c.call("upitlib$$", {"fail"}), 44);
  EXPECT_EQ(c.pb->sr, -4);
  // Missing entry point, missing library: cannot be loaded.
  for (const char *sn : {"upinoreq$$", "nolib$$"}) {
    EXPECT_EQ(c.call(sn, {"echo", "1"}), 0) << sn;
    EXPECT_EQ(c.pb->sr, -1) << sn;
  }
  // Closing a library server sends close and disconnect to its handler.
  std::strcpy(c.pb->sn, "upitlib$$");
  EXPECT_EQ(upi_close(c.pb), 0);
  EXPECT_EQ(tam.lines().back().rfind("2053 sn=upitlib$$", 0), 0u);
}

std::vector<std::string> g_trace;
void trace(int when, UPI_PB *pb) { g_trace.push_back(std::to_string(when) + pb->sn); }

TEST(UpiClose, CloseDisconnectAndEndTellServerAndAmbassador) {
  const std::string peerLog = upitest::runDir() + "/" + upitest::uniq("peer") + ".log";
  std::remove(peerLog.c_str());
  setenv("UPI_PEER_LOG", peerLog.c_str(), 1);
  Peer peer;
  Tam tam(entry("srv", "peer") + " " + entry("two", "peer2"));
  Peer peer2("peer2");
  ASSERT_TRUE(peer.ok() && peer2.ok() && tam.ok());
  auto c = std::make_unique<Client>();
  upi_proc(1, trace);
  UPI_STATS *st = upi_stats();
  st->on = 1;
  ASSERT_EQ(c->call("srv", {"echo", "1"}), 0);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"0srv", "1srv"}));
  EXPECT_EQ(st->ut, 1);  // asked for timing; the server echoed it
  st->on = 0;
  // Disconnect: the pipe is closed, the connection kept; the next call
  // opens a new pipe without asking the ambassador.
  EXPECT_EQ(upi_disc(c->pb), 0);
  ASSERT_EQ(c->call("srv", {"echo", "1"}), 0);
  EXPECT_EQ(Client::item("retd", "clients"), "2");
  EXPECT_EQ(tam.lines().size(), 1u);
  // Close: close and disconnect requests, then the ambassador's close.
  EXPECT_EQ(upi_close(c->pb), 0);
  EXPECT_EQ(c->pb->conn, nullptr);
  EXPECT_EQ(tam.lines().back().rfind("2053 sn=srv", 0), 0u);
  // End: every open connection gets close and disconnect; the ambassador
  // hears that the client ends.
  ASSERT_EQ(c->call("srv", {"echo", "1"}), 0);
  c.reset();
  EXPECT_EQ(tam.lines().back().rfind("2052 ", 0), 0u);
  EXPECT_EQ(upitest::readLines(peerLog),
            (std::vector<std::string>{"0 echo", "113 ", "0 echo", "1 ", "113 ", "0 echo", "1 ", "113 "}));
}

TEST(UpiAmbassador, PreloadAndCapabilityRequests) {
  Tam tam(entry("srv", "peer") + " " + entry("other", "x"));
  ASSERT_TRUE(tam.ok());
  Client c;
  std::strcpy(c.pb->sn, "srv");
  EXPECT_EQ(upi_preld(c.pb), 0);
  EXPECT_EQ(tam.lines().back().rfind("2049 sn=srv", 0), 0u);
  c.pb->debug = 1;  // no preload for a debugging client
  EXPECT_EQ(upi_preld(c.pb), 0);
  EXPECT_EQ(tam.lines().size(), 1u);
  char *list = nullptr;
  std::strcpy(c.pb->cl, "s*");
  ASSERT_EQ(upi_licap(c.pb, &list), 0);
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list, "other\nsrv\n");
  std::free(list);
  EXPECT_STREQ(c.pb->cl, "");
  EXPECT_NE(tam.lines().back().find("cl=s*"), std::string::npos);
  TLV_ADM *dest = tlv_open(nullptr, 256, 0, nullptr, 0, nullptr);
  std::strcpy(c.pb->rnd, "node7");
  ASSERT_EQ(upi_gecap(c.pb, dest), 0);
  char v[16] = {};
  EXPECT_GT(tlv_ritem(dest, TLV_BYTES, "rnd", sizeof v, v), 0);
  EXPECT_STREQ(v, "node7");
  EXPECT_STREQ(c.pb->rnd, "");
  std::strcpy(c.pb->rnd, "node7");
  ASSERT_EQ(upi_apcap(c.pb, dest, "caps.txt"), 0);
  EXPECT_NE(tam.lines().back().find("file=caps.txt"), std::string::npos);
  EXPECT_EQ(upi_texec(c.pb), 0);
  tlv_close(dest);
}

}  // namespace
