// Fuzz target: statements kept prepared by the SQLite back end against the
// same statements prepared anew. Each input is a list of statements, one a
// line, run on two databases of the back end, one keeping statements and
// one not, over a table that each input makes anew; every answer (sqlcode,
// message, rows) must be the same, and nothing may read outside a text. A
// line that starts with '?' is a query: its column descriptions, status
// and rows must be the same.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sql_be.h"

using namespace veq::sql;

namespace {

struct Pair {
  std::string dir;
  std::unique_ptr<DbBackend> kept, plain;
  Pair() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "sqlkeptfuzzXXXXXX").string();
    dir = ::mkdtemp(tmpl.data()) ? tmpl : std::filesystem::temp_directory_path().string();
    kept = open(dir + "/kept", true);
    plain = open(dir + "/plain", false);
  }
  ~Pair() {
    kept.reset();
    plain.reset();
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  static std::unique_ptr<DbBackend> open(const std::string &d, bool keep) {
    ::mkdir(d.c_str(), 0700);
    BackendSettings set;
    set.dbdir = d;
    set.keepStatements = keep;
    auto be = lite_backend(set);
    be->create("f");
    be->use("f", true, "");
    return be;
  }
};

Pair &pair() {
  static Pair p;
  return p;
}

// What a query answers: its failure, or its columns after prepare() and
// after open() and up to 20 rows.
std::string query(DbBackend &be, const std::string &text) {
  std::unique_ptr<DbCursor> c;
  DbStatus s = be.prepare(text, {}, c);
  const auto shown = [](const DbStatus &st) { return std::to_string(st.sqlcode) + " " + st.message + "|"; };
  if (s.sqlcode) return shown(s);
  const auto described = [&] {
    std::string out;
    for (const DbColumn &col : c->columns())
      out += col.name + ":" + std::to_string(col.type) + "," + std::to_string(col.length) + "," +
             std::to_string(col.scale) + " ";
    return out + "|";
  };
  std::string out = described();
  out += shown(s = c->open({}));
  if (s.sqlcode) return out;
  out += described();
  std::vector<DbValue> row;
  for (int n = 0; n < 20 && (s = c->fetch(row)).sqlcode == 0; ++n)
    for (const DbValue &v : row) out += std::to_string(v.kind) + v.s + std::to_string(v.i) + ",";
  return out + shown(s);
}

bool same(const DbStatus &a, const DbStatus &b) {
  return a.sqlcode == b.sqlcode && a.message == b.message && a.rows == b.rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Pair &p = pair();
  for (DbBackend *be : {p.kept.get(), p.plain.get()}) {
    be->rollback();
    be->execute("DROP TABLE IF EXISTS t", {});
    be->execute("CREATE TABLE t ( a int, b varchar(20), c int )", {});
    be->execute("INSERT INTO t VALUES ( 1, 'one', 10 )", {});
    be->execute("INSERT INTO t VALUES ( 2, 'it''s', 20 )", {});
    be->commit();
  }
  const std::string text(reinterpret_cast<const char *>(data), size);
  int count = 0;
  for (std::size_t at = 0; at <= text.size() && count < 32; ++count) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string stmt = text.substr(at, end - at);
    at = end + 1;
    if (stmt == "commit" || stmt == "rollback") {
      const DbStatus a = stmt == "commit" ? p.kept->commit() : p.kept->rollback();
      const DbStatus b = stmt == "commit" ? p.plain->commit() : p.plain->rollback();
      if (!same(a, b)) std::abort();
      continue;
    }
    if (!stmt.empty() && stmt[0] == '?') {
      // A query: its description, status and rows each way.
      if (query(*p.kept, stmt.substr(1)) != query(*p.plain, stmt.substr(1))) {
        std::fprintf(stderr, "differ: %s\n", stmt.c_str());
        std::abort();
      }
      continue;
    }
    const DbStatus a = p.kept->execute(stmt, {});
    const DbStatus b = p.plain->execute(stmt, {});
    if (!same(a, b)) {
      std::fprintf(stderr, "differ: %s\n  kept  %d %s %lld\n  plain %d %s %lld\n", stmt.c_str(), a.sqlcode,
                   a.message.c_str(), static_cast<long long>(a.rows), b.sqlcode, b.message.c_str(),
                   static_cast<long long>(b.rows));
      std::abort();
    }
  }
  return 0;
}
