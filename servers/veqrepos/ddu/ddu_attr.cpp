// The attributes: the attribute list of the context (sorted by name in byte
// order), loaded from the attribute table, and the commands "attr_get",
// "attr_put", "attr_remove", "attr_rename", "attr_usage", "attr_verify" and
// "attr_verify_search". Every change is written to the database first; the
// list changes only after the row has been written.
#include <cstring>
#include <string>

#include "dd.h"

namespace {

bool failed() { return dd_ctx().e.err != 0; }

const char *next() { return ddst_get(); }

std::list<ddat_rec> &attrs() { return dd_ctx().attributes; }

}  // namespace

bool ddat_valid_name(const char *name) {
  const std::size_t n = name ? std::strlen(name) : 0;
  return n >= 1 && n <= 32 && name[0] != '|';
}

bool ddat_name_lookup(const std::string &name, std::list<ddat_rec>::iterator &at) {
  return dd_sorted_find(attrs(), name, at);
}

ddat_rec *ddat_id_lookup(int32_t id) { return dd_id_find(attrs(), id); }

ddat_rec *ddat_ref_attr(const std::string &name) { return dd_named_find(attrs(), name); }

void ddat_get_ref(const ddat_rec &a) { ddst_push3(a.name.c_str(), a.datatype.c_str(), a.option.c_str()); }

void ddat_insert_attr(int32_t type_id, const ddat_rec &a) { ddsql019(type_id, a); }

void ddat_remove_attr(int32_t type_id, const ddat_rec &a) { ddsql020(type_id, a); }

void ddat_modify_attr(int32_t type_id, const ddat_rec &old_attr, const ddat_rec &new_attr) {
  ddsql031(type_id, old_attr, new_attr);
}

void ddat_init() {
  ddat_free();
  int16_t state = 0;
  for (;;) {
    ddat_rec a;
    ddsql005(state, a);
    if (failed()) return void(ddupserror(1301));
    if (state == 2) return;
    std::list<ddat_rec>::iterator at;
    if (ddat_name_lookup(a.name, at)) return void(ddupsuerror(211, 1302));
    attrs().insert(at, std::move(a));
  }
}

void ddat_free() { attrs().clear(); }

void ddat_unload(const ddat_rec &a) {
  ddos_output(("attr_put " + ddos_word(a.name) + " " + ddos_word(a.datatype) + " " + ddos_word(a.option) + " ;\n")
                  .c_str());
}

void ddat_unload_all() {
  for (const ddat_rec &a : attrs()) ddat_unload(a);
}

// --- commands -------------------------------------------------------------------

void ddat_get() {
  for (const ddat_rec &a : attrs()) ddat_get_ref(a);
}

void ddat_put() {
  const char *name = next();
  const char *datatype = next();
  const char *option = next();
  if (!name) return void(ddupsuerror(236, 1400));
  if (!ddat_valid_name(name)) return void(ddupsuerror(150, 1401));
  const std::string dt = datatype && *datatype ? datatype : "char(12)";
  const std::string opt = option ? option : "";
  if (opt.size() > 32) return void(ddupsuerror(151, 1402));
  std::list<ddat_rec>::iterator at;
  if (ddat_name_lookup(name, at)) {
    ddat_rec &a = *at;
    const bool newType = dt != a.datatype, newOption = opt != a.option;
    if (!newType && !newOption) return;
    if (newType) {
      ddat_rec copy = a;
      copy.datatype = dt;
      ddda_chk_attr(copy);
      if (failed()) return void(ddupserror(1404));
      ddty_modify_attr(a, copy);
      if (failed()) return void(ddupserror(1405));
      a = copy;
    }
    a.option = opt;
    ddsql007(a.id, a.name, a.datatype, a.option);
    if (failed()) ddupserror(1406);
    return;
  }
  ddat_rec a;
  a.name = name;
  a.datatype = dt;
  a.option = opt;
  ddsql006(a);
  if (failed()) return void(ddupserror(1403));
  attrs().insert(at, std::move(a));
}

void ddat_remove() {
  const char *name = next();
  if (!name) return void(ddupsuerror(236, 1500));
  std::list<ddat_rec>::iterator at;
  if (!ddat_name_lookup(name, at)) return void(ddupsuerror(204, 1501));
  ddty_remove_attr(&*at);
  if (failed()) return void(ddupserror(1502));
  ddsql008(at->id);
  if (failed()) return void(ddupserror(1503));
  attrs().erase(at);
}

void ddat_rename() {
  const char *name = next();
  const char *newName = next();
  if (!name) return void(ddupsuerror(236, 1600));
  if (!newName) return void(ddupsuerror(236, 1601));
  if (!ddat_valid_name(newName)) return void(ddupsuerror(150, 1602));
  std::list<ddat_rec>::iterator to, at;
  if (ddat_name_lookup(newName, to)) return void(ddupsuerror(211, 1603));
  if (!ddat_name_lookup(name, at)) return void(ddupsuerror(204, 1604));
  ddsql007(at->id, newName, at->datatype, at->option);
  if (failed()) return void(ddupserror(1605));
  if (to != at) attrs().splice(to, attrs(), at);
  at->name = newName;
}

void ddat_usage() {
  const char *name = next();
  if (!name) return void(ddupsuerror(236, 1700));
  const ddat_rec *a = ddat_ref_attr(name);
  if (!a) return void(ddupsuerror(204, 1701));
  ddty_attr_lookup(a);
}

void ddat_verify() {
  const char *name = next();
  const char *value = next();
  if (!name) return void(ddupsuerror(236, 1800));
  if (!value) return void(ddupsuerror(245, 1801));
  const ddat_rec *a = ddat_ref_attr(name);
  if (!a) return void(ddupsuerror(204, 1802));
  std::string v = value;
  ddda_chk_value(a->cls, a->length, a->lines, a->format.c_str(), v);
  if (failed()) ddupserror(1803);
}

void ddat_verify_search() {
  const char *name = next();
  const char *op = next();
  const char *operand = next();
  if (!name) return void(ddupsuerror(236, 1900));
  if (!op) return void(ddupsuerror(244, 1901));
  if (!operand) return void(ddupsuerror(245, 1902));
  std::string v = operand;
  if (std::strcmp(name, "|name") == 0) {
    const int o = ddda_operator_lookup(0, op);
    if (o < 0) return void(ddupsuerror(142, 1903));
    ddda_chk_search(0, 128, 0, "", o, v);
  } else {
    const ddat_rec *a = ddat_ref_attr(name);
    if (!a) return void(ddupsuerror(204, 1904));
    const int o = ddda_operator_lookup(a->cls, op);
    if (o < 0) return void(ddupsuerror(142, 1905));
    ddda_chk_search(a->cls, a->length, a->lines, a->format.c_str(), o, v);
  }
  if (failed()) ddupserror(1906);
}
