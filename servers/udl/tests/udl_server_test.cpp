// veqrload end to end: a real ambassador starts veqrload, veqrepos for the
// dictionary "demo" and veqsql on the back end of the case (SQLite in a
// private folder, PostgreSQL on the test run's cluster). The shell replays
// the loader's metadata, the test loads the sample objects through
// veqrload and reads the dictionary with the back end's own client.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../veqsql/tests/sql_fixture.h"

namespace {

using namespace sqltest;

struct Reply {
  int sr = 0;
  std::map<std::string, std::string> retd, stat;
  std::string r(const std::string &k) const {
    auto it = retd.find(k);
    return it == retd.end() ? "<none>" : it->second;
  }
};

Reply call(const char *server, const std::vector<std::string> &texts) {
  int i = 1;
  for (const auto &t : texts) upx_pstr(i++, t.c_str());
  Reply r;
  r.sr = upx_exch(server);
  r.retd = upxtest::fieldMap("retd");
  r.stat = upxtest::fieldMap("stat");
  return r;
}

class Load : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // A short folder: object directories have at most 81 characters.
    char tmpl[] = "/tmp/udlsrvXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    objects_ = root_ + "/app/objects";
    samples_ = root_ + "/app/samples";
    shell("rm -rf '" + root_ + "' && mkdir -p '" + root_ + "/repos/mess' '" + objects_ + "' '" + samples_ +
          "' && cp '" + std::string(VEQ_STAGE_DIR) + "/repos/mess/hvd.mes' '" + root_ + "/repos/mess/' && cp '" +
          veq_tree_path("servers/asc/tests/data/objects") + "'/* '" + objects_ + "/' && cp '" +
          std::string(VEQ_STAGE_DIR) + "/objects/samples/teller.DM' '" + samples_ + "/' && cp '" +
          veq_tree_path("samples/dbox/demo/TRANSFER.DX") + "' '" + objects_ + "/'");
    // A data section as the Data Section Creator's tool builds it.
    shell("'" + std::string(VEQ_STAGE_DIR) + "/bin/dsctool' make '" + veq_tree_path("samples/sections/payment.dsc.txt") +
          "' '" + objects_ + "' payment 2>&1");
    ServerSetup s;
    s.extraCap = "demo : fn=veqrepos : us=multi : as=all : du=permanent\n"
                 "veqrload : fn=veqrload : us=multi : as=all : du=permanent\n";
    s.env = {{"VEQROOT", root_}, {"UDL_TRACE", root_ + "/trace"}};
    srv_ = std::make_unique<SqlServer>(GetParam(), s);
    ASSERT_TRUE(srv_->ok());
    setenv("VEQ_DCTIMEOUT", ",30", 1);
    // The metadata, replayed by the shell through the same ambassador.
    const std::string log = shell("cd '" + srv_->base() + "' && env -u UPS_PORT VEQROOT='" + root_ + "' '" +
                                  std::string(VEQREPOS) + "' demo -l1 stdout < '" +
                                  veq_tree_path("servers/udl/sample/udlmeta.inp") + "' 2>&1");
    ASSERT_EQ(log.find("#\terror"), std::string::npos) << log;
  }
  void TearDown() override {
    srv_.reset();
    shell("rm -rf '" + root_ + "'");
  }
  std::string sql(std::string text) {
    for (std::size_t at; (at = text.find('%')) != std::string::npos;) text.replace(at, 1, srv_->pg() ? "veqrepos." : "");
    if (srv_->pg()) return psql(srv_->dbName("demo"), text);
    return shell("sqlite3 " + srv_->dbdir() + "/demo/veqrepos.db " + quoteShell(text) + " 2>&1");
  }
  // "type name" of every object, sorted.
  std::string objects() {
    return sql("select t.type_name || ' ' || o.obje_name from %obj o, %typ t where t.type_id = o.type_id order by 1");
  }
  std::string relations() {
    return sql(
        "select a.obje_name || ' > ' || b.obje_name from %rel r, %obj a, %obj b where a.obje_id = r.obje_id and "
        "b.obje_id = r.subj_id order by 1");
  }
  int enter(const std::string &dir, const std::string &spec, const std::string &kind) {
    const Reply r = call("veqrload", {"VEQ_ENTER", "SYNC", dir, spec, kind});
    EXPECT_EQ(r.sr, 0) << spec << " " << kind << ": " << r.r("ups_stat") << " " << r.r("ups_syserr") << " "
                       << r.r("component");
    return r.sr;
  }
  std::unique_ptr<SqlServer> srv_;
  std::string root_, objects_, samples_;
};

TEST_P(Load, SampleObjectsAndUnchangedReload) {
  ASSERT_EQ(call("veqrload", {"OPEN", "SYNC", "demo"}).sr, 0);
  enter(samples_, "app::teller", "DM");
  const std::pair<const char *, const char *> kObjects[] = {
      {"subs", "BS"}, {"section", "DS"}, {"payment", "DS"}, {"keytab", "CT"}, {"softkeys", "SK"},
      {"form", "FD"}, {"userkeys", "UK"}, {"TRANSFER", "DX"}};
  for (const auto &[object, kind] : kObjects) enter(objects_, std::string("app::") + object, kind);
  const std::string all = objects();
  for (const char *want : {"model_set app::samples.teller", "dialog_model app::samples.teller",
                           "subroutine samples.teller.balance", "variable dial.principal",
                           "subroutine_set app::objects.subs", "subroutine app::objects.subs.calc_fee",
                           "data_sect app::objects.section", "dyn_field app::objects.section.amount",
                           "field_def amount", "key_table app::objects.keytab", "menu_set app::objects.softkeys",
                           "buffer_file app::objects.form", "key_list app::objects.userkeys",
                           "data_sect app::objects.payment", "dialog_box app::objects.TRANSFER",
                           "control app::objects.TRANSFER.ok"})
    EXPECT_NE(all.find(want), std::string::npos) << want << " in\n" << all;
  EXPECT_NE(relations().find("app::samples.teller > samples.teller.balance"), std::string::npos) << relations();
  const Reply got = call("demo", {"obje_get", "retd", "model_set", "app::samples.teller"});
  ASSERT_EQ(got.sr, 0);
  EXPECT_EQ(got.r("creation"), "loaded");
  EXPECT_EQ(got.r("location"), "samples\\teller.dm");
  EXPECT_EQ(got.r("component"), "app");

  // Which models call the subroutine.
  const Reply x = call("demo", {"obje_xref", "retd", "0", "subroutine", "samples.teller.balance", "1", "0", "name",
                                "%T %N", ""});
  ASSERT_EQ(x.sr, 0);
  EXPECT_EQ(x.r("xref_name[1]"), "app::samples.teller");
  EXPECT_EQ(x.r("xref_type[1]"), "dialog_model");

  // Loaded again unchanged: the loader only reads (its request trace).
  const std::string before = objects() + relations();
  auto puts = [&] { return shell("grep -c '^obje_put' '" + root_ + "/trace' || true"); };
  const std::string putsBefore = puts();
  EXPECT_NE(putsBefore, "0\n");
  enter(samples_, "app::teller", "DM");
  enter(objects_, "app::subs", "BS");
  enter(objects_, "app::section", "DS");
  EXPECT_EQ(puts(), putsBefore);
  EXPECT_EQ(objects() + relations(), before);
  EXPECT_EQ(call("veqrload", {"GET_INFO"}).sr, 0);
  EXPECT_EQ(call("veqrload", {"CLOSE"}).sr, 0);
}

TEST_P(Load, ErrorsAndTheNextRequest) {
  // No such repository server: "dict_connect" fails, class 1.
  const Reply none = call("veqrload", {"OPEN", "SYNC", "nosuchdict"});
  EXPECT_EQ(none.sr, 100);
  EXPECT_EQ(none.r("ups_stat"), "1");
  ASSERT_EQ(call("veqrload", {"OPEN", "SYNC", "demo"}).sr, 0);
  const Reply twice = call("veqrload", {"OPEN", "SYNC", "demo"});
  EXPECT_EQ(twice.sr, 100);
  EXPECT_EQ(twice.r("ups_syserr"), "109");
  // An object that is not there: the read's code, class 2.
  const Reply bad = call("veqrload", {"VEQ_ENTER", "SYNC", objects_, "app::nosuch", "BS"});
  EXPECT_EQ(bad.sr, 100);
  EXPECT_EQ(bad.r("ups_stat"), "2");
  const Reply info = call("veqrload", {"GET_INFO"});
  EXPECT_EQ(info.sr, 100);
  EXPECT_EQ(info.r("ups_stat"), "2");
  // Missing arguments, a 300-character name: codes, and the server serves
  // the next request.
  EXPECT_EQ(call("veqrload", {"VEQ_ENTER", "SYNC"}).sr, 100);
  EXPECT_EQ(call("veqrload", {"VEQ_ENTER", "SYNC", objects_, "app::" + std::string(300, 'n'), "DM"}).sr, 100);
  // "A_SYNC": replied at once, the outcome in "GET_INFO".
  EXPECT_EQ(call("veqrload", {"VEQ_ENTER", "A_SYNC", objects_, "app::nosuch", "DM"}).sr, 0);
  EXPECT_EQ(call("veqrload", {"GET_INFO"}).r("ups_stat"), "2");
  enter(objects_, "app::form", "FD");
}

SQL_BACKENDS(Load);

}  // namespace
