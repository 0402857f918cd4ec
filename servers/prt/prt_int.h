// Inside veqprt: the process-wide state of a request, the checked reading of
// TLV items and the code printout shared by the object printouts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "asc_int.h"
#include "veq/prt.h"

namespace prt {

struct State {
  int shortFlag = 0;   // 1 "short", 0 "full"
  int pc = 0;          // PC code-page conversion
  int console = 0;     // output is the console: no short-write check
  FILE *out = nullptr;
  std::string dir;     // object directory of the run
  int filter = 0;      // type letter of a directory printout, 0 all
  int busy = 0;        // the object file handler could not be opened
  int fihOpen = 0;
  int column = 0;
  int lastPiece = 0;
  int werr = 0;        // a write was short: the request ends with 40
  // In place of the object file handler (fuzz targets, benchmarks): the
  // object's bytes as the handler would return them; 0 or a result code.
  int (*source)(int letter, const char *name, std::vector<uint8_t> &obj) = nullptr;
};
State &st();

// Object buffer of the handler size: 12,000 bytes.
inline constexpr uint16_t kObjBuf = 12000;

// Reads object `name` of type letter into obj (a copy of the bytes the
// handler returned). 0 or a result code; notFound20 for answer 20 with a
// detail other than 2 and 3; other answers give otherRc.
int readObject(int letter, const char *name, std::vector<uint8_t> &obj, int otherRc = 106);

// Checked TLV reading. Items of a value area, in order; false when an item
// does not fit its area (the walk keeps the sound ones before it).
bool items(const uint8_t *p, size_t n, std::vector<AscItem> &out);
bool items(const AscItem &constr, std::vector<AscItem> &out);
// The first child named `name`, or null.
const AscItem *named(const std::vector<AscItem> &v, const char *name);
// The text of an item's value, up to its first NUL.
std::string text(const AscItem &it);
// The object's top item (the whole object); false when it is no sound
// constructor of type `type` (0x7FFF bits compared).
bool topItem(const std::vector<uint8_t> &obj, uint16_t type, AscItem &top);

// Formatting helper.
std::string fmt(const char *f, ...) __attribute__((format(printf, 1, 2)));

// The data section being printed, for field names and remarks of its code.
struct DsView {
  const uint8_t *p = nullptr;
  uint32_t len = 0;
};
DsView &currentDs();

// The rulers of a section picture of w columns: the tens ruler (one
// character more from 100 columns on when w is a multiple of 10) and the
// units ruler.
void rulers(int w, std::string &tens, std::string &units);

// Code printout: one piece of code under its label. kind: 'I', 'V', 'S',
// 'X', 'F'; piece: the label's number; field: the data field's index (from
// 0, kind 'S'); code: the code bytes (converted in place for 'I' and 'F');
// remarkKind: 2 preprocessing, 1 postprocessing (kind 'S').
// The packet that holds code printed next, when the code lies inside a
// larger packet (a dialog box); null: the code is a packet of its own.
void setCodeBase(const uint8_t *base);
int printCode(int kind, int piece, int field, uint8_t *code, size_t n, int remarkKind);

}  // namespace prt

extern "C" {
int prt_pr_one_attr_basic(int kind, int piece, int field, uint8_t *code, uint32_t length, int remarkKind);
int prt_mkmat(const uint8_t *packet, uint32_t length, void *matrix);
int prt_gbas(uint8_t *packet, uint32_t length, int kind, int mode, int (*print)(const char *, int));
int prt_dm_pr_attributes(const uint8_t *step, uint32_t length);
}
