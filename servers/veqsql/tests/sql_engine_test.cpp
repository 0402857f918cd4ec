// The statement engine: statement kinds, host variables and buffers,
// cursors and their lifetimes, positioned statements, units of work.
#include "sql_fixture.h"

using namespace sqltest;

namespace {

class SqlEngine : public SqlTest {
 protected:
  // Table s with rows (1,'a',10) .. (n, letter, n*10).
  void rows(int n) {
    ok("create table s (k int, c char(1), v int)");
    for (int i = 1; i <= n; ++i)
      ok("insert into s values (" + std::to_string(i) + ", '" + std::string(1, static_cast<char>('a' + i - 1)) +
         "', " + std::to_string(i * 10) + ")");
  }
};

TEST_P(SqlEngine, StatementKinds) {
  // pgsql: where PostgreSQL differs by nature.
  struct Case {
    const char *stmt;
    int sr;
    const char *sqlcode;
    const char *pgsql = nullptr;
  } cases[] = {
      {"CREATE TABLE caps (A INT, B VARCHAR(10))", 0, "+0"},  // at once
      {"INSERT INTO caps VALUES (1, 'one')", 0, "+0"},
      {"grant select on caps to public", 0, "-104", "+0"},    // SQLite has no grants
      {"begin work", 0, "+0"},
      {"begin", 2, nullptr},
      {"start whatever follows", 0, "+0"},
      {"create procedure from x", 63, nullptr},
      {"execute procedure p", 63, nullptr},
      {"execute p", 2, nullptr},
      {"select 1", 2, nullptr},                               // no "from"
      {"commit work now", 2, nullptr},
      {"rollback to", 2, nullptr},
      {"rollback to savepoint \"x y\"", 2, nullptr},          // not a plain name
      {"open", 2, nullptr},
      {"fetch", 2, nullptr},
      {"fetch absolute 0 c", 2, nullptr},
      {"fetch c into", 2, nullptr},
      {"database", 2, nullptr},
      {"database t shared", 2, nullptr},
      {"insert caps values (2, 'x')", 2, nullptr},
      {"declare c cursor for select a from for update", 2, nullptr},
      {"declare c scroll cursor for select a from caps for update of a", 2, nullptr},
      {"update caps from veqbuffer", 56, nullptr},            // no buffer 1
      {"update caps from otherbuffer", 2, nullptr},
  };
  for (const Case &c : cases) {
    const Reply r = sql(c.stmt);
    EXPECT_EQ(r.sr, c.sr) << c.stmt << ": " << r.at("ups_errm");
    if (c.sqlcode) {
      EXPECT_EQ(r.sqlcode(), on(c.sqlcode, c.pgsql ? c.pgsql : c.sqlcode)) << c.stmt << ": " << r.sqlerrm();
    }
  }
  // Every first word of the table is found: alone, each is its own
  // statement kind (which wants more words, or runs), never a statement for
  // the database manager.
  for (const char *w : {"begin", "close", "connect", "create", "database", "declare", "delete", "drop", "execute",
                        "fetch", "insert", "open", "select", "undeclare", "update"})
    EXPECT_EQ(sql(w).sr, 2) << w;
  for (const char *w : {"commit", "rollback", "start", "dazavo", "getswrel"}) {
    const Reply r = sql(w);
    EXPECT_EQ(r.sr, 0) << w;
    EXPECT_EQ(r.sqlcode(), "+0") << w;
  }
  // A select in capitals.
  const Reply r = sql("SELECT A, B FROM CAPS WHERE A = 1");
  EXPECT_EQ(r.retd, (std::vector<std::string>{"a=+1", "b=one"}));
}

TEST_P(SqlEngine, SelectIntoTargetsWithHostVariables) {
  rows(3);
  Reply r = sql("select c, v into x, y from s where k = :.key", {{{"key", "2"}}});
  EXPECT_EQ(r.retd, (std::vector<std::string>{"x=b", "y=+20"}));
  // Buffer digits name later parameters.
  r = sql("select c into :x from s where k = :2.key and v > :.min", {{{"min", "5"}}, {{"key", "3"}}});
  EXPECT_EQ(r.retd, std::vector<std::string>{"x=c"});
  // "count(*) into cnt" as the repository sends it.
  r = sql("SELECT count(*) INTO cnt FROM s WHERE k <> 0");
  EXPECT_EQ(r.retd, std::vector<std::string>{"cnt=+3"});
  // No row: 100 and no data.
  r = sql("select c from s where k = 9");
  EXPECT_EQ(r.sqlcode(), "+100");
  EXPECT_EQ(r.sqlerrm(), "No row was found.");
  EXPECT_TRUE(r.retd.empty());

  struct Bad {
    const char *stmt;
    std::vector<Fields> bufs;
    int sr;
  } bad[] = {
      {"select c from s where k = :key", {{{"key", "1"}}}, 95},
      {"select c from s where k = :x2.key", {{{"key", "1"}}}, 95},
      {"select c from s where k = :3.key", {{{"key", "1"}}}, 56},
      {"select c from s where k = :.nokey", {{{"key", "1"}}}, 57},
      {"select c into x,,y from s", {}, 2},
      {"select c into , x from s", {}, 2},
      {"select c into x y from s", {}, 2},
      {"select c into : from s", {}, 2},
      {"select c, v into x from s", {}, 2},  // fewer targets than columns
  };
  for (const Bad &b : bad) {
    r = sql(b.stmt, b.bufs);
    EXPECT_EQ(r.sr, b.sr) << b.stmt;
    EXPECT_EQ(r.at("ups_errm").empty(), false) << b.stmt;
  }
  // The server serves on.
  EXPECT_EQ(sql("select c from s where k = 1").retd, std::vector<std::string>{"c=a"});
}

TEST_P(SqlEngine, TokensAndNames) {
  ok("create table q (a varchar(400))");
  // A doubled quote stays in its token; the value goes in whole.
  ok("insert into q values ('it''s')");
  EXPECT_EQ(sql("select a from q where a = 'it''s'").val("a"), "it's");
  // An unset environment variable binds a null.
  ok("insert into q values (:$VEQ_SURELY_UNSET_VARIABLE)");
  EXPECT_EQ(sql("select count(*) into n from q where a is null").val("n"), "+1");
  // A literal longer than a token still runs; a host variable after it too.
  const std::string longText(350, 'z');
  ok("insert into q values ('" + longText + "')");
  EXPECT_EQ(sql("select count(*) into n from q where a = '" + longText + "' and a = :.v", {{{"v", longText}}}).val("n"),
            "+1");
  // An unbalanced quote reaches the database manager as a syntax error.
  EXPECT_EQ(sql("insert into q values ('open)").sqlcode(), "-104");
  // A 300-character cursor or keyword word does not parse.
  EXPECT_EQ(sql("close " + std::string(300, 'c')).sr, 2);
  EXPECT_EQ(sql("select a from q where a = :." + std::string(300, 'h'), {{{"x", "y"}}}).sr, 2);
  // Names over 32 characters keep their first 32.
  const std::string longName(40, 'n');
  ok("declare " + longName + " cursor for select a from q");
  ok("open " + longName.substr(0, 32));
  EXPECT_EQ(sql("fetch " + longName.substr(0, 32) + "zzz").val("a"), "it's");
}

TEST_P(SqlEngine, CursorsAndTheirErrors) {
  rows(3);
  EXPECT_EQ(sql("close never").sr, 6);  // never declared, table not full
  EXPECT_EQ(sql("open never").sr, 7);
  EXPECT_EQ(sql("undeclare never").sr, 7);
  ok("declare c1 cursor for select k, c, v from s order by k");
  EXPECT_EQ(sql("fetch c1").sr, 6);  // declared, not open
  ok("open c1");
  // Three columns into two targets: the row is read, then refused.
  EXPECT_EQ(sql("fetch c1 into x, y").sr, 2);
  EXPECT_EQ(sql("fetch c1 into x, y, z").retd, (std::vector<std::string>{"x=+2", "y=b", "z=+20"}));
  EXPECT_EQ(sql("fetch next c1").retd, (std::vector<std::string>{"k=+3", "c=c", "v=+30"}));
  Reply r = sql("fetch c1");
  EXPECT_EQ(r.sqlcode(), "+100");
  EXPECT_TRUE(r.retd.empty());
  EXPECT_EQ(sql("declare c1 cursor for select k from s").sr, 3);  // open
  ok("close c1");
  ok("open c1");  // declared again after a close
  EXPECT_EQ(sql("fetch c1").val("k"), "+1");
  ok("undeclare c1");
  EXPECT_EQ(sql("fetch c1").sr, 6);

  // A declared select with an into-list; reopening with new host values.
  ok("declare c2 cursor for select c into letter from s where k = ?");
  ok("open c2 using :.k", {{{"k", "2"}}});
  EXPECT_EQ(sql("fetch c2").retd, std::vector<std::string>{"letter=b"});
  ok("open c2 using :.k", {{{"k", "3"}}});
  EXPECT_EQ(sql("fetch c2").retd, std::vector<std::string>{"letter=c"});
  EXPECT_EQ(sql("declare c3 cursor for select c into x,, from s").sr, 2);

  // Thirty cursors fill the table: the 31st declare is refused, and a name
  // that is not in a full table is 5.
  for (int i = 0; i < 29; ++i) ok("declare f" + std::to_string(i) + " cursor for select k from s");
  EXPECT_EQ(sql("declare f99 cursor for select k from s").sr, 4);
  EXPECT_EQ(sql("close f99").sr, 5);
  EXPECT_EQ(sql("open f99").sr, 5);
  ok("undeclare f0");
  ok("declare f99 cursor for select k from s");
}

TEST_P(SqlEngine, CursorsLiveAcrossRequestsAndClients) {
  rows(3);
  ok("declare shared cursor for select k from s order by k");
  ok("open shared");
  EXPECT_EQ(sql("fetch shared").val("k"), "+1");
  // Another client process fetches on, then this one.
  const std::string out = shell(std::string(UPXCALL) + " veqsql 'fetch shared'");
  EXPECT_NE(out.find("retd k=+2\n"), std::string::npos) << out;
  EXPECT_EQ(sql("fetch shared").val("k"), "+3");
}

TEST_P(SqlEngine, CommitKeepsHoldCursorsAndFreesTheRest) {
  rows(4);
  ok("declare h cursor with hold for select k from s order by k");
  ok("declare o cursor for select k from s order by k");
  ok("declare d cursor for select k from s");  // declared only
  ok("open h");
  ok("open o");
  EXPECT_EQ(sql("fetch h").val("k"), "+1");
  EXPECT_EQ(sql("fetch o").val("k"), "+1");
  ok("commit");
  EXPECT_EQ(sql("fetch h").val("k"), "+2");
  EXPECT_EQ(sql("fetch o").sr, 6);
  EXPECT_EQ(sql("open d").sr, 7);  // freed
  ok("insert into s values (9, 'z', 90)");
  ok("commit work");
  EXPECT_EQ(sql("fetch h").val("k"), "+3");
  // Rollback frees hold cursors too.
  ok("rollback");
  EXPECT_EQ(sql("fetch h").sr, 6);
}

TEST_P(SqlEngine, UnitOfWorkAndSavepoints) {
  rows(1);
  ok("commit");
  ok("insert into s values (2, 'b', 20)");
  ok("savepoint sp1");
  ok("insert into s values (3, 'c', 30)");
  ok("rollback to savepoint sp1");
  EXPECT_EQ(sql("select count(*) into n from s").val("n"), "+2");
  ok("rollback work");
  EXPECT_EQ(sql("select count(*) into n from s").val("n"), "+1");
  EXPECT_EQ(sql("rollback to nosuch").sqlcode(), "-1");
  // A failing statement undoes only itself; the unit goes on, and a
  // rollback still drops all of it.
  ok("create unique index ix on s (k)");
  ok("commit");
  ok("insert into s values (2, 'b', 20)");
  EXPECT_EQ(sql("insert into s values (1, 'x', 0)").sqlcode(), "-803");
  ok("insert into s values (3, 'c', 30)");
  ok("rollback");
  EXPECT_EQ(sql("select count(*) into n from s").val("n"), "+1");
  ok("insert into s values (2, 'b', 20)");
  EXPECT_EQ(sql("insert into s values (1, 'x', 0)").sqlcode(), "-803");
  // Another database is made outside the unit, which goes on as it was.
  ok("create database other");
  ok("insert into s values (3, 'c', 30)");
  ok("commit");
  EXPECT_EQ(sql("select count(*) into n from s").val("n"), "+3");
  // COMMIT RELEASE keeps the work and ends the use of the database.
  ok("insert into s values (4, 'd', 40)");
  ok("commit release");
  EXPECT_EQ(sql("select k from s").sqlcode(), "-1024");
  ok("database t");
  EXPECT_EQ(sql("select count(*) into n from s").val("n"), "+4");
  // ROLLBACK RELEASE drops it.
  ok("delete from s where k = 4");
  ok("rollback work release");
  ok("database t");
  EXPECT_EQ(sql("select count(*) into n from s").val("n"), "+4");
  ok("close database");
  EXPECT_EQ(sql("commit").sqlcode(), "-1024");
}

TEST_P(SqlEngine, PositionedStatements) {
  rows(3);
  ok("declare u cursor for select k, v from s where k >= 1 order by k for update of v");
  ok("declare r cursor for select k from s");
  ok("open u");
  ok("open r");
  EXPECT_EQ(sql("update s set v = 0 where current of u").sr, 59);  // nothing fetched yet
  EXPECT_EQ(sql("delete from s where current of r").sr, 58);        // not for update
  EXPECT_EQ(sql("delete from s where current of nosuch").sr, 6);
  EXPECT_EQ(sql("update s set v = 1 where current of u and more").sr, 2);
  EXPECT_EQ(sql("fetch u").val("k"), "+1");
  Reply r = ok("update s set v = :.v where current of u", {{{"v", "111"}}});
  EXPECT_EQ(r.at("sqlerrd2"), "+1");
  EXPECT_EQ(sql("fetch u").val("k"), "+2");
  ok("delete from s where current of u");
  // The buffer form of the positioned update.
  EXPECT_EQ(sql("fetch u").val("k"), "+3");
  ok("update s from veqbuffer where current of u", {{{"v", "333"}, {"c", "z"}}});
  EXPECT_EQ(sql("fetch u").sqlcode(), "+100");
  EXPECT_EQ(sql("delete from s where current of u").sqlcode(), "-508");  // past the last row
  r = sql("select k, c, v from s order by k");
  EXPECT_EQ(r.retd, (std::vector<std::string>{"k=+1", "c=a", "v=+111"}));
  ok("declare all cursor for select k, c, v from s order by k");
  ok("open all");
  EXPECT_EQ(sql("fetch all").val("v"), "+111");
  EXPECT_EQ(sql("fetch all").retd, (std::vector<std::string>{"k=+3", "c=z", "v=+333"}));
  EXPECT_EQ(sql("fetch all").sqlcode(), "+100");
}

TEST_P(SqlEngine, BufferStatements) {
  ok("create table b (k int, name varchar(20), note varchar(20))");
  ok("insert into b from veqbuffer2", {{}, {{"k", "1"}, {"name", "Ann"}, {"note", ""}}});
  Reply r = sql("select k, name, note from b");
  EXPECT_EQ(r.retd, (std::vector<std::string>{"k=+1", "name=Ann", "note="}));
  EXPECT_EQ(sql("select count(*) into n from b where note is null").val("n"), "+1");  // empty is null
  // Every item of the buffer is a column: "key" too, so this update fails
  // in the database, not in the server.
  r = sql("update b from veqbuffer where k = :.key", {{{"name", "Bob"}, {"key", "1"}}});
  EXPECT_EQ(r.sqlcode(), "-206");
  r = sql("update b from veqbuffer2 where k = :.key", {{{"key", "1"}}, {{"name", "Bob"}}});
  EXPECT_EQ(r.sqlcode(), "+0") << r.sqlerrm();
  EXPECT_EQ(r.at("sqlerrd2"), "+1");
  EXPECT_EQ(sql("select name from b").val("name"), "Bob");
  // The key may come from the same buffer when it is a column too.
  r = sql("update b from veqbuffer where k = :.k", {{{"k", "1"}, {"note", "n"}}});
  EXPECT_EQ(r.sqlcode(), "+0") << r.sqlerrm();
  EXPECT_EQ(sql("select note from b").val("note"), "n");
  r = sql("update b from veqbuffer2 where k = 99", {{}, {{"name", "Cy"}}});
  EXPECT_EQ(r.sqlcode(), "+100");  // no row
  // Item names that are not plain names never reach a statement.
  for (const char *bad : {"name = 'x', k", "na me", "k;drop table b", "1k", "n\"x"}) {
    r = sql("insert into b from veqbuffer", {{{bad, "1"}}});
    EXPECT_EQ(r.sr, 2) << bad;
  }
  EXPECT_EQ(sql("insert into b from veqbuffer3", {{}}).sr, 56);
  EXPECT_EQ(sql("select count(*) into n from b").val("n"), "+1");
}

TEST_P(SqlEngine, WideBuffersAndWideQueries) {
  // 300 columns: the generated insert has no length bound and names past the
  // 256th keep their names.
  std::string create = "create table w (";
  Fields f;
  for (int i = 0; i < 300; ++i) {
    create += (i ? ", c" : "c") + std::to_string(i) + " int";
    f.emplace_back("c" + std::to_string(i), std::to_string(i));
  }
  ok(create + ")");
  ok("insert into w from veqbuffer", {f});
  EXPECT_EQ(sql("select c299 from w").val("c299"), "+299");
  EXPECT_EQ(sql("select c257, c0 from w").retd, (std::vector<std::string>{"c257=+257", "c0=+0"}));
  // A query of 300 columns is refused before any fetch, naming the limit.
  Reply r = sql("select * from w");
  EXPECT_LT(std::stoi(r.sqlcode()), 0);
  EXPECT_NE(r.sqlerrm().find("255"), std::string::npos) << r.sqlerrm();
  EXPECT_TRUE(r.retd.empty());
  r = sql("declare wide cursor for select * from w");
  EXPECT_LT(std::stoi(r.sqlcode()), 0);
  EXPECT_EQ(sql("open wide").sr, 7);
}

SQL_BACKENDS(SqlEngine);

}  // namespace
