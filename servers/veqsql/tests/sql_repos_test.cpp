// The statements of the repository's DB2/2 dialect, as its SQL layer sends
// them: one statement per request, the "veqrepos." schema, cursors for
// update, an implicit unit of work that COMMIT and ROLLBACK end.
#include "sql_fixture.h"

using namespace sqltest;

namespace {

class SqlRepos : public SqlTest {
 protected:
  void SetUp() override { start({{}, {}, "veqsql2 : fn=veqsql : us=multi : du=permanent\n"}); }
};

TEST_P(SqlRepos, DictionaryStatements) {
  EXPECT_EQ(sql("DAZAVO").val("dazavo"), "DB2/2 1.0");
  // Creation: qualified tables and indexes, laid out with tabs.
  for (const char *stmt : {
           "CREATE TABLE veqrepos.typ (\ttype_id\tint,\ttype_name\tvarchar(32) )",
           "CREATE TABLE veqrepos.obj (\tobje_id\tint,\ttype_id\tint,\tobje_name\tvarchar(128) )",
           "CREATE UNIQUE INDEX ix_obj_1 ON veqrepos.obj ( obje_id )",
           "CREATE UNIQUE INDEX ix_obj_2 ON veqrepos.obj ( type_id, obje_name )",
           "CREATE TABLE veqrepos.rel ( rema_id int, obje_id int, subj_id int, remark varchar(1) )",
           "CREATE INDEX ix_rel_1 ON veqrepos.rel ( obje_id )",
           "CREATE TABLE veqrepos.max_ids ( attr_max int, obje_max int, rema_max int, type_max int )",
           "COMMIT",
           "INSERT INTO veqrepos.max_ids ( attr_max, obje_max, rema_max, type_max ) VALUES ( 0, 0, 0, 0 )",
           "COMMIT",
       })
    ok(stmt);
  // Ids come from max_ids; texts are quoted with doubled quotes.
  for (int i = 0; i < 3; ++i) {
    ok("UPDATE veqrepos.max_ids SET obje_max = obje_max + 1");
    const std::string id = sql("SELECT obje_max FROM veqrepos.max_ids").val("obje_max");
    ASSERT_EQ(id, "+" + std::to_string(i + 1));
    ok("INSERT INTO veqrepos.obj ( obje_id, type_id, obje_name) VALUES ( " + id.substr(1) + ", 5, 'O''Brien " + id +
       "' )");
  }
  ok("INSERT INTO veqrepos.obj ( obje_id, type_id, obje_name) VALUES ( 9, 6, 'other' )");
  ok("COMMIT");
  EXPECT_EQ(sql("SELECT count(*) INTO cnt FROM veqrepos.obj WHERE type_id = 5").retd,
            std::vector<std::string>{"cnt=+3"});
  EXPECT_EQ(sql("SELECT obje_name FROM veqrepos.obj WHERE obje_id = 2").val("obje_name"), "O'Brien +2");
  // A duplicate key, and an UPDATE or DELETE of no row, which the
  // repository takes as success.
  EXPECT_EQ(sql("INSERT INTO veqrepos.obj ( obje_id, type_id, obje_name) VALUES ( 1, 7, 'dup' )").sqlcode(), "-803");
  EXPECT_EQ(sql("UPDATE veqrepos.obj SET obje_name = 'x' WHERE obje_id = 77").sqlcode(), "+100");
  EXPECT_EQ(sql("DELETE FROM veqrepos.rel WHERE obje_id = 1").sqlcode(), "+100");

  // The type delete: a cursor for update over the type's objects.
  const std::string declare =
      "DECLARE cursor001 CURSOR FOR SELECT type_id, obje_id FROM veqrepos.obj WHERE type_id = 5 ORDER BY obje_id "
      "FOR UPDATE OF obje_id, type_id, obje_name";
  ok(declare);
  ok("OPEN cursor001");
  // A second DECLARE of the open cursor is refused as a server error; the
  // reader closes and declares again.
  EXPECT_EQ(sql(declare).sr, 3);
  ok("CLOSE cursor001");
  ok(declare);
  ok("OPEN cursor001");
  EXPECT_EQ(sql("FETCH cursor001").retd, (std::vector<std::string>{"type_id=+5", "obje_id=+1"}));
  EXPECT_EQ(sql("FETCH cursor001").val("obje_id"), "+2");
  Reply r = sql("DELETE FROM veqrepos.obj WHERE CURRENT OF cursor001");
  EXPECT_EQ(r.sqlcode(), "+0");
  EXPECT_EQ(r.at("sqlerrd2"), "+1");
  EXPECT_EQ(sql("FETCH cursor001").val("obje_id"), "+3");
  EXPECT_EQ(sql("FETCH cursor001").sqlcode(), "+100");
  ok("CLOSE cursor001");
  ok("COMMIT");
  r = sql("SELECT obje_id FROM veqrepos.obj ORDER BY obje_id", {{{"format", "%1:C%"}, {"fetch_size", ""}}});
  EXPECT_EQ(r.val("LIST"), " 1 3 9");

  // Object tables and their columns.
  ok("CREATE TABLE veqrepos.o5 ( obje_id int )");
  ok("CREATE UNIQUE INDEX ix_o5 ON veqrepos.o5 ( obje_id )");
  ok("ALTER TABLE veqrepos.o5 ADD a9 varchar(10)");
  ok("INSERT INTO veqrepos.o5 ( obje_id ) VALUES ( 1 )");
  ok("UPDATE veqrepos.o5 SET  a9 = 'v' WHERE obje_id = 1");
  EXPECT_EQ(sql("SELECT * FROM veqrepos.o5 WHERE obje_id = 1").retd, (std::vector<std::string>{"obje_id=+1", "a9=v"}));

  // The DB2/2 catalogue is not there: the count fails and the unit of work
  // goes on.
  r = sql("SELECT count(*) INTO count FROM sysibm.systables WHERE name = 'MAX_IDS'");
  EXPECT_EQ(r.sqlcode(), "-204");
  ok("COMMIT");
  EXPECT_EQ(sql("SELECT a9 FROM veqrepos.o5 WHERE obje_id = 1").val("a9"), "v");

  // The schema is the database's (SQLite: a file of it, which another
  // server attaches when a statement names it).
  ASSERT_EQ(sql("DATABASE t", {}, "", "veqsql2").sqlcode(), "+0");
  EXPECT_EQ(sql("SELECT count(*) INTO cnt FROM veqrepos.obj", {}, "", "veqsql2").val("cnt"), "+3");
  if (srv().pg()) {
    EXPECT_EQ(srv().tool("t", "select string_agg(tablename, ' ' order by tablename) from pg_tables where schemaname = "
                              "'veqrepos'"),
              "max_ids o5 obj rel typ\n");
    EXPECT_EQ(srv().tool("t", "select indexdef from pg_indexes where indexname = 'ix_obj_1'"),
              "CREATE UNIQUE INDEX ix_obj_1 ON veqrepos.obj USING btree (obje_id)\n");
  } else {
    EXPECT_EQ(shell("sqlite3 " + srv().dbdir() + "/t/veqrepos.db .tables"), "max_ids  o5       obj      rel      typ    \n");
    EXPECT_NE(shell("sqlite3 " + srv().dbdir() + "/t/veqrepos.db .schema").find("CREATE UNIQUE INDEX ix_obj_1 ON obj ( obje_id )"),
              std::string::npos);
  }
  // veqsql2's unit has read obj: it ends, as the repository ends each
  // command's (PostgreSQL keeps a reader's table lock until then).
  EXPECT_EQ(sql("COMMIT", {}, "", "veqsql2").sqlcode(), "+0");
  // A drop of a schema's index: SQLite finds an index of an attached schema
  // by its name alone, PostgreSQL in its table's schema only.
  EXPECT_EQ(sql("DROP INDEX ix_rel_1").sqlcode(), on("+0", "-204"));
  ok("DROP INDEX veqrepos.ix_obj_2");
  ok("CLOSE DATABASE");
}

SQL_BACKENDS(SqlRepos);

}  // namespace
