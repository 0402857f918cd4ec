// The repository's dictionary context: one record per process that every
// module of the engine (ddu) and of the front (dduu) reads and writes.
//
// Error state: an error number (0 success; 1 database, 2 operating system,
// 3 communication, 224 out of memory, any other number a dictionary error)
// with seven sub-codes in four layers: U the place of a dictionary error,
// O1/O2 an operating-system error, C1/C2 a communication error, D1/D2 a
// database error. Every module sets the error state and returns; the caller
// tests the error number after each step and adds its own U when it passes
// an error on (ddupserror overwrites U only, ddupsuerror sets both).
//
// Lists are std::list of records; the metadata, the object cache and the
// sessions' lock chains are filled by later parts of the engine.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <utility>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Thrown by ddos_malloc when memory runs out; caught at the recovery points
// of the request and of the shell (error 224).
struct dd_out_of_memory {};

// Log modes.
enum : int16_t { DD_LOG_NO = 0, DD_LOG_ALL = 1, DD_LOG_UPD = 2 };
// Input kinds.
enum : int16_t { DD_INP_STDIN = 0, DD_INP_FILE = 1, DD_INP_SERVER = 3 };
// Limits of the command stack: a pushed text, a piece of its memory.
inline constexpr std::size_t DD_ST_TEXT_MAX = 32731;
inline constexpr std::size_t DD_ST_PIECE_MAX = 32755;
// A text refused by the command stack: communication error 121 with 1021.
inline constexpr int16_t DD_C1_TOO_LONG = 121;
inline constexpr int16_t DD_C2_TOO_LONG = 1021;

struct dd_error {
  int16_t err = 0;
  int16_t U = 0;
  int16_t D1 = 0, D2 = 0;
  int32_t O1 = 0, O2 = 0;
  int16_t C1 = 0, C2 = 0;
};

// A data type of "datt_get" (kind 11).
struct ddda_rec {
  std::string name;
  int bound1 = 0, bound2 = 0;
};

// An attribute's parsed data type (the fields of the attribute record that
// the data type module fills).
struct ddat_rec {
  int32_t id = 0;
  std::string name;
  std::string datatype;  // as given, e.g. "char(32)"
  std::string option;
  int16_t cls = 0;       // 1 boolean, 2 numeric, 3 char, 4 char with lines,
                         // 5 modify date, 6 stamp date; 0 object name
  int16_t length = 0;
  int16_t lines = 0;
  std::string format;    // date format, at most 23 characters
};

struct ddty_rec;

// A cached object: id (0: the object does not exist, yet), type and name;
// lock state 1 while a session holds it with "obje_get_lock" (such entries
// survive flushes).
struct ddob_rec {
  int32_t id = 0;
  int32_t type_id = 0;
  std::string name;
  int16_t lock = 0;
};
// The order of the object cache's index: type, then name in byte order;
// a key of a string_view compares without a copy of the name.
struct ddob_key_less {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A &a, const B &b) const {
    if (a.first != b.first) return a.first < b.first;
    return std::string_view(a.second) < std::string_view(b.second);
  }
};
// A relation of an object: the cached object at the other end and the
// comment text.
struct ddob_rel {
  ddob_rec *obj = nullptr;
  std::string comment;
};
// A relation array: mode 1 replaces the object's relations, 0 adds to them.
struct ddob_rels {
  int16_t mode = 1;
  std::vector<ddob_rel> list;
};
// One condition of a selection: attribute id and class (0 both for the
// object name), operator number and operand (for the date classes the
// stored date value in its first four bytes).
struct ddob_sel {
  int32_t attr_id = 0;
  int16_t cls = 0;
  int16_t op = 0;
  std::string value;
};

// A type attribute (kind 13): its sequence number as loaded and the
// attribute record.
struct ddta_rec {
  int16_t seq = 0;
  ddat_rec *attr = nullptr;
};

// A type relation (kind 15): the related type.
struct ddtr_rec {
  ddty_rec *type = nullptr;
};

// A type (kind 5) with its type relations and its type attributes in the
// type's order.
struct ddty_rec {
  int32_t id = 0;
  std::list<ddtr_rec> trel;
  std::list<ddta_rec> tatt;
  std::string name;  // at most 32 characters
};

// A session (kind 9): one per client identity.
struct ddse_rec {
  int32_t number = 0;
  std::string node;
  int32_t pid = 0;
  uint32_t gid = 0;       // 32 bits wide, as the server runtime gives them
  uint32_t uid = 0;
  int32_t start = 0;      // seconds
  int32_t dl_time = 0;    // since when it holds the dictionary lock; 0 none
  int32_t ol_time = 0;
  ddob_rec *locked = nullptr;
  int32_t sl_time = 0;
  int32_t sl_obje = -1;
  // The ids kept by "obje_browse_begin" (while `browsing`) and the named
  // lists of "browse_begin", sorted by name in byte order.
  bool browsing = false;
  std::vector<int32_t> browse;
  std::map<std::string, std::vector<int32_t>> list_ids;
  std::string name;       // set by "dict_connect"
  std::string sl_text;
};

// Results of the parameter hook and what it is called with.
using dd_param_hook = int (*)(int code);
using dd_result_hook = void (*)(int kind);

// One command-stack node.
struct ddst_node {
  std::string text;
};

struct dd_context {
  dd_error e;
  int32_t line = 0;        // of the command input
  int16_t position = 0;
  int32_t cmd_time = 0;    // seconds at the start of the current command
  std::string command;     // at most 19 characters
  bool not_open = true;
  std::string dictionary;  // at most 76 characters
  bool lock_free = true;
  int32_t lock_holder = 0;
  int16_t input_kind = DD_INP_SERVER;
  std::string input_name;
  dd_param_hook param_hook = nullptr;
  dd_result_hook result_hook = nullptr;
  int16_t load_failed = 0;
  bool log_running = false;
  int16_t log_mode = DD_LOG_ALL;
  bool log_now = false;
  std::string log_file;    // at most 80 characters
  // The settings of the running "dict_list": attribute, relation direction,
  // header, object, relation and footer formats.
  std::string list_settings[6];

  std::list<ddat_rec> attributes;  // sorted by name in byte order
  std::list<ddty_rec> types;       // sorted by name in byte order
  std::list<ddda_rec> datatypes;
  std::list<ddse_rec> sessions;
  std::list<ddob_rec> cache;       // most recently used first
  // The entries of `cache` by type and name (more than one when the list
  // holds a name twice); `cache_indexed` counts the entries in it, so that
  // an index that does not cover the list is made anew before it is used.
  std::map<std::pair<int32_t, std::string>, std::vector<std::list<ddob_rec>::iterator>, ddob_key_less>
      cache_index;
  std::size_t cache_indexed = 0;

  // Command stack: nodes in push order; the first result_start nodes are
  // the parameters (-1 while they are being pushed).
  std::deque<ddst_node> st_nodes;
  std::size_t st_param = 0;   // next parameter to take
  std::size_t st_read = 0;    // next result to take
  int32_t st_result_start = -1;
  // Command-stack memory: pieces handed out by ddst_malloc, kept until the
  // next ddst_free.
  std::vector<std::unique_ptr<char[]>> st_mem;
  std::vector<std::size_t> st_mem_size;

  int32_t mem_budget = 0, mem_mark = 0, mem_base = 0;
  int32_t cache_limit = 4096, cache_count = 0, cache_flushes = 0;
  int32_t sess_counter = 0, sess_most = 0, sess_now = 0;
  bool sess_seen = false;  // the session table's numbers have been read
  int32_t commands = 0, cmd_object = 0, cmd_meta = 0, cmd_dict = 0;
  int32_t sql_counters[10] = {};

  // The requester's identity (the session template).
  ddse_rec templ;
  ddse_rec *current = nullptr;
  ddse_rec *logged = nullptr;  // last session written to the log

  // Server start parameters and settings.
  std::string sql_kind, data_source, user_id, password, device, data_size, log_size, file;
  int buffer_size = 128;
  std::string mesfile;
  bool first_request = true;
  bool data_types_built = false;
  bool meta_loaded = false;
  bool server = false;  // serving requests (not the shell)
};

// The process's context.
dd_context &dd_ctx();
// Resets the context to its initial state (error state clear, not open,
// lock free, input kind 3, log mode "all", lists empty, cache limit 4,096).
void dd_reset();

// --- error state (ddu_err) --------------------------------------------------
// Sets the error number and U; returns the error number.
int ddupsuerror(int error, int sub);
// Sets U only; returns the sub-code.
int ddupserror(int sub);
// Communication error: error number 3 with C1 and C2.
void ddcommerror(int c1, int c2);
// Clears the error state.
void dd_clear_error();
// "U %d O %d %d C %d %d D %d %d".
std::string dd_component();

// --- system services (ddu_os) ---------------------------------------------
void *ddos_malloc(std::size_t n);
void ddos_free(void *p);
void ddosuerror(int32_t reason, int32_t place);
std::string ddos_default_mesfile();
void ddos_init_MESSAGES(const char *path);
const char *ddos_message(int n);
void ddos_open_log(int mode, const char *path);
void ddos_close_log();
// client: in a server, the client's name of the log below the client folder
// (the log is opened there at every write, never through a link).
void ddos_start_log(int mode, const char *path, const char *client = nullptr);
void ddos_stop_log();
void ddos_write_log(int kind, const char *text);
void ddos_log_quote(const char *text);
void ddos_log_text(const char *text);  // kind 2 without the log-now test
void ddos_log_stamp();                 // the time, without the log-now test
void ddos_output_quote(const char *text);
std::string ddos_quote(const std::string &text);
// A word of a command line as the tokeniser reads it back: the text, quoted
// when it holds a blank, quote, '#', ';' or line feed; empty stays empty.
std::string ddos_word(const std::string &text);
std::string ddos_expand(const char *path, bool &ok);
void ddos_open_inp(int kind, const char *path);
void ddos_close_inp();
void ddos_close_all_inp();
int ddos_inp_depth();
// Reads the next token: status 0 a token, 1 end of input, 3 quoting error.
struct ddos_tok {
  int16_t status = 0;
  int16_t kind = 0;  // 1: a punctuation character (";")
  std::string text;
};
void ddos_token(ddos_tok &tok);
int ddos_open_out(const char *path);
void ddos_output(const char *text);
void ddos_close_out();
const char *ddos_get_user(uint32_t uid);
const char *ddos_get_group(uint32_t gid);
int32_t ddos_get_user_id(const char *name);
int32_t ddos_get_group_id(const char *name);
int32_t ddos_uid();
int32_t ddos_gid();
int32_t ddos_pid();
const char *ddos_nodename();
const char *ddos_getenv(const char *name);
int ddos_putenv(const char *name, const char *value);
int32_t ddos_get_time();
// The time of this host's last boot, in the seconds of ddos_get_time.
int32_t ddos_boot_time();
struct ddos_date {
  int16_t century = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
ddos_date &ddos_parts();
void ddos_convert_time(int32_t t);
int32_t ddos_convert_timestamp();
void ddos_convert_sqltime(int32_t v);
void ddos_signals();
// Installs the standard streams the shell and the log write to (tests).
void ddos_set_streams(FILE *in, FILE *out, FILE *err);
FILE *ddos_stdin();
FILE *ddos_stdout();
FILE *ddos_stderr();

// --- command stack (ddu_st) -------------------------------------------------
void ddst_free();
void ddst_init();
void *ddst_malloc(std::size_t size);
void *ddst_realloc(void *piece, std::size_t size);
void ddst_push(const char *text);
void ddst_push(const std::string &text);
void ddst_push_int(int number);
void ddst_push3(const char *a, const char *b, const char *c);
void ddst_mreturn();
const char *ddst_get();
const char *ddst_get_result();
const char *ddst_join();

// --- shell (ddu_shell) -------------------------------------------------------
int ddshell_main(int argc, char **argv);
void ddshell_init();
int ddshell_param(int argc, char **argv);
int ddups_activate();
// Steps of the run over the open input: data types, database, the shell's
// session and the command loop.
int ddups_session_run();
int ddups_get_param(int code);
void ddshell_put_result(int kind);
int ddups_atoi(const char *text);
// Writes the time and "\n<what> error: upx_errno= <n>\n" to the log.
void ddups_log_upx(const char *what);
// A dictionary name the engine accepts: 1 to 10 letters, digits or '_'.
bool ddups_valid_name(const std::string &name);

// --- sessions and command loop (ddu_sess) ----------------------------------
void ddse_activate();
void ddse_deactivate();
void ddse_remove_sess();
ddse_rec *ddse_lookup(const char *name);
void ddse_execute();
int ddse_new_session(int mode);
void ddse_exec();
void ddse_start();
void ddse_stop();

// --- command table (ddu_ctab) ----------------------------------------------
enum dd_group : int8_t { DD_G_META, DD_G_DICT, DD_G_OBJECT };
enum dd_logclass : int8_t { DD_L_READ, DD_L_UPDATE, DD_L_CONTROL };
enum dd_need : int8_t { DD_ANY, DD_OPEN, DD_CLOSED, DD_HELD, DD_FREE };
struct dd_command {
  const char *name;
  void (*fn)();
  int16_t layout;
  int16_t result;
  dd_group group;
  dd_logclass log;
  dd_need open;
  dd_need lock;
};
const dd_command *dd_commands(int *rows);
const dd_command *ddse_find(const char *name);
int ddse_compare(const void *a, const void *b);

// --- data types (dduu_data) ------------------------------------------------
void ddda_init();
void ddda_init_push(const char *name, int b1, int b2);
void ddda_get();
void ddda_chk_attr(ddat_rec &attr);
void ddda_chk_value(int cls, int length, int lines, const char *format, std::string &value);
void ddda_chk_search(int cls, int length, int lines, const char *format, int op, std::string &operand);
int ddda_operator_lookup(int cls, const char *op);
void ddda_convert(std::string &value, const ddat_rec &old_attr, const ddat_rec &new_attr);
void ddda_to_bool(std::string &value);
void ddda_to_numeric(std::string &value, int length);
void ddda_to_char(std::string &value, int length);
void ddda_ovl_to_ovl(std::string &value, int length, int lines);
std::string ddda_conv_date(int32_t value, const char *format);
std::string ddda_cpy(const char *&cursor);
void ddda_cnvrt(std::string &text);
std::string ddda_cpy_quote(const std::string &text);
void ddda_conv_match(std::string &text);
// The date value stored in the first four bytes of a checked date text.
int32_t ddda_date_of(const std::string &value);

// --- SQL link (dduu_link) --------------------------------------------------
// Dialects of the SQL server's database product.
enum : int32_t { DBS_NONE = 0, DBS_INFORMIX = 1, DBS_SQLBASE = 2, DBS_DB2 = 3, DBS_SQLSERVER = 4, DBS_VBX = 5,
                 DBS_ODBC = 6 };
// The status of the last statement.
struct dd_sqlca {
  int32_t sqlcode = 0;
  std::string sqlerrm;  // at most 512 characters
  int32_t sqlerrd1 = 0, sqlerrd2 = 0;
};
// One reply of the SQL server as the link reads it: the call's result (the
// server's return, or the call library's negative code), the status items
// ("stat"), the row items ("retd") and the call's "!retc" text ("curr").
struct ddupx_reply {
  int rc = 0;
  std::vector<std::pair<std::string, std::string>> stat, retd;
  bool has_retc = false;
  std::string retc;
};
// Sends one statement to the named SQL server and fills the reply; the
// default calls it through the client call library.
using ddupx_caller = void (*)(const char *server, const std::string &stmt, ddupx_reply &reply);
void ddupx_set_caller(ddupx_caller caller);
// The default caller: the statement through the client call library.
void ddupx_upx_call(const char *server, const std::string &stmt, ddupx_reply &reply);
// The SQL layer's state, one set per process.
struct dd_dbs {
  dd_sqlca sqlca;
  int32_t kind = DBS_NONE;
  std::string name;       // the product name, at most 79 characters
  std::string owner;      // "veqrepos." on DB2/2
  std::string stmt;       // the statement being built
  std::string base_name;  // at most 10 characters
  int16_t begin_work = 0, connected = 0, dbs_open = 0, dbs_created = 0, clean_sess = 0;
  ddupx_reply last;
  // The "DatabaseError" text of the last statement of this request that did
  // not end with 0; it goes into the reply only when the request fails.
  std::string db_error;
};
dd_dbs &dd_db();
void dd_db_reset();
// Raises statement counter n (1 to 10).
void ddsql_count(int n);
void ddupx_call(const std::string &stmt);
// The number of requests sent to the SQL server so far (single statements
// and "veqbatch" lists alike), for tests and measurements.
std::size_t ddupx_requests();
const char *ddupx_gfld(const char *buffer, const char *field);
void ddsql_sqlca();
void ddsqlerror(int n);
void ddsqluerror(int a, int b);
void ddupx_begwork();
void ddupx_commit();
void ddupx_rollback();
void ddupx_chkcom();
const char *ddsql000();
// The database manager the SQL server runs its statements on, with its
// release ("SQLite 3.40.1"); empty when the server does not say.
std::string ddsql_dbm();
void ddsql042();
void ddsql001(const std::string &name);
void ddsql002();
void ddsql043();
void ddsql037();
// Sends a statement, counts it (counter 0: none) and, on failure, reports
// it with number n; true on success. On DB2/2 an UPDATE or DELETE that
// touched no row (100) counts as success when `none_ok`.
bool ddsql_run(const std::string &stmt, int counter, int n, bool none_ok = false);
// ddsql_run's steps after the statement's reply is in the status record.
bool ddsql_ran(int counter, int n, bool none_ok = false);
// A statement of a list for ddsql_run_all, with ddsql_run's arguments.
// A step with `commit` is ddupx_commit instead, and it fails when it
// leaves the error state set.
//
// A step may give a number (`gives`, a slot of ddsql_values): the number
// field `gives_field` of its reply, read as ddsql_num reads it, which later
// steps of the list hold in their text (`holes`: where, which slot); a reply
// without the field is failure `gives_n` (ddsqluerror). Such a later step
// goes in the request of the one that gives the number, which the SQL
// server writes in ("take[i]"), or, when that request ended first, with the
// number written in by the program; either way the text run is the one the
// program would have written once it had read the number.
struct ddsql_hole {
  std::size_t at = 0;
  int slot = 0;
};
struct ddsql_step {
  std::string stmt;
  int counter = 0;
  int n = 0;
  bool none_ok = false;
  bool commit = false;
  std::vector<ddsql_hole> holes{};
  int gives = -1;
  std::string gives_field{};
  int gives_n = 0;
};
// The numbers that steps give, by slot; `target` (when not null) gets the
// number once it is known.
struct ddsql_values {
  std::vector<int32_t> value;
  std::vector<bool> known;
  std::vector<int32_t *> target;
  int add(int32_t *to) {
    value.push_back(0);
    known.push_back(false);
    target.push_back(to);
    return static_cast<int>(value.size()) - 1;
  }
  void set(int slot, int32_t v) {
    const auto k = static_cast<std::size_t>(slot);
    value[k] = v;
    known[k] = true;
    if (target[k]) *target[k] = v;
  }
};
// A number in a statement's text: known (`slot` < 0) or the number a step
// gives.
struct ddsql_val {
  int slot = -1;
  int32_t value = 0;
};
// A number that a statement sent ahead (ddupx_lookup_ahead) takes from an
// earlier one of its request: the item `field` of the data list of
// statement `from` (0 the lookup, k the k-th statement after it), written
// in at `at`; with `non_zero` the request also ends before it when the
// number is 0. One not `written` only makes the request end before the
// statement when the number is not there or is 0 ("need[i]").
struct ddsql_take {
  std::size_t at = 0;
  std::size_t from = 0;
  std::string field;
  bool non_zero = false;
  bool written = true;
};
// A statement's text with the places of numbers not known yet.
struct ddsql_text {
  std::string text;
  std::vector<ddsql_hole> holes;
  // For a statement sent ahead: numbers of other statements than the
  // lookup, and whether it goes on when it touches or finds no row (100).
  std::vector<ddsql_take> takes;
  bool none = false;
  // For a FETCH of a list sent ahead (ddupx_lookup_ahead): the index in
  // the list of the statement that follows the rows' end, the statements
  // between not run when this one finds no row (0: none).
  std::size_t rows_end = 0;
  ddsql_text() = default;
  explicit ddsql_text(std::string t) : text(std::move(t)) {}
  ddsql_text &operator<<(const std::string &t) {
    text += t;
    return *this;
  }
  ddsql_text &operator<<(const ddsql_text &t) {
    for (const ddsql_hole &h : t.holes) holes.push_back({text.size() + h.at, h.slot});
    text += t.text;
    return *this;
  }
  ddsql_text &operator<<(const ddsql_val &v) {
    if (v.slot < 0) text += std::to_string(v.value);
    else holes.push_back({text.size(), v.slot});
    return *this;
  }
};
// Whether numbers that steps give go to the SQL server with the steps
// that hold them ("take[i]"), on by default; off, a request ends before a
// step that holds a number not known yet (the plain path, for tests).
void ddsql_set_takes(bool on);
// ddsql_run of each statement in turn up to the first that fails, then,
// when `commit` and none failed, ddupx_commit; true when none failed
// (a failed COMMIT raises an error: false when the error state was clear
// before). The
// statements (and the COMMIT) go to the SQL server in as few requests as
// its "veqbatch" form allows; what the status record, the counters, the
// error state, the log and the reply show is what the single calls would
// have left.
// `done`, when given, gets the number of steps that succeeded.
//
// With `commit_ahead` (and not `commit`), for a caller that sends its
// COMMIT next when the list succeeds and runs nothing between that sends a
// statement or that could fail after an early COMMIT with a different
// outcome: the COMMIT goes in the list's last request, and its reply is
// kept as if sent ahead (ddupx_send_ahead) for ddupx_commit to take in its
// turn; when a statement of the list fails the COMMIT is not run.
// `values` holds the numbers that steps give (ddsql_step).
bool ddsql_run_all(const std::vector<ddsql_step> &steps, bool commit = false, std::size_t *done = nullptr,
                   bool commit_ahead = false, ddsql_values *values = nullptr);
// True when no work is open: the last statement sent was a COMMIT that
// succeeded and no error is set.
bool ddsql_no_work_open();
// Statements whose steps would each be made durable by commits of their
// own, sent with ddsql_run_all as one unit of work with one commit, when no
// work is open (the last statement sent was a COMMIT that succeeded): a
// request then syncs the database once, not once per row. True when the
// unit succeeded. False when it was not sent, or when it failed: then it
// was rolled back and the status record, the counters and the error state
// are as before it, and nothing of it went to the log, so that the caller
// runs its statements with their commits as before and a failure leaves
// what they leave.
bool ddsql_unit(const std::vector<ddsql_step> &steps);
// Sends reads ahead of their turn, in as few requests as the "veqbatch"
// form allows; as long as the next statements that ddupx_call sends are
// these, in this order, their replies are taken from there. Any other
// statement drops what is left (then sent again in its turn). For reads
// whose order among themselves and with no write between them does not
// change what they read; nothing shows before a reply is taken.
void ddupx_send_ahead(const std::vector<std::string> &stmts);
// Sends a lookup that gives the number `field` and, in its request, the
// statements that the caller sends next when it finds a row whose number
// is not 0, each holding that number at its holes (the SQL server writes
// it in, "take[i]", and runs them only when the lookup found it and it is
// not 0). Their replies are taken as ddupx_send_ahead's are (also by the
// statements of ddupx_call_each and ddsql_run_all, in their turn). Not
// sent with ddsql_set_takes(false), nor where a failure sends no ROLLBACK
// (the cursors such a request opens would stay open); true when sent. With
// `not_found` (an index into `after`), when the lookup finds no row the
// request goes on at that statement instead (those before it not run), and
// the statements from there on run only so (after[not_found - 1] ends the
// request when the lookup found a row).
bool ddupx_lookup_ahead(const std::string &lookup, const char *field, const std::vector<ddsql_text> &after,
                        std::size_t not_found = 0);
// Whether the next reply sent ahead is that of `stmt`.
bool ddupx_ahead_is(const std::string &stmt);
// Sends the statements in turn, each settled into the status record as
// ddupx_call does, and hands its index to `next`, up to the first for which
// `next` is false; the number handed. The statements go in as few requests
// as the "veqbatch" form allows: a request stops at the first statement
// that does not end with 0, and the rest follow only when `next` asks;
// a statement marked in `none` that ends with 100 does not stop it (for
// statements after which `next` is true when they touch no row).
std::size_t ddupx_call_each(const std::vector<std::string> &stmts, const std::function<bool(std::size_t)> &next,
                            const std::vector<bool> &none = {});
// Statements of ddsql_run whose outcome only decides whether the next one
// is sent, kept until a result is needed and then sent with ddsql_run_all.
// What runs between two adds must depend on no statement's outcome and
// report no error; an error that is not a statement's is reported after a
// flush.
class ddsql_pending {
 public:
  void add(std::string stmt, int counter, int n, bool none_ok = false) {
    steps_.push_back({std::move(stmt), counter, n, none_ok});
  }
  void add(ddsql_text t, int counter, int n, bool none_ok = false) {
    steps_.push_back({std::move(t.text), counter, n, none_ok, false, std::move(t.holes)});
  }
  // A statement whose reply gives the number field `field` (failure
  // `field_n` when it is missing), known after a flush, and then also in
  // `*target` when given; later statements may hold it.
  ddsql_val gives(std::string stmt, int counter, int n, const char *field, int field_n, int32_t *target = nullptr) {
    const int slot = values_.add(target);
    steps_.push_back({std::move(stmt), counter, n, false, false, {}, slot, field, field_n});
    return {slot, 0};
  }
  // A number as later statements hold it: the one a kept statement gives
  // into `v` while it is not known yet, else `v`.
  ddsql_val val(const int32_t &v) const {
    for (std::size_t k = 0; k < values_.target.size(); ++k)
      if (values_.target[k] == &v && !values_.known[k]) return {static_cast<int>(k), 0};
    return {-1, v};
  }
  // A number that a statement outside the list gives, which later
  // statements may hold (for statements built to go ahead of their turn,
  // never flushed); `*target` is the number as they hold it.
  ddsql_val outside(int32_t *target) { return {values_.add(target), 0}; }
  // The statements kept, in their order.
  const std::vector<ddsql_step> &steps() const { return steps_; }
  // While `dry`, a flush sends nothing, keeps the statements and fails (for
  // statements built to go ahead, which must not need a reply before).
  void set_dry() { dry_ = true; }
  bool flushed() const { return flushed_; }
  // Sends the statements kept (and, when `commit`, a commit after them):
  // false when one failed (reported).
  // With `commit_ahead`, as ddsql_run_all's.
  bool flush(bool commit = false, bool commit_ahead = false) {
    if (dry_) {
      flushed_ = true;
      return false;
    }
    std::vector<ddsql_step> steps;
    steps.swap(steps_);
    if (steps.empty() && !commit) return true;
    return ddsql_run_all(steps, commit, nullptr, commit_ahead, &values_);
  }
  ddsql_pending() = default;
  ddsql_pending(const ddsql_pending &) = delete;
  ddsql_pending &operator=(const ddsql_pending &) = delete;

 private:
  std::vector<ddsql_step> steps_;
  ddsql_values values_;
  bool dry_ = false, flushed_ = false;
};
// A number field of the last reply's "retd"; false when it is missing.
bool ddsql_num(const char *field, int32_t &out);
// The front's open: 0 open, 3 error, anything else not open.
int ddsql_open();
void ddsql_close();
void ddsql_commit();
bool ddsql_tables_present();

// The statements of ddsql_read_all's first request after the statement
// before the read: the DECLARE, the OPEN and the first FETCHes.
std::vector<std::string> ddsql_read_first(const std::string &cursor, const std::string &declare);

// The failure numbers of a reader: declare, close before the repeated
// declare, repeated declare, open, fetch, final close.
struct ddsql_cursor_nums {
  int declare, close_before, redeclare, open, fetch, close;
};
// One step of a reader over `cursor` (state 0 declares and opens): true
// with a row in the last reply (state 1), false at the end (state 2,
// committed unless `commit` is false) or on an error.
bool ddsql_reader(int16_t &state, const std::string &cursor, const std::string &declare, const ddsql_cursor_nums &n,
                  bool closeBefore = true, bool commit = true);
// The rows of ddsql_reader called until it returns false, the state it
// leaves in `state` (2 at the end); the FETCH statements go in as few
// requests as the "veqbatch" form allows.
void ddsql_read_all(int16_t &state, const std::string &cursor, const std::string &declare, const ddsql_cursor_nums &n,
                    std::vector<std::vector<std::pair<std::string, std::string>>> &rows, bool closeBefore = true,
                    bool commit = true, bool commit_ahead = false);
// ddsql_run of `before`, then (when it succeeded) `took` on its reply (false
// when it reported a failure), then ddsql_read_all, with `before` in the
// read's first request where the dialect allows it.
void ddsql_read_all(int16_t &state, const std::string &cursor, const std::string &declare, const ddsql_cursor_nums &n,
                    std::vector<std::vector<std::pair<std::string, std::string>>> &rows, bool closeBefore,
                    bool commit, bool commit_ahead, const ddsql_step *before, const std::function<bool()> &took);

// --- schema (dduu_schema) ----------------------------------------------------
void ddsql003(const std::string &name);
void ddsql036();
void ddsql004(const std::string &name);
void ddsql_upgrade();

// --- dictionary statements (dduu_stmt) --------------------------------------
struct ddty_stat {
  int32_t type_id = 0;
  std::string type_name;
  int32_t objects = 0, rel_from = 0, rel_to = 0;
};
void ddsql005(int16_t &state, ddat_rec &attr);
void ddsql006(ddat_rec &attr);
void ddsql007(int32_t id, const std::string &name, const std::string &datatype, const std::string &option);
void ddsql008(int32_t id);
void ddsql009(int16_t &state, int32_t &type_id, std::string &type_name);
void ddsql010(int32_t &type_id, const std::string &type_name);
void ddsql011(int32_t type_id, const std::string &name);
void ddsql012(int32_t type_id);
void ddsql013(int16_t &state, int32_t &type_id, int16_t &seq, int32_t &attr_id);
void ddsql014(int32_t type_id, int16_t seq, int32_t attr_id);
// The steps of ddsql014 (the row, then the commit), for a list.
void ddsql014_steps(int32_t type_id, int16_t seq, int32_t attr_id, std::vector<ddsql_step> &steps);
void ddsql015(int32_t type_id);
// ddsql015's DELETE as a step of a unit of work (no row is no failure on
// DB2/2).
ddsql_step ddsql015_step(int32_t type_id);
void ddsql016(int16_t &state, int32_t &otype, int32_t &stype);
void ddsql017(int32_t otype, int32_t stype);
void ddsql018(int32_t otype);
void ddsql021(int32_t otype, int32_t stype);
void ddsql022(int16_t &types, int16_t &attrs, int16_t &tatts, int16_t &trels);
void ddsql022obj(std::vector<ddty_stat> &entries);
void ddsql032(int16_t &state, ddse_rec &row, int32_t obje_id);
void ddsql033(const ddse_rec &s);
void ddsql034(const ddse_rec &s);
void ddsql035(const ddse_rec &s);
void ddsql038(int32_t obje_id, int16_t &count);
void ddsql039(int32_t obje_id, int16_t &count);
void ddsql040(const ddse_rec &s);
// The highest session number in the session table (0 when it is empty).
void ddsql_sess_top(int32_t &top);

// Finds a record by name in a list sorted by name in byte order: true with
// `at` the record, else false with `at` the insertion point (the first
// record with a greater name, or the end).
template <class L>
bool dd_sorted_find(L &list, const std::string &name, typename L::iterator &at) {
  for (at = list.begin(); at != list.end(); ++at) {
    const int c = at->name.compare(name);
    if (c == 0) return true;
    if (c > 0) return false;
  }
  return false;
}

// The record of a list with that id, or null.
template <class L>
typename L::value_type *dd_id_find(L &list, int32_t id) {
  for (auto &rec : list)
    if (rec.id == id) return &rec;
  return nullptr;
}

// The record of a sorted list with that name, or null.
template <class L>
typename L::value_type *dd_named_find(L &list, const std::string &name) {
  typename L::iterator at;
  return dd_sorted_find(list, name, at) ? &*at : nullptr;
}

// --- attributes (ddu_attr) ---------------------------------------------------
void ddat_get();
void ddat_put();
void ddat_remove();
void ddat_rename();
void ddat_usage();
void ddat_verify();
void ddat_verify_search();
// True when found; `at` is then the record, else the insertion point (the
// first record with a greater name, or the end).
bool ddat_name_lookup(const std::string &name, std::list<ddat_rec>::iterator &at);
ddat_rec *ddat_id_lookup(int32_t id);
ddat_rec *ddat_ref_attr(const std::string &name);
// Pushes name, data type text and option text.
void ddat_get_ref(const ddat_rec &a);
void ddat_insert_attr(int32_t type_id, const ddat_rec &a);
void ddat_remove_attr(int32_t type_id, const ddat_rec &a);
void ddat_modify_attr(int32_t type_id, const ddat_rec &old_attr, const ddat_rec &new_attr);
void ddat_init();
void ddat_free();
void ddat_unload(const ddat_rec &a);
void ddat_unload_all();
// A name an attribute may have: 1 to 32 characters, not beginning with '|'.
bool ddat_valid_name(const char *name);

// --- types and type attributes (ddu_type) -----------------------------------
void ddty_get();
void ddty_put();
void ddty_remove();
void ddty_rename();
void ddty_usage();
void ddta_get();
void ddta_put();
void ddta_put_all();
void ddta_remove();
// True when found; `at` is then the type, else the insertion point.
bool ddty_name_lookup(const std::string &name, std::list<ddty_rec>::iterator &at);
ddty_rec *ddty_id_lookup(int32_t id);
ddty_rec *ddty_ref_type(const std::string &name);
// The name of the type with that id; empty when there is none.
std::string ddty_id_name(int32_t id);
// Pushes the name of every type that has the attribute.
void ddty_attr_lookup(const ddat_rec *a);
void ddty_remove_attr(const ddat_rec *a);
void ddty_modify_attr(const ddat_rec &old_attr, const ddat_rec &new_attr);
void ddty_remove_rela(int32_t type_id, const ddty_rec &related);
// True when b is reachable from a in at most n type-relation steps.
bool ddty_distance(const ddty_rec &a, const ddty_rec &b, int n);
void ddty_init();
void ddty_free();
void ddty_fill_oud(std::vector<ddty_stat> &entries);
void ddty_unload_all();
void ddty_unload(const std::string &name);
void ddty_unmeta_all();
void ddty_unmeta(const std::string &name);
// Writes "type_put" for the type.
void ddty_unload_1(const ddty_rec &t);
void ddty_list_all();
void ddty_list(const std::string &name);
bool ddta_attr_lookup(std::list<ddta_rec> &anchor, const std::string &name, std::list<ddta_rec>::iterator &at);
void ddta_init();
void ddta_replace(int32_t type_id, std::list<ddta_rec> &anchor);
void ddta_free(std::list<ddta_rec> &anchor);
// A count or distance: a decimal number of 0 to 32,767; -1 for anything else.
int ddups_count(const char *text);
// The first two parameters of a command on a type: the type name (missing:
// 212 with U `sub`), a second name (212, `sub` + 1) and the type (unknown:
// 222, `sub` + 2). The type, or none with the error set.
ddty_rec *ddty_named(int sub, std::string &second);
// The parameters of a command that sets a type's whole list: the type name
// (212, `sub`), the count (212, `sub` + 1; not a number of 0 or more: 124,
// `sub` + 2) and that many names (a missing one 212, `sub` + 3). False with
// the error set.
bool ddty_name_list(int sub, std::string &type, std::vector<std::string> &names);
void ddta_remove_anchor(int32_t type_id, std::list<ddta_rec> &anchor);

// --- type relations (ddu_trel) ---------------------------------------------
void ddtr_get();
void ddtr_put();
void ddtr_put_all();
void ddtr_remove();
void ddtr_init();
bool ddtr_type_lookup(std::list<ddtr_rec> &anchor, const std::string &name, std::list<ddtr_rec>::iterator &at);
bool ddtr_ref_lookup(const std::list<ddtr_rec> &anchor, const ddty_rec *type);
void ddtr_free(std::list<ddtr_rec> &anchor);
void ddtr_remove_anchor(int32_t type_id, std::list<ddtr_rec> &anchor);
void ddtr_replace(int32_t type_id, const std::list<ddtr_rec> &anchor);
void ddtr_unload(const std::list<ddtr_rec> &anchor, const std::string &type_name);
void ddtr_unmeta(const std::list<ddtr_rec> &anchor);
bool ddtr_distance(const std::list<ddtr_rec> &anchor, const ddty_rec &type, int n);

// --- attribute columns (dduu_col) ---------------------------------------------
// The column type of an attribute in the current dialect ("" for lines).
std::string ddsql_coltype(const ddat_rec &a);
void ddsql019(int32_t type_id, const ddat_rec &a);
// ddsql019's statements as steps without their commits (a column of the
// type's table and, for a modify date, its values).
void ddsql019_steps(int32_t type_id, const ddat_rec &a, std::vector<ddsql_step> &steps);
void ddsql020(int32_t type_id, const ddat_rec &a);
void ddsql031(int32_t type_id, const ddat_rec &old_attr, const ddat_rec &new_attr);

// --- object statements (dduu_obj) --------------------------------------------
// The attribute array of an object read or write and its value array (one
// value per attribute, in the same order).
using ddob_attrs = std::vector<const ddat_rec *>;
using ddob_values = std::vector<std::string>;
// The statement of ddsql023.
std::string ddsql023_stmt(int32_t obje_id);
void ddsql023(int32_t obje_id, int32_t &type_id, std::string &name);
// The statement of ddsql024.
std::string ddsql024_stmt(int32_t type_id, const std::string &name);
void ddsql024(int32_t &obje_id, int32_t type_id, const std::string &name);
// With `commit_ahead`, the last statements go with the caller's COMMIT
// (ddsql_run_all).
void ddsql025(ddob_rec &o, const ddob_attrs *attrs, const ddob_values *values, const ddob_rels *rels,
              const std::list<ddta_rec> &tatt, bool commit_ahead = false);
// The objects of a type with a selection (none: all, ordered by name).
void ddsql026(int16_t &state, int32_t &obje_id, int32_t type_id, const std::vector<ddob_sel> *sel);
// With `commit_ahead` (only without relations to read), the last statement
// goes with the caller's COMMIT (ddsql_run_all).
void ddsql027(const ddob_rec &o, const ddob_attrs &attrs, ddob_values &values, ddob_rels *rels, char direction,
              bool commit_ahead = false);
// The statements of ddsql027 without relations up to its first request's
// end, the object's id at their holes: for ddupx_lookup_ahead. With lines,
// the CLOSE of their cursor follows the FETCHes, each FETCH going on at it
// when it finds the rows' end (rows_end); with `commit_ahead` the COMMIT
// comes last.
std::vector<ddsql_text> ddsql027_first(int32_t type_id, const ddob_attrs &attrs, bool commit_ahead);
// The statements of ddsql025 with its COMMIT ahead (commit_ahead) for the
// new object `o` (id 0) with attributes and relations of mode 1, for
// ddupx_lookup_ahead: the id of relation k's object is the "obje_id" of
// statement `rel_from[k]` of the request (none that is 0), and the first
// statement returned goes at position `first` (0 the lookup). Empty when
// the store would need a reply before its end (a relation's object to
// store first, a dialect that gives ids itself).
std::vector<ddsql_text> ddsql025_ahead(const ddob_rec &o, const ddob_attrs &attrs, const ddob_values &values,
                                       const ddob_rels &rels, const std::vector<std::size_t> &rel_from,
                                       const std::list<ddta_rec> &tatt, std::size_t first);
void ddsql028(int32_t type_id, int32_t obje_id);
void ddsql029(int32_t obje_id, char direction, ddob_rels &rels);
void ddsql030(const ddob_rec &o, int16_t up, int16_t down, std::vector<int32_t> &ids);
void ddsql041(const ddob_rec &o);
std::string ddsql041_stmt(const ddob_rec &o);
// ddsql041's statement for the object `name`, its id at a hole.
ddsql_text ddsql041_text(const std::string &name);
// The declaration of cursor026 into the statement being built; false with
// the error set.
bool ddsql_selection(int32_t type_id, const std::vector<ddob_sel> *sel);
// The SQL operator of an operator number in the current dialect.
const char *ddsql_operator(int op);
// A date value in the form the value array keeps it.
std::string ddda_date_text(int32_t value);

// --- objects (ddu_obj) --------------------------------------------------------
// Packs an item into the request's result buffer (nothing in the shell,
// nor while "dict_load" replays a file).
void ddob_pack(const char *item, const std::string &value);
// A value as it is shown: dates by their attribute's format.
std::string ddob_shown(const ddat_rec &a, const std::string &v);
// The type's attributes in its order.
ddob_attrs ddob_attrs_of(const ddty_rec &t);
ddob_rec *ddob_lookup_ID(int32_t id);
// Sends ahead the reads of ddob_lookup_ID for the ids that the cache does
// not hold.
void ddob_lookup_ahead(const std::vector<int32_t> &ids);
ddob_rec *ddob_lookup_OBJE(int32_t type_id, const std::string &name);
// Flushes the cache: entries without a lock are dropped.
void ddob_flush();
// Drops the whole cache (the dictionary is removed or closed).
void ddob_free();
void ddse_release_locks(ddse_rec &s);
// The letters of an "obje_put" option: l lock, o object, a attributes,
// r or R relations.
struct ddob_put_letters {
  bool l = false, o = false, a = false, r = false, R = false;
};
// The first fault in those letters: its error number (0 when the letters
// are sound) and its place among the faults, 0 to 5 (l, o or a given
// twice; r after r or R; R after r or R; an unknown letter), which both the
// server and the request front add to their own first U number.
struct ddob_letter_fault {
  int error = 0;
  int place = 0;
};
ddob_letter_fault ddob_read_letters(std::string_view opt, ddob_put_letters &f);
void ddob_get();
void ddob_get_lock();
void ddob_get_lock_soft();
void ddob_get_with_component();
void ddob_put();
void ddob_copy();
void ddob_copy_component();
void ddob_remove();
void ddob_remove_component();
void ddob_release();
void ddob_release_soft();
void ddob_unload(int32_t type_id);
void ddob_list_obj(int32_t type_id);
// Lists, browse and cross-reference (ddu_list).
void ddob_list();
void ddob_xref();
void ddob_browse_begin();
void ddob_browse();
void ddob_browse_end();
void ddob_xref_begin();
void ddob_xref_browse();
void ddob_xref_end();
// Line layouts (ddu_layout): a line of at most 200 characters from a format.
std::string ddob_generate(const std::string &format, const std::string &type, const std::string &name,
                          const std::string &value, long counter);
// The form-value array: one value per form attribute; a slot that names no
// attribute holds none.
std::string ddob_generate_layout(const std::string &format, const std::string &type, const std::string &name,
                                 const std::vector<std::optional<std::string>> &values, long counter);

// --- dictionary commands (ddu_dict) ----------------------------------------
void dddi_connect();
void dddi_create();
void dddi_info();
void dddi_list();
void dddi_load();
void dddi_lock();
void dddi_logstart();
void dddi_logstop();
void dddi_ps();
void dddi_release();
void dddi_remove();
void dddi_remove_sess();
void dddi_unload();
void dddi_unload_meta();
void dddi_who();
void dddi_put_result(int kind);
// A message of the message table with its arguments (numbers and texts in
// the order of the text's conversions).
struct ddmsg_arg {
  bool text = false;
  long number = 0;
  std::string s;
  ddmsg_arg(long n) : number(n) {}
  ddmsg_arg(int n) : number(n) {}
  ddmsg_arg(const char *t) : text(true), s(t ? t : "") {}
  ddmsg_arg(const std::string &t) : text(true), s(t) {}
};
std::string ddmsg(int n, std::initializer_list<ddmsg_arg> args);
// A file that a client names in the server: only a relative name inside the
// folder of VEQ_REPOSFILES (default repos/files under the installation
// root); no absolute path, no "..", no '$' and no link. Gives the full path,
// or false.
bool ddos_client_path(const std::string &name, std::string &full);
// Opens a file that a client names (the same rules; no link followed):
// mode "r", "w" or "a"; null on failure.
FILE *ddos_open_client(const std::string &name, const char *mode);
// Makes an open file the top command input (kind 1).
void ddos_push_inp(FILE *f);
// Makes an open file the output file.
void ddos_set_out(FILE *f);
// True while the program serves requests (not the shell).
bool dd_is_server();

// --- front (dduu_comm, dduu_pack, dduu_ups) --------------------------------
void ddcomm_init();
int ddcomm_param(int argc, char **argv, const char *dictionary);
int ddcomm_get_param(int code);
void ddcomm_put_result(int kind);
void ddu_info();
void veqrepos_init(int argc, char **argv);
int16_t veqrepos_func(int count, char **params, int argc, char **argv);
void veqrepos_close(int32_t pid, uint32_t uid, uint32_t gid, const char *node);
