// HKR's configuration: the init service in a real server (the section
// reader is the framework's, tested with it), the error file's records,
// rotation and removal.
#include <unistd.h>

#include <regex>

#include "hkr_fixture.h"
#include "hkr_int.h"

using namespace hkrtest;

namespace hkr_conf_test {

class HkrConf : public Hkr {};

TEST_F(HkrConf, CompleteSectionSetsTheDefaults) {
  start(args(conf("HKRDEMO", "LUNAME = LUDEMO\nHOSTNAME =\tCICSA\nTIMER_ALLOC = 5\nTIMER_REC=7\nTIMER_SEND = 9\n")));
  EXPECT_EQ(allocate(), 99) << "not configured before init";
  ASSERT_EQ(call("init", {"HKRDEMO"}), 0);
  EXPECT_EQ(field("retd", "luname"), "LUDEMO");
  EXPECT_EQ(field("retd", "hostname"), "CICSA");
  const auto set = callsOf("SC_SET 2");
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0], "SC_SET 2 sd=0 9000") << "passed at once, before any session";
  ASSERT_EQ(call("allocate", {Param{{"alloc_lu_type", "2"}}}), 0);
  EXPECT_EQ(callsOf("SC_OPEN")[0], "SC_OPEN lu=LUDEMO host=CICSA type=2 timeout=5000");
  ASSERT_EQ(call("receive", {Param{{"rcv_max_len", "100"}}}), 100);
  EXPECT_EQ(callsOf("SC_RECEIVE")[0], "SC_RECEIVE size=100 timeout=7000");
}

TEST_F(HkrConf, IncompleteOrMissingSections) {
  struct Case {
    std::string body, key;
    int answer;
    std::vector<std::string> records;
  } cases[] = {
      {"LUNAME = L\nHOSTNAME = H\nTIMER_ALLOC = 5\n", "S", 400, {"hkr_conf: parameter TIMER_REC not found"}},
      {"LUNAME = L\nHOSTNAME = H\nTIMER_ALLOC = 5\nTIMER_REC = 6\n", "S", 0, {}},
      {"TIMER_ALLOC = x\nTIMER_REC = 6\n", "S", 400, {"parameter TIMER_ALLOC not found"}},
      {"TIMER_ALLOC = 5\nTIMER_REC = 6\n", "NOPE", 400,
       {"hkr_conf: MAIN_KEY_NOT_FOUND, file=", "hkr_conf: config_file = "}},
  };
  for (const Case &c : cases) {
    std::remove((tmp_ + "/HKRT.err").c_str());
    start(args(conf("S", c.body)));
    EXPECT_EQ(call("init", {c.key}), c.answer) << c.body;
    const std::string e = errors();
    std::size_t heads = 0;
    for (std::size_t at = 0; (at = e.find("=== ", at)) != std::string::npos; ++at)
      if (at == 0 || e[at - 1] == '\n') ++heads;
    EXPECT_EQ(heads, c.records.size()) << e;
    for (const auto &r : c.records) EXPECT_NE(e.find(r), std::string::npos) << r << "\n" << e;
    if (c.answer != 0) {
      EXPECT_EQ(allocate(), 99) << "still not configured";
    }
    servers_.back()->stop(SIGKILL);
    upx_close("h1");
  }
  start(args(conf("S", "")));
  EXPECT_EQ(call("init", {Param{{"x", "y"}}}), 98) << "the section must be a text";
}

TEST_F(HkrConf, ErrorFileHeadLine) {
  const std::string head = hkr::err_head("HKR - LU01", 1000000000);
  ASSERT_EQ(head.size(), 80u);
  const std::time_t t = 1000000000;
  char when[32];
  ctime_r(&t, when);
  EXPECT_EQ(head.substr(0, 4 + 10 + 5 + 24 + 1), "=== HKR - LU01 === " + std::string(when, 24) + " ");
  EXPECT_EQ(head.substr(44), std::string(35, '=') + "\n");
  EXPECT_EQ(hkr::err_head(std::string(90, 'x'), 0).substr(0, 99), "=== " + std::string(90, 'x') + " === ")
      << "a long identification is not cut";
}

TEST_F(HkrConf, OptionETable) {
  struct Case {
    const char *text;
    bool ok;
    int count;
    long limit;
  } cases[] = {{"150,5", true, 99, 20480}, {"3,64", true, 3, 65536}, {"0,20", true, 0, 20480},
               {"3,20", true, 3, 20480},   {"x,y", false, 0, 0},     {"3", false, 0, 0},
               {"3,4x", false, 0, 0},      {"", false, 0, 0},        {"-5,99999999999", true, -5, 1073741824L * 1024}};
  for (const Case &c : cases) {
    int count = 0;
    long limit = 0;
    EXPECT_EQ(hkr::parse_E(c.text, count, limit), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(count, c.count) << c.text;
      EXPECT_EQ(limit, c.limit) << c.text;
    }
  }
}

TEST_F(HkrConf, RotationKeepsTheNewestFiles) {
  std::string big(20481, 'x');
  writeFile(tmp_ + "/HKRT.err", big);
  writeFile(tmp_ + "/HKRT.e01", "one");
  writeFile(tmp_ + "/HKRT.e02", "two");
  writeFile(tmp_ + "/HKRT.e03", "three");
  start(args({"-E3,20"}));
  ASSERT_EQ(allocate(), 0);
  ASSERT_EQ(call("send", {Param{{"snd_segm", "A"}}}), 98);  // no length
  ASSERT_EQ(call("receive", {"no buffer"}), 98);             // a record
  EXPECT_EQ(readFile(tmp_ + "/HKRT.e03"), "two");
  EXPECT_EQ(readFile(tmp_ + "/HKRT.e02"), "one");
  EXPECT_EQ(readFile(tmp_ + "/HKRT.e01"), big);
  const std::string now = errors();
  EXPECT_NE(now.find("hkr_read: Parameter error, No VEQ-Buffer!"), std::string::npos) << now;
  EXPECT_EQ(now.back(), '\n');
  EXPECT_EQ(now.substr(now.size() - 80), std::string(79, '=') + "\n");
  struct stat st{};
  ASSERT_EQ(::stat((tmp_ + "/HKRT.err").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(HkrConf, CountZeroDeletesAtStartAndNeverRotates) {
  writeFile(tmp_ + "/HKRT.err", std::string(30000, 'x'));
  start(args({"-E0,20"}));
  ASSERT_EQ(call("upf_getpid"), 5);  // the start is over
  struct stat st{};
  EXPECT_NE(::stat((tmp_ + "/HKRT.err").c_str(), &st), 0) << "deleted at start";
  for (int i = 0; i < 120; ++i) ASSERT_EQ(call("receive", {"x"}), 110);  // no session: no record
  ASSERT_EQ(allocate(), 0);
  for (int i = 0; i < 120; ++i) ASSERT_EQ(call("receive", {"x"}), 98);
  ASSERT_EQ(::stat((tmp_ + "/HKRT.err").c_str(), &st), 0);
  EXPECT_GT(st.st_size, 20480);
  EXPECT_NE(::stat((tmp_ + "/HKRT.e01").c_str(), &st), 0);
}

TEST_F(HkrConf, ErrorFileIsNotFollowedThroughALink) {
  writeFile(dir_ + "/victim", "keep");
  ASSERT_EQ(::symlink((dir_ + "/victim").c_str(), (tmp_ + "/HKRT.err").c_str()), 0);
  start(args());
  ASSERT_EQ(allocate(), 0);
  EXPECT_EQ(call("receive", {"x"}), 98);
  EXPECT_EQ(readFile(dir_ + "/victim"), "keep");
  EXPECT_NE(trace().find("hkr_err: fopen("), std::string::npos);
}

}  // namespace hkr_conf_test
