// Speed of veqrepos through the dictionary "sample" of the sample capability
// directory, which the ambassador starts (with veqsql preloaded at its first
// request):
//   BM_Repos_DattGet          "datt_get" requests; reference BM_Echosrv_Noop,
//                             "noop" requests to echosrv (the bare cost of a
//                             call).
//   BM_Repos_LockRelease/<be> "dict_lock" and "dict_release" requests, each
//                             an UPDATE of the requester's session row and a
//                             COMMIT, on a dictionary made by the benchmark
//                             on the back end <be> (sqlite, pgsql); items are
//                             requests.
//   BM_Veqsql_Update/<be>     the same UPDATE and COMMIT sent straight to
//                             veqsql through upx_call; items are UPDATEs.
//   BM_Library_Update/<be>    the same UPDATE through the back end's own
//                             library: a prepared sqlite3 statement on the
//                             dictionary's file, PQexecParams on the same
//                             cluster (each its own transaction).
//   BM_Repos_TattRetype/<be> through veqrepos: "tatt_put" of 20 char(10)
//                             attributes on a type with 1,000 objects, then
//                             the change of the first from char(10) to
//                             numeric(4) (every object holds a value); items
//                             are the 21 requests.
//   BM_Library_TattRetype/<be> the same ALTER TABLE statements and the
//                             change's UPDATE per object through the back
//                             end's own library, on a table of its own with
//                             1,000 rows.
//   BM_LibrarySame_TattRetype/<be> exactly the statements veqsql receives
//                             for BM_Repos_TattRetype, replayed through the
//                             back end's own library on an equal dictionary
//                             (see "The statements veqsql receives" below).
//   BM_Repos_ObjectPutGet/<be> "obje_put" of 1,000 objects (five attributes,
//                             one with lines, two relations with comments),
//                             then "obje_get" of each; items are the 2,000
//                             requests.
//   BM_Repos_ObjectGet/<be>   "obje_get" of 1,000 such objects stored once
//                             before; items are the requests.
//   BM_Library_ObjectPutGet/<be> the same rows written (one unit of work per
//                             object) and read through the back end's own
//                             library.
//   BM_LibrarySame_ObjectPutGet/<be> exactly the statements veqsql receives
//                             for BM_Repos_ObjectPutGet, replayed through
//                             the back end's own library on an equal
//                             dictionary.
//   BM_Repos_Browse/<be>      "obje_browse_begin" over 10,000 objects, then
//                             its 100 pages of 100 lines; items are pages.
//   BM_Library_Browse/<be>    the ids in name order and each object's row by
//                             its id through the back end's own library.
// The PostgreSQL cases run on a private cluster of scripts/pgcluster.sh.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../../veqsql/bench/bench_setup.h"
#include "../../veqtam/tests/tam_sample.h"
#include "veq/bind.h"
#include "veq/upx.h"

namespace {

benchsetup::Dirs &dirs() {
  static benchsetup::Dirs d("/tmp/reposbenchXXXXXX");
  static const bool made = std::system(("mkdir -p '" + d.root + "/run' '" + d.root + "/db'").c_str()) == 0;
  (void)made;
  return d;
}

// The private PostgreSQL cluster of the run, once a case needs it.
std::unique_ptr<benchsetup::PgCluster> &clusterHeld() {
  static std::unique_ptr<benchsetup::PgCluster> c;
  return c;
}
std::unique_ptr<benchsetup::PgCluster> &cluster() {
  std::unique_ptr<benchsetup::PgCluster> &c = clusterHeld();
  if (!c) c = std::make_unique<benchsetup::PgCluster>(dirs().root + "/pg");
  return c;
}

bool request(const char *command) { return upx_call("sample", command, nullptr) == 0; }

// The sample ambassador on one back end; with `dictionary` the dictionary
// "sample" is made and its lock given back.
class Setup {
 public:
  Setup(const std::string &backend, bool dictionary, const std::string &radaze = TAM_SAMPLE) : backend_(backend) {
    setenv("VEQ_RUNDIR", (dirs().root + "/run").c_str(), 1);
    setenv("VEQ_DBDIR", (dirs().root + "/db").c_str(), 1);
    setenv("VEQ_DBBACKEND", backend.c_str(), 1);
    setenv("VEQ_DCTIMEOUT", ",30", 1);
    if (backend == "pgsql") {
      if (cluster()->dir.empty()) return;
      setenv("PGHOST", cluster()->dir.c_str(), 1);
      setenv("PGUSER", "veq", 1);
    }
    comOpenDll();
    tam_ = std::make_unique<tamtest::SampleTam>("\\b\\repostam_" + backend, "\\b\\repossrv_" + backend, radaze);
    ok_ = tam_->ok();
    if (ok_ && dictionary) ok_ = request("dict_lock") && request("dict_create") && request("dict_release");
  }
  ~Setup() {
    if (ok_ && backend_ != "none") {
      request("dict_lock");
      request("dict_remove");
    }
    upx_end();
    tam_.reset();
  }
  bool ok() const { return ok_; }
  const std::string &backend() const { return backend_; }

 private:
  std::string backend_;
  std::unique_ptr<tamtest::SampleTam> tam_;
  bool ok_ = false;
};

// One set-up at a time; ended in main, before the process's exit handlers
// close the common-library context.
std::unique_ptr<Setup> &holder() {
  static std::unique_ptr<Setup> s;
  return s;
}
Setup &setup(const std::string &backend, bool dictionary) {
  if (!holder() || holder()->backend() != backend) {
    holder().reset();
    holder() = std::make_unique<Setup>(backend, dictionary);
  }
  return *holder();
}

// A new ambassador with a new dictionary, for the cases that fill the
// dictionary with types and objects of fixed names and ids: each repetition
// starts from an empty one.
Setup &freshSetup(const std::string &backend) {
  holder().reset();
  return setup(backend, true);
}

const char *backendOf(const benchmark::State &state) { return state.range(0) == 0 ? "sqlite" : "pgsql"; }

void BM_Repos_DattGet(benchmark::State &state) {
  if (!setup("none", false).ok()) return state.SkipWithError("no ambassador");
  if (upx_call("sample", "datt_get", "retd", nullptr) != 0) return state.SkipWithError("datt_get failed");
  for (auto _ : state)
    if (upx_call("sample", "datt_get", "retd", nullptr) != 0) return state.SkipWithError("datt_get failed");
  state.SetItemsProcessed(state.iterations());
}

void BM_Echosrv_Noop(benchmark::State &state) {
  if (!setup("none", false).ok()) return state.SkipWithError("no ambassador");
  if (upx_call("echosrv", "noop", nullptr) != 0) return state.SkipWithError("noop failed");
  for (auto _ : state)
    if (upx_call("echosrv", "noop", nullptr) != 0) return state.SkipWithError("noop failed");
  state.SetItemsProcessed(state.iterations());
}

void BM_Repos_LockRelease(benchmark::State &state) {
  const std::string be = backendOf(state);
  state.SetLabel(be);
  if (!setup(be, true).ok()) return state.SkipWithError("no dictionary");
  for (auto _ : state)
    if (!request("dict_lock") || !request("dict_release")) return state.SkipWithError("lock failed");
  state.SetItemsProcessed(2 * state.iterations());
}

// The session row's UPDATE as "dict_lock" sends it (a row of its own).
std::string update(long n) {
  return "UPDATE veqrepos.sess SET st_time = 1, obje_id = -1, ol_time = 0, dl_time = " + std::to_string(n) +
         ", user_id = '', oper_id = '' WHERE sess_id = 999 AND node_name = 'bench'";
}

bool sql(const std::string &stmt) {
  if (upx_call("veqsql", stmt.c_str(), nullptr) != 0) return false;
  const char *code = upx_gfld("stat", "sqlcode");
  return code && std::string(code) == "+0";
}

void BM_Veqsql_Update(benchmark::State &state) {
  const std::string be = backendOf(state);
  state.SetLabel(be);
  if (!setup(be, true).ok()) return state.SkipWithError("no dictionary");
  if (!sql("DATABASE sample") ||
      !sql("INSERT INTO veqrepos.sess VALUES ( 999, 'bench', 1, -1, 0, 0, '', '' )") || !sql("COMMIT"))
    return state.SkipWithError("veqsql failed");
  long n = 0;
  for (auto _ : state)
    if (!sql(update(++n)) || !sql("COMMIT")) return state.SkipWithError("update failed");
  sql("DELETE FROM veqrepos.sess WHERE sess_id = 999");
  sql("COMMIT");
  state.SetItemsProcessed(state.iterations());
}

void BM_Library_Update(benchmark::State &state) {
  const std::string be = backendOf(state);
  state.SetLabel(be);
  if (!setup(be, true).ok()) return state.SkipWithError("no dictionary");
  const char *text =
      "UPDATE sess SET st_time = 1, obje_id = -1, ol_time = 0, dl_time = ?, user_id = '', oper_id = '' "
      "WHERE sess_id = 998 AND node_name = 'bench'";
  long n = 0;
  if (be == "sqlite") {
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    const std::string file = dirs().root + "/db/sample/veqrepos.db";
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "INSERT INTO sess VALUES ( 998, 'bench', 1, -1, 0, 0, '', '' )", nullptr, nullptr,
                     nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, text, -1, &st, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      return state.SkipWithError("sqlite3 failed");
    }
    sqlite3_busy_timeout(db, 10000);
    for (auto _ : state) {
      sqlite3_bind_int64(st, 1, ++n);
      if (sqlite3_step(st) != SQLITE_DONE) break;
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "DELETE FROM sess WHERE sess_id = 998", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  } else {
    const char *keys[] = {"host", "user", "dbname", nullptr};
    const char *values[] = {cluster()->dir.c_str(), "veq", "sample", nullptr};
    PGconn *c = PQconnectdbParams(keys, values, 0);
    PQclear(PQexec(c, "INSERT INTO veqrepos.sess VALUES ( 998, 'bench', 1, -1, 0, 0, '', '' )"));
    const std::string pgText = std::string("UPDATE veqrepos.sess SET st_time = 1, obje_id = -1, ol_time = 0, dl_time = "
                                           "$1::int, user_id = '', oper_id = '' WHERE sess_id = 998 AND node_name = "
                                           "'bench'");
    for (auto _ : state) {
      const std::string v = std::to_string(++n);
      const char *params[] = {v.c_str()};
      PGresult *r = PQexecParams(c, pgText.c_str(), 1, nullptr, params, nullptr, nullptr, 0);
      const bool good = PQresultStatus(r) == PGRES_COMMAND_OK;
      PQclear(r);
      if (!good) {
        PQfinish(c);
        return state.SkipWithError("libpq failed");
      }
    }
    PQclear(PQexec(c, "DELETE FROM veqrepos.sess WHERE sess_id = 998"));
    PQfinish(c);
  }
  state.SetItemsProcessed(state.iterations());
}

// A request with one buffer parameter of named texts after p1.
bool requestWith(const char *command, std::initializer_list<std::pair<const char *, const char *>> fields) {
  upx_pstr(1, command);
  for (const auto &f : fields) upx_pfld(2, f.first, f.second);
  return upx_exch("sample") == 0;
}

constexpr int kObjects = 1000;
constexpr int kAttrs = 20;

std::string attrName(int i) { return "ba" + std::to_string(i); }

// What a case does not time: `timing(false)` stops its clock, `timing(true)`
// starts it again (the benchmark's state, or the recording of a pass).
using Timing = std::function<void(bool)>;

Timing clockOf(benchmark::State &state) {
  return [&state](bool on) { on ? state.ResumeTiming() : state.PauseTiming(); };
}

// The type "bench" (id 1) with its objects, and the attributes; nullptr or
// what failed.
const char *tattSetUp() {
  if (!request("dict_lock") || upx_call("sample", "type_put", "bench", nullptr) != 0) return "type_put failed";
  for (int i = 1; i <= kAttrs; ++i)
    if (!requestWith("attr_put", {{"attr_name", attrName(i).c_str()}, {"datatype", "char(10)"}, {"attr_option", ""}}))
      return "attr_put failed";
  sql("DATABASE sample");
  for (int n = 1; n <= kObjects; ++n)
    if (!sql("INSERT INTO veqrepos.obj VALUES ( " + std::to_string(n) + ", 1, 'o" + std::to_string(n) + "' )") ||
        !sql("INSERT INTO veqrepos.o1 ( obje_id ) VALUES ( " + std::to_string(n) + " )"))
      return "objects failed";
  sql("COMMIT");
  return nullptr;
}

// One pass: the attributes put on the type, then the first changed.
const char *tattPass(const Timing &timing) {
  const std::string first = attrName(1);
  for (int i = 1; i <= kAttrs; ++i)
    if (upx_call("sample", "tatt_put", "bench", attrName(i).c_str(), nullptr) != 0) return "tatt_put failed";
  timing(false);
  const bool filled = sql("UPDATE veqrepos.o1 SET a1 = '1234'") && sql("COMMIT");
  timing(true);
  if (!filled || !requestWith("attr_put", {{"attr_name", first.c_str()}, {"datatype", "numeric(4)"}, {"attr_option", ""}}))
    return "change failed";
  timing(false);
  const bool back = requestWith("tatt_put_all", {{"type_name", "bench"}, {"tatt_cnt", "0"}}) &&
                    requestWith("attr_put", {{"attr_name", first.c_str()}, {"datatype", "char(10)"}, {"attr_option", ""}});
  timing(true);
  return back ? nullptr : "reset failed";
}
constexpr int kTattPasses = 3;

using SetUpFn = std::function<const char *()>;
using PassFn = std::function<const char *(const Timing &)>;

// A veqrepos case: a new dictionary set up, then one pass per iteration;
// false when something failed (the case then shows the error).
bool reposCase(benchmark::State &state, const SetUpFn &setUp, const PassFn &pass, int64_t items) {
  const std::string be = backendOf(state);
  state.SetLabel(be);
  if (const char *e = freshSetup(be).ok() ? setUp() : "no dictionary") {
    state.SkipWithError(e);
    return false;
  }
  for (auto _ : state)
    if (const char *e = pass(clockOf(state))) {
      state.SkipWithError(e);
      return false;
    }
  state.SetItemsProcessed(state.iterations() * items);
  return true;
}

void BM_Repos_TattRetype(benchmark::State &state) {
  if (reposCase(state, tattSetUp, tattPass, kAttrs + 1)) request("dict_release");
}

// A libpq connection to the dictionary's database on the run's cluster.
PGconn *connectSample() {
  const char *keys[] = {"host", "user", "dbname", nullptr};
  const char *values[] = {cluster()->dir.c_str(), "veq", "sample", nullptr};
  return PQconnectdbParams(keys, values, 0);
}

// The reference: one connection of the back end's own library.
class Lib {
 public:
  explicit Lib(const std::string &be) : pg_(be == "pgsql") {
    if (pg_) {
      pc_ = connectSample();
      ok_ = PQstatus(pc_) == CONNECTION_OK;
    } else {
      ok_ = sqlite3_open((dirs().root + "/db/sample/veqrepos.db").c_str(), &db_) == SQLITE_OK;
      if (ok_) sqlite3_busy_timeout(db_, 10000);
    }
  }
  ~Lib() {
    if (pc_) PQfinish(pc_);
    if (db_) sqlite3_close(db_);
  }
  bool ok() const { return ok_; }
  std::string table() const { return pg_ ? "veqrepos.oref" : "oref"; }
  bool exec(const std::string &stmt) {
    if (pg_) {
      PGresult *r = PQexec(pc_, stmt.c_str());
      const bool good = PQresultStatus(r) == PGRES_COMMAND_OK;
      PQclear(r);
      return good;
    }
    return sqlite3_exec(db_, stmt.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  // A statement that returns rows; the rows are read to their end.
  bool query(const std::string &stmt) {
    if (pg_) {
      PGresult *r = PQexec(pc_, stmt.c_str());
      const bool good = PQresultStatus(r) == PGRES_TUPLES_OK;
      for (int i = 0; good && i < PQntuples(r); ++i) benchmark::DoNotOptimize(PQgetvalue(r, i, 0));
      PQclear(r);
      return good;
    }
    return sqlite3_exec(
               db_, stmt.c_str(),
               [](void *, int, char **v, char **) {
                 benchmark::DoNotOptimize(v);
                 return 0;
               },
               nullptr, nullptr) == SQLITE_OK;
  }
  std::string schema() const { return pg_ ? "veqrepos." : ""; }
  // The change's UPDATE of one object, a prepared statement.
  bool update(int value, int id) {
    const std::string v = std::to_string(value), i = std::to_string(id);
    if (pg_) {
      const char *params[] = {v.c_str(), i.c_str()};
      PGresult *r = PQexecParams(pc_, ("UPDATE " + table() + " SET ba1 = $1::bigint WHERE obje_id = $2::int").c_str(), 2,
                                 nullptr, params, nullptr, nullptr, 0);
      const bool good = PQresultStatus(r) == PGRES_COMMAND_OK;
      PQclear(r);
      return good;
    }
    if (!st_ && sqlite3_prepare_v2(db_, "UPDATE oref SET ba1 = ? WHERE obje_id = ?", -1, &st_, nullptr) != SQLITE_OK)
      return false;
    sqlite3_bind_int(st_, 1, value);
    sqlite3_bind_int(st_, 2, id);
    const bool good = sqlite3_step(st_) == SQLITE_DONE;
    sqlite3_reset(st_);
    return good;
  }
  void unprepare() {
    if (st_) sqlite3_finalize(st_);
    st_ = nullptr;
  }

 private:
  bool pg_;
  bool ok_ = false;
  PGconn *pc_ = nullptr;
  sqlite3 *db_ = nullptr;
  sqlite3_stmt *st_ = nullptr;
};

void BM_Library_TattRetype(benchmark::State &state) {
  const std::string be = backendOf(state);
  state.SetLabel(be);
  if (!setup(be, true).ok()) return state.SkipWithError("no dictionary");
  Lib lib(be);
  const std::string t = lib.table();
  if (!lib.ok() || !lib.exec("CREATE TABLE " + t + " ( obje_id int )") ||
      !lib.exec("CREATE UNIQUE INDEX ix_oref ON " + t + " ( obje_id )"))
    return state.SkipWithError("library failed");
  for (int n = 1; n <= kObjects; ++n)
    if (!lib.exec("INSERT INTO " + t + " VALUES ( " + std::to_string(n) + " )")) return state.SkipWithError("insert failed");
  for (auto _ : state) {
    for (int i = 1; i <= kAttrs; ++i)
      if (!lib.exec("ALTER TABLE " + t + " ADD " + attrName(i) + " varchar(10)")) return state.SkipWithError("add failed");
    state.PauseTiming();
    const bool filled = lib.exec("UPDATE " + t + " SET ba1 = '1234'");
    state.ResumeTiming();
    bool good = filled && lib.exec("ALTER TABLE " + t + " RENAME COLUMN ba1 TO attr") &&
                lib.exec("ALTER TABLE " + t + " ADD ba1 bigint");
    // One unit of work for the values, as the repository commits once.
    good = good && lib.exec("BEGIN");
    for (int n = 1; good && n <= kObjects; ++n) good = lib.update(1234, n);
    lib.unprepare();
    good = good && lib.exec("COMMIT");
    good = good && lib.exec("ALTER TABLE " + t + " DROP COLUMN attr");
    if (!good) return state.SkipWithError("change failed");
    state.PauseTiming();
    for (int i = 1; i <= kAttrs; ++i) lib.exec("ALTER TABLE " + t + " DROP COLUMN " + attrName(i));
    state.ResumeTiming();
  }
  lib.exec("DROP TABLE " + t);
  state.SetItemsProcessed(state.iterations() * (kAttrs + 1));
}

// Objects: 1,000 objects of a type with five attributes (one with lines)
// and two relations each, stored with "obje_put" and read with "obje_get".
constexpr int kPutObjects = 1000;
const char *const kObjAttrs[][2] = {{"bt", "char(20)"}, {"bn", "numeric(8)"}, {"bc", "char(10)"}, {"bb", "boolean"},
                                    {"bl", "char(20)[3]"}};

bool putObject(const std::string &name) {
  upx_pstr(1, "obje_put");
  upx_pstr(2, "oar");
  upx_pfld(3, "type_name", "bob");
  upx_pfld(3, "obje_name", name.c_str());
  upx_pfld(3, "attr_cnt", "5");
  const char *values[] = {"a title", "12345", "short", "1", "line one\nline two"};
  for (int i = 0; i < 5; ++i) {
    upx_pfld(3, ("attr_name[" + std::to_string(i + 1) + "]").c_str(), kObjAttrs[i][0]);
    upx_pfld(3, kObjAttrs[i][0], values[i]);
  }
  upx_pfld(3, "rel_cnt", "2");
  upx_pfld(3, "rel_type[1]", "bob");
  upx_pfld(3, "rel_obje[1]", "r1");
  upx_pfld(3, "rel_comm[1]", "first");
  upx_pfld(3, "rel_type[2]", "bob");
  upx_pfld(3, "rel_obje[2]", "r2");
  upx_pfld(3, "rel_comm[2]", "second");
  return upx_exch("sample") == 0;
}

bool objectType() {
  if (!request("dict_lock") || upx_call("sample", "type_put", "bob", nullptr) != 0) return false;
  for (const auto &a : kObjAttrs)
    if (!requestWith("attr_put", {{"attr_name", a[0]}, {"datatype", a[1]}, {"attr_option", ""}}) ||
        upx_call("sample", "tatt_put", "bob", a[0], nullptr) != 0)
      return false;
  return upx_call("sample", "trel_put", "bob", "bob", nullptr) == 0 && request("dict_release");
}

const char *objectSetUp() { return objectType() ? nullptr : "type failed"; }

// One pass: the objects put, then each read.
const char *objectPass(const Timing &) {
  for (int n = 1; n <= kPutObjects; ++n)
    if (!putObject("p" + std::to_string(n))) return "obje_put failed";
  for (int n = 1; n <= kPutObjects; ++n)
    if (upx_call("sample", "obje_get", "retd", "bob", ("p" + std::to_string(n)).c_str(), nullptr) != 0)
      return "obje_get failed";
  return nullptr;
}
constexpr int kObjectPasses = 2;

void BM_Repos_ObjectPutGet(benchmark::State &state) { reposCase(state, objectSetUp, objectPass, 2 * kPutObjects); }

void BM_Repos_ObjectGet(benchmark::State &state) {
  const std::string be = backendOf(state);
  state.SetLabel(be);
  if (!freshSetup(be).ok()) return state.SkipWithError("no dictionary");
  if (!objectType()) return state.SkipWithError("type failed");
  for (int n = 1; n <= kPutObjects; ++n)
    if (!putObject("p" + std::to_string(n))) return state.SkipWithError("obje_put failed");
  for (auto _ : state)
    for (int n = 1; n <= kPutObjects; ++n)
      if (upx_call("sample", "obje_get", "retd", "bob", ("p" + std::to_string(n)).c_str(), nullptr) != 0)
        return state.SkipWithError("obje_get failed");
  state.SetItemsProcessed(state.iterations() * kPutObjects);
}

// The same rows through the back end's own library: per object one unit of
// work with its obj row, its type-table row, its line row and two relations
// with their comments; the read takes the type-table row and the lines.
void BM_Library_ObjectPutGet(benchmark::State &state) {
  const std::string be = backendOf(state);
  state.SetLabel(be);
  if (!setup(be, true).ok()) return state.SkipWithError("no dictionary");
  Lib lib(be);
  const std::string o = lib.schema();
  if (!lib.ok() || !lib.exec("CREATE TABLE " + o + "bobj ( obje_id int, type_id int, obje_name varchar(128) )") ||
      !lib.exec("CREATE TABLE " + o + "bo ( obje_id int, a1 varchar(20), a2 bigint, a3 varchar(10), a4 varchar(1) )") ||
      !lib.exec("CREATE UNIQUE INDEX ix_bo ON " + o + "bo ( obje_id )") ||
      !lib.exec("CREATE TABLE " + o + "bovl ( obje_id int, attr_id int, seq int, txt varchar(254) )") ||
      !lib.exec("CREATE TABLE " + o + "brel ( rema_id int, obje_id int, subj_id int, remark char(1) )") ||
      !lib.exec("CREATE TABLE " + o + "brem ( rema_id int, obje_id int, subj_id int, seq int, txt varchar(128) )"))
    return state.SkipWithError("library failed");
  long rema = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const char *t : {"bobj", "bo", "bovl", "brel", "brem"}) lib.exec("DELETE FROM " + o + t);
    state.ResumeTiming();
    for (int n = 1; n <= kPutObjects; ++n) {
      const std::string id = std::to_string(n);
      bool good = lib.exec("BEGIN") && lib.exec("INSERT INTO " + o + "bobj VALUES ( " + id + ", 1, 'p" + id + "' )") &&
                  lib.exec("INSERT INTO " + o + "bo VALUES ( " + id + ", 'a title', 12345, 'short', '1' )") &&
                  lib.exec("INSERT INTO " + o + "bovl VALUES ( " + id + ", 5, 1, 'line one~line two~' )");
      for (const char *c : {"first", "second"}) {
        const std::string r = std::to_string(++rema);
        good = good && lib.exec("INSERT INTO " + o + "brel VALUES ( " + r + ", " + id + ", 0, 'f' )") &&
               lib.exec("INSERT INTO " + o + "brem VALUES ( " + r + ", " + id + ", 0, 1, '" + c + "~' )");
      }
      if (!good || !lib.exec("COMMIT")) return state.SkipWithError("store failed");
    }
    for (int n = 1; n <= kPutObjects; ++n) {
      const std::string id = std::to_string(n);
      if (!lib.query("SELECT * FROM " + o + "bo WHERE obje_id = " + id) ||
          !lib.query("SELECT txt FROM " + o + "bovl WHERE obje_id = " + id + " ORDER BY seq"))
        return state.SkipWithError("read failed");
    }
  }
  for (const char *t : {"bobj", "bo", "bovl", "brel", "brem"}) lib.exec("DROP TABLE " + o + t);
  state.SetItemsProcessed(state.iterations() * 2 * kPutObjects);
}

// The statements veqsql receives. For the BM_LibrarySame cases the set-up
// runs the veqrepos case once on an ambassador of its own whose veqsql
// traces every statement it receives ("-vv" into a log of the run folder),
// one recording per pass of the case, split where the case stops and starts
// its clock; the recordings are kept for the later repetitions. The trace
// writes each statement on its own entry, cut into pieces of 110 characters
// joined by a line break and seven blanks, which the reading joins again.
// Then a new dictionary is made and set up as the case sets it up, so the
// replay starts from the same tables, indexes and rows, and each pass's
// statements are sent, in their order and with the same texts, through the
// back end's own library; a statement the library refuses fails the case,
// so the reference never does less than veqsql was asked.
//
// What the library does for each statement is what veqsql's back end does
// with its own library, without veqsql's layers (decimal rewrite, kept
// queries, savepoints, batches, run-ahead):
//   SQLite (on the database's main.db with veqrepos.db attached as
//   "veqrepos", as veqsql names it): BEGIN before the first statement of a
//   unit of work (veqsql's implicit unit); COMMIT and ROLLBACK end it; a
//   SELECT is prepared, stepped to its first row (the row veqsql answers)
//   and finalized; "DECLARE c CURSOR FOR q" prepares q and keeps it as c,
//   "OPEN c" resets it, each "FETCH c" is one step, "CLOSE c" finalizes it;
//   every other statement is prepared and stepped to its end.
//   PostgreSQL (one libpq connection): "BEGIN; " goes in front of the first
//   statement of a unit of work (one exchange, as veqsql sends its BEGIN
//   with the statement); "DECLARE c CURSOR FOR q" is kept and sent at
//   "OPEN c" (a PostgreSQL cursor opens as it is declared); FETCH, CLOSE,
//   COMMIT, ROLLBACK and every other statement go as they are, by PQexec.
struct Segment {
  bool timed = true;
  std::vector<std::string> stmts;
};
using Pass = std::vector<Segment>;

std::string traceFile() { return dirs().root + "/trace/sqltrc00.log"; }

// The capability folder of the recording: the sample's, with veqsql
// tracing the statements it receives; empty when it could not be made.
std::string tracedRadaze() {
  const std::string dir = dirs().root + "/cap";
  std::ifstream in(std::string(TAM_SAMPLE) + "/sample.tb");
  if (std::system(("mkdir -p '" + dir + "' '" + dirs().root + "/trace'").c_str()) != 0 || !in) return {};
  std::ofstream out(dir + "/sample.tb");
  bool traced = false;
  for (std::string line; std::getline(in, line);) {
    const std::size_t co = line.find(" co=");
    if (line.rfind("veqsql :", 0) == 0 && co != std::string::npos) {
      line.insert(co, " p1=-vv : p2=-l" + dirs().root + "/trace/sqltrc :");
      traced = true;
    }
    out << line << '\n';
  }
  return traced && out.good() ? dir : std::string();
}

// The statements received since the last call, from the trace log.
class ReceivedLog {
 public:
  std::vector<std::string> next() {
    std::ifstream in(traceFile(), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(at_));
    const std::string t((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const std::string head = "\nSQL-statement received by DAZAVO: ", more = "\n       ";
    constexpr std::size_t width = 110;
    std::vector<std::string> out;
    std::size_t end = 0;
    for (std::size_t p = t.find(head); p != std::string::npos; p = t.find(head, end)) {
      std::string piece;
      std::size_t q = p;
      for (; q + width + more.size() <= t.size() && t.compare(q + width, more.size(), more) == 0;
           q += width + more.size())
        piece += t.substr(q, width);
      piece += t.substr(std::min(q, t.size()), width);
      // The entry ends with a blank and a line break (no statement of these
      // cases holds a line break).
      const std::size_t stop = piece.find(" \n", head.size());
      if (stop == std::string::npos) break;  // not written whole yet
      out.push_back(piece.substr(head.size(), stop - head.size()));
      end = q + 1;
    }
    at_ += end;
    return out;
  }

 private:
  std::size_t at_ = 0;
};

// Records `passes` passes of a case on a traced ambassador; empty when the
// recording failed.
std::vector<Pass> recordPasses(const std::string &be, const SetUpFn &setUp, const PassFn &pass, int passes) {
  const std::string radaze = tracedRadaze();
  if (radaze.empty()) return {};
  std::remove(traceFile().c_str());
  holder().reset();
  holder() = std::make_unique<Setup>(be, true, radaze);
  std::vector<Pass> out;
  if (holder()->ok() && !setUp()) {
    ReceivedLog log;
    log.next();
    for (int k = 0; k < passes; ++k) {
      Pass p;
      const char *e = pass([&](bool on) { p.push_back({!on, log.next()}); });
      p.push_back({true, log.next()});
      if (e) {
        out.clear();
        break;
      }
      out.push_back(std::move(p));
    }
  }
  holder().reset();
  std::remove(traceFile().c_str());
  return out;
}

// The replay of received statements through the back end's own library.
class SameLib {
 public:
  explicit SameLib(const std::string &be) : pg_(be == "pgsql") {
    if (pg_) {
      pc_ = connectSample();
      ok_ = PQstatus(pc_) == CONNECTION_OK;
      return;
    }
    const std::string dir = dirs().root + "/db/sample/";
    ok_ = sqlite3_open_v2((dir + "main.db").c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok_) sqlite3_busy_timeout(db_, 10000);
    ok_ = ok_ && exec(db_, "ATTACH DATABASE '" + dir + "veqrepos.db' AS veqrepos");
  }
  ~SameLib() {
    for (auto &c : cursors_) sqlite3_finalize(c.second);
    if (pc_) PQfinish(pc_);
    if (db_) sqlite3_close(db_);
  }
  bool ok() const { return ok_; }
  // Runs one statement; false when the library refused it.
  bool run(const std::string &stmt) { return pg_ ? runPg(stmt) : runLite(stmt); }

 private:
  static bool exec(sqlite3 *db, const std::string &sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  // The first word of `s` in capitals, and the rest after one blank.
  static std::string word(const std::string &s, std::string *rest = nullptr) {
    const std::size_t e = std::min(s.find(' '), s.size());
    std::string w = s.substr(0, e);
    for (char &c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (rest) *rest = e < s.size() ? s.substr(e + 1) : std::string();
    return w;
  }
  static bool ends(const std::string &w) { return w == "COMMIT" || w == "ROLLBACK"; }
  // "c CURSOR FOR q": the cursor's name and q.
  static bool declared(const std::string &rest, std::string &name, std::string &query) {
    name = rest.substr(0, std::min(rest.find(' '), rest.size()));
    const std::size_t at = rest.find(" CURSOR FOR ");
    if (at == std::string::npos) return false;
    query = rest.substr(at + 12);
    return true;
  }

  bool runLite(const std::string &stmt) {
    std::string rest;
    const std::string w = word(stmt, &rest);
    if (ends(w)) return sqlite3_get_autocommit(db_) || exec(db_, w);
    if (sqlite3_get_autocommit(db_) && !exec(db_, "BEGIN")) return false;
    if (w == "DECLARE") {
      std::string name, query;
      sqlite3_stmt *st = nullptr;
      if (!declared(rest, name, query) || sqlite3_prepare_v2(db_, query.c_str(), -1, &st, nullptr) != SQLITE_OK)
        return false;
      sqlite3_finalize(cursors_[name]);
      cursors_[name] = st;
      return true;
    }
    if (w == "OPEN" || w == "FETCH" || w == "CLOSE") {
      const auto c = cursors_.find(rest);
      if (c == cursors_.end()) return false;
      if (w == "OPEN") return sqlite3_reset(c->second) == SQLITE_OK;
      if (w == "CLOSE") {
        sqlite3_finalize(c->second);
        cursors_.erase(c);
        return true;
      }
      const int rc = sqlite3_step(c->second);
      return rc == SQLITE_ROW || rc == SQLITE_DONE;
    }
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db_, stmt.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
    int rc = sqlite3_step(st);
    if (w != "SELECT")
      while (rc == SQLITE_ROW) rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
  }

  bool pq(const std::string &sql) {
    PGresult *r = PQexec(pc_, sql.c_str());
    const ExecStatusType s = PQresultStatus(r);
    PQclear(r);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
  }
  bool runPg(const std::string &stmt) {
    std::string rest;
    const std::string w = word(stmt, &rest);
    const std::string begin = PQtransactionStatus(pc_) == PQTRANS_IDLE && !ends(w) ? "BEGIN; " : "";
    if (w == "DECLARE") {
      std::string name, query;
      if (!declared(rest, name, query)) return false;
      declared_[name] = stmt;
      return true;
    }
    if (w == "OPEN") {
      const auto d = declared_.find(rest);
      return d != declared_.end() && pq(begin + d->second);
    }
    if (ends(w) && PQtransactionStatus(pc_) == PQTRANS_IDLE) return true;
    return pq(begin + stmt);
  }

  bool pg_;
  bool ok_ = false;
  PGconn *pc_ = nullptr;
  sqlite3 *db_ = nullptr;
  std::map<std::string, sqlite3_stmt *> cursors_;
  std::map<std::string, std::string> declared_;
};

// A case's recorded passes, made at its first run on each back end.
const std::vector<Pass> &recorded(const std::string &name, const std::string &be, const SetUpFn &setUp,
                                  const PassFn &pass, int passes) {
  static std::map<std::string, std::vector<Pass>> kept;
  std::vector<Pass> &r = kept[name + "/" + be];
  if (r.empty()) r = recordPasses(be, setUp, pass, passes);
  return r;
}

void replayCase(benchmark::State &state, const char *name, const SetUpFn &setUp, const PassFn &pass, int passes,
                int64_t items) {
  const std::string be = backendOf(state);
  state.SetLabel(be);
  const std::vector<Pass> &passesMade = recorded(name, be, setUp, pass, passes);
  if (passesMade.empty()) return state.SkipWithError("recording failed");
  if (!freshSetup(be).ok()) return state.SkipWithError("no dictionary");
  if (const char *e = setUp()) return state.SkipWithError(e);
  SameLib lib(be);
  if (!lib.ok()) return state.SkipWithError("library failed");
  std::size_t k = 0;
  for (auto _ : state) {
    if (k == passesMade.size()) return state.SkipWithError("more passes than recorded");
    for (const Segment &seg : passesMade[k++]) {
      if (!seg.timed) state.PauseTiming();
      for (const std::string &stmt : seg.stmts)
        if (!lib.run(stmt)) return state.SkipWithError(("refused: " + stmt).c_str());
      if (!seg.timed) state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations() * items);
}

void BM_LibrarySame_TattRetype(benchmark::State &state) {
  replayCase(state, "TattRetype", tattSetUp, tattPass, kTattPasses, kAttrs + 1);
}

void BM_LibrarySame_ObjectPutGet(benchmark::State &state) {
  replayCase(state, "ObjectPutGet", objectSetUp, objectPass, kObjectPasses, 2 * kPutObjects);
}

// Browsing: pages of 100 lines over 10,000 objects, after one
// "obje_browse_begin" that keeps them all.
constexpr int kBrowseObjects = 10000;

bool browseObjects() {
  if (!request("dict_lock") || upx_call("sample", "type_put", "brw", nullptr) != 0 || !request("dict_release"))
    return false;
  sql("DATABASE sample");
  for (int n = 1; n <= kBrowseObjects; ++n)
    if (!sql("INSERT INTO veqrepos.obj VALUES ( " + std::to_string(n) + ", 1, 'b" + std::to_string(100000 + n) + "' )") ||
        !sql("INSERT INTO veqrepos.o1 ( obje_id ) VALUES ( " + std::to_string(n) + " )"))
      return false;
  return sql("UPDATE veqrepos.max_ids SET obje_max = " + std::to_string(kBrowseObjects)) && sql("COMMIT");
}

void BM_Repos_Browse(benchmark::State &state) {
  const std::string be = backendOf(state);
  state.SetLabel(be);
  if (!freshSetup(be).ok()) return state.SkipWithError("no dictionary");
  if (!browseObjects()) return state.SkipWithError("objects failed");
  const std::string max = std::to_string(kBrowseObjects);
  for (auto _ : state) {
    if (upx_call("sample", "obje_browse_begin", "retd", max.c_str(), "brw", nullptr) != 0)
      return state.SkipWithError("obje_browse_begin failed");
    for (int pos = 1; pos <= kBrowseObjects; pos += 100)
      if (upx_call("sample", "obje_browse", "retd", std::to_string(pos).c_str(), "100", "", "<li>%T %N", nullptr) != 0)
        return state.SkipWithError("obje_browse failed");
  }
  state.SetItemsProcessed(state.iterations() * (kBrowseObjects / 100));
}

// The reference: the ids of the type's objects in name order, then per page
// each object's row by its id.
void BM_Library_Browse(benchmark::State &state) {
  const std::string be = backendOf(state);
  state.SetLabel(be);
  if (!freshSetup(be).ok()) return state.SkipWithError("no dictionary");
  if (!browseObjects()) return state.SkipWithError("objects failed");
  Lib lib(be);
  const std::string o = lib.schema();
  if (!lib.ok()) return state.SkipWithError("library failed");
  for (auto _ : state) {
    if (!lib.query("SELECT obje_id FROM " + o + "obj WHERE type_id = 1 ORDER BY type_id, obje_name"))
      return state.SkipWithError("ids failed");
    for (int id = 1; id <= kBrowseObjects; ++id)
      if (!lib.query("SELECT obje_id, type_id, obje_name FROM " + o + "obj WHERE obje_id = " + std::to_string(id)))
        return state.SkipWithError("page failed");
  }
  state.SetItemsProcessed(state.iterations() * (kBrowseObjects / 100));
}

}  // namespace

BENCHMARK(BM_Repos_DattGet)->UseRealTime();
BENCHMARK(BM_Echosrv_Noop)->UseRealTime();
BENCHMARK(BM_Repos_LockRelease)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_Veqsql_Update)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_Library_Update)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_Repos_TattRetype)->Arg(0)->Arg(1)->UseRealTime()->Iterations(kTattPasses);
BENCHMARK(BM_Library_TattRetype)->Arg(0)->Arg(1)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LibrarySame_TattRetype)->Arg(0)->Arg(1)->UseRealTime()->Iterations(kTattPasses);
BENCHMARK(BM_Repos_ObjectPutGet)->Arg(0)->Arg(1)->UseRealTime()->Iterations(kObjectPasses);
BENCHMARK(BM_Repos_ObjectGet)->Arg(0)->Arg(1)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Library_ObjectPutGet)->Arg(0)->Arg(1)->UseRealTime()->Iterations(2);
BENCHMARK(BM_LibrarySame_ObjectPutGet)->Arg(0)->Arg(1)->UseRealTime()->Iterations(kObjectPasses);
BENCHMARK(BM_Repos_Browse)->Arg(0)->Arg(1)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Library_Browse)->Arg(0)->Arg(1)->UseRealTime()->Iterations(2);
int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  holder().reset();
  // A run of the SQLite cases alone starts no cluster.
  clusterHeld().reset();
  return 0;
}
