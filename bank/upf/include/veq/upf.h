// Bank server framework (vequpf): the start, options, log and request
// dispatch of every bank server, and the small library its handlers use to
// read their arguments, write their replies and handle texts, dates and
// private configuration files.
//
// A bank server program is this library plus two things of its own:
//
//   upf_service upf_services[] = {
//     {"", "ups_init", my_init},        // reserved names: see below
//     {"", "consulta", consulta},
//     {nullptr, nullptr, nullptr},      // an entry without a name ends it
//   };
//   const char *ups_version(void) { return "MYSRV 1.0"; }
//
// The library supplies main (fills the server runtime's callbacks with
// upf_init, upf_dispatch and upf_close and serves requests, see veq/ups.h).
//
// Options of the server's command line ("xVsc:l:L:v:y:"):
//   -x            one trace line before and one after each request
//   -y <text>     requests whose name occurs in the text run at level 5
//   -c <file>     configuration file, only checked for read access
//   -l <name>     log "<name>.log" in the TMP directory
//   -L <name>     numbered log "<first 7 of name><n>.log" in TMP, n = 1..8
//                 the first index no running instance holds, else 9
//   -v <letters>  log on; the level is the number of letters (-vvv: 2,
//                 -v vvv: 3)
//   -V            log on at level 1
//   -s            accepted, no effect
// Without -v or -V nothing is logged. The log is created anew (mode 0600,
// never through a symbolic link); without -l or -L it is the program's
// name with ".log" in the current directory. TMP defaults to "C:\TMP"
// (drive letters map as every path of the system does).
//
// Reserved names of the table: "ups_init" (every such entry, at start, with
// the program's arguments; a failure makes every later request answer 2),
// "ups_close" (every such entry, when a client closes), "ups_func" (the
// catch-all for unknown names; without it an unknown name answers 1),
// "ups_verbose" (after "upf_verbose" set a new level). Built in unless the
// table has them: "upf_getpid" (item "PID" = "+<pid>", returns the level)
// and "upf_verbose" (parameter 2 the new level; without a text there the
// level stays; returns the level).
//
// A function name "name:buffer" runs "name" with its reply items going to
// the result buffer "buffer" (cut at the last colon; "retd" and "stat" are
// the standard buffers, any other name a named result buffer).
//
// Verbose levels: 0 silent; 1 start header, errors and request trace; 2
// failed item reads; 3 entry and exit lines of service modules; 4 dispatch
// indexes and details; 5 values and file contents.
//
// Texts of the system (messages, log lines, file contents) are 8-bit in
// code page 850; UPF_T turns a UTF-8 literal of this source into that form
// at compile time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "veq/upf_cp850.h"
#include "veq/ups.h"

extern "C" {

typedef int16_t (*upf_handler)(int argc, char **argv, int pargc, char **pargv);

// One entry of a service table. alias is reserved (left empty, never
// consulted); several entries may share a handler.
struct upf_service {
  const char *alias;
  const char *name;
  upf_handler handler;
};

// Supplied by the program.
extern upf_service upf_services[];
const char *ups_version(void);

// --- start, dispatch, close ------------------------------------------------

// Start callback: options, log, start header, "ups_init" entries.
void upf_init(int argc, char **argv);
// Function-request callback; its result is the request's server result.
int16_t upf_dispatch(int argc, char **argv, int pargc, char **pargv);
// Client-close callback: "ups_close" entries; a "single" server closes its
// log here.
void upf_close(UPS_CLNT *client);
// Index of the first entry at or after first whose name equals name (and
// whose alias equals alias when one is given), or -1.
int upf_find_function(const char *alias, const char *name, int first);

// Option parser: the next option letter, '?' (unknown option, a missing
// parameter, or text behind a letter without parameter) or -1 at the end.
// The parameter is left in upf_optarg, the position in upf_optind (from 1).
int upf_getopt(int argc, char **argv, const char *options);
extern char *upf_optarg;
extern int upf_optind;

// The verbose level every module reads to decide what it logs.
extern int upf_trace_level;
// The message flag: 0 silences the failure lines of upf_get_string,
// upf_get_buffer and upf_unpack_item; 1 (at start) lets them through.
extern int upf_messages;

// "hh:mm:ss.mmm" of the local time, in one buffer the next call overwrites.
const char *upf_timestamp(void);
// Writes to the log when it is open and level <= upf_trace_level.
void upf_log(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));

// The reply buffer of the request in hand: "retd" unless the function name
// named one.
const char *upf_reply_buffer(void);

// --- service handlers of the host-message engine ---------------------------

int16_t cargadeftrn(int argc, char **argv, int pargc, char **pargv);
int16_t inittrnpool(int argc, char **argv, int pargc, char **pargv);
int16_t descarga_transacciones(int argc, char **argv, int pargc, char **pargv);
int16_t formatea(int argc, char **argv, int pargc, char **pargv);
int16_t desformatea(int argc, char **argv, int pargc, char **pargv);
int16_t desformatea_siguiente(int argc, char **argv, int pargc, char **pargv);

}  // extern "C"

// --- request arguments and replies ------------------------------------------
// Parameter indexes count as in the request: 0 the server name, 1 the
// function name, 2 onward the arguments. A buffer parameter is a TLV image
// (bytes 0xB4 0x56, a big-endian 16-bit length counting the 4-byte header,
// then the items).

// The text at index, or null (logged at level 1) when it is missing or a
// buffer.
char *upf_get_string(int index);
// The buffer at index, or null (logged at level 1) when missing or a text.
char *upf_get_buffer(int index);
// Value of a text item of a buffer: 0; 95 the item is missing, 90 no
// buffer (out is then empty; logged at level 2).
int upf_unpack_item(const char *buffer, const char *item, std::string &out);
// Value of an item of the buffer at index: 0, 1 the item is missing, 2 the
// parameter is no buffer. Logs nothing.
int upf_get_field(int index, const char *item, std::string &out);
// Every text item of a buffer as name and value, in the buffer's order
// (items named '#' and a control character left out): 0; 90 no buffer.
int upf_unpack_list(const char *buffer, std::vector<std::pair<std::string, std::string>> &out);

// Reply items, appended. 0, 51 the item cannot be written, 97 the reply
// has been sent already.
int upf_pack_item(const char *value, const char *item);  // into upf_reply_buffer()
int upf_pack_retd(const char *item, const char *value);
int upf_pack_buffer(const char *buffer, const char *item, const char *value);
// Formats at most 2,048 characters, then as upf_pack_buffer.
int upf_pack_format(const char *buffer, const char *item, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// The value of an item already packed into the reply: kind 0 "retd", 256
// "stat", 512 the named result buffer. Valid until the next packing; null
// when the buffer or the item is missing.
char *upf_find_reply_item(int kind, const char *item, const char *buffer);

// --- texts --------------------------------------------------------------------

// At the first separator: before it into first, behind it into second, 0;
// without one the whole text into first, second empty, 1.
int upf_split(const std::string &text, char separator, std::string &first, std::string &second);
void upf_rtrim(std::string &text);                  // trailing blanks off
void upf_pad_right(std::string &text, int n);       // blanks up to n
void upf_pad_zeros(std::string &text, int n);       // leading '0's up to n
void upf_pad_decimals(std::string &text, int n);    // trailing '0's up to n
void upf_strip_number(std::string &text);           // every '.', a leading '+'
// Characters first..last (from 0, both included; cut to the text).
void upf_substr(std::string &out, const std::string &text, int first, int last);
long upf_substr_num(const std::string &text, int first, int last);

// --- dates (flag 0 Gregorian, 1 commercial: twelve 31-day months) ------------

int upf_leap_year(int year);
// d plus the days before month m; 0 for a month outside 1..12.
int upf_day_of_year(int d, int m, int y, int flag);
int upf_valid_date(int d, int m, int y, int flag);
// Day and month of a day of the year; day and month 0 when the day lies
// outside the year.
void upf_date_from_yday(int y, int yday, int *d, int *m, int *yo, int flag);
long upf_days_between(int d1, int m1, int y1, int d2, int m2, int y2, int flag);
// The date n days later (earlier for n < 0), carried year by year.
void upf_add_days(int d, int m, int y, int *od, int *om, int *oy, long n, int flag);

// --- private configuration files --------------------------------------------

// One wanted variable; a table ends with an entry without a name.
struct upf_cfgvar {
  const char *name;
  std::string value;
  int found;
};

// The reader's caller: the commercial server's log line for a missing
// wanted variable names the private configuration file, the operative
// server's names the variable alone.
enum class upf_cfg_de { comsrv, kweups };

// Codes: 0; 100 key not found; 101 unknown environment variable; 102 the
// file cannot be opened; 103 read error; 104 "$(" without ")"; 105 a
// wanted variable is missing. Every definition read becomes an item of the
// result buffer (by default "CONSTAN"); failures but 105 also an item
// "mensaje" of "retd".
int busca_clave(std::FILE *file, const char *key);
int carga_variables(std::FILE *file, upf_cfgvar *table, const char *buffer = "CONSTAN",
                    upf_cfg_de de = upf_cfg_de::comsrv);
int lee_cfg(const char *path, const char *key, upf_cfgvar *table, const char *buffer = "CONSTAN",
            upf_cfg_de de = upf_cfg_de::comsrv);
int expande_valor(std::string &value, std::string &result);

