// The name server as a process: its functions on a nodes file, bad
// requests, and the connection tests.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "ups_raw.h"

using namespace upstest;

namespace {

// The reply's result (sr is written only when it is not 0).
std::string sr(Reply &r) { return r.ctl.count("sr") ? r.ctl["sr"] : "0"; }

// A name server on its own port with its own application directory.
class NameServer : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    const std::string tag = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    appl_ = std::string(run ? run : "/tmp") + "/nsappl_" + tag + std::to_string(getpid());
    for (const char *sub : {"", "/servers", "/servers/tns"}) mkdir((appl_ + sub).c_str(), 0700);
    std::remove(nodesPath().c_str());
    port_ = uniquePort(tag.c_str());
    srv_ = std::make_unique<Server>(Vars{{"UPS_PORT", port_}, {"VEQAPPL", appl_}, {"VEQROOT", appl_ + "/none"},
                                         {"VEQ_DCTIMEOUT", "0,0"}});
    cl_ = std::make_unique<Client>(port_);
  }
  void TearDown() override {
    cl_.reset();
    if (srv_) srv_->stop();
  }
  std::string nodesPath() const { return appl_ + "/servers/tns/nodes"; }
  void writeNodes(const std::string &text) { std::ofstream(nodesPath(), std::ios::trunc) << text; }
  std::string nodes() const {
    std::ifstream in(nodesPath());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  Reply call(const std::vector<Param> &args) {
    std::vector<Param> params{{"veqns"}};
    params.insert(params.end(), args.begin(), args.end());
    cl_->build({{"sn", "veqns"}}, params);
    return cl_->exchange();
  }

  std::string appl_, port_;
  std::unique_ptr<Server> srv_;
  std::unique_ptr<Client> cl_;
};

TEST_F(NameServer, ListAddRemoveAndShowNodes) {
  writeNodes("# nodes of the test\n"
             "old:pt=np:co=\"OS/2\":cs=disabled\n");
  Reply r = call({"listnodes"});
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(sr(r), "0");
  EXPECT_EQ(r.retd["nodelist"], "<li>old\tOS/2\tdisabled");
  EXPECT_EQ(r.retd["nodes"], "");

  r = call({"newnode", "warp", Param::buf({{"co", "OS/2"}, {"cs", "enabled"}})});
  EXPECT_EQ(sr(r), "0");
  r = call({"newnode", "tux", Param::buf({{"co", "Linux"}})});
  EXPECT_EQ(sr(r), "0");
  r = call({"newnode", "win", Param::buf({{"co", "Windows"}, {"cs", "disabled"}})});
  EXPECT_EQ(sr(r), "0");
  EXPECT_EQ(r.retd["nodes"], "warp,tux,");
  EXPECT_EQ(nodes(), "# nodes of the test\n"
                     "old:pt=np:co=\"OS/2\":cs=disabled\n"
                     "warp:pt=np:co=\"OS/2\":cs=enabled\n"
                     "tux:pt=nb:ad=TNBtux:co=\"Linux\":cs=enabled\n"
                     "win:pt=nb:ad=DAM_win:co=\"Windows\":cs=disabled\n");

  r = call({"getnode", "tux"});
  EXPECT_EQ(sr(r), "0");
  EXPECT_EQ(r.retd, (Items{{"pt", "nb"}, {"ad", "TNBtux"}, {"co", "\"Linux\""}, {"cs", "enabled"}}));
  r = call({"getnode", "TUX"});  // names compare exactly
  EXPECT_EQ(sr(r), "0");
  EXPECT_TRUE(r.retd.empty());

  // Removing drops the node's lines and every line without ':'.
  r = call({"delnode", "old"});
  EXPECT_EQ(sr(r), "0");
  EXPECT_EQ(r.retd["nodelist"], "<li>warp\tOS/2\tenabled<li>tux\tLinux\tenabled<li>win\tWindows\tdisabled");
  EXPECT_EQ(nodes(), "warp:pt=np:co=\"OS/2\":cs=enabled\n"
                     "tux:pt=nb:ad=TNBtux:co=\"Linux\":cs=enabled\n"
                     "win:pt=nb:ad=DAM_win:co=\"Windows\":cs=disabled\n");
}

TEST_F(NameServer, BadRequestsAreRefusedAndTheFileKept) {
  writeNodes("keep:pt=np\n");
  const struct {
    const char *what;
    std::vector<Param> args;
  } cases[] = {
      {"unknown function", {"renamenode", "x"}},
      {"no function", {}},
      {"getnode without node", {"getnode"}},
      {"delnode with empty node", {"delnode", ""}},
      {"newnode with a text", {"newnode", "n", "co=OS/2"}},
      {"newnode without co", {"newnode", "n", Param::buf({{"cs", "enabled"}})}},
      {"co ending the quote", {"newnode", "n", Param::buf({{"co", "a\":pt=so"}})}},
      {"co with a variable", {"newnode", "n", Param::buf({{"co", "${HOME}"}})}},
      {"cs adding a field", {"newnode", "n", Param::buf({{"co", "x"}, {"cs", "a:pt=so"}})}},
      {"node with a separator", {"newnode", "a:b", Param::buf({{"co", "x"}})}},
      {"node with a line end", {"newnode", "a\nb", Param::buf({{"co", "x"}})}},
  };
  for (const auto &c : cases) {
    Reply r = call(c.args);
    ASSERT_EQ(r.rc, 0) << c.what;
    EXPECT_EQ(sr(r), "90") << c.what;
  }
  EXPECT_EQ(nodes(), "keep:pt=np\n");
  EXPECT_EQ(call({"listnodes"}).retd["nodes"], "keep,");
}

TEST_F(NameServer, ConnectionTestsByProvider) {
  writeNodes("nbnode:nb:svc\n"
             "sonode:pt=so\n"
             "npnode:pt=np\n");
  Reply r = call({"chkconnection", "nbnode"});
  EXPECT_EQ(sr(r), "57");  // -57 travels as 57
  r = call({"chkconnection", "sonode"});
  EXPECT_EQ(sr(r), "0");
  // A node whose gateway is unknown cannot be reached.
  r = call({"chkconnection", "npnode"});
  EXPECT_EQ(sr(r), "44");
  EXPECT_EQ(r.stat, (Items{{"msg", "dnp_connect"}, {"rc", "-44"}}));
  r = call({"chkconnection", "bad\\node"});
  EXPECT_EQ(sr(r), "90");
}

TEST_F(NameServer, IdentityOfAnUnreachableAmbassadorIsAnErrorWithoutItems) {
  Reply r = call({"tamconnect", "nowhere"});
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(sr(r), "44");
  EXPECT_TRUE(r.retd.empty());
}

}  // namespace
