// The SQL server as its clients see it: a real ambassador (tam_fixture.h)
// starts veqsql from a private capability entry, with a private database
// directory, file directory and run directory, and the tests send requests
// through the client call library. Every database test is a parameterised
// test whose parameter names the back end (VEQ_DBBACKEND), registered once
// per back end with SQL_BACKENDS.
//
// PostgreSQL: the cluster that CTest's fixture "pgsql" starts for the run
// (scripts/pgcluster.sh) is recorded in <build>/pgsql/cluster; two CTest
// runs on one build folder share it. Each server start gets a database
// prefix of its own (VEQ_PGPREFIX), so that cases that run at once never
// meet; its databases are dropped when it ends.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tam_fixture.h"
#include "veq/upx.h"
#include "../../upx/tests/upx_list.h"

namespace sqltest {

// The back ends every database test runs on.
inline std::vector<std::string> backends() { return {"sqlite", "pgsql"}; }
inline std::string backendName(const ::testing::TestParamInfo<std::string> &info) { return info.param; }
#define SQL_BACKENDS(suite) \
  INSTANTIATE_TEST_SUITE_P(Backends, suite, ::testing::ValuesIn(sqltest::backends()), sqltest::backendName)

using Fields = std::vector<std::pair<std::string, std::string>>;

// One request: the statement, buffers p2, p3, ... and the result name as
// last parameter.
struct Request {
  std::string stmt;
  std::vector<Fields> buffers;
  std::string result;
};

struct Reply {
  int sr = 0;
  std::vector<std::string> retd;             // "name=value" in order
  std::map<std::string, std::string> stat;
  std::vector<std::string> statList;
  std::vector<std::string> named;            // the named result buffer
  std::string sqlcode() const { return at("sqlcode"); }
  std::string sqlerrm() const { return at("sqlerrm"); }
  std::string at(const std::string &k) const {
    auto it = stat.find(k);
    return it == stat.end() ? "<none>" : it->second;
  }
  // The value of a "retd" item, "<none>" when missing.
  std::string val(const std::string &name) const {
    for (const auto &t : retd)
      if (t.compare(0, name.size() + 1, name + "=") == 0) return t.substr(name.size() + 1);
    return "<none>";
  }
};

using upxtest::fieldList;

inline std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a shell command, returns its standard output.
inline std::string shell(const std::string &cmd) {
  std::string out;
  if (FILE *p = popen(cmd.c_str(), "r")) {
    char b[4096];
    std::size_t n;
    while ((n = std::fread(b, 1, sizeof b, p)) > 0) out.append(b, n);
    pclose(p);
  }
  return out;
}

inline std::string quoteShell(const std::string &s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The seed of a test of random inputs: VEQ_TEST_SEED, else a new one,
// printed so that a failing run can be repeated.
inline unsigned testSeed() {
  const char *given = std::getenv("VEQ_TEST_SEED");
  const unsigned seed = given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
  std::cout << "seed " << seed << " (VEQ_TEST_SEED=" << seed << " repeats it)\n";
  return seed;
}

// A random source whose seed is printed (VEQ_TEST_SEED repeats it).
struct Seeded {
  unsigned seed = testSeed();
  std::mt19937 rng{seed};
  int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
};

// Where the test run's PostgreSQL cluster is recorded.
inline std::string pgRecord() { return std::string(VEQ_STAGE_DIR) + "/../pgsql/cluster"; }

// The directory of the test run's PostgreSQL cluster (its socket's
// directory), empty when none is recorded.
inline std::string pgCluster() {
  std::string d = readFile(pgRecord());
  while (!d.empty() && (d.back() == '\n' || d.back() == ' ')) d.pop_back();
  return d;
}

// psql on a database of the test run's cluster; rows as "a|b\n".
inline std::string psql(const std::string &db, const std::string &sql) {
  return shell("PGHOST=" + quoteShell(pgCluster()) + " PGUSER=veq psql -X -q -A -t -F '|' -d " + quoteShell(db) +
               " -c " + quoteShell(sql) + " 2>&1");
}

// A psql session that holds a lock on a table of database `db` from its
// start until it is destroyed. On a temporary table of a server's session,
// it holds up the end of that session on the database manager (which drops
// the table as it ends) after the server has closed the connection.
class PgLockHeld {
 public:
  PgLockHeld(const std::string &db, const std::string &table) {
    const std::string host = pgCluster();
    const std::vector<std::string> args = {"psql", "-X", "-q", "-A", "-t", "-h", host, "-U", "veq", "-d", db};
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]), ::close(in[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
    if (pid_ < 0) return;
    // A psql that could not start fails the check below instead of ending
    // the test with a broken pipe.
    signal(SIGPIPE, SIG_IGN);
    send("BEGIN; LOCK TABLE " + table + " IN ACCESS SHARE MODE; SELECT 'held';\n");
    // Its answer comes once the lock is granted.
    char b[256];
    ssize_t n;
    while (said_.find("held\n") == std::string::npos && (n = ::read(out_, b, sizeof b)) != 0)
      if (n > 0) said_.append(b, static_cast<std::size_t>(n));
      else if (errno != EINTR) break;
    held_ = said_.find("held\n") != std::string::npos;
  }
  ~PgLockHeld() {
    if (pid_ > 0) {
      send("COMMIT;\n");
      ::close(in_);
      in_ = -1;
      int st = 0;
      while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
      }
    }
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
  }
  PgLockHeld(const PgLockHeld &) = delete;
  PgLockHeld &operator=(const PgLockHeld &) = delete;
  bool held() const { return held_; }
  // What psql wrote.
  const std::string &said() const { return said_; }

 private:
  void send(const std::string &text) {
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t w = ::write(in_, text.data() + at, text.size() - at);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return;
      at += static_cast<std::size_t>(w);
    }
  }
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  bool held_ = false;
  std::string said_;
};

// A private directory tree for one test case and the ambassador that runs
// veqsql with the start arguments given.
// How a server starts: its arguments, more environment for the ambassador,
// more capability lines, and what to put into its folder first.
struct ServerSetup {
  std::vector<std::string> args = {};
  std::vector<std::pair<std::string, std::string>> env = {};
  std::string extraCap = {};
  std::function<void(const std::string &base)> prepare = {};
};

class SqlServer {
 public:
  explicit SqlServer(const std::string &backend, const ServerSetup &setup = {}) {
    const auto &args = setup.args;
    const auto &env = setup.env;
    const auto &extraCap = setup.extraCap;
    static int started = 0;
    const std::string tag = std::to_string(getpid()) + "_" + std::to_string(started++);
    backend_ = backend;
    base_ = tamtest::runDir() + "/sql_" + tamtest::caseName() + "_" + tag;
    // A folder left by an earlier run of a process with the same id goes.
    std::system(("rm -rf '" + base_ + "'").c_str());
    for (const char *d : {"", "/db", "/files", "/logs"}) ::mkdir((base_ + d).c_str(), 0700);
    if (setup.prepare) setup.prepare(base_);
    // The server works in the case's folder, so that start arguments (at
    // most 59 characters each) can name files relative to it.
    std::string cap = "veqsql : fn=veqsql : us=multi : du=permanent : wd=\"" + base_ + "\"";
    for (std::size_t i = 0; i < args.size(); ++i) cap += " : p" + std::to_string(i + 1) + "=\"" + args[i] + "\"";
    cap += "\n" + extraCap;
    // Each start has server pipes of its own: a pipe left by a server that
    // was killed would hold up the first call of the next one.
    std::vector<std::pair<std::string, std::string>> e{{"VEQ_PPORT", "\\tp\\sql" + tag},
                                                        {"VEQ_DBDIR", dbdir()},
                                                        {"VEQ_DBBACKEND", backend},
                                                        {"VEQ_SQLFILES", files()},
                                                        {"VEQ_DBLOCKWAIT", "0"}};
    if (backend == "pgsql") {
      if (pgCluster().empty())
        ADD_FAILURE() << "no PostgreSQL cluster is recorded in " << pgRecord()
                      << ": CTest's fixture pgsql starts one (scripts/pgcluster.sh start <build>/pgsql)";
      // The process id keeps apart the processes that run at once. A word
      // drawn once per process keeps apart those of two runs sharing the
      // cluster (CTest runs on one build folder), should a process that
      // crashed have left databases under an id a later process gets again.
      static const std::string drawn = [] {
        std::random_device rd;
        std::string w;
        for (uint32_t v = rd(); w.size() < 6; v /= 36) w += "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36];
        return w;
      }();
      prefix_ = "v" + tag + "_" + drawn + "_";
      e.insert(e.end(), {{"PGHOST", pgCluster()}, {"PGUSER", "veq"}, {"VEQ_PGPREFIX", prefix_}});
    }
    for (const auto &kv : env) {
      bool replaced = false;
      for (auto &x : e)
        if (x.first == kv.first) x.second = kv.second, replaced = true;
      if (!replaced) e.push_back(kv);
    }
    tam_ = std::make_unique<tamtest::Tam>(cap, e);
  }
  ~SqlServer() {
    upx_end();
    tam_.reset();
    if (prefix_.empty()) return;
    // The databases of this start go with it.
    std::string drops;
    const std::string names =
        psql("postgres", "SELECT datname FROM pg_database WHERE starts_with(datname, '" + prefix_ + "')");
    std::istringstream in(names);
    for (std::string n; std::getline(in, n);)
      if (n.rfind(prefix_, 0) == 0) drops += " -c " + quoteShell("DROP DATABASE \"" + n + "\" WITH (FORCE)");
    if (!drops.empty())
      shell("PGHOST=" + quoteShell(pgCluster()) + " PGUSER=veq psql -X -q -d postgres" + drops + " 2>&1");
  }
  bool ok() const { return tam_->ok(); }
  bool pg() const { return backend_ == "pgsql"; }
  // The manager's name of database `db` of this server.
  std::string dbName(const std::string &db) const { return prefix_ + db; }
  // What the database manager's own client shows of a database: sqlite3 on
  // its main file, psql on the PostgreSQL database; rows as "a|b\n".
  std::string tool(const std::string &db, const std::string &sql) const {
    if (pg()) return psql(dbName(db), sql);
    return shell("sqlite3 " + dbdir() + "/" + db + "/main.db " + quoteShell(sql));
  }
  std::string dbdir() const { return base_ + "/db"; }
  std::string files() const { return base_ + "/files"; }
  std::string logs() const { return base_ + "/logs"; }
  const std::string &base() const { return base_; }
  tamtest::Tam &tam() { return *tam_; }

 private:
  std::string base_;
  std::string backend_;
  std::string prefix_;  // of the PostgreSQL databases, empty on SQLite
  std::unique_ptr<tamtest::Tam> tam_;
};

inline Reply call(const Request &rq, const char *server = "veqsql") {
  int index = 1;
  upx_pstr(index++, rq.stmt.c_str());
  // An empty buffer stands as an empty text: a place holder before the
  // result name.
  for (const Fields &b : rq.buffers) {
    if (b.empty()) upx_pstr(index, "");
    for (const auto &f : b) upx_pfld(index, f.first.c_str(), f.second.c_str());
    ++index;
  }
  if (!rq.result.empty()) upx_pstr(index, rq.result.c_str());
  Reply r;
  r.sr = upx_exch(server);
  r.retd = fieldList("retd");
  r.statList = fieldList("stat");
  for (const auto &t : r.statList) {
    const auto eq = t.find('=');
    r.stat[t.substr(0, eq)] = eq == std::string::npos ? "" : t.substr(eq + 1);
  }
  if (!rq.result.empty()) {
    const std::string buf = rq.result.substr(0, rq.result.find('.'));
    if (buf != "retd" && buf != "stat") r.named = fieldList(buf.c_str());
  }
  return r;
}

inline Reply sql(const std::string &stmt, const std::vector<Fields> &buffers = {}, const std::string &result = "",
                 const char *server = "veqsql") {
  return call(Request{stmt, buffers, result}, server);
}

// A parameterised case with veqsql started and a fresh database "t" in use.
class SqlTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { start(); }
  void start(const ServerSetup &setup = {}, bool withDatabase = true) {
    srv_.reset();
    srv_ = std::make_unique<SqlServer>(GetParam(), setup);
    ASSERT_TRUE(srv_->ok());
    // A server's first start may take long on a loaded machine (sanitizer
    // runs): the client waits for its pipe up to 30 seconds.
    setenv("VEQ_DCTIMEOUT", ",30", 1);
    if (!withDatabase) return;
    const Reply made = sql("create database t");
    ASSERT_EQ(made.sqlcode(), "+0") << "sr " << made.sr << " errno " << upx_get_errno() << " "
                                    << made.at("ups_errm") << made.sqlerrm() << srv_->tam().early();
    ASSERT_EQ(sql("database t").sqlcode(), "+0");
  }
  // Runs a statement that must succeed.
  Reply ok(const std::string &stmt, const std::vector<Fields> &buffers = {}) {
    Reply r = sql(stmt, buffers);
    EXPECT_EQ(r.sr, 0) << stmt << ": " << r.at("ups_errm");
    EXPECT_EQ(r.sqlcode(), "+0") << stmt << ": " << r.sqlerrm();
    return r;
  }
  SqlServer &srv() { return *srv_; }
  bool pg() const { return GetParam() == "pgsql"; }
  // The expectation of this back end: they differ by nature.
  const char *on(const char *sqlite, const char *pgsql) const { return pg() ? pgsql : sqlite; }
  std::unique_ptr<SqlServer> srv_;
};

}  // namespace sqltest
