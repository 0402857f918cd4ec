// The command table: every dictionary command with its serving function,
// parameter layout, result kind, statistics group, log class and the open
// and lock requirements it is admitted under. Rows are in byte order of the
// names ("obje_get_lock" before "obje_get_with_component"), so a binary
// search finds every name.
#include <cstdlib>
#include <cstring>

#include "dd.h"

namespace {

constexpr dd_command kCommands[] = {
    {"attr_get", ddat_get, 10, 7, DD_G_META, DD_L_READ, DD_OPEN, DD_ANY},
    {"attr_put", ddat_put, 7, 1, DD_G_META, DD_L_UPDATE, DD_OPEN, DD_HELD},
    {"attr_remove", ddat_remove, 3, 1, DD_G_META, DD_L_UPDATE, DD_OPEN, DD_HELD},
    {"attr_rename", ddat_rename, 4, 1, DD_G_META, DD_L_UPDATE, DD_OPEN, DD_HELD},
    {"attr_usage", ddat_usage, 11, 8, DD_G_META, DD_L_READ, DD_OPEN, DD_ANY},
    {"attr_verify", ddat_verify, 5, 1, DD_G_DICT, DD_L_READ, DD_OPEN, DD_ANY},
    {"attr_verify_search", ddat_verify_search, 6, 1, DD_G_DICT, DD_L_READ, DD_OPEN, DD_ANY},
    {"browse", ddob_xref_browse, 28, 18, DD_G_OBJECT, DD_L_READ, DD_OPEN, DD_FREE},
    {"browse_begin", ddob_xref_begin, 27, 19, DD_G_OBJECT, DD_L_READ, DD_OPEN, DD_FREE},
    {"browse_end", ddob_xref_end, 29, 1, DD_G_OBJECT, DD_L_READ, DD_OPEN, DD_FREE},
    {"datt_get", ddda_get, 10, 9, DD_G_META, DD_L_READ, DD_ANY, DD_ANY},
    {"dict_connect", dddi_connect, 38, 15, DD_G_DICT, DD_L_READ, DD_ANY, DD_ANY},
    {"dict_create", dddi_create, 1, 1, DD_G_DICT, DD_L_UPDATE, DD_CLOSED, DD_HELD},
    {"dict_info", dddi_info, 10, 4, DD_G_DICT, DD_L_READ, DD_OPEN, DD_ANY},
    {"dict_list", dddi_list, 40, 1, DD_G_DICT, DD_L_READ, DD_OPEN, DD_ANY},
    {"dict_load", dddi_load, 34, 1, DD_G_DICT, DD_L_UPDATE, DD_OPEN, DD_HELD},
    {"dict_lock", dddi_lock, 1, 1, DD_G_DICT, DD_L_UPDATE, DD_ANY, DD_FREE},
    {"dict_logstart", dddi_logstart, 36, 1, DD_G_DICT, DD_L_CONTROL, DD_ANY, DD_ANY},
    {"dict_logstop", dddi_logstop, 1, 1, DD_G_DICT, DD_L_CONTROL, DD_ANY, DD_ANY},
    {"dict_ps", dddi_ps, 10, 5, DD_G_DICT, DD_L_READ, DD_ANY, DD_ANY},
    {"dict_release", dddi_release, 1, 1, DD_G_DICT, DD_L_UPDATE, DD_ANY, DD_HELD},
    {"dict_remove", dddi_remove, 1, 1, DD_G_DICT, DD_L_UPDATE, DD_OPEN, DD_HELD},
    {"dict_remove_sess", dddi_remove_sess, 33, 1, DD_G_DICT, DD_L_UPDATE, DD_OPEN, DD_ANY},
    {"dict_unload", dddi_unload, 35, 1, DD_G_DICT, DD_L_UPDATE, DD_OPEN, DD_HELD},
    {"dict_unload_meta", dddi_unload_meta, 35, 1, DD_G_DICT, DD_L_UPDATE, DD_OPEN, DD_HELD},
    {"dict_who", dddi_who, 10, 6, DD_G_DICT, DD_L_READ, DD_ANY, DD_ANY},
    {"obje_browse", ddob_browse, 37, 12, DD_G_OBJECT, DD_L_READ, DD_OPEN, DD_FREE},
    {"obje_browse_begin", ddob_browse_begin, 32, 16, DD_G_OBJECT, DD_L_READ, DD_OPEN, DD_FREE},
    {"obje_browse_end", ddob_browse_end, 1, 1, DD_G_OBJECT, DD_L_READ, DD_OPEN, DD_FREE},
    {"obje_copy", ddob_copy, 23, 1, DD_G_OBJECT, DD_L_UPDATE, DD_OPEN, DD_FREE},
    {"obje_copy_component", ddob_copy_component, 23, 1, DD_G_OBJECT, DD_L_UPDATE, DD_OPEN, DD_FREE},
    {"obje_get", ddob_get, 30, 14, DD_G_OBJECT, DD_L_READ, DD_OPEN, DD_FREE},
    {"obje_get_lock", ddob_get_lock, 30, 14, DD_G_OBJECT, DD_L_UPDATE, DD_OPEN, DD_FREE},
    {"obje_get_lock_soft", ddob_get_lock_soft, 39, 17, DD_G_OBJECT, DD_L_UPDATE, DD_OPEN, DD_FREE},
    {"obje_get_with_component", ddob_get_with_component, 22, 14, DD_G_OBJECT, DD_L_READ, DD_OPEN, DD_FREE},
    {"obje_list", ddob_list, 31, 12, DD_G_OBJECT, DD_L_READ, DD_OPEN, DD_FREE},
    {"obje_put", ddob_put, 25, 1, DD_G_OBJECT, DD_L_UPDATE, DD_OPEN, DD_FREE},
    {"obje_release", ddob_release, 1, 1, DD_G_OBJECT, DD_L_UPDATE, DD_OPEN, DD_FREE},
    {"obje_release_soft", ddob_release_soft, 1, 1, DD_G_OBJECT, DD_L_UPDATE, DD_OPEN, DD_FREE},
    {"obje_remove", ddob_remove, 21, 1, DD_G_OBJECT, DD_L_UPDATE, DD_OPEN, DD_FREE},
    {"obje_remove_component", ddob_remove_component, 8, 1, DD_G_OBJECT, DD_L_UPDATE, DD_OPEN, DD_FREE},
    {"obje_xref", ddob_xref, 26, 13, DD_G_OBJECT, DD_L_READ, DD_OPEN, DD_FREE},
    {"sess_exec", ddse_exec, 33, 1, DD_G_DICT, DD_L_UPDATE, DD_ANY, DD_ANY},
    {"sess_start", ddse_start, 33, 1, DD_G_DICT, DD_L_UPDATE, DD_ANY, DD_ANY},
    {"sess_stop", ddse_stop, 33, 1, DD_G_DICT, DD_L_UPDATE, DD_ANY, DD_ANY},
    {"tatt_get", ddta_get, 13, 10, DD_G_META, DD_L_READ, DD_OPEN, DD_ANY},
    {"tatt_put", ddta_put, 15, 1, DD_G_META, DD_L_UPDATE, DD_OPEN, DD_HELD},
    {"tatt_put_all", ddta_put_all, 16, 1, DD_G_META, DD_L_UPDATE, DD_OPEN, DD_HELD},
    {"tatt_remove", ddta_remove, 17, 1, DD_G_META, DD_L_UPDATE, DD_OPEN, DD_HELD},
    {"trel_get", ddtr_get, 14, 11, DD_G_META, DD_L_READ, DD_OPEN, DD_ANY},
    {"trel_put", ddtr_put, 19, 1, DD_G_META, DD_L_UPDATE, DD_OPEN, DD_HELD},
    {"trel_put_all", ddtr_put_all, 20, 1, DD_G_META, DD_L_UPDATE, DD_OPEN, DD_HELD},
    {"trel_remove", ddtr_remove, 18, 1, DD_G_META, DD_L_UPDATE, DD_OPEN, DD_HELD},
    {"type_get", ddty_get, 10, 8, DD_G_META, DD_L_READ, DD_OPEN, DD_ANY},
    {"type_put", ddty_put, 8, 1, DD_G_META, DD_L_UPDATE, DD_OPEN, DD_HELD},
    {"type_remove", ddty_remove, 8, 1, DD_G_META, DD_L_UPDATE, DD_OPEN, DD_HELD},
    {"type_rename", ddty_rename, 9, 1, DD_G_META, DD_L_UPDATE, DD_OPEN, DD_HELD},
    {"type_usage", ddty_usage, 12, 8, DD_G_META, DD_L_READ, DD_OPEN, DD_ANY},
};
constexpr int kRows = static_cast<int>(sizeof kCommands / sizeof kCommands[0]);
static_assert(kRows == 58);

}  // namespace

const dd_command *dd_commands(int *rows) {
  if (rows) *rows = kRows;
  return kCommands;
}

int ddse_compare(const void *a, const void *b) {
  return std::strcmp(static_cast<const dd_command *>(a)->name, static_cast<const dd_command *>(b)->name);
}

const dd_command *ddse_find(const char *name) {
  if (!name) return nullptr;
  dd_command key{};
  key.name = name;
  return static_cast<const dd_command *>(std::bsearch(&key, kCommands, kRows, sizeof(dd_command), ddse_compare));
}
