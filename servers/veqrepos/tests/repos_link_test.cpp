// The SQL link, the schema and the dictionary statements in every dialect,
// against a recording SQL server in the test's own process: which
// statements each dialect sends, in which order, and what the link makes
// of the replies.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "repos_recorder.h"
#include "veq/bind.h"

using rtest::callFailed;
using rtest::Recorder;
using rtest::reply;

namespace {

class Link : public ::testing::Test {
 protected:
  void SetUp() override { rtest::serverContext(); }
  void TearDown() override { dd_reset(); }
  // Identifies the dialect and opens "demo".
  void open(Recorder &r) {
    ddsql001("demo");
    ASSERT_EQ(dd_ctx().e.err, 0) << dd_component();
    r.sent.clear();
  }
  dd_context &c = dd_ctx();
  dd_dbs &d = dd_db();
};

bool has(const std::vector<std::string> &v, const std::string &prefix) {
  for (const auto &s : v)
    if (s.rfind(prefix, 0) == 0) return true;
  return false;
}

TEST_F(Link, IdentificationByProductName) {
  struct Case {
    const char *product;
    const char *kind;  // SQL kind of the start arguments
    int32_t dialect;
    const char *owner;
    int d2;  // of a failed identification
  } cases[] = {
      {"INFORMIX-OnLine", "", DBS_INFORMIX, "", 0},     {"SQLBase 5", "", DBS_SQLBASE, "", 0},
      {"DB2/2 1.0", "", DBS_DB2, "veqrepos.", 0},        {"Database Manager", "", DBS_DB2, "veqrepos.", 0},
      {"Microsoft_SQL_Server", "", DBS_SQLSERVER, "", 0}, {"Vbx 2", "", DBS_VBX, "", 0},
      {"Anything", "ODBC_Ansi", DBS_ODBC, "", 0},         {"Oracle", "", DBS_NONE, "", 2},
  };
  for (const auto &k : cases) {
    dd_db_reset();
    dd_clear_error();
    c.sql_kind = k.kind;
    Recorder r(k.product);
    ddsql000();
    EXPECT_EQ(d.kind, k.dialect) << k.product;
    EXPECT_EQ(d.owner, k.owner) << k.product;
    EXPECT_EQ(c.e.D2, k.d2) << k.product;
  }
  // A reply without the product name fails like a failed "DAZAVO".
  dd_db_reset();
  dd_clear_error();
  Recorder r;
  r.script("DAZAVO", reply(0));
  EXPECT_EQ(ddsql000(), nullptr);
  EXPECT_EQ(c.e.err, 1);
  EXPECT_EQ(c.e.D2, 1);
  EXPECT_EQ(d.kind, DBS_NONE);
}

TEST_F(Link, CreationByDialect) {
  {
    // DB2/2: no CLOSE DATABASE between CREATE DATABASE and the open; every
    // table under "veqrepos."; max_ids with its row of zeros.
    Recorder r;
    ddsql000();
    ddsql003("demo");
    ASSERT_EQ(c.e.err, 0) << dd_component();
    EXPECT_EQ(r.sent[1], "CREATE DATABASE demo");
    EXPECT_EQ(r.sent[2], "DATABASE demo");
    EXPECT_EQ(r.count("CLOSE DATABASE"), 0);
    EXPECT_TRUE(r.sentInOrder({"CREATE TABLE veqrepos.sess", "CREATE UNIQUE INDEX ix_sess_1 ON veqrepos.sess",
                               "CREATE INDEX ix_sess_2", "INSERT INTO veqrepos.sess", "CREATE TABLE veqrepos.typ",
                               "COMMIT", "CREATE TABLE veqrepos.att", "CREATE TABLE veqrepos.tyt",
                               "CREATE TABLE veqrepos.tat", "CREATE TABLE veqrepos.obj",
                               "CREATE UNIQUE INDEX ix_obj_1 ON veqrepos.obj ( obje_id )",
                               "CREATE UNIQUE INDEX ix_obj_2 ON veqrepos.obj ( type_id, obje_name )",
                               "CREATE TABLE veqrepos.ovl", "CREATE UNIQUE INDEX ix_ovl_1", "CREATE TABLE veqrepos.rel",
                               "CREATE INDEX ix_rel_1", "CREATE INDEX ix_rel_2", "CREATE TABLE veqrepos.rem",
                               "CREATE INDEX ix_rem_1", "CREATE INDEX ix_rem_2", "CREATE INDEX ix_rem_3",
                               "CREATE TABLE veqrepos.max_ids", "COMMIT",
                               "INSERT INTO veqrepos.max_ids ( attr_max, obje_max, rema_max, type_max ) VALUES ( 0, 0, "
                               "0, 0 )",
                               "COMMIT"}));
    // rem is not followed by a commit.
    for (std::size_t i = 0; i + 1 < r.sent.size(); ++i)
      if (r.sent[i].rfind("CREATE TABLE veqrepos.rem", 0) == 0) {
        EXPECT_NE(r.sent[i + 1], "COMMIT");
      }
    EXPECT_EQ(c.sql_counters[3], 10);  // tables: sess typ att tyt tat obj ovl rel rem max_ids
    EXPECT_EQ(c.sql_counters[4], 11);  // the ten indexes and the max_ids row
  }
  {
    // INFORMIX: serial ids, no max_ids, CREATE DATABASE with a closing
    // blank, then close and open.
    dd_db_reset();
    Recorder r("INFORMIX-OnLine");
    ddsql000();
    ddsql003("demo");
    ASSERT_EQ(c.e.err, 0) << dd_component();
    EXPECT_TRUE(r.sentInOrder({"CREATE DATABASE demo ", "CLOSE DATABASE", "DATABASE demo"}));
    EXPECT_FALSE(has(r.sent, "CREATE TABLE max_ids"));
    EXPECT_TRUE(has(r.sent, "CREATE TABLE typ (\ttype_id\tserial,\n\ttype_name\tchar(32) )"));
  }
  {
    // ODBC ANSI: no CREATE DATABASE; the session table comes first. Its
    // removal keeps the database and clears the requester's dl_time.
    dd_db_reset();
    c.sql_kind = "ODBC_Ansi";
    c.user_id = "u";
    c.data_source = "ds";
    Recorder r("Whatever");
    ddsql001("demo");
    r.sent.clear();
    ddsql003("demo");
    ASSERT_EQ(c.e.err, 0) << dd_component();
    EXPECT_EQ(r.sent[0].rfind("CREATE TABLE sess", 0), 0u) << r.sent[0];
    EXPECT_FALSE(has(r.sent, "CREATE DATABASE"));
    EXPECT_TRUE(has(r.sent, "CREATE TABLE typ (\ttype_id\tinteger,"));
    c.current->dl_time = 77;
    r.sent.clear();
    ddsql004("demo");
    EXPECT_EQ(c.current->dl_time, 0);
    ASSERT_EQ(r.sent.size(), 1u);
    EXPECT_EQ(r.sent[0].rfind("UPDATE sess SET st_time = ", 0), 0u) << r.sent[0];
    EXPECT_NE(r.sent[0].find("dl_time = 0,"), std::string::npos);
    c.sql_kind.clear();
  }
}

TEST_F(Link, SqlServerProfileKeys) {
  const std::string appl = std::string(std::getenv("VEQ_RUNDIR") ? std::getenv("VEQ_RUNDIR") : "/tmp") +
                           "/repos_appl_" + std::to_string(getpid());
  std::system(("rm -rf '" + appl + "' && mkdir -p '" + appl + "/repos'").c_str());
  setenv("VEQAPPL", appl.c_str(), 1);
  comOpenDll();
  c.device = "DEV";
  c.data_size = "20";
  c.log_size = "4";
  Recorder r("Microsoft_SQL_Server");
  c.user_id = "sa";
  c.data_source = "src";
  ddsql001("Demo");
  ddsql003("Demo");
  ASSERT_EQ(c.e.err, 0) << dd_component();
  auto ini = [&] {
    std::ifstream in(appl + "/repos/veqsql.ini");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  const std::string made = ini();
  EXPECT_NE(made.find("[ODBC_Microsoft_SQL_Server]"), std::string::npos) << made;
  EXPECT_NE(made.find("demoDevice=DEV"), std::string::npos) << made;
  EXPECT_NE(made.find("demoDataSize=20"), std::string::npos) << made;
  EXPECT_NE(made.find("demoLogSize=4"), std::string::npos) << made;
  ddsql004("Demo");
  ASSERT_EQ(c.e.err, 0) << dd_component();
  EXPECT_TRUE(r.sentInOrder({"CLOSE DATABASE", "DROP DATABASE Demo"}));
  EXPECT_EQ(ini().find("demo"), std::string::npos) << ini();
  unsetenv("VEQAPPL");
}

TEST_F(Link, Db2UpgradeFillsMaxIds) {
  Recorder r;
  r.script("SELECT count(*) INTO count FROM sysibm.systables WHERE name = 'MAX_IDS'", reply(0, {{"count", "+0"}}));
  r.script("SELECT count(*) INTO count FROM sysibm.systables WHERE name = 'ATT'", reply(0, {{"count", "+1"}}));
  r.script("SELECT MAX(attr_id)", reply(0, {{"maxatt", "+7"}}));
  r.script("SELECT MAX(type_id)", reply(0, {{"maxtyp", ""}}));  // an empty table
  r.script("SELECT MAX(obje_id)", reply(0, {{"maxobj", "+12"}}));
  r.script("SELECT MAX(rema_id)", reply(0, {{"maxrel", "+3"}}));
  ddsql001("demo");
  ASSERT_EQ(c.e.err, 0) << dd_component();
  EXPECT_TRUE(r.sentInOrder({"CREATE TABLE veqrepos.max_ids", "INSERT INTO veqrepos.max_ids",
                             "SELECT MAX(attr_id) INTO maxatt FROM veqrepos.att",
                             "UPDATE veqrepos.max_ids SET attr_max = 7", "SELECT MAX(type_id) INTO maxtyp FROM veqrepos.typ",
                             "UPDATE veqrepos.max_ids SET type_max = 0", "UPDATE veqrepos.max_ids SET obje_max = 12",
                             "SELECT MAX(rema_id) INTO maxrel FROM veqrepos.rel ",
                             "UPDATE veqrepos.max_ids SET rema_max = 3", "COMMIT"}));
  EXPECT_EQ(d.sqlca.sqlcode, 0);

  // No catalogue (both back ends): no older dictionary, nothing changes,
  // and the unit of work is rolled back so that it stays usable.
  dd_db_reset();
  Recorder none;
  none.script("SELECT count(*) INTO count FROM sysibm", reply(-204));
  ddsql001("demo");
  EXPECT_EQ(c.e.err, 0);
  EXPECT_EQ(d.dbs_open, 1);
  EXPECT_FALSE(has(none.sent, "CREATE TABLE"));
  EXPECT_TRUE(none.sentInOrder({"DATABASE demo", "SELECT count(*)", "ROLLBACK"}));
  // A missing MAX field fails the upgrade with its number and 0.
  dd_db_reset();
  Recorder missing;
  missing.script("SELECT count(*) INTO count FROM sysibm.systables WHERE name = 'MAX_IDS'", reply(0, {{"count", "+0"}}));
  missing.script("SELECT count(*) INTO count FROM sysibm.systables WHERE name = 'ATT'", reply(0, {{"count", "+1"}}));
  missing.script("SELECT MAX(attr_id)", reply(0, {{"maxatt", "+1"}}));
  missing.script("SELECT MAX(type_id)", reply(0, {{"maxtyp", "+1"}}));
  missing.script("SELECT MAX(obje_id)", reply(0));
  ddsql001("demo");
  EXPECT_EQ(c.e.err, 1);
  EXPECT_EQ(c.e.D1, 139);
  EXPECT_EQ(c.e.D2, 0);
}

TEST_F(Link, InformixUpgradeOf48CharacterNames) {
  Recorder r("INFORMIX-OnLine");
  r.script("SELECT collength", reply(0, {{"collength", "+48"}}));
  ddsql001("demo");
  ASSERT_EQ(c.e.err, 0) << dd_component();
  const std::vector<std::string> want = {
      "ALTER TABLE obj MODIFY ( obje_name char(128) )", "DROP INDEX ix_rel_1", "DROP INDEX ix_rel_2",
      "RENAME TABLE rel TO tmp_rel", "CREATE TABLE rel ( rema_id serial", "CREATE INDEX ix_rel_1 ON rel ( obje_id ASC )",
      "CREATE INDEX ix_rel_2 ON rel ( subj_id ASC )", "INSERT INTO rel ( rema_id, obje_id, subj_id ) SELECT 0",
      "DROP TABLE tmp_rel", "CREATE TABLE rem", "CREATE INDEX ix_rem_1", "CREATE INDEX ix_rem_2",
      "CREATE INDEX ix_rem_3"};
  ASSERT_EQ(r.sent.size(), want.size() + 3);  // DAZAVO, DATABASE, the column query
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(r.sent[i + 3].rfind(want[i], 0), 0u) << r.sent[i + 3];
  EXPECT_EQ(c.sql_counters[6], 1);  // the query counted: it returned a row
  // Another length, no row, or a failed query: nothing changes.
  for (const ddupx_reply &answer : {reply(0, {{"collength", "+128"}}), reply(100), reply(-206)}) {
    dd_db_reset();
    Recorder o("INFORMIX-OnLine");
    o.script("SELECT collength", answer);
    ddsql001("demo");
    EXPECT_EQ(c.e.err, 0);
    EXPECT_EQ(o.sent.size(), 3u);
    EXPECT_EQ(d.sqlca.sqlcode, 0);
  }
}

TEST_F(Link, ReaderOnAnEmptyTableAndIds) {
  Recorder r;
  open(r);
  r.script("FETCH cursor001", reply(100));
  ddat_rec a;
  int16_t state = 0;
  ddsql005(state, a);
  EXPECT_EQ(state, 2);
  EXPECT_EQ(a.id, 0);
  EXPECT_EQ(r.sent, (std::vector<std::string>{
                        "DECLARE cursor001 CURSOR FOR SELECT attr_id, attr_name, datatype, attr_opt FROM veqrepos.att",
                        "OPEN cursor001", "FETCH cursor001", "CLOSE cursor001", "COMMIT"}));
  // The cursor is still open on the server: close, declare again.
  r.sent.clear();
  r.script("DECLARE cursor001", callFailed(3));
  r.script("FETCH cursor001", reply(0, {{"otype", "+1"}, {"stype", "+2"}}));
  int32_t o = 0, s = 0;
  state = 0;
  ddsql016(state, o, s);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(o, 1);
  EXPECT_EQ(s, 2);
  EXPECT_TRUE(r.sentInOrder({"DECLARE cursor001", "CLOSE cursor001", "DECLARE cursor001", "OPEN cursor001"}));
  // The type reader closes nothing on DB2/2 before declaring again.
  r.sent.clear();
  r.script("DECLARE cursor001", callFailed(3));
  state = 0;
  int32_t t = 0;
  std::string name;
  r.script("FETCH cursor001", reply(0, {{"type_id", "+4"}, {"type_name", "doc"}}));
  ddsql009(state, t, name);
  EXPECT_EQ(r.count("CLOSE cursor001"), 0);
  EXPECT_EQ(name, "doc");
  // A missing field: its number with 0.
  r.script("FETCH cursor001", reply(0, {{"type_id", "+4"}}));
  ddsql009(state, t, name);
  EXPECT_EQ(c.e.err, 1);
  EXPECT_EQ(c.e.D1, 907);
  EXPECT_EQ(c.e.D2, 0);
}

TEST_F(Link, InsertsTakeTheirIds) {
  {
    Recorder r;
    open(r);
    r.script("SELECT type_max FROM veqrepos.max_ids", reply(0, {{"type_max", "+5"}}));
    int32_t id = 0;
    ddsql010(id, "it's");
    ASSERT_EQ(c.e.err, 0) << dd_component();
    EXPECT_EQ(id, 5);
    EXPECT_TRUE(r.sentInOrder({"UPDATE veqrepos.max_ids SET type_max = type_max + 1",
                               "SELECT type_max FROM veqrepos.max_ids",
                               "INSERT INTO veqrepos.typ ( type_id, type_name ) VALUES ( 5 , 'it''s' )", "COMMIT",
                               "CREATE TABLE veqrepos.o5 ( obje_id int )", "COMMIT",
                               "CREATE UNIQUE INDEX ix_o5 ON veqrepos.o5 ( obje_id )", "COMMIT"}));
  }
  {
    dd_db_reset();
    Recorder r("INFORMIX-OnLine");
    open(r);
    ddupx_reply answer = reply(0);
    answer.stat.emplace_back("sqlerrd1", "+31");
    r.script("INSERT INTO typ", answer);
    int32_t id = 0;
    ddsql010(id, "doc");
    ASSERT_EQ(c.e.err, 0) << dd_component();
    EXPECT_EQ(id, 31);
    EXPECT_EQ(r.sent[0], "INSERT INTO typ ( type_id, type_name ) VALUES ( 0 , 'doc' )");
    EXPECT_TRUE(has(r.sent, "CREATE TABLE o31 ( obje_id int )"));
    EXPECT_FALSE(has(r.sent, "UPDATE max_ids"));
  }
  {
    // The id's select without its field fails the insert.
    dd_db_reset();
    Recorder r;
    open(r);
    r.script("SELECT attr_max", reply(0));
    ddat_rec a;
    a.name = "size";
    a.datatype = "numeric(5)";
    ddsql006(a);
    EXPECT_EQ(c.e.D1, 603);
    EXPECT_EQ(c.e.D2, 0);
    EXPECT_FALSE(has(r.sent, "INSERT"));
  }
}

TEST_F(Link, NoRowTouchedByDialect) {
  struct Case {
    const char *product;
    bool ok;
  } cases[] = {{"DB2/2 1.0", true}, {"INFORMIX-OnLine", false}, {"SQLBase", false}, {"Vbx", false}};
  c.user_id = "u";
  c.data_source = "s";
  for (const auto &k : cases) {
    dd_db_reset();
    dd_clear_error();
    Recorder r(k.product);
    open(r);
    // Deleting the type attributes of a type that has none.
    r.script("DELETE FROM", reply(100));
    ddsql015(9);
    EXPECT_EQ(c.e.err == 0, k.ok) << k.product;
    if (k.ok) {
      EXPECT_EQ(r.count("COMMIT"), 0) << k.product;
    } else {
      EXPECT_EQ(c.e.D2, 1500) << k.product;
    }
    // The rename of a type that no longer exists.
    dd_clear_error();
    r.script("UPDATE", reply(100));
    ddsql011(9, "gone");
    EXPECT_EQ(c.e.err == 0, k.ok) << k.product;
    if (!k.ok) {
      EXPECT_EQ(c.e.D2, 1100) << k.product;
    }
    EXPECT_EQ(d.sqlca.sqlcode, 0);
    EXPECT_EQ(d.begin_work, 0);
  }
}

TEST_F(Link, TransactionsByDialect) {
  struct Case {
    const char *product;
    const char *commit;  // what a commit without an open transaction sends
    const char *begin;
  } cases[] = {{"DB2/2 1.0", "COMMIT", ""}, {"INFORMIX-OnLine", "", ""}, {"SQLBase", "COMMIT", "BEGIN WORK"},
               {"Microsoft_SQL_Server", "", "DUMP TRANSACTION demo WITH TRUNCATE_ONLY"}};
  c.user_id = "u";
  c.data_source = "s";
  for (const auto &k : cases) {
    dd_db_reset();
    Recorder r(k.product);
    open(r);
    ddupx_commit();
    EXPECT_EQ(r.sent.empty() ? "" : r.sent[0], std::string(k.commit)) << k.product;
    r.sent.clear();
    ddupx_begwork();
    EXPECT_EQ(r.sent.empty() ? "" : r.sent[0], std::string(k.begin)) << k.product;
    EXPECT_EQ(d.begin_work, 1);
    ddupx_begwork();  // once only
    EXPECT_LE(r.sent.size(), 1u);
  }
}

TEST_F(Link, FailedCommitIsADatabaseError) {
  Recorder r;
  open(r);
  r.script("COMMIT", reply(-911));
  ddsql014(1, 1, 2);
  EXPECT_EQ(c.e.err, 1);
  EXPECT_EQ(c.e.D1, -911);
  EXPECT_EQ(c.e.D2, 9100);
  EXPECT_EQ(r.sent.back(), "ROLLBACK");
  EXPECT_EQ(d.sqlca.sqlcode, 0);
  EXPECT_EQ(d.begin_work, 0);
}

TEST_F(Link, DatabaseErrorItemAndFailedCalls) {
  Recorder r;
  open(r);
  // The item goes only into an error reply, with the text of the last
  // statement that did not end with 0: a FETCH at the end keeps 100, a later
  // failure replaces it.
  r.script("FETCH", reply(100));
  int16_t state = 0;
  int32_t a = 0, b = 0;
  ddsql016(state, a, b);
  EXPECT_EQ(d.db_error, "Database Error: 100 ");
  EXPECT_EQ(r.statItem("DatabaseError"), "<none>");
  r.script("INSERT", reply(-204));
  ddsql017(1, 2);
  EXPECT_EQ(r.statItem("DatabaseError"), "<none>");
  ddcomm_put_result(2);
  EXPECT_EQ(r.statItem("DatabaseError"), "Database Error: -204  rejected");
  EXPECT_EQ(c.e.D1, -204);
  EXPECT_EQ(c.e.D2, 1700);

  // A failed call: sqlcode 301, no new item; the log shows "!retc" (an
  // empty text when the reply has none).
  const std::string log = std::string(std::getenv("VEQ_RUNDIR") ? std::getenv("VEQ_RUNDIR") : "/tmp") +
                          "/repos_link_" + std::to_string(getpid()) + ".log";
  std::remove(log.c_str());
  ddos_open_log(DD_LOG_ALL, log.c_str());
  c.log_now = true;
  r.stat.clear();
  ddupx_reply f = callFailed(3);
  f.has_retc = true;
  f.retc = "cursor open";
  r.script("DELETE", f);
  r.script("UPDATE", callFailed(-2));
  ddsql018(1);
  EXPECT_EQ(c.e.D1, 301);
  ddsql034(*c.current);
  EXPECT_EQ(c.e.D1, 301);
  EXPECT_EQ(r.statItem("DatabaseError"), "<none>");
  ddos_close_log();
  std::ifstream in(log);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_NE(s.str().find("      !retc : cursor open\n"), std::string::npos) << s.str();
  EXPECT_NE(s.str().find("      !retc : \n"), std::string::npos) << s.str();
}

TEST_F(Link, SqlServerTriesFiveTimes) {
  c.user_id = "u";
  c.data_source = "s";
  Recorder r("Microsoft_SQL_Server");
  open(r);
  r.script("DELETE FROM tyt", callFailed(-2), 4);
  ddsql018(3);
  EXPECT_EQ(c.e.err, 0) << dd_component();
  EXPECT_EQ(r.count("DELETE FROM tyt"), 5);
  r.sent.clear();
  r.script("DELETE FROM tyt", callFailed(-5), 5);
  ddsql018(3);
  EXPECT_EQ(r.count("DELETE FROM tyt"), 5);
  EXPECT_EQ(c.e.D1, 301);
  EXPECT_EQ(c.e.D2, 1800);
}

TEST_F(Link, OdbcConnect) {
  c.sql_kind = "ODBC_Ansi";
  Recorder r("x");
  ddsql001("demo");
  // Without a user id: error 3 with 4200, and nothing goes to the server
  // after the identification.
  EXPECT_EQ(c.e.err, 3);
  EXPECT_EQ(c.e.D2, 4200);
  EXPECT_EQ(r.sent, std::vector<std::string>{"DAZAVO"});
  ddcomm_put_result(2);
  EXPECT_EQ(r.statItem("DatabaseError"), "Database Error: User Id or Data Source missing!");
  dd_clear_error();
  c.user_id = "usr";
  c.data_source = "ds";
  ddsql001("demo");
  EXPECT_EQ(c.e.err, 0) << dd_component();
  EXPECT_EQ(r.sent.back(), "CONNECT usr USING ds");
  EXPECT_EQ(d.dbs_open, 1);
  // The table check: a failed select leaves the tables unknown, no error.
  r.script("SELECT MAX(attr_id)", reply(-204));
  ddsql043();
  EXPECT_EQ(d.dbs_created, 0);
  EXPECT_EQ(c.e.err, 0);
  ddsql043();
  EXPECT_EQ(d.dbs_created, 1);
}

// One command through the command loop; the result kinds it reported.
std::vector<int> &kinds() {
  static std::vector<int> k;
  return k;
}
int oneCommand(int code) {
  static bool given = false;
  if (code != 2) return 0;
  if (given) return given = false, 2;
  given = true;
  return 0;
}
void noteKind(int kind) { kinds().push_back(kind); }

TEST_F(Link, OdbcAdmitsWithoutAnOpenDictionary) {
  c.sql_kind = "ODBC_Ansi";
  c.not_open = true;
  Recorder r("x");
  ddsql000();
  r.sent.clear();
  for (int i = 0; i < 4; ++i) r.script("SELECT count(*) INTO cnt", reply(0, {{"cnt", "+0"}}));
  c.param_hook = oneCommand;
  c.result_hook = noteKind;
  c.command = "dict_info";
  kinds().clear();
  ddse_execute();
  EXPECT_EQ(c.e.err, 0) << dd_component();
  EXPECT_EQ(kinds(), (std::vector<int>{4, 0}));
  EXPECT_EQ(r.sent.front(), "SELECT count(*) INTO cnt FROM typ");
  // Any other kind checks the open requirement.
  c.sql_kind.clear();
  kinds().clear();
  ddse_execute();
  EXPECT_EQ(c.e.err, 201);
  EXPECT_EQ(kinds(), std::vector<int>{2});
}

TEST_F(Link, NewSessionNumbersAvoidTheNumbersOfOtherProcesses) {
  Recorder r;
  open(r);
  d.dbs_created = 1;
  d.clean_sess = 0;
  // Another process holds numbers up to 4, and takes 5 between this
  // process's look and its insert: the session takes 6, and the other
  // process's row is never updated.
  r.script("SELECT max(sess_id) INTO cnt FROM veqrepos.sess", reply(0, {{"cnt", "+4"}}));
  r.script("INSERT INTO veqrepos.sess", reply(-239));
  r.script("SELECT max(sess_id) INTO cnt FROM veqrepos.sess", reply(0, {{"cnt", "+5"}}));
  c.templ.node = "node1";
  c.templ.pid = 4242;
  ddse_activate();
  ASSERT_EQ(c.e.err, 0) << dd_component();
  EXPECT_EQ(c.current->number, 6);
  EXPECT_EQ(r.count("UPDATE veqrepos.sess"), 0);
  ASSERT_EQ(r.count("INSERT INTO veqrepos.sess ( sess_id, node_name, st_time, obje_id, ol_time, dl_time, user_id, "
                    "oper_id ) VALUES ( 6, 'node1', "),
            1);
  // The clean-up before spares rows that started since the host's boot.
  EXPECT_TRUE(r.sentInOrder({"DELETE FROM veqrepos.sess WHERE node_name = 'node1' AND st_time < " +
                                 std::to_string(ddos_boot_time()).substr(0, 6),
                             "SELECT max(sess_id)", "INSERT INTO veqrepos.sess", "SELECT max(sess_id)",
                             "INSERT INTO veqrepos.sess"}));
  EXPECT_GT(ddos_boot_time(), 0);
  EXPECT_LE(ddos_boot_time(), ddos_get_time());
  // A number not taken elsewhere: the failed insert updates the row.
  r.sent.clear();
  r.script("INSERT INTO veqrepos.sess", reply(-1));
  r.script("SELECT max(sess_id) INTO cnt FROM veqrepos.sess", reply(0, {{"cnt", "+6"}}));
  c.templ.pid = 4343;
  ddse_activate();
  EXPECT_EQ(c.current->number, 7);
  EXPECT_EQ(r.count("UPDATE veqrepos.sess SET"), 1);
  // The table's numbers were read before the process's first row only:
  // this session start looks at them after the refused insert alone.
  EXPECT_EQ(r.count("SELECT max(sess_id)"), 1);
}

TEST_F(Link, SessionRows) {
  Recorder r;
  open(r);
  // The node's rows are cleaned once per process.
  ddsql040(*c.current);
  ddsql040(*c.current);
  EXPECT_EQ(r.count("DELETE FROM veqrepos.sess WHERE node_name = 'node1'"), 1);
  // A user id of one blank reads back empty.
  r.script("FETCH cursor001", reply(0, {{"sess_id", "+3"},
                                        {"node_name", "n2"},
                                        {"st_time", "+100"},
                                        {"obje_id", "+0"},
                                        {"ol_time", "+0"},
                                        {"dl_time", "+5"},
                                        {"user_id", " "},
                                        {"oper_id", "op"}}));
  ddse_rec row;
  int16_t state = 0;
  ddsql032(state, row, 0);
  ASSERT_EQ(c.e.err, 0) << dd_component();
  EXPECT_EQ(row.number, 3);
  EXPECT_EQ(row.node, "n2");
  EXPECT_EQ(row.name, "");
  EXPECT_EQ(row.sl_text, "op");
  EXPECT_EQ(row.dl_time, 5);
  // Texts from requests are quoted literals.
  r.sent.clear();
  c.current->name = "x' OR '1'='1";
  ddsql034(*c.current);
  EXPECT_NE(r.sent[0].find("user_id = 'x'' OR ''1''=''1'"), std::string::npos) << r.sent[0];
}

TEST_F(Link, TypeDeleteThroughTheCursor) {
  Recorder r;
  open(r);
  r.script("FETCH cursor001", reply(0, {{"type_id", "+4"}, {"obje_id", "+10"}}));
  r.script("FETCH cursor001", reply(0, {{"type_id", "+4"}, {"obje_id", "+11"}}));
  r.script("FETCH cursor001", reply(100));
  ddsql012(4);
  ASSERT_EQ(c.e.err, 0) << dd_component();
  EXPECT_TRUE(r.sentInOrder({"DELETE FROM veqrepos.typ WHERE type_id = 4", "DELETE FROM veqrepos.tyt WHERE otype = 4",
                             "DELETE FROM veqrepos.tyt WHERE stype = 4", "DELETE FROM veqrepos.tat WHERE type_id = 4",
                             "DECLARE cursor001 CURSOR FOR SELECT type_id, obje_id FROM veqrepos.obj WHERE type_id = 4 "
                             "FOR UPDATE OF obje_id, type_id, obje_name",
                             "OPEN cursor001", "FETCH cursor001", "DELETE FROM veqrepos.rel WHERE obje_id = 10",
                             "DELETE FROM veqrepos.rem WHERE obje_id = 10", "DELETE FROM veqrepos.rel WHERE subj_id = 10",
                             "DELETE FROM veqrepos.rem WHERE subj_id = 10", "DELETE FROM veqrepos.ovl WHERE obje_id = 10",
                             "DELETE FROM veqrepos.obj WHERE CURRENT OF cursor001", "FETCH cursor001",
                             "DELETE FROM veqrepos.ovl WHERE obje_id = 11", "FETCH cursor001", "CLOSE cursor001",
                             "COMMIT", "DROP TABLE veqrepos.o4", "COMMIT"}));
}

TEST_F(Link, StatisticsSkipRowsOfUnknownTypes) {
  Recorder r;
  open(r);
  std::vector<ddty_stat> e(2);
  e[0].type_id = 1;
  e[1].type_id = 2;
  r.script("FETCH cursor022$", reply(0, {{"type_id", "+1"}, {"obje_id", "+5"}}));
  r.script("FETCH cursor022$", reply(0, {{"type_id", "+9"}, {"obje_id", "+6"}}));  // no entry
  r.script("FETCH cursor022$", reply(0, {{"type_id", "+2"}, {"obje_id", "+7"}}));
  r.script("FETCH cursor022$", reply(100));
  r.script("FETCH cursor022down", reply(0, {{"type_id", "+2"}, {"obje_id", "+7"}}));
  r.script("FETCH cursor022down", reply(100));
  r.script("FETCH cursor022up", reply(0, {{"type_id", "+1"}, {"subj_id", "+5"}}));
  r.script("FETCH cursor022up", reply(100));
  ddsql022obj(e);
  ASSERT_EQ(c.e.err, 0) << dd_component();
  EXPECT_EQ(e[0].objects, 1);
  EXPECT_EQ(e[1].objects, 1);
  EXPECT_EQ(e[1].rel_from, 1);
  EXPECT_EQ(e[0].rel_to, 1);
}

}  // namespace
