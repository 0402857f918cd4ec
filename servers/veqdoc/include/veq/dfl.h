// Document filing server veqdoc: documents filed in directories below a
// base directory B, in four levels: docbase B\db, cabinet B\db\ca, drawer
// B\db\ca\dr, folder B\db\ca\dr\fo; inside a folder one directory per
// document, B\db\ca\dr\fo\do, holding the document's file "rus". The server
// never reads or writes a document: it checks, creates, lists and removes
// directories and answers the document file's path.
//
// A request is one TLV buffer of named text items (veq/ups.h); the reply
// goes to the named result buffer "veqdoc" (items of the function, then
// "rc", "xc", "db", "ca", "dr", "fo", "do").
//
// Names are one path component each: at most 12 characters, no '/', '\',
// ':' or control character, and neither "." nor "..". Every path lies below
// the server's base directory (osd_dbdir); a request's "dbdir" may name that
// directory or one below it. Below the base every directory is entered one
// name at a time and never through a link (a client may plant links in the
// folders it fills): a path through a link is not found. The user and group ids of a request are those
// of the process at the other end of the pipe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "veq/cfh.h"
#include "veq/usk.h"

// Main functions.
enum : int {
  DFL_INIT = 0, DFL_KILL, DFL_OPEN, DFL_CLOSE, DFL_CONT, DFL_DDESCR, DFL_QUERY, DFL_FMAINT, DFL_MODOWN, DFL_EXIT,
};
// Sub-function flags.
enum : uint16_t {
  DFL_STORE = 1, DFL_REPL = 2, DFL_RETR = 3, DFL_REM = 4, DFL_FORCE = 5, DFL_RUNIT = 0x10,
  DFL_EXISTS = 0x10, DFL_ACCWR = 0x20, DFL_ACCRD = 0x40, DFL_EXPAND = 0x1000,
  DFL_CREATE = 1, DFL_DELETE = 2, DFL_COPY = 4,
  DFL_GET = 1, DFL_SET = 2,
  DFL_DBASE = 0x80, DFL_CABINET = 0x100, DFL_DRAWER = 0x200, DFL_FOLDER = 0x400, DFL_DOC = 0x800,
  DFL_LEVEL = 0xF80,
};

// The filing request record, one per server; a request changes only the
// fields whose items it carries.
struct DFL_D {
  int mf = DFL_INIT;
  uint16_t sf = 0;
  int32_t rc = 0, xc = 0;
  std::string db, ca, dr, fo, doc;
  uint16_t ru = 0, mo = 0, ui = 0, gi = 0;
};

// The server's state.
struct DFL_STATE {
  DFL_D d;
  std::string base;      // B of the current request, as the replies name it
  std::string root;      // the server's own base directory, on this machine
  std::vector<std::string> below;  // the names of B below root
  std::string defCa = "CABINET", defDr = "DRAWER", defFo = "FOLDER";  // default location
  CFH_CB *cb = nullptr;  // file commands, with their own buffer
  const char *req = nullptr;  // the request buffer (modown set reads it)
};

DFL_STATE &dfl_state(void);
// Sub-function flags of a main function from the "sf" words.
uint16_t dfl_flags(int mf, const std::string &sf);
// True for a name that is one path component of at most 12 characters.
bool dfl_name(const std::string &name);
// The error number behind a file command's failure, as rc and xc.
void dfl_cerrno(int32_t e);

extern "C" {

// Handlers: rc, or -1 for a failing file command (mapped by dfl_cerrno).
int dfl_init(void);
int dfl_kill(void);
int dfl_open(void);
int dfl_close(void);
int dfl_cont(void);
int dfl_ddescr(void);
int dfl_query(void);
int dfl_fmaint(void);
int dfl_modown(void);
extern int (*const dfl_ftab[])(void);
extern const int dfl_fsiz;

// Clears the record and makes the file-command block: 0, or 51.
int dfl_dinit(void);
void dfl_uinit(int argc, char **argv);
int16_t dfl_func(int argc, char **argv, int pargc, char **pargv);

}  // extern "C"
