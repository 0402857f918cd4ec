// The server's parameter readers and result packers on requests built in the
// test's own process: TLV images of named texts as a client's buffers
// arrive, and a sink that records the packed items. Also the start
// arguments.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dd.h"
#include "dduu.h"
#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/tlv_levl.h"
#include "../../../common/tests/tlv_image.h"

namespace {

using veqtest::Fields;
using veqtest::Image;

std::vector<std::pair<std::string, std::string>> &packed() {
  static std::vector<std::pair<std::string, std::string>> p;
  return p;
}

int recordSink(const char *buffer, const char *item, const char *value) {
  packed().emplace_back(std::string(buffer) + "." + item, value);
  return 0;
}

int failingSink(const char *, const char *, const char *) { return 51; }

// A request: p0 the dictionary, p1 the command, then texts or images.
struct Request {
  std::vector<std::string> texts;
  std::vector<std::unique_ptr<Image>> images;
  std::vector<char *> params;
  void text(const std::string &t) {
    texts.push_back(t);
    params.push_back(nullptr);
  }
  void image(const Fields &f) {
    images.push_back(std::make_unique<Image>(f));
    params.push_back(images.back()->data());
  }
  void bind() {
    std::size_t t = 0;
    for (auto &p : params)
      if (!p) p = texts[t++].data();
    ddcomm_set_request(static_cast<int>(params.size()), params.data());
  }
};

class Readers : public ::testing::Test {
 protected:
  void SetUp() override {
    comOpenDll();
    ddcomm_init();
    dd_ctx().log_mode = DD_LOG_NO;
    ddst_free();
    ddst_init();
    packed().clear();
    ddcomm_set_sink(recordSink);
  }
  void TearDown() override { ddcomm_set_sink(nullptr); }
  std::vector<std::string> pushed() {
    std::vector<std::string> out;
    for (const auto &n : dd_ctx().st_nodes) out.push_back(n.text);
    return out;
  }
};

TEST_F(Readers, ListCountsByReader) {
  struct Case {
    int layout;
    const char *count;
    int c2;
  } cases[] = {
      {16, "-1", 1012}, {16, "x", 1012}, {20, "-1", 1012}, {26, "x", 1020},
  };
  for (const auto &c : cases) {
    SetUp();
    Request rq;
    rq.text("demo");
    rq.text("cmd");
    if (c.layout == 26) {
      for (const char *t : {"retd", "a", "b", "c", "d", "e"}) rq.text(t);
      rq.image({{"attr_cnt", c.count}});
    } else {
      rq.image({{"type_name", "T"}, {c.layout == 16 ? "tatt_cnt" : "trel_cnt", c.count}});
    }
    rq.bind();
    ddcomm_layout(c.layout);
    EXPECT_EQ(dd_ctx().e.err, 3) << c.layout << " " << c.count;
    EXPECT_EQ(dd_ctx().e.C1, 117);
    EXPECT_EQ(dd_ctx().e.C2, c.c2);
  }
  // Layout 25 ("a"): unlist_ind, 1013; the relations: unlist3, 1014.
  for (const auto &[opt, c2] : std::vector<std::pair<std::string, int>>{{"a", 1013}, {"r", 1014}}) {
    SetUp();
    Request rq;
    rq.text("demo");
    rq.text("obje_put");
    rq.text(opt);
    rq.image({{"attr_cnt", "-1"}, {"rel_cnt", "x"}});
    rq.bind();
    ddcomm_layout(25);
    EXPECT_EQ(dd_ctx().e.C1, 117) << opt;
    EXPECT_EQ(dd_ctx().e.C2, c2) << opt;
    // Nothing of the list is pushed: the option text only.
    EXPECT_EQ(pushed(), std::vector<std::string>{opt});
  }
}

TEST_F(Readers, ObjectPutOptions) {
  struct Case {
    const char *opt;
    int c1, c2;
  } cases[] = {{"oo", 131, 1003}, {"ll", 130, 1002}, {"aa", 132, 1004}, {"rr", 133, 1005},
               {"rR", 133, 1006}, {"Rr", 133, 1005}, {"ox", 134, 1007}, {"", 0, 0}};
  for (const auto &c : cases) {
    SetUp();
    Request rq;
    rq.text("demo");
    rq.text("obje_put");
    rq.text(c.opt);
    rq.bind();
    ddcomm_layout(25);
    EXPECT_EQ(dd_ctx().e.C1, c.c1) << c.opt;
    EXPECT_EQ(dd_ctx().e.C2, c.c2) << c.opt;
    // A refused option text is not pushed: the command finds none.
    if (c.c1) {
      EXPECT_TRUE(pushed().empty()) << c.opt;
    }
  }
}

TEST_F(Readers, ObjectPutPushesWhatTheLettersAnnounce) {
  Request rq;
  rq.text("demo");
  rq.text("obje_put");
  rq.text("oar");
  rq.image({{"type_name", "prog"},
            {"obje_name", "p1"},
            {"attr_cnt", "2"},
            {"attr_name[1]", "author"},
            {"attr_name[2]", "text"},
            {"author", "ann"},
            {"text", "line1\nline2\n"},
            {"rel_cnt", "1"},
            {"rel_type[1]", "ds"},
            {"rel_obje[1]", "d1"},
            {"rel_comm[1]", "uses"}});
  rq.bind();
  ddcomm_layout(25);
  EXPECT_EQ(dd_ctx().e.err, 0);
  EXPECT_EQ(pushed(), (std::vector<std::string>{"oar", "prog", "p1", "2", "author", "ann", "text", "line1\nline2",
                                                "1", "ds", "d1", "uses"}));
  EXPECT_EQ(ddcomm_result_buffer(), "retd");
}

TEST_F(Readers, TextAndBufferMismatches) {
  struct Case {
    int layout;
    bool imageAtP2;
    int err, c1, c2;
  } cases[] = {
      {3, true, 3, 117, 1010},   // text parameter given as a buffer
      {10, true, 3, 117, 1015},  // result-buffer name given as a buffer
      {7, false, 3, 117, 1008},  // buffer parameter given as a text
  };
  for (const auto &c : cases) {
    SetUp();
    Request rq;
    rq.text("demo");
    rq.text("cmd");
    if (c.imageAtP2) rq.image({{"x", "1"}});
    else rq.text("plain");
    rq.bind();
    ddcomm_layout(c.layout);
    EXPECT_EQ(dd_ctx().e.err, c.err) << c.layout;
    EXPECT_EQ(dd_ctx().e.C1, c.c1) << c.layout;
    EXPECT_EQ(dd_ctx().e.C2, c.c2) << c.layout;
  }
  // A missing item: the read's own result with C2 110.
  SetUp();
  Request rq;
  rq.text("demo");
  rq.text("attr_put");
  rq.image({{"attr_name", "a"}, {"attr_option", "o"}});
  rq.bind();
  ddcomm_layout(7);
  EXPECT_EQ(dd_ctx().e.err, 95);
  EXPECT_EQ(dd_ctx().e.C2, 110);
  EXPECT_EQ(pushed(), std::vector<std::string>{"a"});
  // A result-buffer name over 31 characters.
  SetUp();
  Request lg;
  lg.text("demo");
  lg.text("datt_get");
  lg.text(std::string(32, 'b'));
  lg.bind();
  ddcomm_layout(10);
  EXPECT_EQ(dd_ctx().e.C2, 1015);
}

TEST_F(Readers, BrowseBeginBlock) {
  struct Case {
    bool image;
    const char *kind;
    int c2;
  } cases[] = {{false, nullptr, 20010}, {true, nullptr, 20010}, {false, "both", 20014}};
  for (const auto &c : cases) {
    SetUp();
    Request rq;
    rq.text("demo");
    rq.text("browse_begin");
    rq.text("retd");
    if (c.image) rq.image({{"x", "y"}});
    else if (c.kind) rq.text(c.kind);
    rq.bind();
    ddcomm_layout(27);
    EXPECT_EQ(dd_ctx().e.C2, c.c2);
  }
  SetUp();
  Request rq;
  rq.text("demo");
  rq.text("browse_begin");
  rq.text("retd");
  rq.text("object");
  rq.text("not a buffer");
  rq.bind();
  ddcomm_layout(27);
  EXPECT_EQ(dd_ctx().e.C2, 20012);
}

// A buffer parameter as its bytes arrive: the constructor 0xB456 with its
// 16-bit big-endian length at offsets 2-3 (header included), then named texts
// (type 0xCF00: type byte, number, big-endian length of header, name with
// its NUL and value with its NUL; items start on even offsets).
TEST_F(Readers, BufferParameterByteLayout) {
  auto item = [](std::vector<unsigned char> &out, const std::string &name, const std::string &value) {
    const std::size_t len = 4 + name.size() + 1 + value.size() + 1;
    out.insert(out.end(), {0xCF, 0x00, static_cast<unsigned char>(len >> 8), static_cast<unsigned char>(len)});
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    out.insert(out.end(), value.begin(), value.end());
    out.push_back(0);
    if (len % 2) out.push_back(0);
  };
  std::vector<unsigned char> img = {0xB4, 0x56, 0, 0};
  item(img, "type_name", "T");       // 16 bytes at offset 4
  item(img, "tatt_cnt", "2");        // 15 bytes and a pad byte at offset 20
  item(img, "attr_name[1]", "a");    // 19 bytes and a pad byte at offset 36
  item(img, "attr_name[2]", "bc");   // 20 bytes at offset 56
  ASSERT_EQ(img.size(), 76u);
  img[2] = 0;
  img[3] = 76;
  EXPECT_EQ(img[20], 0xCF);
  EXPECT_EQ(img[23], 15);
  EXPECT_EQ(img[35], 0);  // the pad byte
  EXPECT_EQ(img[56 + 3], 20);
  Request rq;
  rq.text("demo");
  rq.text("tatt_put_all");
  rq.bind();
  std::vector<char *> params = rq.params;
  params.push_back(reinterpret_cast<char *>(img.data()));
  ddcomm_set_request(static_cast<int>(params.size()), params.data());
  ddcomm_layout(16);
  EXPECT_EQ(dd_ctx().e.err, 0);
  EXPECT_EQ(pushed(), (std::vector<std::string>{"T", "2", "a", "bc"}));
}

TEST_F(Readers, ServerHookRunsOneCommandPerRequest) {
  Request rq;
  rq.text("demo");
  rq.text("datt_get");
  rq.bind();
  EXPECT_EQ(ddcomm_get_param(2), 0);
  EXPECT_EQ(dd_ctx().command, "datt_get");
  EXPECT_EQ(ddcomm_get_param(0), 0);
  EXPECT_EQ(ddcomm_get_param(2), 2);
  EXPECT_EQ(ddcomm_get_param(2), 0);
}

class Packers : public Readers {
 protected:
  void results(const std::vector<std::string> &r, const char *buffer = "retd") {
    ddst_init();
    ddst_mreturn();
    for (const auto &t : r) ddst_push(t);
    Request rq;
    rq.text("demo");
    rq.text("cmd");
    rq.text(buffer);
    rq.bind();
    ddcomm_buffer(2);
  }
  std::map<std::string, std::string> got() const {
    std::map<std::string, std::string> m;
    for (const auto &p : packed()) m[p.first] = p.second;
    return m;
  }
};

TEST_F(Packers, ListsWithoutEntriesWriteTheCountOnly) {
  for (int kind : {7, 8, 9, 11}) {
    SetUp();
    results({});
    ddcomm_put_result(kind);
    ASSERT_EQ(packed().size(), 1u) << kind;
    EXPECT_EQ(packed()[0].second, "0") << kind;
  }
}

TEST_F(Packers, Kinds) {
  results({"a", "char(3)", "k", "b", "boolean", ""});
  ddcomm_put_result(7);
  auto m = got();
  EXPECT_EQ(m["retd.attr_cnt"], "2");
  EXPECT_EQ(m["retd.attr_name[2]"], "b");
  EXPECT_EQ(m["retd.attr_list"], "<li>a,char(3),k<li>b,boolean,");

  SetUp();
  results({"t1", "t2"}, "names");
  ddcomm_put_result(8);
  m = got();
  EXPECT_EQ(m["names.type_name[1]"], "t1");
  EXPECT_EQ(m["names.type_cnt"], "2");
  EXPECT_EQ(m["names.type_list"], "<li>t1<li>t2");

  SetUp();
  results({"line1\n", "line2\n", "|max", "7"});
  ddcomm_put_result(12);
  m = got();
  EXPECT_EQ(m["retd.obj_list"], "line1\nline2\n");
  EXPECT_EQ(m["retd.obj_cnt"], "2");
  EXPECT_EQ(m["retd.obj_max"], "7");

  SetUp();
  results({"2", "author", "ann", "text", "x\ny", ""});
  ddcomm_put_result(14);
  m = got();
  EXPECT_EQ(m["retd.attr_cnt"], "2");
  EXPECT_EQ(m["retd.attr_name[2]"], "text");
  EXPECT_EQ(m["retd.author"], "ann");
  EXPECT_EQ(m["retd.rel_cnt"], "");

  SetUp();
  results({"0", "", "0"});
  ddcomm_put_result(17);
  m = got();
  EXPECT_EQ(m["retd.sess_cnt"], "0");
  EXPECT_EQ(m.count("retd.sessions"), 0u);

  SetUp();
  results({"all", "demo.ddu"});
  ddcomm_put_result(15);
  m = got();
  EXPECT_EQ(m["stat.logmode"], "all");
  EXPECT_EQ(m["stat.logfile"], "demo.ddu");

  SetUp();
  results({"a ", "b"});
  ddcomm_put_result(4);
  EXPECT_EQ(got()["retd.info_message"], "a b");
}

TEST_F(Packers, FailuresNameThePackerStep) {
  results({"boolean", "0", "0"});
  ddcomm_set_sink(failingSink);
  ddcomm_put_result(9);
  EXPECT_EQ(dd_ctx().e.err, 3);
  EXPECT_EQ(dd_ctx().e.C1, 119);
  EXPECT_EQ(dd_ctx().e.C2, 1101);
  SetUp();
  ddst_init();
  ddst_mreturn();
  ddst_push("x");
  Request rq;
  rq.text("demo");
  rq.text("cmd");
  rq.bind();
  ddcomm_put_result(8);
  EXPECT_EQ(dd_ctx().e.C1, 120);
  EXPECT_EQ(dd_ctx().e.C2, 1201);
}

TEST_F(Packers, ErrorReplyComponent) {
  ddupsuerror(123, 6200);
  results({});
  ddcomm_put_result(2);
  EXPECT_EQ(got()["stat.component"], "U 6200 O 0 0 C 0 0 D 0 0");
}

std::string tmp() {
  const char *d = std::getenv("VEQ_RUNDIR");
  const std::string p = std::string(d ? d : "/tmp") + "/repos_req_" + std::to_string(getpid());
  std::system(("mkdir -p '" + p + "'").c_str());
  return p;
}

int startArgs(std::vector<std::string> args, const char *dict = "demo") {
  comOpenDll();
  ddcomm_init();
  args.insert(args.begin(), "veqrepos");
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  return ddcomm_param(static_cast<int>(argv.size()), argv.data(), dict);
}

TEST(StartArguments, EmptyPlaceholders) {
  ASSERT_EQ(startArgs({"ODBC_SQL_Server", "!emp", "!emp", "!emp", "!emp", "!emp", "!emp", "!emp"}), 0);
  dd_context &c = dd_ctx();
  EXPECT_EQ(c.data_source, "VEQ_Repository");
  EXPECT_EQ(c.device, "VEQREPOS");
  EXPECT_EQ(c.data_size, "20");
  EXPECT_EQ(c.log_size, "4");
  EXPECT_EQ(c.log_mode, DD_LOG_NO);
  EXPECT_EQ(c.log_file, "demo.ddu");
  ASSERT_EQ(startArgs({"ODBC_Other", "!emp", "!emp", "!emp", "!emp", "!emp"}), 0);
  EXPECT_EQ(c.data_size, "");
  EXPECT_EQ(c.device, "");
  EXPECT_EQ(c.log_size, "10");
  ASSERT_EQ(startArgs({"ODBC_Other", "source_with_a_name_longer_than_29"}), 0);
  EXPECT_EQ(c.data_source.size(), 29u);
  ASSERT_EQ(startArgs({"DB2"}), 0);
  EXPECT_EQ(c.data_source, "");
}

TEST(StartArguments, DictionaryName) {
  EXPECT_EQ(startArgs({}, "demo_1"), 0);
  for (const char *bad : {"dictionary1", "de-mo", "", "a b"}) {
    EXPECT_EQ(startArgs({}, bad), 3) << bad;
    EXPECT_EQ(dd_ctx().e.C1, 112);
    EXPECT_EQ(dd_ctx().e.C2, 1000);
  }
}

TEST(StartArguments, PasswordOnlyFromAPrivateFile) {
  const std::string file = tmp() + "/pw";
  std::ofstream(file) << "s3cret\n";
  ::chmod(file.c_str(), 0600);
  ASSERT_EQ(startArgs({"ODBC_SQL_Server", "src", "user", "@" + file}), 0);
  EXPECT_EQ(dd_ctx().password, "s3cret");
  ::chmod(file.c_str(), 0640);
  EXPECT_EQ(startArgs({"ODBC_SQL_Server", "src", "user", "@" + file}), 3);
  EXPECT_EQ(dd_ctx().e.C1, 118);
  EXPECT_EQ(dd_ctx().e.C2, 1022);
  EXPECT_EQ(dd_ctx().password, "");
  // A password on the command line is refused.
  EXPECT_EQ(startArgs({"ODBC_SQL_Server", "src", "user", "s3cret"}), 3);
  EXPECT_EQ(startArgs({"ODBC_SQL_Server", "src", "user", "@" + tmp() + "/missing"}), 3);
  EXPECT_EQ(startArgs({"ODBC_SQL_Server", "src", "user", "!emp"}), 0);
}

}  // namespace
