// The dictionary database end to end: a real ambassador starts veqrepos for
// the dictionary "demo" and veqsql on the back end of the case (SQLite in a
// private folder, PostgreSQL on the test run's cluster); the test is a
// client of veqrepos, a forked child process a second one, and the back
// end's own client (sqlite3, psql) looks at the tables.
#include "repos_dict_fixture.h"

using namespace sqltest;
using namespace rdict;

namespace {

TEST_P(Dict, CreateShowAndRemove) {
  create();
  const std::set<std::string> want = {
      "sess sess_id int", "sess node_name varchar(18)", "sess st_time int", "sess obje_id int", "sess ol_time int",
      "sess dl_time int", "sess user_id varchar(34)", "sess oper_id varchar(34)", "typ type_id int",
      "typ type_name varchar(32)", "att attr_id int", "att attr_name varchar(32)", "att datatype varchar(32)",
      "att attr_opt varchar(32)", "tyt otype int", "tyt stype int", "tat type_id int", "tat seq smallint",
      "tat attr_id int", "obj obje_id int", "obj type_id int", "obj obje_name varchar(128)", "ovl obje_id int",
      "ovl attr_id int", "ovl seq smallint", "ovl txt varchar(254)", "rel rema_id int", "rel obje_id int",
      "rel subj_id int", "rel remark varchar(1)", "rem rema_id int", "rem obje_id int", "rem subj_id int",
      "rem seq smallint", "rem txt varchar(128)", "max_ids attr_max int", "max_ids obje_max int",
      "max_ids rema_max int", "max_ids type_max int", "ix_sess_1 sess unique sess_id,node_name",
      "ix_sess_2 sess plain node_name", "ix_obj_1 obj unique obje_id", "ix_obj_2 obj unique type_id,obje_name",
      "ix_ovl_1 ovl unique obje_id,attr_id,seq", "ix_rel_1 rel plain obje_id", "ix_rel_2 rel plain subj_id",
      "ix_rem_1 rem plain rema_id,seq", "ix_rem_2 rem plain obje_id", "ix_rem_3 rem plain subj_id"};
  EXPECT_EQ(schema(), want);
  EXPECT_EQ(tool("select attr_max, obje_max, rema_max, type_max from " + table("max_ids")), "0|0|0|0\n");
  // The requester's session row holds the dictionary lock.
  const std::string row = tool("select sess_id, dl_time <> 0 from " + table("sess"));
  EXPECT_TRUE(row == "1|1\n" || row == "1|t\n") << row;

  // Reports.
  RReply info = repos({"dict_info", "retd"});
  ASSERT_EQ(info.sr, 0) << info.s("component");
  EXPECT_EQ(info.r("info_message"), "Dictionary contents\n0 types, 0 attributes, 0 type attributes, 0 type relations\n");
  RReply ps = repos({"dict_ps", "retd"});
  ASSERT_EQ(ps.sr, 0) << ps.s("component");
  EXPECT_NE(ps.r("ps_message").find("dictionary demo, transaction log no demo.ddu\n"), std::string::npos)
      << ps.r("ps_message");
  // The SQL the dictionary speaks, and the manager it runs on with the
  // release that manager's own client reports.
  std::string release = srv_->pg() ? psql(srv_->dbName("demo"), "show server_version") : tool("select sqlite_version()");
  release.erase(std::min(release.find_first_of(" \n"), release.size()));
  const std::string dbm = (srv_->pg() ? "PostgreSQL " : "SQLite ") + release;
  EXPECT_NE(ps.r("ps_message").find("Database: DB2/2 1.0 on " + dbm + "\n"), std::string::npos) << ps.r("ps_message");
  EXPECT_NE(ps.r("ps_message").find("Commands run: 3\n\tobject 0, meta 0, dictionary 3\n"), std::string::npos)
      << ps.r("ps_message");
  RReply who = repos({"dict_who", "retd"});
  ASSERT_EQ(who.sr, 0) << who.s("component");
  EXPECT_NE(who.r("who_message").find(" session 1 on "), std::string::npos) << who.r("who_message");
  EXPECT_NE(who.r("who_message").find("\tholds the dictionary lock since "), std::string::npos);

  // Admission against the open dictionary and the lock.
  struct Case {
    std::vector<std::string> request;
    int sr;
    const char *component;
  } cases[] = {
      {{"dict_create"}, 215, "U 6202 O 0 0 C 0 0 D 0 0"},
      {{"obje_put", "o", "{type_name=t,obje_name=o}"}, 202, "U 6205 O 0 0 C 0 0 D 0 0"},
      {{"dict_release"}, 0, "<none>"},
      {{"attr_put", "{attr_name=a,datatype=boolean,attr_option=}"}, 216, "U 6203 O 0 0 C 0 0 D 0 0"},
      {{"dict_lock"}, 0, "<none>"},
  };
  for (const auto &c : cases) {
    const RReply r = repos(c.request);
    EXPECT_EQ(r.sr, c.sr) << c.request[0];
    EXPECT_EQ(r.s("component"), c.component) << c.request[0];
  }
  const RReply rm = repos({"dict_remove"});
  ASSERT_EQ(rm.sr, 0) << rm.s("component") << rm.s("DatabaseError");
  if (srv_->pg())
    EXPECT_EQ(psql("postgres", "select count(*) from pg_database where datname = '" + srv_->dbName("demo") + "'"), "0\n");
  else
    EXPECT_NE(::access((srv_->dbdir() + "/demo").c_str(), F_OK), 0);
  // Not open any more: the lock is still this client's to give back.
  EXPECT_EQ(repos({"dict_info", "retd"}).sr, 201);
  EXPECT_EQ(repos({"dict_release"}).sr, 0);
}

TEST_P(Dict, RejectedStatementsAndCounters) {
  create();
  tool("drop table " + table("tat"));
  const RReply r = repos({"dict_info", "retd"});
  EXPECT_EQ(r.sr, 1);
  const std::string comp = r.s("component");
  EXPECT_EQ(comp.rfind("U 6000 O 0 0 C 0 0 D -", 0), 0u) << comp;
  EXPECT_EQ(comp.substr(comp.size() - 5), " 2204") << comp;
  const std::string code = comp.substr(comp.find("D ") + 2, comp.rfind(' ') - comp.find("D ") - 2);
  EXPECT_EQ(r.s("DatabaseError").rfind("Database Error: " + code + "  ", 0), 0u) << r.s("DatabaseError");
  EXPECT_GT(r.s("DatabaseError").size(), ("Database Error: " + code + "  ").size());
  // The next command works: the failed select left the unit of work
  // usable.
  const RReply ps = repos({"dict_ps", "retd"});
  ASSERT_EQ(ps.sr, 0) << ps.s("component");
  // A successful reply carries no "DatabaseError": neither the failure of
  // the request before nor the end of its own cursor read (100).
  EXPECT_EQ(ps.s("DatabaseError"), "<none>");
  const RReply who = repos({"dict_who", "retd"});
  ASSERT_EQ(who.sr, 0) << who.s("component");
  EXPECT_NE(who.r("who_message"), "<none>");
  EXPECT_EQ(who.s("DatabaseError"), "<none>");
  // Counted so far: DATABASE (the failed opens of the first two requests),
  // CREATE DATABASE and DATABASE; ten tables; ten indexes and the max_ids
  // row; the metadata load after the creation (four readers, each a
  // declare, an open and the fetch of its end); the three selects of
  // "dict_info" up to the failure; the session row's insert.
  EXPECT_NE(ps.r("ps_message").find("SQL statements: 41 (database 4, table 10, index 11)\n"
                                    "\topen 4, declare 4, other 0\n\tselect 7, insert 1, update 0, delete 0\n"),
            std::string::npos)
      << ps.r("ps_message");
}

TEST_P(Dict, SessionsAndTheLockAcrossClients) {
  Child other;
  create();
  // Two requests of one client use one session; another process gets its
  // own.
  EXPECT_EQ(repos({"dict_connect", "alice"}).sr, 0);
  EXPECT_EQ(other.ask({"dict_connect", "bob"}), "0 <none>");
  EXPECT_EQ(other.ask({"dict_connect", "alice"}), "157 U 6668 O 0 0 C 0 0 D 0 0");
  const RReply who = repos({"dict_who", "retd"});
  EXPECT_NE(who.r("who_message").find(" session alice\n"), std::string::npos) << who.r("who_message") << who.s("component");
  EXPECT_NE(who.r("who_message").find(" session bob\n"), std::string::npos) << who.r("who_message");
  // Not while another client has a session.
  EXPECT_EQ(repos({"dict_remove"}).sr, 203);
  // The lock is taken while this node's sessions only are there.
  EXPECT_EQ(other.ask({"dict_lock"}), "202 U 6205 O 0 0 C 0 0 D 0 0");
  EXPECT_EQ(repos({"dict_remove_sess", "bob"}).sr, 0);
  EXPECT_EQ(repos({"dict_remove_sess", "alice"}).s("component"), "U 6667 O 0 0 C 0 0 D 0 0");
  EXPECT_EQ(repos({"dict_release"}).sr, 0);
  // A row of another process's session that holds the lock, written while
  // this process has no session: the dictionary counts as locked.
  ASSERT_EQ(upx_close("demo"), 0);
  tool("insert into " + table("sess") + " values ( 99, 'elsewhere', 1, 0, 0, 12345, ' ', ' ' )");
  const RReply put = repos({"attr_put", "{attr_name=a,datatype=boolean,attr_option=}"});
  EXPECT_EQ(put.sr, 202);
  EXPECT_EQ(put.s("component"), "U 6204 O 0 0 C 0 0 D 0 0");
  // A session of another node keeps the lock from being taken.
  tool("update " + table("sess") + " set dl_time = 0");
  EXPECT_EQ(repos({"dict_lock"}).s("component"), "U 6700 O 0 0 C 0 0 D 0 0");
}

TEST_P(Dict, LogAndFiles) {
  Child other;
  create();
  // Every name that must be refused points into this case's own folder
  // (never at a file of the system): a file beside the files folder, and
  // a link out of it.
  const std::string outside = root_ + "/outside";
  ASSERT_EQ(::mkdir(outside.c_str(), 0700), 0);
  std::ofstream(outside + "/keep") << "kept\n";
  ASSERT_EQ(::symlink(outside.c_str(), (files() + "/link").c_str()), 0);
  ::setenv("OUTSIDE", outside.c_str(), 1);
  struct Case {
    std::vector<std::string> request;
    int sr;
    const char *component;
  } cases[] = {
      {{"dict_logstart", "3", "log"}, 147, "U 6203 O 0 0 C 0 0 D 0 0"},
      {{"dict_logstart", "1", std::string(81, 'x')}, 148, "U 6204 O 0 0 C 0 0 D 0 0"},
      {{"dict_logstart"}, 254, "U 6201 O 0 0 C 0 0 D 0 0"},
      {{"dict_logstart", "1"}, 255, "U 6202 O 0 0 C 0 0 D 0 0"},
      // Files a client names stay inside the files folder.
      // (A short absolute name of nothing: a refused name gives EACCES, a
      // name that was tried ENOENT.)
      {{"dict_logstart", "1", "/veq-no-such-folder/x.log"}, 2, "U 6205 O 13 101 C 0 0 D 0 0"},
      {{"dict_logstart", "1", "../outside/keep"}, 2, "U 6205 O 13 101 C 0 0 D 0 0"},
      {{"dict_logstart", "1", "link/keep"}, 2, "U 6205 O 13 101 C 0 0 D 0 0"},
      {{"dict_unload", "$OUTSIDE/keep"}, 2, "U 6401 O 231 106 C 0 0 D 0 0"},
      {{"dict_unload", "link/keep"}, 2, "U 6401 O 231 106 C 0 0 D 0 0"},
      {{"dict_list", outside + "/keep"}, 2, "U 6301 O 231 106 C 0 0 D 0 0"},
      {{"dict_load", "../../outside/keep"}, 2, "U 0 O 213 104 C 0 0 D 0 0"},
      {{"dict_unload"}, 212, "U 6400 O 0 0 C 0 0 D 0 0"},
      {{"dict_unload_meta"}, 212, "U 6500 O 0 0 C 0 0 D 0 0"},
      {{"dict_load"}, 212, "U 6100 O 0 0 C 0 0 D 0 0"},
      {{"dict_remove_sess"}, 262, "U 6666 O 0 0 C 0 0 D 0 0"},
      {{"dict_logstart", "1", "tx.log"}, 0, "<none>"},
      {{"nosuch"}, 123, "U 6200 O 0 0 C 0 0 D 0 0"},
  };
  for (const auto &c : cases) {
    const RReply r = repos(c.request);
    EXPECT_EQ(r.sr, c.sr) << c.request[0];
    EXPECT_EQ(r.s("component"), c.component) << c.request[0] << (c.request.size() > 1 ? " " + c.request[1] : "");
  }
  EXPECT_EQ(readFile(outside + "/keep"), "kept\n");
  EXPECT_EQ(other.ask({"dict_ps", "retd"}), "0 <none>");
  EXPECT_EQ(repos({"dict_logstop"}).sr, 0);
  const std::string log = readFile(files() + "/tx.log");
  EXPECT_NE(log.find("nosuch ;\n#\tU 6200 O 0 0 C 0 0 D 0 0 ;\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" sess_start "), std::string::npos) << log;
  EXPECT_NE(log.find(" sess_exec "), std::string::npos) << log;
  // The log is opened again below the files folder at every write: a link
  // put in its place while it runs is not followed.
  ASSERT_EQ(repos({"dict_logstart", "1", "tx2.log"}).sr, 0);
  ASSERT_EQ(::rename((files() + "/tx2.log").c_str(), (files() + "/tx2.old").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "/keep").c_str(), (files() + "/tx2.log").c_str()), 0);
  repos({"nosuch"});
  EXPECT_EQ(repos({"dict_logstop"}).sr, 0);
  EXPECT_EQ(readFile(outside + "/keep"), "kept\n");

  // Unload: a comment beginning with '@' writes no comment line.
  ASSERT_EQ(repos({"dict_unload", "u1", "{file_comment=@none}"}).sr, 0);
  EXPECT_EQ(readFile(files() + "/u1"), "dict_lock ;\ndict_release ;\n\n");
  ASSERT_EQ(repos({"dict_unload_meta", "sub/../u2", "{file_comment=made by the test}"}).sr, 2);
  ASSERT_EQ(repos({"dict_unload_meta", "u2", "{file_comment=made by the test}"}).sr, 0);
  EXPECT_EQ(readFile(files() + "/u2"), "# made by the test\ndict_lock ;\ndict_release ;\n\n");
  ASSERT_EQ(repos({"dict_list", "l1", "{file_comment=the list}"}).sr, 0);
  EXPECT_EQ(readFile(files() + "/l1"), "the list\n");

  // A replayed file: its failing commands are reported, the rest runs,
  // and the load ends with 256.
  std::ofstream(files() + "/cmds") << "nosuch ;\ndict_lock ;\ndict_release ;\ndict_logstart 3 x ;\ndict_ps ;\n";
  const RReply load = repos({"dict_load", "cmds"});
  EXPECT_EQ(load.sr, 256);
  EXPECT_EQ(load.s("component"), "U 6603 O 0 0 C 0 0 D 0 0");
  // The requester's own session and lock are as before.
  EXPECT_EQ(repos({"dict_create"}).sr, 215);
  EXPECT_EQ(repos({"dict_release"}).sr, 0);
  std::ofstream(files() + "/good") << "dict_ps ;\n";
  EXPECT_EQ(repos({"dict_lock"}).sr, 0);
  EXPECT_EQ(repos({"dict_load", "good"}).sr, 0);
  // The repository's own metadata comes from the installation folder.
  std::ofstream(root_ + "/repos/ddcmd/veqrmeta.inp") << "dict_who ;\nnosuch ;\n";
  EXPECT_EQ(repos({"dict_load", "veqrmeta.inp"}).sr, 256);
}

TEST_P(Dict, ShellCreatesAndRemoves) {
  // The shell in its own process, through the same ambassador.
  const std::string cmds = srv_->base() + "/shell.cmd";
  std::ofstream(cmds) << "dict_lock ;\ndict_create ;\ndict_info retd ;\ndict_remove ;\n";
  const std::string out = runShell(cmds);
  EXPECT_NE(out.find("0 types, 0 attributes, 0 type attributes, 0 type relations"), std::string::npos) << out;
  EXPECT_EQ(out.find("#\terror"), std::string::npos) << out;
}

// The statement functions called by the test itself, through veqsql.
TEST_P(Dict, StatementsOnTheBackEnd) {
  comOpenDll();
  dd_reset();
  dd_context &c = dd_ctx();
  c.dictionary = "demo";
  c.log_mode = DD_LOG_NO;
  c.templ.node = "testnode";
  c.templ.pid = getpid();
  ddse_activate();
  ASSERT_NE(ddsql000(), nullptr) << dd_component();
  ddsql003("demo");
  ASSERT_EQ(c.e.err, 0) << dd_component();
  dd_dbs &d = dd_db();

  // A MAX over an empty table gives an empty value (the upgrade counts it
  // as 0).
  ddupx_call("SELECT MAX(attr_id) INTO maxatt FROM veqrepos.att");
  ASSERT_NE(ddupx_gfld("retd", "maxatt"), nullptr);
  EXPECT_STREQ(ddupx_gfld("retd", "maxatt"), "");
  // The attribute reader on an empty table.
  ddat_rec a;
  int16_t state = 0;
  ddsql005(state, a);
  EXPECT_EQ(state, 2);
  EXPECT_EQ(c.e.err, 0) << dd_component();
  // An attribute and a type with their ids from max_ids.
  a.name = "size";
  a.datatype = "numeric(5)";
  ddsql006(a);
  ASSERT_EQ(c.e.err, 0) << dd_component();
  EXPECT_EQ(a.id, 1);
  int32_t type = 0;
  ddsql010(type, "it's");
  ASSERT_EQ(c.e.err, 0) << dd_component();
  EXPECT_EQ(type, 1);
  ddsql011(type, "doc");
  ASSERT_EQ(c.e.err, 0) << dd_component();
  EXPECT_EQ(tool("select type_id, type_name from " + table("typ")), "1|doc\n");
  // No row touched: a success on DB2/2 (a type without type attributes, the
  // rename of a type that is gone).
  ddsql015(7);
  ddsql011(7, "gone");
  EXPECT_EQ(c.e.err, 0) << dd_component();

  // Two objects with a value, a line, relations both ways and a comment,
  // written by the back end's own client.
  for (const char *stmt :
       {"insert into %obj values (10, 1, 'a'), (11, 1, 'b')", "insert into %o1 values (10), (11)",
        "insert into %ovl values (10, 1, 1, 'x~'), (11, 1, 1, 'y~')",
        "insert into %rel values (1, 10, 11, 'c'), (2, 11, 10, '')", "insert into %rem values (1, 10, 11, 1, 'c~')"}) {
    std::string t = stmt;
    t.replace(t.find('%'), 1, srv_->pg() ? "veqrepos." : "");
    EXPECT_EQ(tool(t), "") << t;
  }
  ddsql012(type);
  ASSERT_EQ(c.e.err, 0) << dd_component();
  for (const char *t : {"typ", "obj", "ovl", "rel", "rem"})
    EXPECT_EQ(tool("select count(*) from " + table(t)), "0\n") << t;
  EXPECT_NE(tool("select count(*) from " + table("o1")).find("o1"), std::string::npos);  // no such table

  // A rejected statement: error 1 with its code and number; afterwards
  // sqlcode and begin_work are 0.
  tool("drop table " + table("att"));
  ddupx_begwork();
  ddsql008(1);
  EXPECT_EQ(c.e.err, 1);
  EXPECT_LT(c.e.D1, 0);
  EXPECT_EQ(c.e.D2, 800);
  EXPECT_EQ(d.sqlca.sqlcode, 0);
  EXPECT_EQ(d.begin_work, 0);
  dd_clear_error();
  ddsql004("demo");
  EXPECT_EQ(c.e.err, 0) << dd_component();
  upx_end();
  dd_reset();
}

SQL_BACKENDS(Dict);

}  // namespace
