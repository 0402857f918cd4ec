// ADADir: the files that match a pattern, in the folder's order or sorted
// by the date in their names.
//
// Date key of a name "xxYYMMDD...": the century ("20" when Y's first digit
// is 0, 1 or 2, else "19"), the name's characters 3 to 8 (YYMMDD) and its
// characters 1 and 2; names are ordered by the first eight characters of
// the key (the date), names of the same date in the folder's order.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "veq/dllkit.h"
#include "veq/fileread.h"

namespace {

constexpr const char *kTag = "ADADir";
constexpr std::size_t kDateNameMax = 14;

struct dated {
  std::string name, key;
};

std::string date_key(const std::string &name) {
  const std::string century = name.size() > 2 && name[2] >= '0' && name[2] <= '2' ? "20" : "19";
  return century + (name.size() > 2 ? name.substr(2, 6) : "") + name.substr(0, 2);
}

// The names sorted by date (InsertaFecha, LiberaFechas): a stable sort on
// the date keeps names of one date in the folder's order.
std::vector<dated> by_date(const std::vector<std::string> &names) {
  dll_log(1, kTag, "Archivos tipo fecha\n");
  std::vector<dated> list;
  for (const std::string &n : names) {
    if (n.size() > kDateNameMax) {
      dll_log(1, kTag, "Nombre de m\xA0s de %zu caracteres, no se lista: '%s'\n", kDateNameMax, n.c_str());
      continue;
    }
    dated d{n, date_key(n)};
    dll_log(4, kTag, "fecha->'%s'\n", d.key.c_str());
    dll_log(4, kTag, "Datos a insertafecha-> fecha='%s' \n", d.key.c_str());
    list.push_back(std::move(d));
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const dated &a, const dated &b) { return a.key.compare(0, 8, b.key, 0, 8) < 0; });
  return list;
}

}  // namespace

extern "C" VEQ_API int32_t ADADir(const char *pattern, const char *separator, int32_t size, const char *kind,
                                  char *out, int32_t *count) {
  dll_trace trace(kTag);
  if (!pattern || !*pattern || size <= 0 || !out) return 6;
  out[0] = '\0';
  if (count) *count = 0;
  const std::string sep = separator && *separator ? separator : "<li>";
  const std::size_t room = static_cast<std::size_t>(size);
  std::vector<std::string> names;
  const int err = dll_wild_list(pattern, names);
  if (err != 0 && err != ENOENT && err != ENOTDIR) {
    dll_log(1, kTag, "Error %d al acceder al buscar '%s'\n", err, pattern);
    return 8;
  }
  if (names.empty()) {
    dll_log(1, kTag, "No se ha encontrado ning\xA3n archivo que responda al formato '%s'\n", pattern);
    return 7;
  }
  std::string text;
  int32_t written = 0;
  int rc = 0;
  if (kind && std::strcmp(kind, "fec") == 0) {
    for (const dated &d : by_date(names)) {
      if (text.size() + sep.size() + d.name.size() + 1 > room) {
        dll_log(1, kTag, "Error inesperado en DosFindNext: %d\n", 9);
        rc = 5;
        break;
      }
      text += sep + d.name;
      ++written;
    }
  } else {
    text = (sep + names[0]).substr(0, room - 1);
    written = 1;
    for (std::size_t i = 1; i < names.size(); ++i) {
      dll_log(5, kTag, "Procesando archivo '%s'\n", names[i].c_str());
      if (text.size() + sep.size() + names[i].size() >= room) {
        rc = 9;
        break;
      }
      text += sep + names[i];
      ++written;
    }
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  if (count) *count = written;
  return rc;
}
