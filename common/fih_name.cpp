// Object names and file types of the object-file package: the copy of a
// name up to its first blank, the directory without its ".koz" ending, and
// the two-letter file types of the type letters.
#include <algorithm>
#include <cstring>

#include "fih_int.h"

namespace {

struct TypeRow {
  char letter;
  char type[3];
};

constexpr TypeRow kTypes[] = {
    {'C', "CT"}, {'F', "FD"}, {'I', "DM"}, {'K', "SK"}, {'M', "LM"},
    {'S', "DS"}, {'U', "UK"}, {'V', "BS"}, {'X', "DX"},
};

}  // namespace

extern "C" {

char *fih_cwtyp(int letter, char *dest) {
  if (!dest) return dest;
  dest[0] = '\0';
  for (const TypeRow &r : kTypes)
    if (r.letter == letter) {
      std::memcpy(dest, r.type, 3);
      break;
    }
  return dest;
}

int fih_cftyp(const char *type) {
  if (!type) return 0;
  for (const TypeRow &r : kTypes)
    if (std::strcmp(type, r.type) == 0) return r.letter;
  return 0;
}

int fih_padsp(char *) { return 0; }

char *fihfname(COM_DLL *ctx, const char *name) {
  FIH_STATE *st = fihState(ctx);
  if (!st) return nullptr;
  size_t n = 0;
  if (name)
    while (n < sizeof st->fname - 1 && name[n] && name[n] != ' ') ++n;
  if (n) std::memcpy(st->fname, name, n);
  st->fname[n] = '\0';
  return st->fname;
}

const char *fihnamew(COM_DLL *ctx, const char *name) {
  FIH_STATE *st = fihState(ctx);
  if (!st || !name) return name;
  const char *koz = std::strstr(name, ".koz");
  if (!koz) return name;
  // Longer directories are refused by the commands; the copy keeps what fits.
  size_t n = std::min(static_cast<size_t>(koz - name), sizeof st->namew - 1);
  std::memcpy(st->namew, name, n);
  st->namew[n] = '\0';
  return st->namew;
}

}  // extern "C"
