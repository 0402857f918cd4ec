// veqrepos as its clients see it: a real ambassador (tam_fixture.h) starts
// veqrepos for a dictionary named like its capability entry, and veqsql,
// which every start preloads; the tests call it through the client call
// library. Also the program from the command line: options, manual page and
// the shell.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tam_fixture.h"
#include "veq/upx.h"
#include "../../upx/tests/upx_list.h"

namespace {

struct Reply {
  int sr = 0;
  std::map<std::string, std::string> retd, stat;
  std::string at(const std::map<std::string, std::string> &m, const std::string &k) const {
    auto it = m.find(k);
    return it == m.end() ? "<none>" : it->second;
  }
  std::string r(const std::string &k) const { return at(retd, k); }
  std::string s(const std::string &k) const { return at(stat, k); }
};

std::map<std::string, std::string> items(const char *buffer) { return upxtest::fieldMap(buffer); }

Reply call(const char *server, const std::vector<std::string> &texts) {
  int i = 1;
  for (const auto &t : texts) upx_pstr(i++, t.c_str());
  Reply r;
  r.sr = upx_exch(server);
  r.retd = items("retd");
  r.stat = items("stat");
  return r;
}

// An ambassador with veqsql (unless left out) and the dictionaries given,
// each a shared veqrepos entry.
class Repos {
 public:
  explicit Repos(const std::vector<std::string> &dictionaries) {
    static int n = 0;
    const std::string tag = std::to_string(getpid()) + "_" + std::to_string(n++);
    base_ = tamtest::runDir() + "/repos_" + tag;
    std::system(("rm -rf '" + base_ + "' && mkdir -p '" + base_ + "/db'").c_str());
    std::string cap;
    cap += "veqsql : fn=veqsql : us=multi : as=all : du=permanent\n";
    for (const auto &d : dictionaries)
      cap += d + " : fn=veqrepos : us=multi : as=all : du=permanent : wd=\"" + base_ + "\"\n";
    tam_ = std::make_unique<tamtest::Tam>(
        cap, std::vector<std::pair<std::string, std::string>>{{"VEQ_PPORT", "\\tp\\repos" + tag},
                                                              {"VEQ_DBDIR", base_ + "/db"}});
    setenv("VEQ_DCTIMEOUT", ",30", 1);
  }
  ~Repos() {
    upx_end();
    tam_.reset();
  }
  bool ok() const { return tam_->ok(); }
  const std::string &base() const { return base_; }

 private:
  std::string base_;
  std::unique_ptr<tamtest::Tam> tam_;
};

TEST(ReposServer, DattGetAndErrorReplies) {
  Repos repos({"demo"});
  ASSERT_TRUE(repos.ok());
  // p0 alone: nothing runs, the answer is 0.
  EXPECT_EQ(call("demo", {}).sr, 0);
  const Reply d = call("demo", {"datt_get", "retd"});
  ASSERT_EQ(d.sr, 0) << upx_get_errno() << " " << d.s("component");
  EXPECT_EQ(d.r("datt_cnt"), "6");
  EXPECT_EQ(d.r("datatype[2]"), "char(#)");
  EXPECT_EQ(d.r("boundary_1[2]"), "245");
  EXPECT_EQ(d.r("boundary_2[2]"), "0");
  EXPECT_EQ(d.r("boundary_2[3]"), "300");
  EXPECT_EQ(d.r("datatype_list"), "<li>boolean<li>char(#)<li>char(#)[#]<li>modify(D)<li>numeric(#)<li>stamp(D)");
  EXPECT_EQ(d.s("component"), "<none>");

  struct Case {
    std::vector<std::string> request;
    int sr;
    const char *component;
  } cases[] = {
      {{"nosuch"}, 123, "U 6200 O 0 0 C 0 0 D 0 0"},
      {{"type_get", "retd"}, 201, "U 6201 O 0 0 C 0 0 D 0 0"},
      {{"dict_release"}, 216, "U 6203 O 0 0 C 0 0 D 0 0"},
      // No dictionary database "demo": it is not open, and its lock can be
      // taken (for "dict_create").
      {{"attr_verify"}, 201, "U 6201 O 0 0 C 0 0 D 0 0"},
      {{"dict_lock"}, 0, "<none>"},
      {{"datt_get"}, 3, "U 0 O 0 0 C 117 1015 D 0 0"},
      // The session commands' layout reads p2 alone: a request cannot name
      // a whole identity (requests have their sessions from the pipe peer).
      {{"sess_exec", "n", "u", "g", "12"}, 212, "U 6102 O 0 0 C 0 0 D 0 0"},
  };
  for (const auto &c : cases) {
    const Reply r = call("demo", c.request);
    EXPECT_EQ(r.sr, c.sr) << c.request[0];
    EXPECT_EQ(r.s("component"), c.component) << c.request[0];
  }
  // A named result buffer.
  upx_pstr(1, "datt_get");
  upx_pstr(2, "types");
  EXPECT_EQ(upx_exch("demo"), 0);
  EXPECT_EQ(items("types")["datt_cnt"], "6");
  EXPECT_EQ(call("demo", {"datt_get", "retd"}).r("datatype[6]"), "stamp(D)");
  // The last client's close ends its session and the link to veqsql; the
  // server goes on serving the next client.
  EXPECT_EQ(upx_close("demo"), 0);
  EXPECT_EQ(call("demo", {"datt_get", "retd"}).r("datt_cnt"), "6");
}

TEST(ReposServer, DictionaryNamesThatCannotBeTableNamesAreRefused) {
  Repos repos({"dictionary1", "bad-name", "ok_name"});
  ASSERT_TRUE(repos.ok());
  for (const char *name : {"dictionary1", "bad-name"}) {
    const Reply r = call(name, {"datt_get", "retd"});
    EXPECT_EQ(r.sr, 3) << name;
    EXPECT_EQ(r.s("component"), "U 0 O 0 0 C 112 1000 D 0 0") << name;
  }
  EXPECT_EQ(call("ok_name", {"datt_get", "retd"}).sr, 0);
}

// The program from the command line: exit status, standard output and
// standard error.
struct Ran {
  int status = -1;
  std::string out, err;
};

Ran run(const std::string &args, const std::string &input = "", const std::string &env = "") {
  const std::string dir = tamtest::runDir() + "/repos_cli_" + std::to_string(getpid());
  std::system(("mkdir -p '" + dir + "'").c_str());
  std::ofstream(dir + "/in") << input;
  const std::string cmd = "cd '" + dir + "' && " + env + " '" + std::string(VEQREPOS) + "' " + args + " <in >out 2>err";
  Ran r;
  const int st = std::system(cmd.c_str());
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::ifstream o(dir + "/out"), e(dir + "/err");
  r.out.assign(std::istreambuf_iterator<char>(o), {});
  r.err.assign(std::istreambuf_iterator<char>(e), {});
  return r;
}

TEST(ReposProgram, ManualPageAndBuildLine) {
  for (const char *opt : {"-help", "-info", "--help", "'-?'"}) {
    const Ran r = run(opt, "", "env -u UPS_PORT");
    EXPECT_EQ(r.status, 0) << opt;
    EXPECT_EQ(r.out.rfind("NAME\n\tveqrepos - VEQ repository UPS\t\t\t\tVEQ\n\nSYNOPSIS\n"
                          "\tCalled as a UPS from the VEQ creators and utilities\n\nDESCRIPTION\n\nENVIRONMENT\n\n"
                          "veqrepos ",
                          0),
              0u)
        << r.out;
  }
  const Ran d = run("-date", "", "env -u UPS_PORT");
  EXPECT_EQ(d.status, 0);
  EXPECT_EQ(d.out.rfind("veqrepos ", 0), 0u) << d.out;
}

TEST(ReposProgram, OptionErrorsPrintTheUsage) {
  struct Case {
    const char *args;
    int error;
  } cases[] = {{"demo -b", 113}, {"-l3 x demo", 117}, {"demo -l2", 114}, {"demo other", 112}, {"", 112},
               {"dictionary1", 112}};
  for (const auto &c : cases) {
    const Ran r = run(c.args, "", "env -u UPS_PORT");
    EXPECT_EQ(r.status, 2) << c.args;
    // The code, what it means, and the usage.
    EXPECT_EQ(r.err.rfind("Error : " + std::to_string(c.error) + " (", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.error == 117 ? "unknown option" : c.error == 112 ? "dictionary name" : "-"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(")\nUsage: ddups dictionary \n       [-b buffer_size] [-l<nbr> logfile] [-m mesfile]\n\n"),
              std::string::npos)
        << c.args;
  }
}

TEST(ReposProgram, ShellWithoutSqlServerEndsWithOne) {
  const Ran r = run("demo", "datt_get retd ;\n", "env -u UPS_PORT VEQ_DCTIMEOUT=,0 TAM_PORT='\\tam\\nobody_here'");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("upx_preload error: upx_errno= 44 (the ambassador (veqtam) cannot be reached)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("veqrepos: veqsql cannot be preloaded: upx_errno= 44 (the ambassador (veqtam) cannot be reached)"),
            std::string::npos)
      << r.err;
}

TEST(ReposProgram, ShellThroughTheAmbassador) {
  Repos repos({});
  ASSERT_TRUE(repos.ok());
  const Ran r = run("demo", "datt_get retd ;\nnosuch ;\nsess_exec n u g 5 ;\ndatt_get retd ;\n", "env -u UPS_PORT");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("char(#)[#]       245 300\n"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("#\terror 123 U 6200"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("#\terror 227 U 6000"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("upx_"), std::string::npos) << r.out;
}

}  // namespace
