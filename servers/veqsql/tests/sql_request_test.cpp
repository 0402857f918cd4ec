// The request protocol of veqsql: parameters, settings, result names, the
// reply's communication area and the server's own errors.
#include "sql_fixture.h"

using namespace sqltest;

namespace {

class SqlRequest : public SqlTest {};

TEST_P(SqlRequest, StatementParameterAndSettingsAreChecked) {
  ok("create table r (a int)");
  ok("insert into r values (1)");
  struct Case {
    Fields settings;
    int sr;
  } cases[] = {
      {{{"max", "0"}}, 47},          {{{"max", "007"}}, 47},       {{{"max", "100001"}}, 47},
      {{{"max", "12x"}}, 47},        {{{"fetch_size", "-3"}}, 48}, {{{"fetch_size", "0"}}, 48},
      {{{"max", "+20"}}, 0},         {{{"max", "100000"}}, 0},     {{{"fetch_size", ""}}, 0},
  };
  for (const Case &c : cases) {
    Reply r = sql("select a from r", {c.settings});
    EXPECT_EQ(r.sr, c.sr) << c.settings[0].first << "=" << c.settings[0].second;
    if (c.sr) {
      // Raised before the statement runs: the message stays empty and
      // "ups_errm" is the only status item.
      EXPECT_EQ(r.statList, std::vector<std::string>{"ups_errm="});
    } else {
      EXPECT_EQ(r.sqlcode(), "+0");
    }
  }

  // A lone buffer after the function name, or no statement at all.
  upx_pfld(1, "x", "y");
  EXPECT_EQ(upx_exch("veqsql"), 14);
  EXPECT_EQ(fieldList("stat"), std::vector<std::string>{"ups_errm="});
  EXPECT_EQ(upx_call("veqsql", nullptr), 14);
  EXPECT_EQ(upx_call("veqsql", "", nullptr), 14);

  // A text where a buffer of host variables belongs.
  EXPECT_EQ(sql("select a from r where a = :.x", {{}}, "res").sr, 56);

  // The server goes on serving.
  EXPECT_EQ(sql("select a from r").val("a"), "+1");
}

TEST_P(SqlRequest, ResultNamesChooseTheBufferAndItem) {
  ok("create table r (a int, b char(2))");
  ok("insert into r values (7, 'xy')");
  Reply r = sql("select a from r", {{}}, "out.val");
  EXPECT_EQ(r.sr, 0);
  EXPECT_EQ(r.named, std::vector<std::string>{"val=+7"});
  EXPECT_TRUE(r.retd.empty());

  r = sql("select a, b from r", {{}}, "out.val");
  EXPECT_EQ(r.named, (std::vector<std::string>{"a=+7", "b=xy"}));

  // With exactly three parameters a text p2 is the result name.
  upx_pstr(1, "select a from r");
  upx_pstr(2, "res");
  EXPECT_EQ(upx_exch("veqsql"), 0);
  EXPECT_EQ(fieldList("res"), std::vector<std::string>{"a=+7"});

  // "stat" puts the data ahead of the sixteen items, in order, signed.
  r = sql("select a, b from r", {{}}, "stat");
  ASSERT_EQ(r.statList.size(), 18u);
  EXPECT_EQ(r.statList[0], "a=+7");
  EXPECT_EQ(r.statList[1], "b=xy");
  const char *names[] = {"sqlcode",  "sqlerrm",  "sqlerrd0", "sqlerrd1", "sqlerrd2", "sqlerrd3",
                         "sqlerrd4", "sqlerrd5", "sqlwarn0", "sqlwarn1", "sqlwarn2", "sqlwarn3",
                         "sqlwarn4", "sqlwarn5", "sqlwarn6", "sqlwarn7"};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(r.statList[2 + i].substr(0, r.statList[2 + i].find('=')), names[i]);
  EXPECT_EQ(r.at("sqlcode"), "+0");
  EXPECT_EQ(r.at("sqlerrd0"), "+0");
  EXPECT_EQ(r.at("sqlwarn0"), " ");

  // A name ending in '.' is refused before the statement runs.
  r = sql("select a from r", {{}}, "out.");
  EXPECT_EQ(r.sr, 25);
  EXPECT_EQ(r.statList, std::vector<std::string>{"ups_errm="});
}

TEST_P(SqlRequest, RejectedStatementIsNoServerError) {
  const Reply r = sql("select x from nowhere");
  EXPECT_EQ(r.sr, 0);
  EXPECT_EQ(r.sqlcode(), "-204");
  EXPECT_NE(r.sqlerrm().find("nowhere"), std::string::npos) << r.sqlerrm();
  EXPECT_EQ(r.at("ups_errm"), "<none>");
  EXPECT_EQ(r.statList.size(), 16u);
}

TEST_P(SqlRequest, ServerErrorsCarryTheirMessage) {
  // The message file's text travels in "ups_errm"; a code the file lacks
  // reads "** n **".
  Reply r = sql("close never");
  EXPECT_EQ(r.sr, 6);
  EXPECT_EQ(r.at("ups_errm"), "The cursor is not open.");
  r = sql("select a from");
  EXPECT_EQ(r.sr, 2);
  EXPECT_EQ(r.at("ups_errm"), "The statement does not parse, or a name or into-list in it is not valid.");
}

TEST_P(SqlRequest, ProductAnswer) {
  for (const char *stmt : {"DAZAVO", "dazavo", "getswrel"}) {
    const Reply r = sql(stmt);
    EXPECT_EQ(r.sr, 0) << stmt;
    EXPECT_EQ(r.val("dazavo"), "DB2/2 1.0") << stmt;
    EXPECT_EQ(r.val("dazavo_rel").rfind("Family:      VEQ\nProduct:     VEQ\nPlatform:    Linux\n", 0), 0u)
        << r.val("dazavo_rel");
  }
  EXPECT_EQ(sql("dazavo now").sr, 2);
  // "dazavo_dbm" names the manager the statements run on, with the release
  // its own client reports.
  std::string release = srv().tool("t", pg() ? "show server_version" : "select sqlite_version()");
  release.erase(std::min(release.find_first_of(" \n"), release.size()));
  ASSERT_FALSE(release.empty());
  EXPECT_EQ(sql("dazavo").val("dazavo_dbm"), on("SQLite ", "PostgreSQL ") + release);
}

SQL_BACKENDS(SqlRequest);

}  // namespace
