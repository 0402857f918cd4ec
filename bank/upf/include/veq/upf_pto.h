// Workstation record and batch file, shared by the operative teleprocess
// server and the batch server.
//
// Workstation record file: a text file whose first line is the record,
// exactly 75 characters and a line end. Positions from 0:
//   0-1 bank  2-5 office  6 control digit  7-8 workstation  9-38 office
//   name (blank-padded)  39-44 movement date DDMMYY  45-50 "fmv"  51-54
//   transaction number  55-57 batch counter  58-61 pending transaction
//   number (counters as decimal digits with leading zeros)  62 region
//   63-74 timer.
// Each program names the file once (upf_set_fichero_puesto) and keeps one
// record in memory for its life.
//
// Batch file: records of 3,075 bytes, each three fields of 1,025 bytes at
// offsets 0, 1,025 and 2,050 (a text of at most 1,024 characters, then
// zero bytes). Record 0 is the header, record 1 always padding, record n + 1
// detail n. A padding record is 3,075 zero bytes with "vacio" at the start
// of each field; field 1 "anulado" marks a cancelled detail. The detail
// count is the number of whole records minus 2, at least 0.
#pragma once

#include <cstdio>
#include <string>

inline constexpr int kPtoLinea = 75;
inline constexpr long kLoteReg = 3075;
inline constexpr long kLoteCampo = 1025;

struct upf_puesto {
  std::string bco;       // 2
  std::string ofi;       // 4
  unsigned contro = 0;   // one digit
  std::string pto;       // 2
  std::string nomofi;    // 30 (padded with blanks when written)
  std::string mvto;      // 6, DDMMYY
  std::string fmv;       // 6
  unsigned ntrn = 0;     // 4 digits
  unsigned lot = 0;      // 3 digits
  unsigned ntrnp = 0;    // 4 digits
  char region = ' ';
  std::string timer;     // 12
};

// The path of the workstation record file (of the system's path form).
void upf_set_fichero_puesto(const std::string &path);
const std::string &upf_fichero_puesto();

// Reads the record file into p: 0; 1 the file cannot be opened or its
// first line read; 2 the line is not 75 characters long (p unchanged).
int lee_fichero_puesto(upf_puesto &p);
// Writes p as the whole new content of the file: 0; 1 the file cannot be
// written, or p does not make a line of 75 characters (an item of another
// width, a counter past its digits, a line end or NUL inside; logged at
// level 1 naming the item, the file left as it was).
int graba_fichero_puesto(const upf_puesto &p);
// The line that p makes, or empty with the offending item's name in bad.
std::string upf_linea_puesto(const upf_puesto &p, std::string &bad);

// One operation on an open batch file (binary, opened and closed by the
// caller) with a record area of 3,075 bytes. op 2 counts details, 1
// writes, any other value reads; mode 0 the header, 1 detail numdet (from
// 1), 2 the last whole record but never one before record 2. Results: the
// count, or 0; 301 a write failed; 302 a read failed; 303 another mode.
// A record read has a zero byte at the end of each field.
int OpFilLote(std::FILE *f, char *area, int op, int mode, int numdet);
// The padding record into area.
void upf_registro_vacio(char *area);
