// Fuzz target: the SQLite back end's decimal rewriting over arbitrary
// statement texts, as any client may send them, on a connection with a
// table of exact decimals (so that INSERT and UPDATE find their columns).
// The rewritten text is prepared and run: the decimal functions meet
// whatever values the statement makes. Nothing may read outside the text,
// and the rewrite kept per skeleton gives what the rewrite anew gives.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sql_ldec.h"

using namespace veq::sql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static sqlite3 *db = [] {
    sqlite3 *d = nullptr;
    sqlite3_open(":memory:", &d);
    ldec_register(d);
    sqlite3_exec(d, "CREATE TABLE t (k int, p TEXT decimal(7,2) COLLATE decimal, q TEXT numeric(31,4) COLLATE decimal)",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(d, "INSERT INTO t VALUES (1, '12.30', '-0.0001'), (2, '-7.00', '123456789012345678901234567.8901')",
                 nullptr, nullptr, nullptr);
    return d;
  }();
  // The rewrite kept per skeleton (across inputs, so that a skeleton comes
  // back with other literals) must give what the rewrite anew gives.
  static LiteDecimals decimals(db), anew(db, false);
  const std::string text(reinterpret_cast<const char *>(data), size);
  const std::string run = decimals.rewrite(text);
  if (run != anew.rewrite(text)) std::abort();
  // Only reading statements run, so that the table stays as it is.
  sqlite3_stmt *st = nullptr;
  if (sqlite3_prepare_v2(db, run.c_str(), static_cast<int>(run.size()), &st, nullptr) == SQLITE_OK && st &&
      sqlite3_stmt_readonly(st))
    for (int rows = 0; rows < 100 && sqlite3_step(st) == SQLITE_ROW; ++rows) {
    }
  sqlite3_finalize(st);
  anew.forget();
  return 0;
}
