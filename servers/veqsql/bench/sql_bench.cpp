// Speed of veqsql on each back end, with the same work done by the database
// manager itself as reference:
//   BM_Veqsql_Insert   one-row INSERT with a host variable, through the
//                      ambassador's veqsql (statements per second)
//   BM_Veqsql_Select   one-row SELECT by key into a list, through veqsql
//   BM_Veqsql_Cursor   a 10,000-row cursor fetched formatted in batches of
//                      1,000 (rows per second)
//   BM_Library_*       the same through the SQLite library with prepared
//                      statements (formatting the rows with snprintf)
//   BM_Client_*        the sqlite3 client running a script of the same
//                      statements (1,000 a run; the cursor as one query)
//   BM_Libpq_*, BM_Psql_*  the same through libpq (PQexecPrepared on
//                      prepared statements) and the psql client
// The veqsql cases run on "sqlite" and on "pgsql" (their argument 0 and 1).
// Every run works in a private run and database directory, PostgreSQL in a
// private cluster of scripts/pgcluster.sh.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "../../veqtam/tests/tam_sample.h"
#include "bench_setup.h"
#include "veq/bind.h"
#include "veq/upx.h"

namespace {

using benchsetup::Dirs;

constexpr int kRows = 10000;
constexpr int kBatch = 1000;
constexpr int kScript = 1000;

Dirs &dirs() {
  static Dirs d("/tmp/sqlbenchXXXXXX");
  return d;
}

// The private PostgreSQL cluster of the run: its socket directory, empty
// when it did not start.
struct Cluster : benchsetup::PgCluster {
  Cluster() : PgCluster(dirs().root + "/pg") {
    if (dir.empty()) return;
    // A database of the same tables as the others, for libpq and psql.
    std::string sql = "create database ref; \\c ref\n"
                      "create table big (k int primary key, v varchar(20)); create table ins (k int, v varchar(20));"
                      "insert into big select g, 'value' from generate_series(0, " +
                      std::to_string(kRows - 1) + ") g;\n";
    const std::string file = dirs().root + "/pgref.sql";
    if (FILE *f = std::fopen(file.c_str(), "w")) {
      std::fputs(sql.c_str(), f);
      std::fclose(f);
    }
    if (std::system(("psql -X -q -h '" + dir + "' -U veq -d postgres -f " + file + " >/dev/null").c_str()) != 0)
      dir.clear();
  }
};

Cluster &cluster() {
  static Cluster c;
  return c;
}

// The sample ambassador, whose veqsql works on a database "bench" with a
// table of kRows rows, on the back end given.
class Server {
 public:
  explicit Server(const std::string &backend) {
    const std::string root = dirs().root;
    setenv("VEQ_RUNDIR", (root + "/run").c_str(), 1);
    setenv("VEQ_DBDIR", (root + "/db").c_str(), 1);
    setenv("VEQ_DBBACKEND", backend.c_str(), 1);
    if (backend == "pgsql") {
      if (cluster().dir.empty()) return;
      setenv("PGHOST", cluster().dir.c_str(), 1);
      setenv("PGUSER", "veq", 1);
    }
    tam_ = std::make_unique<tamtest::SampleTam>("\\b\\sqltam_" + backend, "\\b\\sqlsrv_" + backend);
    comOpenDll();
    ok_ = tam_->ok() && run("create database bench") && run("database bench") &&
          run("create table big (k int primary key, v varchar(20))") &&
          run("create table ins (k int, v varchar(20))");
    for (int i = 0; ok_ && i < kRows; ++i) {
      upx_pstr(1, "insert into big values (:.k, 'value')");
      upx_pfld(2, "k", std::to_string(i).c_str());
      ok_ = upx_exch("veqsql") == 0;
    }
    ok_ = ok_ && run("commit");
  }
  ~Server() {
    upx_end();
    tam_.reset();
  }
  bool ok() const { return ok_; }
  static bool run(const char *stmt) {
    if (upx_call("veqsql", stmt, nullptr) != 0) return false;
    const char *code = upx_gfld("stat", "sqlcode");
    return code && std::string(code) == "+0";
  }

 private:
  std::unique_ptr<tamtest::SampleTam> tam_;
  bool ok_ = false;
};

// The server of the case's back end; one runs at a time, and it ends (in
// main) before the cluster and the directories go.
std::unique_ptr<Server> g_server;
std::string g_running;

Server &server(const benchmark::State &state) {
  const std::string backend = state.range(0) == 0 ? "sqlite" : "pgsql";
  if (!g_server || g_running != backend) {
    g_server.reset();
    g_server = std::make_unique<Server>(backend);
    g_running = backend;
  }
  return *g_server;
}

void BM_Veqsql_Insert(benchmark::State &state) {
  if (!server(state).ok()) return state.SkipWithError("veqsql did not start");
  int n = 0;
  for (auto _ : state) {
    upx_pstr(1, "insert into ins (k, v) values (:.k, 'value')");
    upx_pfld(2, "k", std::to_string(n++).c_str());
    if (upx_exch("veqsql") != 0) return state.SkipWithError("insert failed");
  }
  Server::run("commit");
  state.SetItemsProcessed(state.iterations());
}

void BM_Veqsql_Select(benchmark::State &state) {
  if (!server(state).ok()) return state.SkipWithError("veqsql did not start");
  std::mt19937 rnd(1);
  for (auto _ : state) {
    upx_pstr(1, "select v into val from big where k = :.k");
    upx_pfld(2, "k", std::to_string(rnd() % kRows).c_str());
    if (upx_exch("veqsql") != 0 || !upx_gfld("retd", "val")) return state.SkipWithError("select failed");
  }
  Server::run("commit");
  state.SetItemsProcessed(state.iterations());
}

void BM_Veqsql_Cursor(benchmark::State &state) {
  if (!server(state).ok()) return state.SkipWithError("veqsql did not start");
  Server::run("declare c cursor for select k, v from big order by k");
  for (auto _ : state) {
    upx_pstr(1, "open c");
    upx_pfld(2, "format", "%1%;%2%\\n");
    upx_pfld(2, "fetch_size", std::to_string(kBatch).c_str());
    if (upx_exch("veqsql") != 0) return state.SkipWithError("open failed");
    for (int b = 0; b < kRows / kBatch; ++b)
      if (upx_call("veqsql", "fetch c", nullptr) != 0 || !upx_gfld("retd", "LIST"))
        return state.SkipWithError("fetch failed");
    Server::run("close c");
  }
  Server::run("commit");
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The reference database for the library and the client, made like
// veqsql's: WAL mode, the same tables.
std::string refDb() {
  static const std::string path = [] {
    const std::string p = dirs().root + "/ref.db";
    std::string script = "PRAGMA journal_mode=WAL; create table big (k int primary key, v varchar(20)); "
                         "create table ins (k int, v varchar(20)); begin;";
    for (int i = 0; i < kRows; ++i) script += "insert into big values (" + std::to_string(i) + ", 'value');";
    script += "commit;";
    sqlite3 *db = nullptr;
    sqlite3_open(p.c_str(), &db);
    sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return p;
  }();
  return path;
}

struct Lib {
  sqlite3 *db = nullptr;
  Lib() {
    sqlite3_open(refDb().c_str(), &db);
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
  }
  ~Lib() {
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
};

void BM_Library_Insert(benchmark::State &state) {
  Lib lib;
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(lib.db, "insert into ins (k, v) values (?, 'value')", -1, &st, nullptr);
  int n = 0;
  for (auto _ : state) {
    const std::string k = std::to_string(n++);
    sqlite3_bind_text(st, 1, k.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE) return state.SkipWithError("insert failed");
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  state.SetItemsProcessed(state.iterations());
}

void BM_Library_Select(benchmark::State &state) {
  Lib lib;
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(lib.db, "select v from big where k = ?", -1, &st, nullptr);
  std::mt19937 rnd(1);
  for (auto _ : state) {
    const std::string k = std::to_string(rnd() % kRows);
    sqlite3_bind_text(st, 1, k.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_ROW) return state.SkipWithError("select failed");
    benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  state.SetItemsProcessed(state.iterations());
}

void BM_Library_Cursor(benchmark::State &state) {
  Lib lib;
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(lib.db, "select k, v from big order by k", -1, &st, nullptr);
  std::string out;
  for (auto _ : state) {
    out.clear();
    char line[64];
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::snprintf(line, sizeof line, "%11lld;%s\n", static_cast<long long>(sqlite3_column_int64(st, 0)),
                    reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
      out += line;
    }
    sqlite3_reset(st);
    benchmark::DoNotOptimize(out.data());
  }
  sqlite3_finalize(st);
  state.SetItemsProcessed(state.iterations() * kRows);
}

// A database client on a script (sqlite3 or psql, by the state's argument);
// items: the statements or rows it ran.
void client(benchmark::State &state, const std::string &script, int items) {
  const std::string file = dirs().root + "/script.sql";
  if (FILE *f = std::fopen(file.c_str(), "w")) {
    std::fputs(script.c_str(), f);
    std::fclose(f);
  }
  const bool pg = state.range(0) == 1;
  if (pg && cluster().dir.empty()) return state.SkipWithError("the PostgreSQL cluster did not start");
  const std::string cmd = pg ? "psql -X -q -A -F ';' -h '" + cluster().dir + "' -U veq -d ref -f " + file + " > /dev/null"
                             : "sqlite3 -batch -separator ';' " + refDb() + " < " + file + " > /dev/null";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) return state.SkipWithError("the client failed");
  state.SetItemsProcessed(state.iterations() * items);
}

void BM_Client_Insert(benchmark::State &state) {
  std::string s = "begin;\n";
  for (int i = 0; i < kScript; ++i) s += "insert into ins (k, v) values (" + std::to_string(i) + ", 'value');\n";
  client(state, s + "commit;\n", kScript);
}

void BM_Client_Select(benchmark::State &state) {
  std::mt19937 rnd(1);
  std::string s = "begin;\n";
  for (int i = 0; i < kScript; ++i) s += "select v from big where k = " + std::to_string(rnd() % kRows) + ";\n";
  client(state, s + "commit;\n", kScript);
}

void BM_Client_Cursor(benchmark::State &state) { client(state, "select k, v from big order by k;\n", kRows); }

// libpq on the cluster's reference database, in one transaction.
struct Pq {
  PGconn *c = nullptr;
  Pq() {
    const char *keys[] = {"host", "user", "dbname", nullptr};
    const char *values[] = {cluster().dir.c_str(), "veq", "ref", nullptr};
    c = PQconnectdbParams(keys, values, 0);
    PQclear(PQexec(c, "begin"));
  }
  ~Pq() {
    PQclear(PQexec(c, "commit"));
    PQfinish(c);
  }
  bool ok() const { return PQstatus(c) == CONNECTION_OK; }
  bool prepare(const char *sql) const {
    PGresult *r = PQprepare(c, "", sql, 0, nullptr);
    const bool good = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    return good;
  }
};

void BM_Libpq_Insert(benchmark::State &state) {
  Pq pq;
  if (!pq.ok() || !pq.prepare("insert into ins (k, v) values ($1, 'value')"))
    return state.SkipWithError("libpq failed");
  int n = 0;
  for (auto _ : state) {
    const std::string k = std::to_string(n++);
    const char *v[] = {k.c_str()};
    PGresult *r = PQexecPrepared(pq.c, "", 1, v, nullptr, nullptr, 0);
    const bool good = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    if (!good) return state.SkipWithError("insert failed");
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Libpq_Select(benchmark::State &state) {
  Pq pq;
  if (!pq.ok() || !pq.prepare("select v from big where k = $1")) return state.SkipWithError("libpq failed");
  std::mt19937 rnd(1);
  for (auto _ : state) {
    const std::string k = std::to_string(rnd() % kRows);
    const char *v[] = {k.c_str()};
    PGresult *r = PQexecPrepared(pq.c, "", 1, v, nullptr, nullptr, 0);
    const bool good = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
    if (good) benchmark::DoNotOptimize(PQgetvalue(r, 0, 0));
    PQclear(r);
    if (!good) return state.SkipWithError("select failed");
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Libpq_Cursor(benchmark::State &state) {
  Pq pq;
  if (!pq.ok() || !pq.prepare("select k, v from big order by k")) return state.SkipWithError("libpq failed");
  std::string out;
  for (auto _ : state) {
    out.clear();
    PGresult *r = PQexecPrepared(pq.c, "", 0, nullptr, nullptr, nullptr, 0);
    char line[64];
    for (int i = 0; i < PQntuples(r); ++i) {
      std::snprintf(line, sizeof line, "%11lld;%s\n", std::atoll(PQgetvalue(r, i, 0)), PQgetvalue(r, i, 1));
      out += line;
    }
    PQclear(r);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

// The cases of one back end together: each back end's server starts once.
BENCHMARK(BM_Veqsql_Insert)->Arg(0)->UseRealTime();
BENCHMARK(BM_Veqsql_Select)->Arg(0)->UseRealTime();
BENCHMARK(BM_Veqsql_Cursor)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Veqsql_Insert)->Arg(1)->UseRealTime();
BENCHMARK(BM_Veqsql_Select)->Arg(1)->UseRealTime();
BENCHMARK(BM_Veqsql_Cursor)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Library_Insert)->UseRealTime();
BENCHMARK(BM_Library_Select)->UseRealTime();
BENCHMARK(BM_Library_Cursor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Libpq_Insert)->UseRealTime();
BENCHMARK(BM_Libpq_Select)->UseRealTime();
BENCHMARK(BM_Libpq_Cursor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Client_Insert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Client_Select)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Client_Cursor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_server.reset();
  return 0;
}
