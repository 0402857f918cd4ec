// The dictionary end to end: a real ambassador starts veqrepos for the
// dictionary "demo" and veqsql on the back end of the case (SQLite in a
// private folder, PostgreSQL on the test run's cluster). The test is a
// client of veqrepos, a forked child process can be a second one, and the
// back end's own client (sqlite3, psql) looks at the tables.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <set>

#include "../../veqsql/tests/sql_fixture.h"
#include "dd.h"

namespace rdict {

using namespace sqltest;


struct RReply {
  int sr = 0;
  std::map<std::string, std::string> retd, stat;
  std::string r(const std::string &k) const { return at(retd, k); }
  std::string s(const std::string &k) const { return at(stat, k); }
  static std::string at(const std::map<std::string, std::string> &m, const std::string &k) {
    auto it = m.find(k);
    return it == m.end() ? "<none>" : it->second;
  }
};

inline std::map<std::string, std::string> items(const char *buffer) { return upxtest::fieldMap(buffer); }

// Sends the parameters set so far to "demo" and reads its reply.
inline RReply exchange() {
  RReply r;
  r.sr = upx_exch("demo");
  r.retd = items("retd");
  r.stat = items("stat");
  return r;
}

// A request to "demo": p1 the command, then texts; a parameter given as
// "{name=value,...}" is a buffer of named texts.
inline RReply repos(const std::vector<std::string> &texts) {
  int i = 1;
  for (const auto &t : texts) {
    if (t.size() > 1 && t.front() == '{' && t.back() == '}') {
      std::string body = t.substr(1, t.size() - 2);
      std::stringstream in(body);
      for (std::string kv; std::getline(in, kv, ',');) {
        const auto eq = kv.find('=');
        upx_pfld(i, kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str());
      }
    } else {
      upx_pstr(i, t.c_str());
    }
    ++i;
  }
  return exchange();
}

// A second client: a child process that sends the requests it is given
// and answers with the return code and "component".
class Child {
 public:
  Child() {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      ::close(down[1]);
      ::close(up[0]);
      FILE *in = fdopen(down[0], "r");
      FILE *out = fdopen(up[1], "w");
      char line[4096];
      while (std::fgets(line, sizeof line, in)) {
        std::string l(line);
        if (!l.empty() && l.back() == '\n') l.pop_back();
        std::vector<std::string> texts;
        std::stringstream s(l);
        for (std::string t; std::getline(s, t, '\x1f');) texts.push_back(t);
        const RReply r = repos(texts);
        std::string retd;
        // Line feeds of the items travel as \x1d.
        for (const auto &[k, v] : r.retd) retd += "\x1e" + k + "=" + v;
        std::replace(retd.begin(), retd.end(), '\n', '\x1d');
        std::fprintf(out, "%d %s%s\n", r.sr, r.s("component").c_str(), retd.c_str());
        std::fflush(out);
      }
      upx_end();
      _exit(0);
    }
    ::close(down[0]);
    ::close(up[1]);
    to_ = fdopen(down[1], "w");
    from_ = fdopen(up[0], "r");
  }
  ~Child() {
    if (to_) std::fclose(to_);
    if (from_) std::fclose(from_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  // "sr component"; the reply's "retd" items are kept for r().
  std::string ask(const std::vector<std::string> &texts) {
    std::string l;
    for (const auto &t : texts) l += (l.empty() ? "" : "\x1f") + t;
    std::fprintf(to_, "%s\n", l.c_str());
    std::fflush(to_);
    retd_.clear();
    std::string a;
    for (char b[4096]; std::fgets(b, sizeof b, from_);) {
      a += b;
      if (a.back() == '\n') break;
    }
    if (a.empty()) return "<gone>";
    if (a.back() == '\n') a.pop_back();
    std::stringstream items(a);
    std::getline(items, a, '\x1e');
    for (std::string kv; std::getline(items, kv, '\x1e');) {
      const auto eq = kv.find('=');
      std::replace(kv.begin(), kv.end(), '\x1d', '\n');
      retd_[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    return a;
  }
  // An item of the last reply's "retd".
  std::string r(const std::string &k) const { return RReply::at(retd_, k); }

 private:
  pid_t pid_ = -1;
  FILE *to_ = nullptr, *from_ = nullptr;
  std::map<std::string, std::string> retd_;
};

class Dict : public ::testing::TestWithParam<std::string> {
 protected:
  // "multi": one veqrepos process serves every client; "single": each
  // client has a veqrepos process of its own.
  virtual std::string usage() const { return "multi"; }
  void SetUp() override {
    // The installation folder of this case: the message file, the
    // repository's own command files and the files clients name.
    root_ = tamtest::runDir() + "/repos_root_" + tamtest::caseName() + "_" + std::to_string(getpid());
    std::system(("rm -rf '" + root_ + "' && mkdir -p '" + root_ + "/repos/mess' '" + root_ + "/repos/ddcmd' '" +
                 root_ + "/repos/files' && cp '" + std::string(VEQ_STAGE_DIR) + "/repos/mess/hvd.mes' '" + root_ +
                 "/repos/mess/'")
                    .c_str());
    ServerSetup s;
    s.extraCap = "demo : fn=veqrepos : us=" + usage() + " : as=all : du=permanent\n";
    s.env = {{"VEQROOT", root_}};
    srv_ = std::make_unique<SqlServer>(GetParam(), s);
    ASSERT_TRUE(srv_->ok());
    setenv("VEQ_DCTIMEOUT", ",30", 1);
  }
  void TearDown() override { srv_.reset(); }
  std::string files() const { return root_ + "/repos/files"; }
  // What the back end's own client shows of the dictionary's tables.
  std::string tool(const std::string &sqlText) const {
    // A statement that waits for a lock fails after a while rather than
    // hanging the run.
    if (srv_->pg()) return psql(srv_->dbName("demo"), "set lock_timeout = '10s'; " + sqlText);
    return shell("sqlite3 " + srv_->dbdir() + "/demo/veqrepos.db " + quoteShell(sqlText) + " 2>&1");
  }
  std::string table(const std::string &t) const { return srv_->pg() ? "veqrepos." + t : t; }
  // Tables with their columns and types, and the indexes with their columns,
  // one line each, in the same words on both back ends.
  std::set<std::string> schema() const {
    std::set<std::string> out;
    std::string cols, idx;
    if (srv_->pg()) {
      cols = tool(
          "select table_name || ' ' || column_name || ' ' || case when data_type = 'character varying' then 'varchar(' "
          "|| character_maximum_length || ')' when data_type = 'integer' then 'int' else data_type end from "
          "information_schema.columns where table_schema = 'veqrepos'");
      idx = tool(
          "select i.relname || ' ' || t.relname || ' ' || case when x.indisunique then 'unique' else 'plain' end || ' ' "
          "|| array_to_string(array(select a.attname from unnest(x.indkey) with ordinality k(n, o) join pg_attribute a "
          "on a.attrelid = t.oid and a.attnum = k.n order by k.o), ',') from pg_index x join pg_class i on i.oid = "
          "x.indexrelid join pg_class t on t.oid = x.indrelid join pg_namespace s on s.oid = t.relnamespace where "
          "s.nspname = 'veqrepos'");
    } else {
      cols = tool(
          "select m.name || ' ' || p.name || ' ' || lower(p.type) from sqlite_master m, pragma_table_info(m.name) p "
          "where m.type = 'table'");
      idx = tool(
          "select l.name || ' ' || m.name || ' ' || case when l.\"unique\" then 'unique' else 'plain' end || ' ' || "
          "(select group_concat(name, ',') from (select name from pragma_index_info(l.name) order by seqno)) from "
          "sqlite_master m, pragma_index_list(m.name) l where m.type = 'table'");
    }
    std::stringstream a(cols + idx);
    for (std::string l; std::getline(a, l);)
      if (!l.empty()) out.insert(l);
    return out;
  }
  // A request that must succeed.
  RReply ok(const std::vector<std::string> &request) {
    RReply r = repos(request);
    EXPECT_EQ(r.sr, 0) << request[0] << " " << (request.size() > 1 ? request[1] : "") << ": " << r.s("component")
                       << " " << r.s("DatabaseError");
    return r;
  }
  // Statements of the back end's own client on the dictionary's tables: '%'
  // stands for the tables' schema.
  std::string sql(std::string text) {
    for (std::size_t at; (at = text.find('%')) != std::string::npos;) text.replace(at, 1, srv_->pg() ? "veqrepos." : "");
    return tool(text);
  }
  void attr(const std::string &name, const std::string &datatype) {
    ok({"attr_put", "{attr_name=" + name + ",datatype=" + datatype + ",attr_option=}"});
  }
  // The shell in its own process on the dictionary, through the same
  // ambassador, reading the commands of file `cmds`.
  std::string runShell(const std::string &cmds) {
    return shell("cd '" + srv_->base() + "' && env -u UPS_PORT VEQROOT='" + root_ + "' '" + std::string(VEQREPOS) +
                 "' demo -l1 stdout < '" + cmds + "' 2>&1");
  }
  void create() {
    ASSERT_EQ(repos({"dict_lock"}).sr, 0);
    const RReply r = repos({"dict_create"});
    ASSERT_EQ(r.sr, 0) << r.s("component") << " " << r.s("DatabaseError");
  }
  std::unique_ptr<SqlServer> srv_;
  std::string root_;
};

}  // namespace rdict
