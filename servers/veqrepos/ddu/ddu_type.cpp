// Types and type attributes: the type list of the context (sorted by name
// in byte order) with each type's attributes in its own order and its type
// relations; the metadata load at open and after "dict_create"; the
// commands "type_get", "type_put", "type_remove", "type_rename",
// "type_usage", "tatt_get", "tatt_put", "tatt_put_all" and "tatt_remove";
// the lookups the other modules use; and the unload scripts that
// "dict_load" replays.
//
// Every change is written to the database in the same command: a type has
// its object table, and its attributes are the table's columns.
#include <algorithm>
#include <cstring>
#include <string>

#include "dd.h"

namespace {

bool failed() { return dd_ctx().e.err != 0; }

const char *next() { return ddst_get(); }

bool given(const char *t) { return t && *t; }

std::list<ddty_rec> &types() { return dd_ctx().types; }

// The position of an entry in its list.
std::list<ddta_rec>::iterator entryOf(std::list<ddta_rec> &anchor, const ddat_rec *a) {
  return std::find_if(anchor.begin(), anchor.end(), [a](const ddta_rec &e) { return e.attr == a; });
}

void unloadTatt(const ddty_rec &t) {
  for (const ddta_rec &e : t.tatt)
    ddos_output(("tatt_put " + ddos_word(t.name) + " " + ddos_word(e.attr->name) + " ;\n").c_str());
}

void unmetaAll() {
  ddos_output("dict_lock ;\n");
  for (const ddty_rec &t : types()) ddty_unload_1(t);
  ddat_unload_all();
  for (const ddty_rec &t : types()) {
    ddtr_unload(t.trel, t.name);
    unloadTatt(t);
  }
  ddos_output("dict_release ;\n\n");
}

void unmetaOne(const ddty_rec &t) {
  ddos_output("dict_lock ;\n");
  ddtr_unmeta(t.trel);
  for (const ddta_rec &e : t.tatt) ddat_unload(*e.attr);
  ddty_unload_1(t);
  ddtr_unload(t.trel, t.name);
  unloadTatt(t);
  ddos_output("dict_release ;\n\n");
}

// The objects of a type in the unload script, as "obje_put" commands.
void unloadObjects(const ddty_rec &t) { ddob_unload(t.id); }

const ddty_rec *knownType(const std::string &name, int sub) {
  const ddty_rec *t = ddty_ref_type(name);
  if (!t) ddupsuerror(222, sub);
  return t;
}

void dropAll() {
  for (ddty_rec &t : types()) {
    ddta_free(t.tatt);
    ddtr_free(t.trel);
  }
  types().clear();
  ddat_free();
}

}  // namespace

int ddups_count(const char *text) {
  if (!given(text) || std::strlen(text) > 5) return -1;
  // Clients write counts as the SQL server writes numbers, with a sign.
  if (*text == '+' && text[1]) ++text;
  for (const char *p = text; *p; ++p)
    if (*p < '0' || *p > '9') return -1;
  const int n = std::atoi(text);
  return n <= 32767 ? n : -1;
}

// --- lookups ----------------------------------------------------------------------

bool ddty_name_lookup(const std::string &name, std::list<ddty_rec>::iterator &at) {
  return dd_sorted_find(types(), name, at);
}

ddty_rec *ddty_named(int sub, std::string &second) {
  const char *name = next();
  const char *other = next();
  if (!given(name)) return ddupsuerror(212, sub), nullptr;
  if (!given(other)) return ddupsuerror(212, sub + 1), nullptr;
  second = other;
  ddty_rec *t = ddty_ref_type(name);
  if (!t) ddupsuerror(222, sub + 2);
  return t;
}

bool ddty_name_list(int sub, std::string &type, std::vector<std::string> &names) {
  const char *name = next();
  if (!given(name)) return ddupsuerror(212, sub), false;
  const char *count = next();
  if (!given(count)) return ddupsuerror(212, sub + 1), false;
  const int n = ddups_count(count);
  if (n < 0) return ddupsuerror(124, sub + 2), false;
  type = name;
  names.clear();
  for (int i = 0; i < n; ++i) {
    const char *item = next();
    if (!given(item)) return ddupsuerror(212, sub + 3), false;
    names.emplace_back(item);
  }
  return true;
}

ddty_rec *ddty_id_lookup(int32_t id) { return dd_id_find(types(), id); }

ddty_rec *ddty_ref_type(const std::string &name) { return dd_named_find(types(), name); }

std::string ddty_id_name(int32_t id) {
  const ddty_rec *t = ddty_id_lookup(id);
  return t ? t->name : std::string();
}

void ddty_attr_lookup(const ddat_rec *a) {
  for (ddty_rec &t : types())
    if (entryOf(t.tatt, a) != t.tatt.end()) ddst_push(t.name);
}

bool ddty_distance(const ddty_rec &a, const ddty_rec &b, int n) { return ddtr_distance(a.trel, b, n); }

void ddty_remove_rela(int32_t type_id, const ddty_rec &related) { ddsql021(type_id, related.id); }

void ddty_remove_attr(const ddat_rec *a) {
  for (ddty_rec &t : types()) {
    const auto at = entryOf(t.tatt, a);
    if (at == t.tatt.end()) continue;
    t.tatt.erase(at);
    ddat_remove_attr(t.id, *a);
    if (failed()) return;
    ddta_replace(t.id, t.tatt);
    if (failed()) return;
  }
}

void ddty_modify_attr(const ddat_rec &old_attr, const ddat_rec &new_attr) {
  for (ddty_rec &t : types()) {
    if (entryOf(t.tatt, &old_attr) == t.tatt.end()) continue;
    ddat_modify_attr(t.id, old_attr, new_attr);
    if (failed()) return void(ddupserror(3604));
  }
}

void ddty_fill_oud(std::vector<ddty_stat> &entries) {
  entries.clear();
  for (const ddty_rec &t : types()) entries.push_back({t.id, t.name, 0, 0, 0});
}

bool ddta_attr_lookup(std::list<ddta_rec> &anchor, const std::string &name, std::list<ddta_rec>::iterator &at) {
  for (at = anchor.begin(); at != anchor.end(); ++at)
    if (at->attr->name == name) return true;
  return false;
}

void ddta_free(std::list<ddta_rec> &anchor) { anchor.clear(); }

namespace {

// The rows of the type attributes in `anchor`, and with one commit each.
void tattRows(int32_t type_id, const std::list<ddta_rec> &anchor, std::vector<ddsql_step> &rows,
              std::vector<ddsql_step> &committed) {
  int16_t seq = 0;
  for (const ddta_rec &e : anchor) ddsql014_steps(type_id, ++seq, e.attr->id, committed);
  for (const ddsql_step &s : committed)
    if (!s.commit) rows.push_back(s);
}

// `before` (the statements of a change that commits on its own), the
// removal of the type's rows and the rows of `anchor` as one unit of work;
// on success the entries have their places.
bool tattUnit(int32_t type_id, std::vector<ddsql_step> before, std::list<ddta_rec> &anchor) {
  if (anchor.empty()) return false;
  std::vector<ddsql_step> unit = std::move(before), committed;
  unit.push_back(ddsql015_step(type_id));
  tattRows(type_id, anchor, unit, committed);
  if (!ddsql_unit(unit)) return false;
  int16_t seq = 0;
  for (ddta_rec &e : anchor) e.seq = ++seq;
  return true;
}

}  // namespace

void ddta_replace(int32_t type_id, std::list<ddta_rec> &anchor) {
  // The old rows go and the new come as one unit of work; when it cannot,
  // one commit after the removal and one per row, as few requests as the
  // SQL link can send them.
  if (tattUnit(type_id, {}, anchor)) return;
  std::vector<ddsql_step> rows, steps;
  tattRows(type_id, anchor, rows, steps);
  int16_t seq = 0;
  ddsql015(type_id);
  if (failed()) return void(ddupserror(3900));
  // The entries up to the one whose row failed get their new places.
  std::size_t done = 0;
  const bool ok = ddsql_run_all(steps, false, &done);
  const std::size_t placed = ok ? anchor.size() : done / 2 + 1;
  seq = 0;
  for (ddta_rec &e : anchor)
    if (static_cast<std::size_t>(seq) < placed) e.seq = ++seq;
  if (!ok) return void(ddupserror(3901));
}

void ddta_remove_anchor(int32_t type_id, std::list<ddta_rec> &anchor) {
  for (const ddta_rec &e : anchor) {
    ddat_remove_attr(type_id, *e.attr);
    if (failed()) return;
  }
  ddta_free(anchor);
  ddta_replace(type_id, anchor);
}

// --- metadata load --------------------------------------------------------------

void ddta_init() {
  int16_t state = 0;
  for (;;) {
    int32_t type_id = 0, attr_id = 0;
    int16_t seq = 0;
    ddsql013(state, type_id, seq, attr_id);
    if (failed()) return void(ddupserror(3302));
    if (state == 2) return;
    ddat_rec *a = ddat_id_lookup(attr_id);
    if (!a) return void(ddupsuerror(204, 3303));
    ddty_rec *t = ddty_id_lookup(type_id);
    if (!t) return void(ddupsuerror(222, 3304));
    const auto at = std::find_if(t->tatt.begin(), t->tatt.end(), [seq](const ddta_rec &e) { return e.seq > seq; });
    t->tatt.insert(at, {seq, a});
  }
}

void ddty_init() {
  dd_context &c = dd_ctx();
  if (c.meta_loaded) return;
  // The load is no command of its own: nothing of it goes to the log.
  c.log_now = false;
  dropAll();
  int16_t state = 0;
  for (;;) {
    ddty_rec t;
    ddsql009(state, t.id, t.name);
    if (failed()) {
      ddupserror(2201);
      break;
    }
    if (state == 2) break;
    std::list<ddty_rec>::iterator at;
    if (ddty_name_lookup(t.name, at)) {
      ddupsuerror(223, 2202);
      break;
    }
    types().insert(at, std::move(t));
  }
  if (!failed()) ddat_init();
  if (!failed()) ddtr_init();
  if (!failed()) ddta_init();
  c.log_now = c.log_mode != DD_LOG_NO;
  // A load that failed half way leaves nothing behind: the next request
  // tries again.
  if (failed()) dropAll();
  else c.meta_loaded = true;
}

void ddty_free() {
  dd_context &c = dd_ctx();
  if (!c.meta_loaded) return;
  dropAll();
  c.meta_loaded = false;
}

// --- unload scripts and listings ----------------------------------------------

void ddty_unload_1(const ddty_rec &t) { ddos_output(("type_put " + ddos_word(t.name) + " ;\n").c_str()); }

void ddty_unmeta_all() { unmetaAll(); }

void ddty_unmeta(const std::string &name) {
  if (const ddty_rec *t = knownType(name, 2800)) unmetaOne(*t);
}

void ddty_unload_all() {
  unmetaAll();
  for (const ddty_rec &t : types()) unloadObjects(t);
}

void ddty_unload(const std::string &name) {
  const ddty_rec *t = knownType(name, 2800);
  if (!t) return;
  unmetaOne(*t);
  unloadObjects(*t);
}

// The "dict_list" report of every type, or of one.
void ddty_list_all() {
  for (const ddty_rec &t : types()) {
    ddob_list_obj(t.id);
    if (failed()) return;
  }
}

void ddty_list(const std::string &name) {
  if (const ddty_rec *t = knownType(name, 2100)) ddob_list_obj(t->id);
}

// --- type commands --------------------------------------------------------------

void ddty_get() {
  for (const ddty_rec &t : types()) ddst_push(t.name);
}

void ddty_put() {
  const char *name = next();
  if (!given(name)) return void(ddupsuerror(212, 2300));
  if (std::strlen(name) > 32) return void(ddupsuerror(150, 2300));
  std::list<ddty_rec>::iterator at;
  if (ddty_name_lookup(name, at)) return;
  ddty_rec t;
  t.name = name;
  ddsql010(t.id, t.name);
  if (failed()) return void(ddupserror(2302));
  types().insert(at, std::move(t));
}

void ddty_remove() {
  const char *name = next();
  if (!given(name)) return void(ddupsuerror(212, 2400));
  std::list<ddty_rec>::iterator at;
  if (!ddty_name_lookup(name, at)) return void(ddupsuerror(222, 2401));
  ddty_rec &t = *at;
  ddta_remove_anchor(t.id, t.tatt);
  if (failed()) return void(ddupserror(2402));
  ddtr_remove_anchor(t.id, t.trel);
  if (failed()) return void(ddupserror(2403));
  ddsql012(t.id);
  if (failed()) return void(ddupserror(2404));
  for (ddty_rec &other : types())
    other.trel.remove_if([&t](const ddtr_rec &e) { return e.type == &t; });
  types().erase(at);
  ddob_flush();
}

void ddty_rename() {
  const char *name = next();
  const char *newName = next();
  if (!given(name)) return void(ddupsuerror(212, 2500));
  if (!given(newName)) return void(ddupsuerror(212, 2501));
  if (std::strlen(newName) > 32) return void(ddupsuerror(150, 2501));
  std::list<ddty_rec>::iterator to, at;
  if (ddty_name_lookup(newName, to)) return void(ddupsuerror(223, 2502));
  if (!ddty_name_lookup(name, at)) return void(ddupsuerror(222, 2503));
  ddsql011(at->id, newName);
  if (failed()) return void(ddupserror(2504));
  if (to != at) types().splice(to, types(), at);
  at->name = newName;
}

void ddty_usage() {
  const char *name = next();
  if (!given(name)) return void(ddupsuerror(212, 2600));
  const ddty_rec *t = knownType(name, 2601);
  if (!t) return;
  const char *up = next();
  if (!given(up)) return void(ddupsuerror(249, 2602));
  const int nUp = ddups_count(up);
  if (nUp < 0) return void(ddupsuerror(144, 2603));
  const char *down = next();
  if (!given(down)) return void(ddupsuerror(250, 2604));
  const int nDown = ddups_count(down);
  if (nDown < 0) return void(ddupsuerror(145, 2605));
  if (nUp == 0 && nDown == 0) return void(ddupsuerror(146, 2606));
  for (const ddty_rec &r : types())
    if (ddty_distance(r, *t, nUp) || ddty_distance(*t, r, nDown)) ddst_push(r.name);
}

// --- type-attribute commands ----------------------------------------------------

void ddta_get() {
  const char *name = next();
  if (!given(name)) return void(ddupsuerror(212, 3100));
  const ddty_rec *t = knownType(name, 3101);
  if (!t) return;
  for (const ddta_rec &e : t->tatt) ddat_get_ref(*e.attr);
}

void ddta_put() {
  std::string attr;
  ddty_rec *t = ddty_named(3500, attr);
  if (!t) return;
  const char *where = next();
  const bool positioned = given(where);
  const bool before = positioned && std::strcmp(where, "before") == 0;
  std::list<ddta_rec>::iterator ref;
  if (positioned) {
    if (!before && std::strcmp(where, "after") != 0) return void(ddupsuerror(118, 3503));
    const char *refName = next();
    if (!given(refName)) return void(ddupsuerror(212, 3504));
    if (attr == refName) return void(ddupsuerror(225, 3505));
    if (!ddta_attr_lookup(t->tatt, refName, ref)) return void(ddupsuerror(226, 3506));
  }
  ddat_rec *a = ddat_ref_attr(attr);
  if (!a) return void(ddupsuerror(204, 3507));
  std::list<ddta_rec>::iterator at;
  std::list<ddta_rec> moving;
  if (ddta_attr_lookup(t->tatt, attr, at)) {
    if (!positioned) return;
    if (before && std::next(at) == ref) return;
    if (!before && std::next(ref) == at) return;
    moving.splice(moving.end(), t->tatt, at);
  } else {
    // The new column joins the rows' unit of work when it can.
    std::list<ddta_rec> after = t->tatt;
    const auto from = !positioned ? t->tatt.end() : before ? ref : std::next(ref);
    after.insert(std::next(after.begin(), std::distance(t->tatt.begin(), from)), {0, a});
    std::vector<ddsql_step> column;
    ddsql019_steps(t->id, *a, column);
    if (tattUnit(t->id, std::move(column), after)) {
      t->tatt = std::move(after);
      return;
    }
    ddat_insert_attr(t->id, *a);
    if (failed()) return void(ddupserror(3509));
    moving.push_back({0, a});
  }
  const auto place = !positioned ? t->tatt.end() : before ? ref : std::next(ref);
  t->tatt.splice(place, moving);
  ddta_replace(t->id, t->tatt);
}

void ddta_put_all() {
  std::string name;
  std::vector<std::string> names;
  if (!ddty_name_list(3550, name, names)) return;
  std::list<ddta_rec> list;
  for (const std::string &attr : names) {
    ddat_rec *a = ddat_ref_attr(attr);
    if (!a) return void(ddupsuerror(204, 3554));
    // An attribute named twice stands once, where it is named first.
    if (entryOf(list, a) == list.end()) list.push_back({0, a});
  }
  ddty_rec *t = ddty_ref_type(name);
  if (!t) return void(ddupsuerror(222, 3556));
  for (const ddta_rec &e : t->tatt)
    if (entryOf(list, e.attr) == list.end()) {
      ddat_remove_attr(t->id, *e.attr);
      if (failed()) return void(ddupserror(3557));
    }
  for (const ddta_rec &e : list)
    if (entryOf(t->tatt, e.attr) == t->tatt.end()) {
      ddat_insert_attr(t->id, *e.attr);
      if (failed()) return void(ddupserror(3558));
    }
  t->tatt = std::move(list);
  ddta_replace(t->id, t->tatt);
}

void ddta_remove() {
  std::string attr;
  ddty_rec *t = ddty_named(3600, attr);
  if (!t) return;
  std::list<ddta_rec>::iterator at;
  if (!ddta_attr_lookup(t->tatt, attr, at)) return void(ddupsuerror(204, 3603));
  const ddat_rec *a = at->attr;
  t->tatt.erase(at);
  ddat_remove_attr(t->id, *a);
  if (failed()) return void(ddupserror(3604));
  ddta_replace(t->id, t->tatt);
}
