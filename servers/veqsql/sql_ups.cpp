// veqsql: the SQL server. A server program of the server runtime that runs
// one SQL statement per request on the database manager chosen by
// VEQ_DBBACKEND (sql_be.h) and replies with DB2's communication area.
//
// The three callbacks: ups_init once with the start arguments, ups_func per
// request, ups_close when a client closes (cursors, the database in use and
// its unit of work belong to the process, so a close leaves them as they
// are). The kill callback dazavo_close rolls back and ends the trace.
#include "sql_int.h"
#include "veq/bind.h"
#include "veq/ups.h"

namespace {

void ups_init(int argc, char **argv) { veq::sql::dazavo_init(argc, argv); }

int16_t ups_func(int count, char **items, int, char **) { return veq::sql::dazavo_func(count, items); }

void ups_close(UPS_CLNT *) {}

}  // namespace

const char *const kUsageSql[] = {
    "usage: veqsql [-vv..-vvvv] [-l<path>] [-c[N]] [-fc] [database [trim [message file]]]",
    "    (a server: the ambassador, veqtam, starts it when a client loads it)",
    "    runs one SQL statement per request on SQLite (VEQ_DBBACKEND=sqlite, the",
    "    databases under VEQ_DBDIR) or PostgreSQL (VEQ_DBBACKEND=pgsql, libpq's PGHOST,",
    "    PGPORT and PGUSER)",
    nullptr,
};

int main(int argc, char **argv, char **envp) {
  ups_funcs.usage = kUsageSql;
  ups_funcs.init = ups_init;
  ups_funcs.func = ups_func;
  ups_funcs.close = ups_close;
  comOpenDll();
  ups_imain(argc, argv, envp);
  ups_exit(0);
}
