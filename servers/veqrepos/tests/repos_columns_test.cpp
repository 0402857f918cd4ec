// Attributes, types, type relations and their columns against a recording
// SQL server in the test's own process: the statements each dialect gets,
// what a command that changes nothing sends (nothing), and what bad input
// leaves behind (nothing, in memory or in the database).
#include <gtest/gtest.h>

#include <ctime>

#include "repos_recorder.h"
#include "veq/bind.h"

using rtest::Recorder;
using rtest::reply;

namespace {

struct Out {
  int err = 0, U = 0;
  std::vector<std::string> results;
};

class Columns : public ::testing::Test {
 protected:
  void SetUp() override { rtest::serverContext(); }
  void TearDown() override { dd_reset(); }
  // Identifies the dialect of the recorder's product; nothing recorded.
  void dialect(Recorder &r) {
    dd_db_reset();
    ddsql000();
    ASSERT_EQ(c.e.err, 0) << dd_component();
    r.sent.clear();
  }
  // Runs a command's serving function with the parameters given.
  Out run(void (*fn)(), const std::vector<std::string> &params) {
    dd_clear_error();
    ddst_free();
    ddst_init();
    for (const auto &p : params) ddst_push(p);
    ddst_mreturn();
    fn();
    Out o{c.e.err, c.e.U, {}};
    while (const char *t = ddst_get_result()) o.results.push_back(t);
    return o;
  }
  // Metadata in memory, as loaded: attributes and types with their ids.
  ddat_rec &attr(int32_t id, const std::string &name, const std::string &datatype) {
    return rtest::memAttr(id, name, datatype);
  }
  ddty_rec &type(int32_t id, const std::string &name) {
    ddty_rec t;
    t.id = id;
    t.name = name;
    std::list<ddty_rec>::iterator at;
    ddty_name_lookup(name, at);
    return *c.types.insert(at, t);
  }
  static ddat_rec parsed(int32_t id, const std::string &datatype) {
    ddat_rec a;
    a.id = id;
    a.datatype = datatype;
    ddda_chk_attr(a);
    return a;
  }
  // The statements sent, without the commits.
  static std::vector<std::string> stmts(const Recorder &r) {
    std::vector<std::string> out;
    for (const auto &s : r.sent)
      if (s != "COMMIT" && s != "ROLLBACK") out.push_back(s);
    return out;
  }
  dd_context &c = dd_ctx();
};

TEST_F(Columns, AddAndDropByDialect) {
  // The request's time: 17 December 2026, 12:34:56 local time. Its day
  // as a date value: 36 years of 372 days, 11 months of 31 days and 16
  // days, in seconds, plus 1.
  std::tm tm{};
  tm.tm_year = 126;
  tm.tm_mon = 11;
  tm.tm_mday = 17;
  tm.tm_hour = 12;
  tm.tm_min = 34;
  tm.tm_sec = 56;
  tm.tm_isdst = -1;
  const long day = ((36L * 372 + 11 * 31 + 16) * 86400) + 1;
  struct Case {
    const char *product;
    const char *datatype;
    std::vector<std::string> add, drop;
  } cases[] = {
      {"DB2/2 1.0", "char(10)", {"ALTER TABLE veqrepos.o5 ADD a9 varchar(10)"}, {"ALTER TABLE veqrepos.o5 DROP COLUMN a9"}},
      {"INFORMIX-OnLine", "char(10)", {"ALTER TABLE o5 ADD ( a9 char(10) )"}, {"ALTER TABLE o5 DROP (a9)"}},
      {"Microsoft_SQL_Server", "char(10)", {"ALTER TABLE o5 ADD a9 varchar(10) NULL"}, {}},
      {"Microsoft_SQL_Server", "numeric(4)", {"ALTER TABLE o5 ADD a9 int NULL"}, {}},
      {"SQLBase 5", "boolean", {"ALTER TABLE o5 ADD a9 varchar(1)"}, {"ALTER TABLE o5 DROP a9"}},
      {"Vbx 2", "numeric(16)", {"ALTER TABLE o5 ADD a9 integer"}, {"ALTER TABLE o5 DROP a9"}},
      {"Anything", "stamp(Y-M-D)", {"ALTER TABLE o5 ADD a9 integer"}, {"ALTER TABLE o5 DROP a9"}},
      // Sixteen digits need 64 bits; dates keep 32.
      {"DB2/2 1.0", "numeric(16)", {"ALTER TABLE veqrepos.o5 ADD a9 bigint"}, {"ALTER TABLE veqrepos.o5 DROP COLUMN a9"}},
      {"DB2/2 1.0", "stamp(Y-M-D)", {"ALTER TABLE veqrepos.o5 ADD a9 integer"}, {"ALTER TABLE veqrepos.o5 DROP COLUMN a9"}},
      // A modify date is set to the request's day in every object.
      {"DB2/2 1.0",
       "modify(Y-M-D h:m)",
       {"ALTER TABLE veqrepos.o5 ADD a9 integer", "UPDATE veqrepos.o5 SET a9 = " + std::to_string(day)},
       {"ALTER TABLE veqrepos.o5 DROP COLUMN a9"}},
      // Lines have no column: their rows go, no table changes.
      {"DB2/2 1.0",
       "char(40)[3]",
       {},
       {"DELETE FROM veqrepos.ovl WHERE obje_id IN ( SELECT obje_id FROM veqrepos.o5 ) AND attr_id = 9 AND seq > 0"}},
      {"INFORMIX-OnLine",
       "char(40)[3]",
       {},
       {"DELETE FROM ovl WHERE obje_id IN ( SELECT obje_id FROM o5 ) AND attr_id = 9 AND seq > 0"}},
  };
  for (const auto &k : cases) {
    Recorder r(k.product);
    c.sql_kind = std::string(k.product) == "Anything" ? "ODBC_Ansi" : "";
    dialect(r);
    c.cmd_time = static_cast<int32_t>(std::mktime(&tm));
    const ddat_rec a = parsed(9, k.datatype);
    ddsql019(5, a);
    EXPECT_EQ(c.e.err, 0) << dd_component();
    EXPECT_EQ(stmts(r), k.add) << k.product << " " << k.datatype;
    if (k.drop.empty()) continue;
    r.sent.clear();
    ddsql020(5, a);
    EXPECT_EQ(c.e.err, 0) << dd_component();
    EXPECT_EQ(stmts(r), k.drop) << k.product << " " << k.datatype;
  }
  // A failing ALTER reports its step.
  Recorder r;
  dialect(r);
  r.script("ALTER TABLE", reply(-612));
  ddsql019(5, parsed(9, "char(10)"));
  EXPECT_EQ(c.e.err, 1);
  EXPECT_EQ(c.e.D1, -612);
  EXPECT_EQ(c.e.D2, 1900);
}

// The catalogue rows of o5 that the SQL Server rebuild reads: obje_id and
// the columns given.
void catalogue(Recorder &r, const std::vector<std::pair<std::string, std::string>> &cols) {
  r.script("FETCH c99", reply(0, {{"col", "obje_id"}, {"typ", "int"}, {"length", "+4"}}));
  for (const auto &[name, typ] : cols)
    r.script("FETCH c99", reply(0, {{"col", name}, {"typ", typ}, {"length", "+10"}}));
  r.script("FETCH c99", reply(100));
}

TEST_F(Columns, SqlServerRebuildsTheTable) {
  Recorder r("Microsoft_SQL_Server");
  dialect(r);
  // char(10) to char(20): the column becomes "attr" through a rebuild,
  // the new column is added, the values move, and "attr" goes through a
  // second rebuild.
  catalogue(r, {{"a9", "varchar"}});
  r.script("FETCH cursor030", reply(0, {{"obje_id", "+10"}, {"attr", "it's"}}));
  r.script("FETCH cursor030", reply(100));
  catalogue(r, {{"attr", "varchar"}, {"a9", "varchar"}});
  ddsql031(5, parsed(9, "char(10)"), parsed(9, "char(20)"));
  ASSERT_EQ(c.e.err, 0) << dd_component();
  EXPECT_TRUE(r.sentInOrder({
      "DECLARE c99 CURSOR FOR SELECT c.name, t.name, c.length INTO col, typ, length FROM sysobjects o, systypes t, "
      "syscolumns c WHERE t.usertype=c.usertype AND c.id=o.id AND o.name LIKE 'o5'",
      "DROP TABLE tmptb",
      "CREATE TABLE tmptb ( obje_id  int  ,attr  varchar(10)   )",
      "INSERT INTO tmptb SELECT obje_id  ,a9   FROM o5",
      "DROP TABLE o5",
      "CREATE TABLE o5 ( obje_id  int  ,attr  varchar(10)   )",
      "INSERT INTO o5 SELECT * FROM tmptb",
      "DROP TABLE tmptb",
      "ALTER TABLE o5 ADD a9 varchar(20) NULL",
      "DECLARE cursor030 CURSOR FOR SELECT obje_id, attr FROM o5",
      "UPDATE o5 SET a9 = 'it''s' WHERE obje_id = 10",
      "CREATE TABLE tmptb ( obje_id  int  ,a9  varchar(10)   )",
      "INSERT INTO tmptb SELECT obje_id  ,a9   FROM o5",
      "DROP TABLE o5",
      "CREATE TABLE o5 ( obje_id  int  ,a9  varchar(10)   )",
      "INSERT INTO o5 SELECT * FROM tmptb",
      "DROP TABLE tmptb",
  })) << ::testing::PrintToString(r.sent);
}

TEST_F(Columns, VbxCopiesTheOldValuesRowByRow) {
  Recorder r("Vbx 2");
  dialect(r);
  // A column "attr" left by an earlier change: the first ADD fails.
  r.script("ALTER TABLE o5 ADD attr", reply(-612));
  r.script("FETCH cursor031", reply(0, {{"obje_id", "+10"}, {"attr", "12"}}));
  r.script("FETCH cursor031", reply(0, {{"obje_id", "+11"}, {"attr", "x'); DROP TABLE obj; --"}}));
  r.script("FETCH cursor031", reply(0, {{"obje_id", "+12"}, {"attr", ""}}));
  r.script("FETCH cursor031", reply(100));
  r.script("FETCH cursor030", reply(0, {{"obje_id", "+10"}, {"attr", "12"}}));
  r.script("FETCH cursor030", reply(0, {{"obje_id", "+11"}, {"attr", "x'); DROP TABLE obj; --"}}));
  r.script("FETCH cursor030", reply(0, {{"obje_id", "+12"}, {"attr", ""}}));
  r.script("FETCH cursor030", reply(100));
  ddsql031(5, parsed(9, "char(10)"), parsed(9, "numeric(4)"));
  ASSERT_EQ(c.e.err, 0) << dd_component();
  const std::vector<std::string> want = {
      "ALTER TABLE o5 ADD attr varchar(10)",
      "ALTER TABLE o5 DROP attr",
      "ALTER TABLE o5 ADD attr varchar(10)",
      "DECLARE cursor031 CURSOR FOR SELECT obje_id, a9 INTO obje_id, attr FROM o5",
      "OPEN cursor031",
      "FETCH cursor031",
      "FETCH cursor031",
      "FETCH cursor031",
      "FETCH cursor031",
      "CLOSE cursor031",
      "UPDATE o5 SET attr = '12' WHERE obje_id = 10",
      "UPDATE o5 SET attr = 'x''); DROP TABLE obj; --' WHERE obje_id = 11",
      "UPDATE o5 SET attr = null WHERE obje_id = 12",
      "ALTER TABLE o5 DROP a9",
      "ALTER TABLE o5 ADD a9 integer",
      "DECLARE cursor030 CURSOR FOR SELECT obje_id, attr FROM o5",
      "OPEN cursor030",
      "FETCH cursor030",
      "FETCH cursor030",
      "FETCH cursor030",
      "FETCH cursor030",
      "CLOSE cursor030",
      // Converted numbers go in as they stand; a text that is no number
      // converts to 0; an empty value leaves null.
      "UPDATE o5 SET a9 = 12 WHERE obje_id = 10",
      "UPDATE o5 SET a9 = 0 WHERE obje_id = 11",
      "ALTER TABLE o5 DROP attr",
  };
  EXPECT_EQ(stmts(r), want);
}

TEST_F(Columns, NativeRenameAndDropOnDb2) {
  Recorder r;
  dialect(r);
  // An "attr" left by an earlier change makes the first rename fail.
  r.script("ALTER TABLE veqrepos.o5 RENAME COLUMN a9 TO attr", reply(-612));
  r.script("FETCH cursor030", reply(0, {{"obje_id", "+10"}, {"attr", "+1234"}}));
  r.script("FETCH cursor030", reply(100));
  ddsql031(5, parsed(9, "numeric(6)"), parsed(9, "numeric(2)"));
  ASSERT_EQ(c.e.err, 0) << dd_component();
  EXPECT_TRUE(r.sentInOrder({"ALTER TABLE veqrepos.o5 RENAME COLUMN a9 TO attr", "ALTER TABLE veqrepos.o5 DROP COLUMN attr",
                             "ALTER TABLE veqrepos.o5 RENAME COLUMN a9 TO attr", "ALTER TABLE veqrepos.o5 ADD a9 bigint",
                             "UPDATE veqrepos.o5 SET a9 = 34 WHERE obje_id = 10",
                             "ALTER TABLE veqrepos.o5 DROP COLUMN attr"}))
      << ::testing::PrintToString(r.sent);
  EXPECT_EQ(r.count("CREATE TABLE"), 0);
  // A rename that fails again: its step in D2.
  Recorder again;
  again.script("ALTER TABLE veqrepos.o5 RENAME", reply(-205), 2);
  ddsql031(5, parsed(9, "numeric(6)"), parsed(9, "numeric(2)"));
  EXPECT_EQ(c.e.err, 1);
  EXPECT_EQ(c.e.D2, 3150);
}

TEST_F(Columns, CommandsThatChangeNothingSendNothing) {
  Recorder r;
  dialect(r);
  c.meta_loaded = true;
  r.script("SELECT attr_max", reply(0, {{"attr_max", "+1"}}));
  // A name only: char(12) with an empty option.
  ASSERT_EQ(run(ddat_put, {"a"}).err, 0) << dd_component();
  EXPECT_TRUE(r.sentInOrder(
      {"INSERT INTO veqrepos.att ( attr_id, attr_name, datatype, attr_opt ) VALUES ( 1, 'a', 'char(12)', '' )"}));
  EXPECT_EQ(run(ddat_get, {}).results, (std::vector<std::string>{"a", "char(12)", ""}));
  r.sent.clear();
  EXPECT_EQ(run(ddat_put, {"a", "char(12)", ""}).err, 0);
  EXPECT_EQ(run(ddat_put, {"a", "", ""}).err, 0);
  EXPECT_TRUE(r.sent.empty()) << ::testing::PrintToString(r.sent);
  // Only the option changes: the row, no column.
  EXPECT_EQ(run(ddat_put, {"a", "char(12)", "key"}).err, 0);
  EXPECT_EQ(stmts(r), (std::vector<std::string>{"UPDATE veqrepos.att SET attr_name = 'a', datatype  = 'char(12)', "
                                                "attr_opt  = 'key' WHERE attr_id = 1"}));

  r.script("SELECT type_max", reply(0, {{"type_max", "+1"}}));
  r.script("SELECT type_max", reply(0, {{"type_max", "+2"}}));
  ASSERT_EQ(run(ddty_put, {"doc"}).err, 0);
  ASSERT_EQ(run(ddty_put, {"app"}).err, 0);
  r.sent.clear();
  EXPECT_EQ(run(ddty_put, {"doc"}).err, 0);
  EXPECT_TRUE(r.sent.empty());
  ASSERT_EQ(run(ddtr_put, {"doc", "app"}).err, 0);
  EXPECT_EQ(stmts(r), (std::vector<std::string>{"DELETE FROM veqrepos.tyt WHERE otype = 1 ",
                                                "INSERT INTO veqrepos.tyt ( otype, stype ) VALUES ( 1, 2 )"}));
  r.sent.clear();
  EXPECT_EQ(run(ddtr_put, {"doc", "app"}).err, 0);
  EXPECT_TRUE(r.sent.empty());
  ASSERT_EQ(run(ddta_put, {"doc", "a"}).err, 0);
  r.sent.clear();
  EXPECT_EQ(run(ddta_put, {"doc", "a"}).err, 0);
  EXPECT_TRUE(r.sent.empty());
}

TEST_F(Columns, DistanceCountsSteps) {
  // a -> b -> c, and d <-> e.
  ddty_rec &a = type(1, "a"), &b = type(2, "b"), &cc = type(3, "c"), &d = type(4, "d"), &e = type(5, "e");
  a.trel.push_back({&b});
  b.trel.push_back({&cc});
  d.trel.push_back({&e});
  e.trel.push_back({&d});
  struct Case {
    const ddty_rec *from, *to;
    int n;
    bool reached;
  } cases[] = {
      {&a, &b, 1, true}, {&a, &cc, 1, false}, {&a, &cc, 2, true}, {&a, &b, 0, false}, {&b, &a, 5, false},
      {&d, &d, 1, false}, {&d, &d, 2, true},  {&d, &e, 30000, true}, {&a, &d, 30000, false},
  };
  for (const auto &k : cases)
    EXPECT_EQ(ddtr_distance(k.from->trel, *k.to, k.n), k.reached) << k.from->name << " " << k.to->name << " " << k.n;
}

TEST_F(Columns, BadInputChangesNothing) {
  Recorder r;
  dialect(r);
  c.meta_loaded = true;
  attr(1, "a", "char(10)");
  type(1, "t");
  const std::string long33(33, 'x'), opt33(33, 'o');
  struct Case {
    void (*fn)();
    std::vector<std::string> params;
    int err, U;
  } cases[] = {
      {ddat_put, {}, 236, 1400},
      {ddat_put, {long33}, 150, 1401},
      {ddat_put, {"|a"}, 150, 1401},
      {ddat_put, {""}, 150, 1401},
      {ddat_put, {"b", "char(10)", opt33}, 151, 1402},
      {ddat_put, {"b", "numeric(17)"}, 136, 1403},
      {ddat_put, {"b", "char(0)"}, 137, 1403},
      {ddat_put, {"b", "char(10)[0]"}, 138, 1403},
      {ddat_put, {"b", "text"}, 139, 1403},
      {ddat_put, {"b", "modify()"}, 155, 1403},
      {ddat_put, {"a", "bogus"}, 139, 1404},
      {ddat_remove, {}, 236, 1500},
      {ddat_remove, {"zz"}, 204, 1501},
      {ddat_rename, {}, 236, 1600},
      {ddat_rename, {"a"}, 236, 1601},
      {ddat_rename, {"a", "|x"}, 150, 1602},
      {ddat_rename, {"a", long33}, 150, 1602},
      {ddat_rename, {"a", "a"}, 211, 1603},
      {ddat_rename, {"zz", "q"}, 204, 1604},
      {ddat_usage, {}, 236, 1700},
      {ddat_usage, {"zz"}, 204, 1701},
      {ddat_verify, {}, 236, 1800},
      {ddat_verify, {"a"}, 245, 1801},
      {ddat_verify, {"zz", "1"}, 204, 1802},
      {ddat_verify, {"a", std::string(11, 'v')}, 140, 1803},
      {ddat_verify_search, {}, 236, 1900},
      {ddat_verify_search, {"a"}, 244, 1901},
      {ddat_verify_search, {"a", "="}, 245, 1902},
      {ddat_verify_search, {"|name", "nosuch", "x"}, 142, 1903},
      {ddat_verify_search, {"zz", "=", "1"}, 204, 1904},
      {ddat_verify_search, {"a", "nosuch", "1"}, 142, 1905},
      {ddty_put, {}, 212, 2300},
      {ddty_put, {long33}, 150, 2300},
      {ddty_remove, {}, 212, 2400},
      {ddty_remove, {"zz"}, 222, 2401},
      {ddty_rename, {}, 212, 2500},
      {ddty_rename, {"t"}, 212, 2501},
      {ddty_rename, {"t", long33}, 150, 2501},
      {ddty_rename, {"t", "t"}, 223, 2502},
      {ddty_rename, {"zz", "q"}, 222, 2503},
      {ddty_usage, {}, 212, 2600},
      {ddty_usage, {"zz"}, 222, 2601},
      {ddty_usage, {"t"}, 249, 2602},
      {ddty_usage, {"t", "-1"}, 144, 2603},
      {ddty_usage, {"t", "one"}, 144, 2603},
      {ddty_usage, {"t", "1"}, 250, 2604},
      {ddty_usage, {"t", "1", "-2"}, 145, 2605},
      {ddty_usage, {"t", "0", "0"}, 146, 2606},
      {ddta_get, {}, 212, 3100},
      {ddta_get, {"zz"}, 222, 3101},
      {ddta_put, {}, 212, 3500},
      {ddta_put, {"t"}, 212, 3501},
      {ddta_put, {"zz", "a"}, 222, 3502},
      {ddta_put, {"t", "a", "over", "a"}, 118, 3503},
      {ddta_put, {"t", "a", "before"}, 212, 3504},
      {ddta_put, {"t", "a", "after", "a"}, 225, 3505},
      {ddta_put, {"t", "a", "before", "q"}, 226, 3506},
      {ddta_put, {"t", "zz"}, 204, 3507},
      {ddta_put_all, {}, 212, 3550},
      {ddta_put_all, {"t"}, 212, 3551},
      {ddta_put_all, {"t", "-1"}, 124, 3552},
      {ddta_put_all, {"t", "x"}, 124, 3552},
      {ddta_put_all, {"t", "2", "a"}, 212, 3553},
      {ddta_put_all, {"t", "1", "zz"}, 204, 3554},
      {ddta_put_all, {"zz", "0"}, 222, 3556},
      {ddta_remove, {}, 212, 3600},
      {ddta_remove, {"t"}, 212, 3601},
      {ddta_remove, {"zz", "a"}, 222, 3602},
      {ddta_remove, {"t", "a"}, 204, 3603},
      {ddtr_get, {}, 212, 4200},
      {ddtr_get, {"zz"}, 222, 4201},
      {ddtr_put, {}, 212, 4400},
      {ddtr_put, {"t"}, 212, 4401},
      {ddtr_put, {"zz", "t"}, 222, 4402},
      {ddtr_put, {"t", "zz"}, 222, 4403},
      {ddtr_put_all, {}, 212, 4550},
      {ddtr_put_all, {"t"}, 212, 4551},
      {ddtr_put_all, {"t", "-1"}, 124, 4552},
      {ddtr_put_all, {"t", "1"}, 212, 4553},
      {ddtr_put_all, {"t", "1", "zz"}, 222, 4554},
      {ddtr_put_all, {"zz", "0"}, 222, 4556},
      {ddtr_remove, {}, 212, 4500},
      {ddtr_remove, {"t"}, 212, 4501},
      {ddtr_remove, {"zz", "t"}, 222, 4502},
      {ddtr_remove, {"t", "t"}, 222, 4503},
  };
  for (const auto &k : cases) {
    const Out o = run(k.fn, k.params);
    std::string what;
    for (const auto &p : k.params) what += p + " ";
    EXPECT_EQ(o.err, k.err) << what;
    EXPECT_EQ(o.U, k.U) << what;
  }
  // Memory and database as before.
  EXPECT_TRUE(r.sent.empty()) << ::testing::PrintToString(r.sent);
  ASSERT_EQ(c.attributes.size(), 1u);
  EXPECT_EQ(c.attributes.front().name, "a");
  EXPECT_EQ(c.attributes.front().datatype, "char(10)");
  EXPECT_EQ(c.attributes.front().option, "");
  ASSERT_EQ(c.types.size(), 1u);
  EXPECT_EQ(c.types.front().name, "t");
  EXPECT_TRUE(c.types.front().tatt.empty());
  EXPECT_TRUE(c.types.front().trel.empty());
}

}  // namespace
