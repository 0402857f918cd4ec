// SRVTEST: the request parser, and scripts run against upfsrv under the real
// ambassador.
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tam_fixture.h"
#include "tst_int.h"

using namespace veq::srvtest;

namespace {

std::string shown(const std::vector<param> &ps) {
  std::string out;
  for (const param &p : ps) {
    if (p.group) {
      out += "{";
      for (const auto &[n, v] : p.fields) out += n + "=" + v + ";";
      out += "}";
    } else {
      out += "<" + p.text + ">";
    }
  }
  return out;
}

TEST(SrvTest, RequestsIntoParameters) {
  struct Case {
    std::string request, params;
  } cases[] = {
      {"  lee_lote,{PATH_LOTES=C:\\LOTES\\ fichero=L3160.DAT num_det=cab}",
       "<lee_lote>{PATH_LOTES=C:\\LOTES\\;fichero=L3160.DAT;num_det=cab;}"},
      {"f,'a,b',x", "<f><a,b><x>"},
      {"f,\"q\" rest,y", "<f><q><y>"},
      {"f,'',\"\",z", "<f><><><z>"},
      {"f, lead", "<f>< lead>"},
      {"f,,x", "<f><,x>"},  // the first character always belongs to a text
      {"f,{ a = 1 , b=2,c= }, t", "<f>{a=1;b=2;c=;}< t>"},
      {"f,{}", "<f>{}"},
      {"f,{x=1", "<f>{x=1;}"},
      {"f,'open", "<f><open>"},
      {"f,", "<f>"},
  };
  for (const Case &c : cases) EXPECT_EQ(shown(tst_parse(c.request)), c.params) << c.request;
}

class SrvTestRun : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("UPXSERVER");
    unsetenv("UPXBUFFER");
    ASSERT_TRUE(tam_.ok());
  }
  // SRVTEST's output for the script.
  std::string run(const std::string &script, const std::string &args) {
    const std::string file = tam_.dir() + "/script.srv";
    std::ofstream(file) << script;
    FILE *p = popen((std::string(VEQ_STAGE_DIR) + "/bin/SRVTEST " + args + " < '" + file + "'").c_str(), "r");
    std::string out;
    char buf[4096];
    for (std::size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (p) pclose(p);
    return out;
  }
  // The output without the ident lines and the settings (the first six).
  static std::string body(const std::string &out) {
    std::size_t at = 0;
    for (int i = 0; i < 6 && at != std::string::npos; ++i) at = out.find('\n', at) + 1;
    return at == std::string::npos ? out : out.substr(at);
  }

  tamtest::Tam tam_{"upfsrv : fn=upfsrv : us=multi : cl=test\notro : fn=upfsrv : us=multi : cl=test\n"};
};

TEST_F(SrvTestRun, ScriptLinesAndResults) {
  const std::string out = run(
      "# a comment\n"
      "set UPXBUFFER=lotes\n"
      "consulta:lotes,{PATH_LOTES=C:\\LOTES\\ fichero=L3160.DAT num_det=cab}\n"
      "consulta:lotes,'a,b',\\\n"
      "  c\\\n"
      "\n"
      "off\n"
      "consulta:lotes,x\n"
      "nada\n"
      "on\n"
      "set UPXBUFFER=retd\n"
      "set UPXBUFFERV=lotes\n"
      "consulta:lotes,y\n",
      "upfsrv");
  const std::string want =
      "# a comment\n"
      "set UPXBUFFER=lotes\n"
      "consulta:lotes,{PATH_LOTES=C:\\LOTES\\ fichero=L3160.DAT num_det=cab}\n"
      "#-> (lotes.PATH_LOTES=C:\\LOTES\\)\n"
      "#-> (lotes.fichero=L3160.DAT)\n"
      "#-> (lotes.num_det=cab)\n"
      "consulta:lotes,'a,b',\\\n"
      "  c\\\n"
      "\n"
      "#-> (lotes.a1=a,b)\n"
      "#-> (lotes.a2=  c)\n"
      "off\n"
      "#-> (lotes.a1=x)\n"
      "#-> !retc 3\n"
      "#-> (retd.func=nada)\n"  // "on" comes while the echo is off
      "set UPXBUFFER=retd\n"
      "set UPXBUFFERV=lotes\n"
      "consulta:lotes,y\n"
      "#-> (lotes.a1=y)\n";
  EXPECT_EQ(body(out), want) << out;
  EXPECT_EQ(out.substr(out.find("-->")), "--> UPXSERVER=upfsrv\n--> UPXBUFFER=retd\n" + want);
}

TEST_F(SrvTestRun, SettingsTimeAndServers) {
  setenv("UPXSERVER", "upfsrv", 1);
  setenv("UPXBUFFER", std::string(40, 'b').c_str(), 1);
  const std::string out = run("time\nupf_getpid\nset UPXSERVER=otro\nupf_getpid\ntime after\n", "");
  EXPECT_NE(out.find("--> UPXSERVER=upfsrv\n--> UPXBUFFER=" + std::string(31, 'b') + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("time\n#-> time : "), std::string::npos) << out;  // seconds since the start
  EXPECT_NE(out.find("time after\n#-> time after : "), std::string::npos) << out;
  std::vector<std::string> pids;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);)
    if (l.rfind("#-> (retd.PID=", 0) == 0) pids.push_back(l);
  ASSERT_EQ(pids.size(), 2u) << out;
  EXPECT_NE(pids[0], pids[1]) << "the second request reached the other server";

  const std::string manual = run("", "-help");
  EXPECT_NE(manual.find("SYNOPSIS"), std::string::npos);
  EXPECT_NE(manual.find("EXAMPLE"), std::string::npos);
  EXPECT_EQ(run("", "-date").rfind("SRVTEST ", 0), 0u);
}

TEST_F(SrvTestRun, LongRequestsAndLines) {
  const std::string big(6000, 'z');
  const std::string out = run("consulta,\\\n" + big + "\\\n" + big + "\n", "upfsrv");
  EXPECT_NE(out.find("#-> (retd.a1=" + big + big + ")\n"), std::string::npos);
}

}  // namespace
