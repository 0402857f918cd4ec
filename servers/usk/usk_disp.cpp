// Dispatch of a small server's request through its function table, and the
// standard function "syntax".
#include <cstring>
#include <new>

#include "usk_int.h"

extern "C" {

bool usk_isimage(const char *p) {
  const auto *b = reinterpret_cast<const unsigned char *>(p);
  return b && b[0] == 0xB4 && b[1] == 0x56;
}

int16_t usk_func(const USK_FUNC *table, int rows, int packBelow, int argc, char **argv) {
  if (argc <= 1) return static_cast<int16_t>(veq::usk::packList(table, rows));
  const char *fn = argv[1];
  if (!fn || !table) return 90;
  const int n = argc - 1;  // the function name and its arguments
  const USK_FUNC *row = nullptr;
  for (int i = 0; i < rows && !row; ++i)
    if (std::strcmp(table[i].name, fn) == 0 && table[i].nargs + 1 == n) row = &table[i];
  if (!row) return 90;
  USK_VALUE a[3] = {0, 0, 0};
  for (int i = 0; i < row->nargs && i < 3; ++i) {
    // Every text argument of a table row is a text: a buffer in its place
    // is refused before a handler could read it as one.
    if (row->akind[i] == USK_A_TEXT && usk_isimage(argv[2 + i])) return 90;
    if (prt_mpar(row->akind[i], argv[2 + i], &a[i]) != 0) return 90;
  }
  USK_VALUE slot = 0;
  int rc;
  try {
    rc = row->handler(&slot, fn, a[0], a[1], a[2]);
  } catch (const std::bad_alloc &) {
    rc = 51;
  }
  if (rc < packBelow) prt_mres(slot, nullptr, row->kind, row->rbuf && *row->rbuf ? row->rbuf : nullptr, row->ritem);
  return static_cast<int16_t>(rc);
}

int16_t usk_ofunc(const USK_OFUNC *table, int rows, int argc, char **argv) {
  if (argc <= 1) return static_cast<int16_t>(veq::usk::packList(table, rows));
  const char *fn = argv[1];
  if (!fn || !table) return 90;
  const int n = argc - 1;
  for (int i = 0; i < rows; ++i) {
    if (std::strcmp(table[i].name, fn) != 0 || table[i].count != n) continue;
    char *p[3] = {nullptr, nullptr, nullptr};
    for (int k = 0; k < 3 && k + 2 < argc; ++k) p[k] = argv[k + 2];
    try {
      return static_cast<int16_t>(table[i].handler(p[0], p[1], p[2]));
    } catch (const std::bad_alloc &) {
      return 51;
    }
  }
  return 90;
}

int usk_synt(const USK_FUNC *table, int rows, const char *name, USK_VALUE *slot) {
  for (int i = 0; name && i < rows; ++i)
    if (std::strcmp(table[i].name, name) == 0) {
      *slot = reinterpret_cast<USK_VALUE>(table[i].syntax);
      return 0;
    }
  return 90;
}

}  // extern "C"
