// Type relations: per owner type the list of types its objects may relate
// to, loaded from the type-relation table and kept in step with it by
// rewriting all rows of the owner after every change; the commands
// "trel_get", "trel_put", "trel_put_all" and "trel_remove"; and the
// reachability question of the object relations and of "type_usage".
#include <set>
#include <string>
#include <vector>

#include "dd.h"

namespace {

bool failed() { return dd_ctx().e.err != 0; }

const char *next() { return ddst_get(); }

bool given(const char *t) { return t && *t; }

}  // namespace

bool ddtr_type_lookup(std::list<ddtr_rec> &anchor, const std::string &name, std::list<ddtr_rec>::iterator &at) {
  for (at = anchor.begin(); at != anchor.end(); ++at)
    if (at->type->name == name) return true;
  return false;
}

bool ddtr_ref_lookup(const std::list<ddtr_rec> &anchor, const ddty_rec *type) {
  for (const ddtr_rec &e : anchor)
    if (e.type == type) return true;
  return false;
}

void ddtr_free(std::list<ddtr_rec> &anchor) { anchor.clear(); }

void ddtr_init() {
  int16_t state = 0;
  for (;;) {
    int32_t otype = 0, stype = 0;
    ddsql016(state, otype, stype);
    if (failed()) return void(ddupserror(4302));
    if (state == 2) return;
    ddty_rec *owner = ddty_id_lookup(otype);
    if (!owner) return void(ddupsuerror(222, 4303));
    ddty_rec *related = ddty_id_lookup(stype);
    if (!related) return void(ddupsuerror(222, 4304));
    owner->trel.push_back({related});
  }
}

void ddtr_replace(int32_t type_id, const std::list<ddtr_rec> &anchor) {
  ddsql018(type_id);
  if (failed()) return void(ddupserror(4800));
  for (const ddtr_rec &e : anchor) {
    ddsql017(type_id, e.type->id);
    if (failed()) return void(ddupserror(4801));
  }
  ddupx_commit();
}

void ddtr_remove_anchor(int32_t type_id, std::list<ddtr_rec> &anchor) {
  for (const ddtr_rec &e : anchor) {
    ddty_remove_rela(type_id, *e.type);
    if (failed()) return;
  }
  ddtr_free(anchor);
  ddtr_replace(type_id, anchor);
}

void ddtr_unload(const std::list<ddtr_rec> &anchor, const std::string &type_name) {
  for (const ddtr_rec &e : anchor)
    ddos_output(("trel_put " + ddos_word(type_name) + " " + ddos_word(e.type->name) + " ;\n").c_str());
}

void ddtr_unmeta(const std::list<ddtr_rec> &anchor) {
  for (const ddtr_rec &e : anchor) ddty_unload_1(*e.type);
}

// Breadth first, level by level: the same answer as following every path
// of up to n steps, without walking a cycle again and again.
bool ddtr_distance(const std::list<ddtr_rec> &anchor, const ddty_rec &type, int n) {
  std::set<const ddty_rec *> seen;
  std::vector<const std::list<ddtr_rec> *> level{&anchor};
  for (int step = 0; step < n && !level.empty(); ++step) {
    std::vector<const std::list<ddtr_rec> *> nextLevel;
    for (const auto *a : level)
      for (const ddtr_rec &e : *a) {
        if (e.type == &type) return true;
        if (seen.insert(e.type).second) nextLevel.push_back(&e.type->trel);
      }
    level = std::move(nextLevel);
  }
  return false;
}

// --- commands -------------------------------------------------------------------

void ddtr_get() {
  const char *name = next();
  if (!given(name)) return void(ddupsuerror(212, 4200));
  const ddty_rec *t = ddty_ref_type(name);
  if (!t) return void(ddupsuerror(222, 4201));
  for (const ddtr_rec &e : t->trel) ddst_push(e.type->name);
}

void ddtr_put() {
  std::string related;
  ddty_rec *t = ddty_named(4400, related);
  if (!t) return;
  ddty_rec *r = ddty_ref_type(related);
  if (!r) return void(ddupsuerror(222, 4403));
  if (ddtr_ref_lookup(t->trel, r)) return;
  t->trel.push_back({r});
  ddtr_replace(t->id, t->trel);
}

void ddtr_put_all() {
  std::string name;
  std::vector<std::string> names;
  if (!ddty_name_list(4550, name, names)) return;
  std::list<ddtr_rec> list;
  for (const std::string &related : names) {
    ddty_rec *r = ddty_ref_type(related);
    if (!r) return void(ddupsuerror(222, 4554));
    list.push_back({r});
  }
  ddty_rec *t = ddty_ref_type(name);
  if (!t) return void(ddupsuerror(222, 4556));
  for (const ddtr_rec &e : t->trel)
    if (!ddtr_ref_lookup(list, e.type)) {
      ddty_remove_rela(t->id, *e.type);
      if (failed()) return void(ddupserror(4557));
    }
  t->trel = std::move(list);
  ddtr_replace(t->id, t->trel);
}

void ddtr_remove() {
  std::string related;
  ddty_rec *t = ddty_named(4500, related);
  if (!t) return;
  std::list<ddtr_rec>::iterator at;
  if (!ddtr_type_lookup(t->trel, related, at)) return void(ddupsuerror(222, 4503));
  ddty_remove_rela(t->id, *at->type);
  if (failed()) return;
  t->trel.erase(at);
  ddtr_replace(t->id, t->trel);
}
