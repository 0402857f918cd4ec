// Name service look-ups in the nodes file: listing, cleaning of lines,
// pipe-name splitting and provider look-ups.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "veq/bind.h"
#include "veq/tns.h"

namespace {

// One application directory per test process (the directories are read
// once per context); each case writes the nodes file it needs.
class TnsNodes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char *run = std::getenv("VEQ_RUNDIR");
    appl() = std::string(run ? run : "/tmp") + "/tnsappl" + std::to_string(getpid());
    for (const char *sub : {"", "/servers", "/servers/tns"}) mkdir((appl() + sub).c_str(), 0700);
    setenv("VEQAPPL", appl().c_str(), 1);
    setenv("VEQROOT", (appl() + "/noroot").c_str(), 1);
    comOpenDll();
  }
  static std::string &appl() {
    static std::string a;
    return a;
  }
  void write(const std::string &text) {
    std::ofstream(appl() + "/servers/tns/nodes", std::ios::trunc) << text;
  }
  void SetUp() override { std::remove((appl() + "/servers/tns/nodes").c_str()); }
};

std::string take(char *p) {
  std::string s = p ? p : "(null)";
  std::free(p);
  return s;
}

TEST_F(TnsNodes, FileLivesUnderTheApplicationDirectory) {
  std::string want = appl() + "/servers/tns/nodes";
  for (char &c : want)
    if (c == '/') c = '\\';
  EXPECT_EQ(std::string(tns_nodesFile()), want);
}

TEST_F(TnsNodes, ListShowsDisabledNodesButLeavesThemOutOfTheNodes) {
  write("# comment:co=x\n"
        "alpha:pt=np:co=\"OS/2\":cs=enabled\n"
        "beta:nb:svc:co=\"Windows NT\":cs=disabled\n"
        "no colon line\n"
        "gamma:co=OSF/1\n");
  char *list = nullptr, *nodes = nullptr;
  ASSERT_EQ(tns_listnodes(&list, &nodes), 0);
  EXPECT_EQ(take(list),
            "<li>alpha\tOS/2\tenabled<li>beta\tWindows NT\tdisabled<li>gamma\tOSF/1\tenabled");
  EXPECT_EQ(take(nodes), "alpha,gamma,");
}

TEST_F(TnsNodes, MissingFileIsAnEmptyList) {
  char *list = nullptr, *nodes = nullptr;
  ASSERT_EQ(tns_listnodes(&list, &nodes), 0);
  EXPECT_EQ(take(list), "");
  EXPECT_EQ(take(nodes), "");
}

TEST(TnsScan, LinesAreCleanedBeforeTheKeyIsRead) {
  setenv("TNS_TEST_VAR", "expanded", 1);
  comOpenDll();
  const struct {
    const char *line, *key, *value;
    int found;
  } cases[] = {
      {"n:co=\"Windows NT\"", "co", "Windows NT", 1},
      {"n:co = Windows NT", "co", "WindowsNT", 1},          // blanks removed outside quotes
      {"n:co=\"a:b\":cs=x", "co", "a:b", 1},                // quoted separator stays
      {"n:ad=${TNS_TEST_VAR}X", "ad", "expandedX", 1},
      {"n:ad=${TNS_UNSET_VAR_X}", "ad", "", 1},
      {"n:cox=1:co=2", "co", "2", 1},                       // keys match exactly
      {"n:co", "co", "", 0},
      {"co=1", "co", "", 0},                                // the node name is no field
  };
  for (const auto &c : cases) {
    char out[64] = "junk";
    EXPECT_EQ(tns_scanline(c.line, c.key, out, sizeof out), c.found) << c.line;
    EXPECT_STREQ(out, c.value) << c.line;
  }
}

TEST(TnsAddress, PipeNamesSplitIntoNodeAndPath) {
  const struct {
    const char *pipe;
    int rc;
    const char *node, *path;
  } cases[] = {
      {"\\node\\N1\\usr\\tmp\\p", 0, "N1", "\\usr\\tmp\\p"},
      {"\\usr\\tmp\\kozport\\KOZ_TAM", 0, "", "\\usr\\tmp\\kozport\\KOZ_TAM"},
      {"\\node\\N1", -1, "", ""},
      {"\\node\\0123456789012345678901234567890123\\p", -1, "", ""},  // node too long
  };
  for (const auto &c : cases) {
    TNS_PROVIDER rec{};
    EXPECT_EQ(tns_paddress(c.pipe, &rec), c.rc) << c.pipe;
    if (c.rc == 0) {
      EXPECT_STREQ(rec.node, c.node);
      EXPECT_STREQ(rec.path, c.path);
    }
  }
}

TEST_F(TnsNodes, ProviderLookupsIgnoreCaseAndReadBareOrKeyedProviders) {
  write("*star:pt=so\n"
        "alpha:pt=np:co=\"OS/2\"\n"
        "Beta:nb:svcb:ad=BETANB\n"
        "gamma:pt=nb:sc=svcg\n"
        "delta:co=x\n"
        "delta:so\n");
  EXPECT_EQ(tns_ptype("ALPHA"), TNS_NPIPE);
  EXPECT_EQ(tns_ptype("beta"), TNS_NETBIOS);
  EXPECT_EQ(tns_ptype("delta"), TNS_SOCKETS);  // the first line that names one
  EXPECT_EQ(tns_ptype("star"), -1);            // '*' lines are skipped
  EXPECT_EQ(tns_ptype("nosuch"), -1);
  EXPECT_EQ(tns_ptype(""), 0);

  char svc[31];
  EXPECT_EQ(tns_nbservice("beta", svc, sizeof svc), 0);
  EXPECT_STREQ(svc, "svcb");
  EXPECT_EQ(tns_nbservice("gamma", svc, sizeof svc), 0);
  EXPECT_STREQ(svc, "svcg");
  EXPECT_EQ(tns_nbservice("nosuch", svc, sizeof svc), -1);

  TNS_PROVIDER rec{};
  ASSERT_EQ(tns_provider("\\node\\beta\\x", &rec), 0);
  EXPECT_EQ(rec.type, TNS_NETBIOS);
  EXPECT_STREQ(rec.nbname, "BETANB");
  EXPECT_STREQ(rec.nbservice, "svcb");
  ASSERT_EQ(tns_provider("\\node\\gamma\\x", &rec), 0);
  EXPECT_STREQ(rec.nbname, "gamma");  // no ad: the node name
  ASSERT_EQ(tns_provider("\\local\\pipe", &rec), 0);
  EXPECT_EQ(rec.type, 0);
  EXPECT_STREQ(rec.nbservice, "veqlam");
  EXPECT_EQ(tns_provider("\\node\\alpha", &rec), -1);
}

TEST_F(TnsNodes, RootDirectoryFileIsReadFirst) {
  write("alpha:pt=np\n");
  for (const char *sub : {"/noroot", "/noroot/servers", "/noroot/servers/tns"}) mkdir((appl() + sub).c_str(), 0700);
  std::ofstream(appl() + "/noroot/servers/tns/nodes") << "alpha:pt=so\n";
  EXPECT_EQ(tns_ptype("alpha"), TNS_SOCKETS);
  std::remove((appl() + "/noroot/servers/tns/nodes").c_str());
  EXPECT_EQ(tns_ptype("alpha"), TNS_NPIPE);
}

}  // namespace
