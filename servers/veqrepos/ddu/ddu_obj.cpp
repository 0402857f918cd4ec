// Objects and relations: the object cache, the object commands ("obje_get"
// and its lock forms, "obje_put", "obje_copy", "obje_remove", the component
// commands and the releases), the object locks of the sessions, and the
// unload of a type's objects as "obje_put" commands that "dict_load"
// replays.
//
// The cache keeps one entry per object asked about, most recently used
// first; an entry with id 0 records that the object does not exist (yet).
// A flush drops every entry that no session holds with "obje_get_lock".
#include <algorithm>
#include <cstring>
#include <string>

#include "dd.h"
#include "dduu.h"

namespace {

bool failed() { return dd_ctx().e.err != 0; }

const char *next() { return ddst_get(); }

bool given(const char *t) { return t && *t; }

std::list<ddob_rec> &cache() { return dd_ctx().cache; }

void fail(int error, int sub) { ddupsuerror(error, sub); }

void pack(const char *item, const std::string &value) { ddob_pack(item, value); }

ddse_rec *session() { return dd_ctx().current; }

ddob_rec *front(std::list<ddob_rec>::iterator it) {
  cache().splice(cache().begin(), cache(), it);
  return &cache().front();
}

// The index of the cache by type and name: an entry put into it.
void indexEntry(dd_context &c, std::list<ddob_rec>::iterator it) {
  c.cache_index[{it->type_id, it->name}].push_back(it);
  ++c.cache_indexed;
}

// The index dropped; the next look-up by name makes it anew.
void dropIndex(dd_context &c) {
  c.cache_index.clear();
  c.cache_indexed = 0;
}

// The index covering every entry of the cache (entries put into the list
// past newEntry make it anew).
void coverIndex(dd_context &c) {
  if (c.cache_indexed == c.cache.size()) return;
  dropIndex(c);
  for (auto it = c.cache.begin(); it != c.cache.end(); ++it) indexEntry(c, it);
}

ddob_rec *newEntry(int32_t id, int32_t type_id, const std::string &name) {
  dd_context &c = dd_ctx();
  const bool covered = c.cache_indexed == c.cache.size();
  ddob_rec e;
  e.id = id;
  e.type_id = type_id;
  e.name = name;
  cache().push_front(std::move(e));
  if (covered) indexEntry(c, cache().begin());
  ++c.cache_count;
  return &cache().front();
}


bool validName(const char *name) {
  const std::size_t n = std::strlen(name);
  return n >= 1 && n <= 128;
}

// Whether "objeID" can be packed into the reply (ddob_pack fails only
// without a result buffer, or when the reply cannot be written).
bool packs() {
  return !(dd_is_server() && dd_ctx().input_kind == DD_INP_SERVER) || !ddcomm_result_buffer().empty();
}

// Reads the object's values (no relations) and pushes the count, then name
// and value per type attribute, then an empty relation count. With
// `commit_ahead` the read's last statement goes with the caller's COMMIT.
void pushObject(const ddty_rec &t, const ddob_rec &o, int sub, bool commit_ahead = false) {
  const ddob_attrs attrs = ddob_attrs_of(t);
  ddob_values values;
  ddsql027(o, attrs, values, nullptr, ' ', commit_ahead);
  if (failed()) return void(ddupserror(sub));
  ddst_push_int(static_cast<int>(attrs.size()));
  for (std::size_t i = 0; i < attrs.size(); ++i) {
    ddst_push(attrs[i]->name);
    ddst_push(ddob_shown(*attrs[i], values[i]));
  }
  ddst_push("");
}

void clearLock(ddse_rec &s) {
  if (s.locked) s.locked->lock = 0;
  s.locked = nullptr;
  s.ol_time = 0;
}

void setLock(ddse_rec &s, ddob_rec *o) {
  if (s.locked && s.locked != o) s.locked->lock = 0;
  s.locked = o;
  o->lock = 1;
  s.ol_time = ddos_get_time();
}

void clearSoftLock(ddse_rec &s) {
  s.sl_obje = -1;
  s.sl_time = 0;
  s.sl_text.clear();
}

// The lines of the other sessions that hold a soft lock on the object.
void softShow(int32_t obje_id) {
  const ddse_rec *me = session();
  int16_t state = 0;
  for (;;) {
    ddse_rec r;
    ddsql032(state, r, obje_id);
    if (failed() || state == 2) return;
    if (me && r.number == me->number && r.node == me->node) continue;
    std::time_t st = r.start;
    std::tm tm{};
    localtime_r(&st, &tm);
    if (!r.name.empty()) ddst_push(ddmsg(23, {tm.tm_hour, tm.tm_min, tm.tm_sec, r.name}));
    else
      ddst_push(ddmsg(22, {tm.tm_hour, tm.tm_min, tm.tm_sec, r.number, r.node, ddos_get_user(r.uid),
                           ddos_get_group(r.gid), r.pid}));
    if (!r.sl_text.empty()) ddst_push(ddmsg(24, {r.sl_text}));
  }
}

// The type and object named by the first two parameters.
const ddty_rec *typeAndName(int subType, int subName, int subUnknown, int typeErr, int nameErr, std::string &name) {
  const char *type = next();
  const char *obj = next();
  if (!given(type)) return fail(typeErr, subType), nullptr;
  if (!given(obj)) return fail(nameErr, subName), nullptr;
  const ddty_rec *t = ddty_ref_type(type);
  if (!t) return fail(222, subUnknown), nullptr;
  name = obj;
  return t;
}

void getObject(int mode) {
  std::string name;
  const ddty_rec *t = typeAndName(5300, 5301, 5302, 233, 234, name);
  if (!t) return;
  // A read of an object without a lock changes nothing: with no work open
  // before it, its COMMIT goes with its last statement (a failure after it
  // rolls back only reads).
  const bool readOnly = mode < 2 && ddsql_no_work_open();
  ddupx_begwork();
  // A found object (an id other than 0) is read next: the read goes in the
  // lookup's request.
  if (!failed())
    ddupx_lookup_ahead(ddsql024_stmt(t->id, name), "obje_id", ddsql027_first(t->id, ddob_attrs_of(*t), readOnly));
  ddob_rec *o = ddob_lookup_OBJE(t->id, name);
  if (failed()) return void(ddupserror(5313));
  if (o->id == 0) {
    if (mode < 2) return fail(229, 5313);
    ddsql025(*o, nullptr, nullptr, nullptr, t->tatt);
    if (failed()) return void(ddupserror(5311));
  }
  pushObject(*t, *o, 5312, readOnly);
  if (failed()) return;
  ddse_rec *s = session();
  if (mode == 1 && s) setLock(*s, o);
  if (mode == 2 && s) {
    int16_t others = 0;
    ddsql039(o->id, others);
    if (failed()) return void(ddupserror(5314));
    ddst_push_int(others);
    const char *text = next();
    s->sl_obje = o->id;
    s->sl_time = ddos_get_time();
    s->sl_text = given(text) ? std::string(text).substr(0, 32) : "";
    ddsql034(*s);
    if (failed()) return void(ddupserror(5315));
    if (others) softShow(o->id);
    if (failed()) return void(ddupserror(5316));
  }
  pack("objeID", std::to_string(o->id));
  if (!failed()) ddupx_commit();
}

// Stores an attribute and its checked value at the end of the arrays.
void pushAttr(const ddty_rec &t, const char *name, std::string value, ddob_attrs &attrs, ddob_values &values) {
  ddat_rec *a = ddat_ref_attr(name);
  if (!a) return fail(204, 5901);
  if (std::none_of(t.tatt.begin(), t.tatt.end(), [a](const ddta_rec &e) { return e.attr == a; }))
    return fail(246, 5902);
  ddda_chk_value(a->cls, a->length, a->lines, a->format.c_str(), value);
  if (failed()) return;
  attrs.push_back(a);
  values.push_back(std::move(value));
}

void pushRel(const ddty_rec &t, const char *type, const char *name, const std::string &comment, ddob_rels &rels) {
  const ddty_rec *rt = ddty_ref_type(type);
  if (!rt) {
    pack("ERR_REL_TYPE", type);
    return fail(259, 5911);
  }
  if (!ddtr_ref_lookup(t.trel, rt)) {
    pack("ERR_FROM_TYPE", t.name);
    pack("ERR_TO_TYPE", rt->name);
    pack("ERR_REL_OBJ", name);
    return fail(247, 5912);
  }
  ddob_rec *o = ddob_lookup_OBJE(rt->id, name);
  if (failed()) return;
  for (const ddob_rel &r : rels.list)
    if (r.obj == o && r.comment == comment) return;
  rels.list.push_back({o, comment});
}

// Reads an object's values and own relations for a copy.
bool readForCopy(const ddty_rec &t, const ddob_rec &o, ddob_attrs &attrs, ddob_values &values, ddob_rels &rels) {
  attrs = ddob_attrs_of(t);
  ddsql027(o, attrs, values, &rels, '-');
  return !failed();
}

// The component of a name: the text before its first ':'.
std::string componentOf(const std::string &name) { return name.substr(0, name.find(':')); }

// The pattern of a component's objects for "MATCH".
std::string componentPattern(const std::string &component) {
  return component + (component.find(':') == std::string::npos ? "::*" : "*");
}

// The objects of a type whose names match the pattern.
std::vector<int32_t> matching(const ddty_rec &t, const std::string &pattern) {
  std::vector<ddob_sel> sel(1);
  sel[0].op = 2;
  sel[0].value = pattern;
  std::vector<int32_t> ids;
  int16_t state = 0;
  for (;;) {
    int32_t id = 0;
    ddsql026(state, id, t.id, &sel);
    if (failed()) {
      ddupserror(5009);
      return ids;
    }
    if (state == 2) return ids;
    ids.push_back(id);
  }
}

}  // namespace

void ddob_pack(const char *item, const std::string &value) {
  if (dd_is_server() && dd_ctx().input_kind == DD_INP_SERVER) ddcomm_pack(value.c_str(), item);
}

std::string ddob_shown(const ddat_rec &a, const std::string &v) {
  if (a.cls == 5 || a.cls == 6) return ddda_conv_date(ddda_date_of(v), a.format.c_str());
  return v;
}

ddob_attrs ddob_attrs_of(const ddty_rec &t) {
  ddob_attrs a;
  for (const ddta_rec &e : t.tatt) a.push_back(e.attr);
  return a;
}

// --- cache -------------------------------------------------------------------------

void ddob_lookup_ahead(const std::vector<int32_t> &ids) {
  std::vector<std::string> stmts;
  for (int32_t id : ids) {
    const bool cached = std::any_of(cache().begin(), cache().end(), [id](const ddob_rec &e) { return e.id == id && id != 0; });
    if (!cached) stmts.push_back(ddsql023_stmt(id));
  }
  ddupx_send_ahead(stmts);
}

ddob_rec *ddob_lookup_ID(int32_t id) {
  auto it = std::find_if(cache().begin(), cache().end(), [id](const ddob_rec &e) { return e.id == id && id != 0; });
  if (it != cache().end()) return front(it);
  int32_t type = 0;
  std::string name;
  ddsql023(id, type, name);
  if (failed() || type == 0) return nullptr;
  return newEntry(id, type, name);
}

ddob_rec *ddob_lookup_OBJE(int32_t type_id, const std::string &name) {
  // The most recently used entry of the type and name: the index's only
  // one, or, when the name is there more than once, the first in the list.
  dd_context &c = dd_ctx();
  coverIndex(c);
  auto it = cache().end();
  const auto found = c.cache_index.find(std::pair<int32_t, std::string_view>(type_id, name));
  if (found != c.cache_index.end() && found->second.size() == 1)
    it = found->second.front();
  else if (found != c.cache_index.end())
    it = std::find_if(cache().begin(), cache().end(),
                      [&](const ddob_rec &e) { return e.type_id == type_id && e.name == name; });
  ddob_rec *e = it != cache().end() ? front(it) : newEntry(0, type_id, name);
  int32_t id = 0;
  ddsql024(id, type_id, name);
  if (!failed()) e->id = id;
  return e;
}

void ddob_flush() {
  dd_context &c = dd_ctx();
  c.cache.remove_if([](const ddob_rec &e) { return e.lock == 0; });
  dropIndex(c);
  c.cache_count = static_cast<int32_t>(c.cache.size());
  ++c.cache_flushes;
}

void ddob_free() {
  dd_context &c = dd_ctx();
  for (ddse_rec &s : c.sessions) s.locked = nullptr;
  c.cache.clear();
  dropIndex(c);
  c.cache_count = 0;
}

void ddse_release_locks(ddse_rec &s) {
  clearLock(s);
  clearSoftLock(s);
  s.browsing = false;
  s.browse.clear();
  s.list_ids.clear();
}

// --- commands -----------------------------------------------------------------------

ddob_letter_fault ddob_read_letters(std::string_view opt, ddob_put_letters &f) {
  for (char ch : opt) {
    switch (ch) {
      case 'l':
        if (f.l) return {130, 0};
        f.l = true;
        break;
      case 'o':
        if (f.o) return {131, 1};
        f.o = true;
        break;
      case 'a':
        if (f.a) return {132, 2};
        f.a = true;
        break;
      case 'r':
        if (f.r || f.R) return {133, 3};
        f.r = true;
        break;
      case 'R':
        if (f.r || f.R) return {133, 4};
        f.R = true;
        break;
      default:
        return {134, 5};
    }
  }
  return {};
}

void ddob_get() { getObject(0); }
void ddob_get_lock() { getObject(1); }
void ddob_get_lock_soft() { getObject(2); }

void ddob_get_with_component() {
  const char *type = next(), *obj = next(), *list = next();
  if (!given(type)) return fail(233, 10100);
  if (!given(obj)) return fail(234, 10101);
  if (!given(list)) return fail(263, 10102);
  const ddty_rec *t = ddty_ref_type(type);
  if (!t) return fail(222, 10103);
  ddupx_begwork();
  ddob_rec *found = nullptr;
  // Entries are a tag in angle brackets, blanks, then the name up to the
  // next '<', blank or end.
  for (const char *p = list; !found;) {
    const char *lt = std::strchr(p, '<');
    const char *gt = lt ? std::strchr(lt, '>') : nullptr;
    if (!gt) break;
    p = gt + 1;
    while (*p == ' ') ++p;
    const std::size_t n = std::strcspn(p, "< ");
    const std::string component(p, n);
    p += n;
    if (component.empty()) continue;
    ddob_rec *o = ddob_lookup_OBJE(t->id, component + "::" + obj);
    if (failed()) return void(ddupserror(10104));
    if (o->id != 0) found = o;
  }
  if (!found) return fail(229, 10105);
  pushObject(*t, *found, 10106);
  if (failed()) return;
  pack("objeID", std::to_string(found->id));
  if (!failed()) ddupx_commit();
}

namespace {

// The lookups of the related objects that an "obje_put" of type `t` with
// these letters will make, read from its parameters without taking them:
// a guess for ddupx_send_ahead (a wrong one only costs the reads).
std::vector<std::string> relationLookups(const ddty_rec &t, bool a, bool rels) {
  std::vector<std::string> out;
  dd_context &c = dd_ctx();
  const std::size_t at = c.st_param;
  if (a) {
    const int n = ddups_count(next());
    for (int i = 0; i < n && next() && next(); ++i) {
    }
  }
  const int n = rels ? ddups_count(next()) : 0;
  for (int i = 0; i < n; ++i) {
    const char *type = next(), *name = next(), *comment = next();
    if (!given(type) || !given(name) || !comment) break;
    const ddty_rec *rt = ddty_ref_type(type);
    if (!rt || !ddtr_ref_lookup(t.trel, rt) || !validName(name)) break;
    out.push_back(ddsql024_stmt(rt->id, name));
  }
  c.st_param = at;
  return out;
}

// The store of a new object that an "obje_put" of type `t` named `name`
// makes when its lookup finds none and those of its relations find theirs,
// read from its parameters without taking them: for ddupx_lookup_ahead,
// its relations' `lookups` lookups at positions `rels_at` on. Empty unless that store
// is certain to be what the put sends next, with its COMMIT, once the
// lookups have found so: relations of mode 1 ("r") to objects other than
// this one, no lock to take, no soft lock to clear, the reply packs, and
// every attribute and relation given passes the checks the put makes.
std::vector<ddsql_text> storeAhead(const ddty_rec &t, const char *name, const ddob_put_letters &f,
                                   std::size_t lookups, std::size_t rels_at, std::size_t first) {
  const ddse_rec *s = session();
  if (!f.o || !f.r || f.R || f.l || (s && s->sl_obje > 0) || !packs()) return {};
  dd_context &c = dd_ctx();
  const std::size_t at = c.st_param;
  const dd_error e = c.e;
  ddob_attrs attrs;
  ddob_values values;
  // The relations' objects as the lookups will find them, one record each.
  std::list<ddob_rec> objects;
  ddob_rels rels;
  std::vector<std::size_t> from;
  const auto read = [&] {
    if (f.a) {
      const int n = ddups_count(next());
      if (n < 0) return false;
      for (int i = 0; i < n; ++i) {
        const char *an = next();
        const char *value = next();
        if (!given(an) || !value) return false;
        const ddat_rec *a = ddat_ref_attr(an);
        if (!a || std::none_of(t.tatt.begin(), t.tatt.end(), [a](const ddta_rec &x) { return x.attr == a; }))
          return false;
        std::string v = value;
        ddda_chk_value(a->cls, a->length, a->lines, a->format.c_str(), v);
        if (failed()) return false;
        attrs.push_back(a);
        values.push_back(std::move(v));
      }
    }
    const int n = ddups_count(next());
    if (n < 1 || static_cast<std::size_t>(n) != lookups) return false;
    for (int i = 0; i < n; ++i) {
      const char *type = next(), *rn = next(), *comment = next();
      if (!given(type) || !given(rn) || !validName(rn) || !comment || std::strlen(comment) > 4096) return false;
      const ddty_rec *rt = ddty_ref_type(type);
      if (!rt || !ddtr_ref_lookup(t.trel, rt) || (rt->id == t.id && std::strcmp(rn, name) == 0)) return false;
      // The same object with the same comment is kept once, as pushRel
      // keeps it.
      const bool again = std::any_of(rels.list.begin(), rels.list.end(), [&](const ddob_rel &r) {
        return r.obj->type_id == rt->id && r.obj->name == rn && r.comment == comment;
      });
      if (again) continue;
      objects.emplace_back();
      objects.back().type_id = rt->id;
      objects.back().name = rn;
      rels.list.push_back({&objects.back(), comment});
      from.push_back(rels_at + static_cast<std::size_t>(i));
    }
    return true;
  };
  const bool sound = read();
  c.st_param = at;
  c.e = e;
  if (!sound) return {};
  ddob_rec o;
  o.type_id = t.id;
  o.name = name;
  return ddsql025_ahead(o, attrs, values, rels, from, t.tatt, first);
}

}  // namespace

void ddob_put() {
  const char *opt = next();
  if (!given(opt)) return fail(232, 5100);
  ddob_put_letters f;
  if (const ddob_letter_fault e = ddob_read_letters(opt, f); e.error) return fail(e.error, 5101 + e.place);
  const bool o = f.o, a = f.a, l = f.l, r = f.r, R = f.R;
  ddse_rec *s = session();
  ddob_rec *ob = nullptr;
  const ddty_rec *t = nullptr;
  if (o) {
    const char *type = next(), *name = next();
    if (!given(type)) return fail(233, 5107);
    if (!given(name)) return fail(234, 5108);
    if (!validName(name)) return fail(153, 5109);
    t = ddty_ref_type(type);
    if (!t) return fail(222, 5110);
    ddupx_begwork();
    // The object's lookup and those of its relations go in one request:
    // when it finds the object (an id other than 0), its rename comes
    // between, the id taken by the SQL server, and the relations' lookups
    // read after it as they do in their turn; when it finds none, the
    // request goes on at the relations' lookups after those.
    const std::vector<std::string> rels = relationLookups(*t, a, r || R);
    if (!rels.empty()) {
      std::vector<ddsql_text> after{ddsql041_text(name)};
      for (int k = 0; k < 2; ++k)
        for (const std::string &l : rels) after.emplace_back(l);
      // A new object's store follows its relations' lookups, when it is
      // certain to come next: the put then takes one request.
      const std::size_t first = after.size() + 1;
      for (ddsql_text &st : storeAhead(*t, name, f, rels.size(), first - rels.size(), first)) after.push_back(std::move(st));
      if (!ddupx_lookup_ahead(ddsql024_stmt(t->id, name), "obje_id", after, 1 + rels.size())) {
        std::vector<std::string> lookups{ddsql024_stmt(t->id, name)};
        lookups.insert(lookups.end(), rels.begin(), rels.end());
        ddupx_send_ahead(lookups);
      }
    }
    ob = ddob_lookup_OBJE(t->id, name);
    if (failed()) return void(ddupserror(5111));
    if (ob->id != 0) {
      // The rename goes ahead in one request with the relations' lookups,
      // unless it went with the object's lookup.
      if (!rels.empty() && !ddupx_ahead_is(ddsql041_stmt(*ob))) {
        std::vector<std::string> again{ddsql041_stmt(*ob)};
        again.insert(again.end(), rels.begin(), rels.end());
        ddupx_send_ahead(again);
      }
      ddsql041(*ob);
      if (failed()) return void(ddupserror(5128));
    }
  } else {
    ob = s ? s->locked : nullptr;
    if (!ob) return fail(218, 5112);
    t = ddty_id_lookup(ob->type_id);
    if (!t) return fail(229, 5129);
    ddupx_begwork();
    int32_t id = 0;
    ddsql024(id, ob->type_id, ob->name);
    if (failed()) return void(ddupserror(5128));
    if (id == 0) return fail(229, 5129);
    ob->id = id;
    ddsql041(*ob);
    if (failed()) return void(ddupserror(5311));
  }
  if (l && s) {
    if (s->locked && s->locked != ob) return fail(129, 5113);
    setLock(*s, ob);
  }
  ddob_attrs attrs;
  ddob_values values;
  if (a) {
    const char *cnt = next();
    if (!cnt) return fail(235, 5114);
    const int n = ddups_count(cnt);
    if (n < 0) return fail(127, 5115);
    for (int i = 0; i < n; ++i) {
      const char *name = next();
      if (!given(name)) return fail(236, 5116);
      const char *value = next();
      if (!value) return fail(237, 5117);
      pushAttr(*t, name, value, attrs, values);
      if (failed()) return void(ddupserror(5118));
    }
  }
  ddob_rels rels;
  if (r || R) {
    rels.mode = r ? 1 : 0;
    const char *cnt = next();
    if (!cnt) return fail(238, 5119);
    const int n = ddups_count(cnt);
    if (n < 0) return fail(128, 5120);
    for (int i = 0; i < n; ++i) {
      const char *type = next();
      if (!given(type)) return fail(239, 5121);
      const char *name = next();
      if (!given(name)) return fail(240, 5122);
      if (!validName(name)) return fail(154, 5123);
      const char *comment = next();
      if (!comment) return fail(241, 5124);
      if (std::strlen(comment) > 4096) return fail(152, 5125);
      pushRel(*t, type, name, comment, rels);
      if (failed()) return void(ddupserror(5126));
    }
  }
  if (o || a || r || R) {
    // Nothing that sends a statement or can fail runs between the store and
    // the COMMIT (no soft lock of this object to clear, "objeID" packs):
    // the COMMIT goes with the store's last statements.
    const bool soft = s && s->sl_obje > 0 && (ob->id == 0 || s->sl_obje == ob->id);
    ddsql025(*ob, &attrs, &values, r || R ? &rels : nullptr, t->tatt, !soft && packs());
    if (failed()) return void(ddupserror(5127));
  }
  if (s && s->sl_obje == ob->id) {
    clearSoftLock(*s);
    ddsql034(*s);
    if (failed()) return void(ddupserror(5130));
  }
  pack("objeID", std::to_string(ob->id));
  if (!failed()) ddupx_commit();
}

void ddob_copy() {
  std::string src;
  const ddty_rec *t = typeAndName(5300, 5301, 5302, 233, 252, src);
  if (!t) return;
  ddupx_begwork();
  ddob_rec *from = ddob_lookup_OBJE(t->id, src);
  if (failed()) return void(ddupserror(5303));
  if (from->id == 0) return fail(229, 5303);
  ddsql041(*from);
  if (failed()) return void(ddupserror(5311));
  const char *dst = next();
  if (!given(dst)) return fail(253, 5304);
  if (!validName(dst)) return fail(153, 5305);
  ddob_rec *to = ddob_lookup_OBJE(t->id, dst);
  if (failed()) return void(ddupserror(5306));
  if (to->id != 0) return fail(230, 5306);
  ddob_attrs attrs;
  ddob_values values;
  ddob_rels rels;
  if (!readForCopy(*t, *from, attrs, values, rels)) return void(ddupserror(5309));
  ddsql025(*to, &attrs, &values, &rels, t->tatt);
  if (failed()) return void(ddupserror(5310));
  ddupx_commit();
}

void ddob_copy_component() {
  const char *src = next(), *dst = next();
  if (!given(src)) return fail(264, 5304);
  if (!given(dst)) return fail(265, 5304);
  const std::string source = src, target = dst;
  const std::string pattern = componentPattern(source);
  ddat_rec *component = ddat_ref_attr("component");
  ddat_rec *version = ddat_ref_attr("version");
  const std::size_t dot = target.rfind('.');
  for (const ddty_rec &t : dd_ctx().types) {
    const std::vector<int32_t> ids = matching(t, pattern);
    if (failed()) return;
    for (int32_t id : ids) {
      ddupx_begwork();
      ddob_rec *from = ddob_lookup_ID(id);
      if (failed()) return;
      if (!from) continue;
      const std::string fromName = from->name;
      const std::size_t colon = fromName.find(':');
      const std::string toName = target + (colon == std::string::npos ? "" : fromName.substr(colon));
      ddsql041(*from);
      if (failed()) return void(ddupserror(5311));
      ddob_attrs attrs;
      ddob_values values;
      ddob_rels rels;
      if (!readForCopy(t, *from, attrs, values, rels)) return void(ddupserror(5309));
      for (std::size_t i = 0; i < attrs.size(); ++i) {
        if (attrs[i] == component) values[i] = target;
        if (attrs[i] == version && dot != std::string::npos) values[i] = target.substr(dot + 1) + ".1";
      }
      for (ddob_rel &rel : rels.list) {
        if (componentOf(rel.obj->name) != source || rel.obj->name.find(':') == std::string::npos) continue;
        const std::string redirected = target + rel.obj->name.substr(rel.obj->name.find(':'));
        rel.obj = ddob_lookup_OBJE(rel.obj->type_id, redirected);
        if (failed()) return void(ddupserror(5310));
      }
      ddob_rec *to = ddob_lookup_OBJE(t.id, toName);
      if (failed()) return void(ddupserror(5310));
      ddsql025(*to, &attrs, &values, &rels, t.tatt);
      if (failed()) return void(ddupserror(5310));
      ddupx_commit();
      if (failed()) return;
    }
  }
}

void ddob_remove() {
  std::string name;
  const ddty_rec *t = typeAndName(5400, 5401, 5402, 233, 234, name);
  if (!t) return;
  ddupx_begwork();
  ddob_rec *o = ddob_lookup_OBJE(t->id, name);
  if (failed()) return void(ddupserror(5403));
  if (o->id == 0) return fail(229, 5403);
  int16_t holders = 0;
  ddsql038(o->id, holders);
  if (failed()) return void(ddupserror(5404));
  if (holders) return fail(217, 5404);
  ddsql028(t->id, o->id);
  if (failed()) return void(ddupserror(5405));
  o->id = 0;
}

void ddob_remove_component() {
  const char *comp = next();
  if (!given(comp)) return fail(264, 5304);
  const std::string pattern = componentPattern(comp);
  for (const ddty_rec &t : dd_ctx().types) {
    const std::vector<int32_t> ids = matching(t, pattern);
    if (failed()) return;
    ddupx_begwork();
    for (int32_t id : ids) {
      ddsql028(t.id, id);
      if (failed()) return void(ddupserror(5405));
      for (ddob_rec &e : cache())
        if (e.id == id) e.id = 0;
    }
    ddupx_commit();
  }
}

void ddob_release() {
  if (ddse_rec *s = session()) clearLock(*s);
}

void ddob_release_soft() {
  ddse_rec *s = session();
  if (!s || s->sl_obje <= 0) return fail(261, 5399);
  clearSoftLock(*s);
  ddsql034(*s);
}

// --- unload -------------------------------------------------------------------------

void ddob_unload(int32_t type_id) {
  const ddty_rec *t = ddty_id_lookup(type_id);
  if (!t) return;
  std::vector<int32_t> ids;
  int16_t state = 0;
  for (;;) {
    int32_t id = 0;
    ddsql026(state, id, type_id, nullptr);
    if (failed()) return void(ddupserror(5306));
    if (state == 2) break;
    ids.push_back(id);
  }
  const ddob_attrs attrs = ddob_attrs_of(*t);
  for (int32_t id : ids) {
    dd_context &c = dd_ctx();
    if (c.cache_count > c.cache_limit) ddob_flush();
    ddupx_begwork();
    const ddob_rec *o = ddob_lookup_ID(id);
    if (failed()) return void(ddupserror(5306));
    if (!o) continue;
    ddob_values values;
    ddob_rels rels;
    ddsql027(*o, attrs, values, &rels, '-');
    if (failed()) return void(ddupserror(5307));
    std::string out = "obje_put o";
    if (!attrs.empty()) out += "a";
    if (!rels.list.empty()) out += "r";
    out += " " + ddos_word(t->name) + " " + ddos_quote(o->name);
    if (!attrs.empty()) {
      out += "\n" + std::to_string(attrs.size()) + "\t";
      for (std::size_t i = 0; i < attrs.size(); ++i)
        out += (i ? "\n\t" : "") + ddos_word(attrs[i]->name) + " " + ddos_quote(ddob_shown(*attrs[i], values[i]));
    }
    if (!rels.list.empty()) {
      out += "\n" + std::to_string(rels.list.size()) + "\t";
      for (std::size_t i = 0; i < rels.list.size(); ++i) {
        const ddob_rel &r = rels.list[i];
        out += (i ? "\n\t" : "") + ddos_word(ddty_id_name(r.obj->type_id)) + " " + ddos_quote(r.obj->name) + " " +
               ddos_quote(r.comment);
      }
    }
    out += " ;\n";
    ddos_output(out.c_str());
    ddupx_commit();
    if (failed()) return;
  }
}
