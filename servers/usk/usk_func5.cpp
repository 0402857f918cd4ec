// Dispatch of a request through a table of rows of up to five arguments.
#include <cstring>
#include <new>

#include "usk_int.h"

extern "C" {

int16_t usk_func5(const USK_FUNC5 *table, int rows, int packBelow, int argc, char **argv) {
  if (argc <= 1) return static_cast<int16_t>(veq::usk::packList(table, rows));
  const char *fn = argv[1];
  if (!fn || !table) return 90;
  const int n = argc - 1;
  const USK_FUNC5 *row = nullptr;
  for (int i = 0; i < rows && !row; ++i)
    if (std::strcmp(table[i].name, fn) == 0 && table[i].nargs + 1 == n) row = &table[i];
  if (!row) return 90;
  USK_VALUE a[5] = {0, 0, 0, 0, 0};
  for (int i = 0; i < row->nargs && i < 5; ++i) {
    if (row->akind[i] == USK_A_TEXT && usk_isimage(argv[2 + i])) return 90;
    if (prt_mpar(row->akind[i], argv[2 + i], &a[i]) != 0) return 90;
  }
  USK_VALUE slot = 0;
  int rc;
  try {
    rc = row->handler(&slot, fn, a[0], a[1], a[2], a[3], a[4]);
  } catch (const std::bad_alloc &) {
    rc = 51;
  }
  if (rc < packBelow && (slot || row->kind == USK_R_NUMBER))
    prt_mres(slot, nullptr, row->kind, row->rbuf && *row->rbuf ? row->rbuf : nullptr, row->ritem);
  return static_cast<int16_t>(rc);
}

int usk_synt5(const USK_FUNC5 *table, int rows, const char *name, USK_VALUE *slot) {
  for (int i = 0; name && i < rows; ++i)
    if (std::strcmp(table[i].name, name) == 0) {
      *slot = reinterpret_cast<USK_VALUE>(table[i].syntax);
      return 0;
    }
  return 90;
}

}  // extern "C"
