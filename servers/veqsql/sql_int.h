// Inside of the SQL server veqsql: the request state, the shared records of
// the statement engine, and what each module offers the others.
//
// One request at a time: the server runtime calls the request adapter
// (sql_veq) from its loop only, so all state below is process-wide and
// unguarded. Request state lives until the reply is packed; cursors, the
// database in use and its unit of work outlive requests and clients.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql_be.h"

namespace veq::sql {

// Server error codes (the request's return code; texts in the message file).
enum : int {
  SE_PACK = 1,         // the reply cannot be packed
  SE_PARSE = 2,        // the statement does not parse, bad into-list or name
  SE_CURSOPEN = 3,     // declare of an open cursor
  SE_CURSFULL = 4,     // all 30 cursor entries in use
  SE_NOCURSOR = 5,     // cursor not in a full table
  SE_NOTOPEN = 6,      // cursor not open
  SE_NOTDECL = 7,      // cursor not declared
  SE_NOSLOT = 8,       // no ordinary back-end slot
  SE_NOHSLOT = 10,     // no hold back-end slot
  SE_NOSTMT = 14,      // p1 missing, not text or empty
  SE_MEMORY = 19,      // memory exhausted
  SE_RESNAME = 25,     // result name ends with '.'
  SE_FMTINTO = 26,     // fetch into-list on a formatted cursor
  SE_MAX = 47,         // bad "max"
  SE_FETCHSIZE = 48,   // bad "fetch_size"
  SE_NOBUFFER = 56,    // host-variable buffer missing or not a TLV buffer
  SE_NOITEM = 57,      // host-variable item missing
  SE_NOTUPDATE = 58,   // positioned statement, cursor not for update
  SE_NOTFETCHED = 59,  // positioned statement before any fetch
  SE_TRACEWRITE = 61,  // the trace log cannot be written
  SE_TRACEMAKE = 62,   // no trace log file could be made
  SE_PROCEDURE = 63,   // procedures are not supported
  SE_NODOT = 95,       // host variable without '.'
  SE_SETENV = 96,      // environment variable cannot be set
  SE_INFILE = 97,      // input file cannot be opened
  SE_READFILE = 98,    // input file cannot be read
  SE_OUTFILE = 99,     // output file cannot be written
};

constexpr int kCursors = 30;      // cursor entries and slots of each kind
constexpr int kMaxColumns = 255;  // result columns of a descriptor
constexpr int kNameMax = 32;      // cursor, database and connect names
constexpr int kTableMax = 100;    // table names of the buffer statements

// ---------------------------------------------------------------------------
// sql_mem: memory pools. A chain of blocks; an allocation of n bytes reserves
// n + 5 rounded down to a multiple of 4 in the first block with room, else in
// a new block of max(reservation, 4,088) bytes. Nothing is freed piecemeal:
// the pool goes as a whole. Memory failures throw std::bad_alloc, which ends
// the request with server error 19.
class Pool {
 public:
  static constexpr std::size_t kBlock = 4088;
  Pool();
  void *alloc(std::size_t n);
  // Grows the allocation at p (of size old) to n bytes in place when it ends
  // the last block and the block has room; false otherwise.
  bool extend(void *p, std::size_t old, std::size_t n);
  std::size_t lastCapacity() const { return blocks_.back().cap; }

 private:
  struct Block {
    std::unique_ptr<char[]> mem;
    std::size_t used, cap;
  };
  void *place(Block &b, std::size_t reserve);
  std::vector<Block> blocks_;
};
using PoolPtr = std::unique_ptr<Pool>;

PoolPtr mem_init();
void *mem_alloc(Pool &pool, std::size_t n);
void *mem_realloc(Pool &pool, void *old, std::size_t oldSize, std::size_t n);
char *mem_strdup(Pool &pool, std::string_view text);
void mem_free(PoolPtr &pool);

// ---------------------------------------------------------------------------
// sql_str: one text under construction, kept in a pool; it grows in steps of
// 2,000 characters, in place where the pool allows.
struct SqlStr {
  Pool *pool = nullptr;
  char *buf = nullptr;
  std::size_t len = 0;
  std::size_t cap = 0;
};
SqlStr str_init(Pool &pool, std::string_view start);
void str_cat(SqlStr &s, std::string_view text);
void str_ncat(SqlStr &s, const char *text, std::size_t n);
void str_fill(SqlStr &s, char c, std::size_t n);
const char *str_string(const SqlStr &s);
void str_enlarge(SqlStr &s, std::size_t need);

// ---------------------------------------------------------------------------
// Start options (read once by dbs_init).
struct StartOptions {
  bool autoStart = false;      // "-a": accepted, nothing to start
  bool bindEach = false;       // "-b": accepted, nothing to bind
  bool wrap = false;           // "-c": trace log wraps
  long wrapSize = 8192;        // bytes
  bool compact = false;        // "-fc": compact output mode
  std::string logBase = "dazavo";  // "-l"
  int traceLevel = 0;          // "-v...": number of v
  std::string startDb;         // positional 1
  char trim = 'n';             // positional 2: 'n', 'f' or 'a'
  std::string mesFile;         // positional 3
  std::string bindMsg = "dbs_db10.msg";  // positional 4 (unused)
  std::string bindFile;        // positional 5 (unused)
};
StartOptions &sql_options();
void sql_parse_options(int argc, char **argv, StartOptions &o);

// ---------------------------------------------------------------------------
// Request state (sql_veq), cleared by dazavo_reset.
struct Request {
  int count = 0;                   // parameters p0 .. p(count-1)
  bool formatted = false;
  const char *header = nullptr;    // settings of p2, or null
  const char *footer = nullptr;
  const char *format = nullptr;
  int max = -1;
  int fetchSize = -1;
  std::string statement;           // p1, edited in place by the token reader
  int serverError = 0;
  std::string serverMessage;
  PoolPtr pool;                    // the statement pool
  std::optional<std::vector<std::string>> data;  // "name=value" texts
  int32_t sqlcode = 0;
  std::string sqlerrm;
  int32_t sqlerrd[6] = {};
  char sqlwarn[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  bool sqlcaCopied = false;        // a handler has copied the communication area
  std::vector<DbParam> hostVars;   // in the order made
  std::vector<std::string> fieldNames;  // names of the buffer values taken
};
Request &dz();
void dazavo_reset();
int dazavo_init(int argc, char **argv);
int16_t dazavo_func(int count, char **items);
void dazavo_close();
// Parameter access: 0 found, 1 buffer missing or not a TLV buffer, 2 item
// missing (veq_host_var); 0 a value, 1 buffer missing, 3 no more values
// (veq_field_value, i from 0).
int veq_host_var(int n, const std::string &name, std::string &value);
int veq_field_value(int n, int i, std::string &value);
const std::string &veq_field_name(int i);
int32_t veq_get_app_id();
const char *veq_get_app_nod();

// ---------------------------------------------------------------------------
// sql_tok: the token reader over the statement text of the request.
struct TokState {
  std::string *text = nullptr;  // the statement, edited in place
  std::size_t pos = 0;
  std::string tok;              // current token (lowercased unless switched off)
  std::size_t start = 0;        // its place in the text
  std::size_t end = 0;
  bool lower = true;            // lowercase switch for the next token
  bool hv = false;              // host-variable processing
  bool tooLong = false;         // the last token was cut at 299 characters
};
constexpr std::size_t kTokenMax = 299;
void tok_start(TokState &t, std::string &text);
int tok_next(TokState &t);
int tok_nbr(TokState &t, long &value);
inline void tok_hv_on(TokState &t) { t.hv = true; }
inline void tok_hv_off(TokState &t) { t.hv = false; }
int tok_push_hv(TokState &t, std::size_t start, std::size_t length);
int tok_push_buf(int n);

// Target list of an into-list: names in the order written ('@' a file, '$'
// an environment variable).
struct TargetList {
  std::vector<std::string> names;
};
std::optional<TargetList> tok_varlist(std::string_view text);

// ---------------------------------------------------------------------------
// sql_db10: the engine's side of the back end.
// Result descriptor: the columns of a query (names in the client's code page)
// and the row fetched last.
struct Descr {
  std::vector<DbColumn> cols;
  std::vector<DbValue> row;
  int entry = -1;  // cursor entry, -1 the single select
};
int dbs_init(int argc, char **argv);
void dbs_term();
void dbs_immediate(const std::string &text);
// The statements of a list that come next (as the request holds them): the
// INSERT, UPDATE, DELETE and SELECT statements from the next one on are announced
// to the back end, which may run them ahead of their turn (DbBackend::expect);
// how many there are.
// A value that a statement of a "veqbatch" list takes from the data list of
// an earlier one ("take[i]", see sql_veq.cpp): statement `from` (from 1),
// its item `column`, written at byte `at` of the statement's text; with
// `nonZero` ("+column"), a value of 0 counts as not there. A take that is
// not `written` ("need[i]") only asks for the value to be there and not 0.
struct SqlTake {
  std::size_t from = 0;
  std::string column;
  std::size_t at = 0;
  bool nonZero = false;
  bool written = true;
};
// The triples "k column offset" of the "take[i]" text of statement `stmt`
// (from 1) whose text has `size` bytes; false when it does not read so.
bool sql_batch_takes(const std::string &text, std::size_t stmt, std::size_t size, std::vector<SqlTake> &out);
// The pairs "k column" of the "need[i]" text of statement `stmt` (from 1),
// added to `out` as takes not written; false when it does not read so.
bool sql_batch_needs(const std::string &text, std::size_t stmt, std::vector<SqlTake> &out);
// `text` with the values of `takes` from the data lists ("name=value") of
// the statements before it, each item read as a 32-bit whole number with
// strtol and written in decimal; false (text unchanged) when a list lacks
// the item or has it twice, or a value taken as "+column" reads as 0.
bool sql_batch_write(std::string &text, std::vector<SqlTake> takes, const std::vector<std::vector<std::string>> &lists);
std::size_t dbs_expect(const std::vector<std::string> &stmts, std::size_t from);
// Whether every call a statement makes changes nothing outside its own rows
// (only such a statement is given to the back end to run ahead).
bool dbs_callsNothingOutside(std::string text);
// The list ends: what ran ahead and was not given is undone.
void dbs_expect_end();
std::unique_ptr<Descr> dbs_select(const std::string &text);
// 0, 1 no ordinary slot, 3 no hold slot, -1 a database error.
int dbs_declare(const std::string &text, int entry, bool hold, bool nowait, std::size_t forUpdateAt,
                std::unique_ptr<Descr> &out);
void dbs_open(int entry, Descr &d);
void dbs_fetch(int entry, Descr &d);
int dbs_close(int entry, int mode);
int dbs_free(int entry, int mode);
void dbs_where(const std::string &text, int entry);
void dbs_commit();
void dbs_rollback();
void dbs_rollback_save(const std::string &name);
void dbs_database(const std::string &name, int type, const std::string &password = "");
void dbs_connect(const std::string &user, const std::string &password, const std::string &db);
void dbs_create_dbs(const std::string &name);
void dbs_drop_dbs(const std::string &name);
void dbs_close_dbs(bool rollback);
bool dbs_in_use();
std::string dbs_product();
int dbs_fetch_nbr(const Descr &d);
std::string dbs_fetch_name(const Descr &d, int i);
std::string dbs_fetch_val(const Descr &d, int i);
std::string dbs_fetch_fmt_val(const Descr &d, int i);
int dbs_fetch_type(const Descr &d, int i);
std::size_t dbs_fetch_size();
void dbs_code();
void dbs_set_SQLNOTFOUND();
void dbs_set_sqlerrd2(int32_t n);
int32_t dbs_sqlcode();
extern const char *const kDefaultDate;  // the database's date pattern

// sql_cp: the client's code page and UTF-8.
void cp_init(const char *setting);
std::string cp_toUtf8(std::string_view text);
std::string cp_fromUtf8(std::string_view text);

// ---------------------------------------------------------------------------
// sql_fmt: formatted fetch output.
struct DatePattern {
  const char *text;
  int length;
  int order;   // 0 y-m-d (yy), 1 m-d-y (yy), 2 d-m-y (yy), 3 y-m-d, 4 m-d-y, 5 d-m-y
  char sep;    // 0 for none
};
struct FmtColumn {
  int column = 0;
  int type = 0;  // 0 alphanumeric, 1 numeric, 2 date, 3 long text
  const DatePattern *date = nullptr;
  int width = 0;
  bool right = false, plus = false, comma = false, thousands = false, zero = false, compress = false,
       compact = false;
};
struct Format {
  PoolPtr pool;
  std::string header, footer;
  bool hasHeader = false, hasFooter = false;
  std::string lead;                 // text before the first column
  std::vector<std::string> seps;    // text after column i
  std::vector<FmtColumn> cols;
  int max = 64000;
  int fetchSize = 1;
  int rowsRequest = 0;
  int rowsTotal = 0;
  SqlStr out;                       // output of the current request
};
constexpr int kFmtColumns = 100;
std::unique_ptr<Format> fmt_syntax(const TargetList *targets, const Descr &d);
void fmt_fetch_head(Format &f);
int fmt_fetch_fmt(Format &f, const Descr &d);
void fmt_fetch_foot(Format &f);
void fmt_free(std::unique_ptr<Format> &f);
// Writers, also used by the tests of the output rules.
std::string fmt_alpha(const FmtColumn &c, std::string_view value);
std::string fmt_numeric(const FmtColumn &c, std::string_view value);
std::string fmt_date(const FmtColumn &c, std::string_view value);
const DatePattern *fmt_date_pattern(std::string_view text);

// ---------------------------------------------------------------------------
// sql_sql: the statement engine.
void sql_init_cursors();
void sql_server();
int sql_syntax();
void sql_free_all(int mode);

// ---------------------------------------------------------------------------
// sql_mes: the message file.
void mes_init(const std::string &path);
std::string mes_string(int code);

// ---------------------------------------------------------------------------
// sql_trac: the trace log.
void trace_init(const std::string &base, int argc, char **argv);
void trace_init_done();
void trace_caller_id();
void trace_sql_stmnt(const std::string &stmt);
void trace_sql_return();
void trace_dbs_stmnt(const std::string &descr, const char *hvName, const std::string &text);
void trace_dbs_routine(const std::string &descr);
void trace_dbs_return(int32_t sqlcode, const std::string &message, const int32_t *sqlerrd, const char *sqlwarn);
void trace_write_log(std::string_view text);
void trace_start_term();
void trace_term();
int trace_level();
// 0, 61 or 62 while unreported, 2 once reported.
int trace_error();
void trace_reported();
std::string trace_mask_password(const std::string &stmt);

// ---------------------------------------------------------------------------
// sql_osy: files, environment, time and the log file.
// Takes the files directory (VEQ_SQLFILES) from the environment at the start.
void osy_init_files();
int osy_open_input(const std::string &path, int &fd, std::size_t &size);
int osy_input(int fd, std::string &data, std::size_t size);
int osy_output(const std::string &path, std::string_view data);
int osy_put_keyword(const std::string &name, std::string_view value);
const char *osy_getenv(const char *name);
int osy_create_log_file(const std::string &path);
std::string osy_get_time();
int32_t osy_get_ups_id();
int osy_write_log(std::string_view text);
int osy_flush_log_file();
int osy_set_log_offset(long offset);
long osy_log_offset();
int osy_close_log_file();
// The message file: lines of at most 999 characters.
bool osy_fopen(const std::string &path);
bool osy_fgets(std::string &line);
void osy_fclose();

}  // namespace veq::sql
