// The trace log and the message file of veqsql.
#include <signal.h>

#include "sql_fixture.h"

using namespace sqltest;

namespace {

class SqlTrace : public SqlTest {
 protected:
  void SetUp() override {}
  std::string log(const std::string &name = "logs/dazavo00.log") { return readFile(srv_->base() + "/" + name); }
  // Stops the server with SIGTERM, as the ambassador does, and waits for
  // its end.
  void stopServer() {
    for (pid_t p : srv_->tam().servers()) kill(p, SIGTERM);
    for (int i = 0; i < 500 && !srv_->tam().servers().empty(); ++i) usleep(10000);
  }
};

std::size_t count(const std::string &text, const std::string &what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_P(SqlTrace, LevelTwoRecordsRequestsOnly) {
  start({{"-vv", "-llogs/dazavolong"}});
  ok("create table x (a int)");
  sql("select nosuch from x");
  sql("close never");
  ok("insert into x values (1)");
  ok("connect someone identified by S3cret using t");
  const std::string t = log();
  EXPECT_EQ(t.rfind(" DAZAVO - LOG FILE initiated at: ", 0), 0u);
  EXPECT_NE(t.find("\nDAZAVO process identifier: "), std::string::npos);
  // The first request filled the reserved caller lines.
  EXPECT_NE(t.find("\nCaller process identifier: " + std::to_string(getpid())), std::string::npos);
  EXPECT_NE(t.find("\nCaller at node: "), std::string::npos);
  EXPECT_EQ(t.find("Number of radaze paramaters"), std::string::npos);
  EXPECT_NE(t.find("\nSQL-statement received by DAZAVO: create table x (a int) \n"), std::string::npos);
  // The manager's own text of the failure.
  EXPECT_NE(t.find(std::string("\nError message from DAZAVO: ") +
                   on("no such column: nosuch", "column \"nosuch\" does not exist") +
                   "\n\nReturn from DAZAVO: #-> sqlcode -206   \n"),
            std::string::npos);
  EXPECT_NE(t.find("\nError message from DAZAVO: The cursor is not open.\n\nReturn from DAZAVO: #-> upscode +6   \n"),
            std::string::npos);
  EXPECT_NE(t.find("\nReturn from DAZAVO: #-> sqlcode +0   #-> sqlerrd 0 0 1 0 0 0   \n"), std::string::npos);
  // The password never shows.
  EXPECT_EQ(t.find("S3cret"), std::string::npos);
  EXPECT_NE(t.find("connect someone identified by ******** using t"), std::string::npos);
  // No database calls at level 2.
  EXPECT_EQ(t.find("Issued"), std::string::npos);
  EXPECT_EQ(t.find("==== End of DAZAVO Initialization"), std::string::npos);
}

TEST_P(SqlTrace, LevelFourShowsDatabaseCalls) {
  start({{"-vvvv", "-llogs/lvl4"}});
  ok("create table h (a int)");
  ok("insert into h values (:.v)", {{{"v", "1"}}});
  ok("declare c1 cursor with hold for select a from h");
  ok("declare c2 cursor with hold for select a from h where a > 0");
  ok("declare c3 cursor for select a from h");
  ok("open c2");
  EXPECT_EQ(sql("select a into x from h where a = :.v", {{{"v", "1"}}}).val("x"), "+1");
  ok("commit");
  stopServer();
  const std::string t = log("logs/lvl400.log");
  EXPECT_NE(t.find("\nNumber of radaze paramaters: 3\n\n   p0=veqsql:\n\n   p1=-vvvv:\n\n   p2=-llogs/lvl4:\n"),
            std::string::npos);
  EXPECT_NE(t.find("\n==== End of DAZAVO Initialization ====\n"), std::string::npos);
  EXPECT_NE(t.find("\nIssued routine call to DB: sqlestrd(t, 'S', &sqlca)\n"), std::string::npos);
  EXPECT_NE(t.find("\nIssued statement to DB: EXEC SQL EXECUTE IMMEDIATE :hv_sql_stmt\n\n   Where 'hv_sql_stmt' is: "
                   "create table h (a int)\n"),
            std::string::npos);
  EXPECT_NE(t.find("\nIssued statement to DB: EXEC SQL PREPARE stmt FROM :hv_sql_stmt\n\n   Where 'hv_sql_stmt' is: "
                   "insert into h values (?  )\n"),
            std::string::npos);
  EXPECT_NE(t.find("\nIssued statement to DB: EXEC SQL PREPARE hdec0 INTO :*sqldap FROM :hv_select_stmt\n\n"
                   "   Where 'hv_select_stmt' is: select a from h\n"),
            std::string::npos);
  EXPECT_NE(t.find("EXEC SQL PREPARE hdec1 INTO :*sqldap FROM :hv_select_stmt\n\n   Where 'hv_select_stmt' is: select a "
                   "from h where a > 0\n"),
            std::string::npos);
  EXPECT_NE(t.find("EXEC SQL PREPARE dec0 INTO"), std::string::npos);
  EXPECT_NE(t.find("\nIssued statement to DB: EXEC SQL OPEN hcurs1\n"), std::string::npos);
  // The single select prepares, opens, fetches and closes its own cursor.
  const std::size_t sel = t.find("EXEC SQL PREPARE sel_stmt INTO :*sqldap FROM :hv_select_stmt\n\n   Where "
                                 "'hv_select_stmt' is: select a from h where a = ?  \n");
  ASSERT_NE(sel, std::string::npos);
  const std::size_t open = t.find("EXEC SQL OPEN sel_cur USING DESCRIPTOR :*sqldap\n", sel);
  const std::size_t fetch = t.find("EXEC SQL FETCH sel_cur USING DESCRIPTOR :*sqldap\n", open);
  const std::size_t close = t.find("EXEC SQL CLOSE sel_cur\n", fetch);
  EXPECT_NE(close, std::string::npos);
  EXPECT_NE(t.find("\nIssued statement to DB: EXEC SQL COMMIT WORK\n\nReturn from DB: #-> sqlcode +0   \n"),
            std::string::npos);
  EXPECT_NE(t.find("\n==== Start of DAZAVO Termination ====\n"), std::string::npos);
  EXPECT_NE(t.find("\nIssued routine call to DB: sqlestpd(&sqlca)\n"), std::string::npos);
  EXPECT_EQ(t.substr(t.size() - 29), "\n==== DAZAVO Terminated ====\n");
}

TEST_P(SqlTrace, LogNamesAndModes) {
  // A base name without directory: the private run directory, mode 0600;
  // a second server with the same name takes the next number.
  char base[8];
  std::snprintf(base, sizeof base, "q%05d", static_cast<int>(getpid() % 100000));
  start({{"-vv", std::string("-l") + base + "xyz"}, {},
         std::string("veqsql2 : fn=veqsql : us=multi : du=permanent : p1=-vv : p2=-l") + base + "\n"});
  ok("dazavo");
  EXPECT_EQ(sql("dazavo", {}, "", "veqsql2").sr, 0);
  const std::string first = tamtest::runDir() + "/" + base + "00.log";
  const std::string second = tamtest::runDir() + "/" + base + "01.log";
  struct stat st{};
  ASSERT_EQ(stat(first.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(readFile(first).find("dazavo"), std::string::npos);
  EXPECT_NE(readFile(second).find("dazavo"), std::string::npos);
  srv_.reset();
  std::remove(first.c_str());
  std::remove(second.c_str());

  // No log can be made: the first request that succeeds reports 62 once,
  // with the communication area.
  srv_.reset();
  srv_ = std::make_unique<SqlServer>(GetParam(), ServerSetup{{"-vv", "-lnodir/sub/x"}});
  Reply r = sql("dazavo");
  EXPECT_EQ(r.sr, 62);
  EXPECT_EQ(r.sqlcode(), "+0");
  EXPECT_EQ(sql("dazavo").sr, 0);

  // A link in the log's place is not followed: the next name is taken.
  start({{"-vv", "-llogs/link"}, {}, "", [](const std::string &dir) {
           ASSERT_EQ(::symlink((dir + "/target").c_str(), (dir + "/logs/link00.log").c_str()), 0);
         }});
  ok("dazavo");
  EXPECT_EQ(::access((srv_->base() + "/target").c_str(), F_OK), -1);
  EXPECT_NE(log("logs/link01.log").find("dazavo"), std::string::npos);
}

TEST_P(SqlTrace, WrapAround) {
  start({{"-vv", "-c1", "-llogs/wrap"}});
  for (int i = 0; i < 40; ++i) ok("create table w" + std::to_string(i) + " (a int)");
  const std::string t = log("logs/wrap00.log");
  EXPECT_LE(t.size(), 1024u + 200);
  const std::size_t head = t.find("\n==== End of Trace Header ====\n");
  ASSERT_NE(head, std::string::npos);
  // The header's wrap line shows how often the log wrapped; entries carry
  // their line numbers.
  const std::size_t wrap = t.rfind("\nWrap around no: ", head);
  ASSERT_NE(wrap, std::string::npos);
  EXPECT_GT(std::atoi(t.c_str() + wrap + 17), 1);
  EXPECT_NE(t.find("SQL-statement received by DAZAVO: create table w39 (a int)"), std::string::npos);
  EXPECT_EQ(t.find("create table w0 (a int)"), std::string::npos);
  EXPECT_EQ(count(t, "DAZAVO - LOG FILE initiated"), 1u);
}

TEST_P(SqlTrace, MessageFile) {
  const std::string text =
      "# comment\n"
      "#  6 : a comment, not the text\n"
      "  6 : text six  \n"
      "no colon here\n"
      "0: zero is no number\n"
      "x1y00: hundred\r\n"
      "5: " +
      std::string(1200, 'f') +
      "\n"
      "2: the last line has no line end";
  start({{"", "n", "msgs.mes"}, {}, "", [&](const std::string &dir) { std::ofstream(dir + "/msgs.mes") << text; }});
  ok("create table m (a int)");
  EXPECT_EQ(sql("close never").at("ups_errm"), "text six");
  EXPECT_EQ(sql("select a from m").sqlerrm(), "hundred");
  EXPECT_EQ(sql("select a from").at("ups_errm"), "the last line has no line end");
  EXPECT_EQ(sql("open never").at("ups_errm"), "** 7 **");
  // A line longer than 999 characters is read in pieces: its first piece
  // is the message.
  for (int i = 0; i < 29; ++i) ok("declare c" + std::to_string(i) + " cursor for select a from m");
  ok("declare c29 cursor for select a from m");
  EXPECT_EQ(sql("close nosuch").at("ups_errm"), "f" + std::string(995, 'f'));
  // Without a message file every text is the code.
  start({{"", "n", "missing.mes"}});
  EXPECT_EQ(sql("close never").at("ups_errm"), "** 6 **");
  EXPECT_EQ(sql("dazavo").sr, 0);
}

SQL_BACKENDS(SqlTrace);

}  // namespace
