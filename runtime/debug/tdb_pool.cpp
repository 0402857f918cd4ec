// The object pool view and the pool access and execution statistics of the
// tool box (veq/tdb.h), shown as trees that print and save.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tdb_int.h"
#include "veq/bind_pool.h"
#include "veq/com_pool.h"
#include "veq/tdb.h"

namespace {

using tdb::format;

tdb_TreeEntry entry(char kind, int level, const std::string &text) {
  tdb_TreeEntry e{};
  e.kind = kind;
  e.level = static_cast<uint8_t>(level);
  std::memcpy(e.text, text.data(), std::min(text.size(), sizeof e.text));
  return e;
}

// A tree shown with the statistics' soft keys and a handler record without
// function (its file name lasts while the tree is shown).
int showTree(const std::vector<tdb_TreeEntry> &entries, const char *title) {
  tdb_ViewHandler record{};
  std::snprintf(record.prompt, sizeof record.prompt, "File name:");
  return tdb_gview(entries.data(), static_cast<int>(entries.size()), "DEB_SK.11>pb", title, &record);
}

struct PoolItem {
  uint8_t level = 0;
  char kind = 0;
  int32_t useCount = 0;
  long usedSize = 0, freeSize = 0, maxFree = 0;
  std::string object, directory;
};


// Seconds of a millisecond count as the statistics show them.
std::string seconds(int64_t ms) { return format("%3.2f", static_cast<double>(ms) / 1000.0); }

// One statistics line: the names, then from position 20 (over names that
// reach it) the figures.
std::string statText(const TDB_PSTAT &r, const std::string &figures) {
  std::string t = format("%6.30s  %.60s ", r.object, r.directory);
  t.resize(20, ' ');
  return t + figures;
}

// Shell sort of the records in descending order of key (gaps halved from
// n / 2; equal keys in no fixed order).
void sortDescending(std::vector<std::pair<int64_t, const TDB_PSTAT *>> &v) {
  const size_t n = v.size();
  for (size_t gap = n / 2; gap > 0; gap /= 2)
    for (size_t i = gap; i < n; ++i)
      for (size_t j = i; j >= gap && v[j - gap].first < v[j].first; j -= gap) std::swap(v[j - gap], v[j]);
}

const char *const kKeyNames[] = {"pool accesses", "disc accesses", "real time", "user time", "system time"};

int64_t keyOf(const TDB_PSTAT &r, int key) {
  switch (key) {
    case 0: return r.poolAccesses;
    case 1: return r.discAccesses;
    default: return r.accessTime[std::clamp(key - 2, 0, 2)];
  }
}

void section(std::vector<tdb_TreeEntry> &out, int key, const std::vector<const TDB_PSTAT *> &records,
             int64_t (*keyFn)(const TDB_PSTAT &, int), std::string (*figures)(const TDB_PSTAT &)) {
  out.push_back(entry('(', 1, std::string("Sorted on ") + kKeyNames[key]));
  std::vector<std::pair<int64_t, const TDB_PSTAT *>> keyed;
  for (const TDB_PSTAT *r : records) keyed.emplace_back(keyFn(*r, key), r);
  sortDescending(keyed);
  for (const auto &[k, r] : keyed) out.push_back(entry(r->kind, 2, statText(*r, figures(*r))));
}

std::vector<const TDB_PSTAT *> records(bool executedOnly) {
  std::vector<const TDB_PSTAT *> v;
  for (int32_t i = 0; i < tdb_pstatCount(); ++i) {
    const TDB_PSTAT *r = tdb_pstatEntry(i);
    if (r == nullptr) continue;
    if (executedOnly && r->kind != 'I' && r->kind != 'S' && r->kind != 'V') continue;
    v.push_back(r);
  }
  return v;
}

}  // namespace

extern "C" {

int tdb_pool(void) {
  std::vector<PoolItem> items(2);
  items[1].kind = 'R';
  COM_LINK *head = com_pbr();
  for (COM_LINK *l = head != nullptr ? head->next : nullptr; l != nullptr && l != head; l = l->next) {
    const auto *rq = reinterpret_cast<const COM_POOLRQ *>(l);
    PoolItem p;
    p.level = 1;
    p.kind = static_cast<char>(rq->kind);
    p.maxFree = rq->max;
    items[1].maxFree += p.maxFree;
    const size_t at = items.size();
    items.push_back(p);
    if (rq->pool == nullptr) continue;
    const COM_LINK *eh = &rq->pool->entries;
    for (const COM_LINK *x = eh->next; x != nullptr && x != eh; x = x->next) {
      const auto *pe = reinterpret_cast<const COM_PENTRY *>(x);
      PoolItem o;
      o.level = 2;
      o.object = pe->name != nullptr ? pe->name : "";
      o.directory = pe->dir != nullptr ? pe->dir : "";
      if (pe->refs > 0) {
        o.kind = 'U';
        o.useCount = pe->refs;
        o.usedSize = pe->size;
        for (PoolItem *sum : {&items[at], &items[1]}) {
          sum->useCount += o.useCount;
          sum->usedSize += o.usedSize;
        }
      } else {
        o.kind = 'F';
        o.freeSize = pe->size;
        for (PoolItem *sum : {&items[at], &items[1]}) sum->freeSize += o.freeSize;
      }
      items.push_back(o);
    }
  }
  std::vector<tdb_TreeEntry> tree;
  tree.push_back(entry(0, 0, "   #U:  Usiz:   Fsiz: mxFsiz:  object-  dir-name"));
  for (size_t i = 1; i < items.size(); ++i) {
    const PoolItem &p = items[i];
    std::string text;
    if (p.kind == 'U')
      text = format("%5d %6ld                   %-6s   %s", p.useCount, p.usedSize, p.object.c_str(),
                    p.directory.c_str());
    else if (p.kind == 'F' && p.level == 2)
      text = format("              %6ld           %-6s   %s", p.freeSize, p.object.c_str(), p.directory.c_str());
    else
      text = format("      %6ld  %6ld  %6ld   %-6s   %s", p.usedSize, p.freeSize, p.maxFree, "", "");
    tree.push_back(entry(p.kind, p.level, text));
  }
  return showTree(tree, "Object pool");
}

int tdb_pstatShow(int sortIndex) {
  const std::vector<const TDB_PSTAT *> recs = records(false);
  std::vector<tdb_TreeEntry> tree;
  tree.reserve(5 * recs.size() + 10);
  tree.push_back(entry(0, 0, "object:  dir:         pool:   disc:  real:"));
  tree.push_back(entry('R', 0, ""));
  auto figures = [](const TDB_PSTAT &r) {
    return format("%6ld  %6ld %6s", static_cast<long>(r.poolAccesses), static_cast<long>(r.discAccesses),
                  seconds(r.accessTime[0]).c_str());
  };
  if (sortIndex >= 0 && sortIndex <= 2) section(tree, sortIndex, recs, keyOf, figures);
  else
    for (int key = 0; key < 5; ++key) section(tree, key, recs, keyOf, figures);
  return showTree(tree, "Object pool statistics");
}

int tdb_pstat(void) {
  static int selection = 0;
  static const tdb_MenuItem items[] = {{"pool accesses", [](int i) { return tdb_pstatShow(i); }},
                                       {"disc accesses", [](int i) { return tdb_pstatShow(i); }},
                                       {"real time", [](int i) { return tdb_pstatShow(i); }},
                                       {"all", [](int i) { return tdb_pstatShow(i); }}};
  return tdb_menu("Statistics sorted on", items, 4, "DEB_SK.9>pb", &selection, nullptr);
}

int tdb_xstat(void) {
  std::vector<tdb_TreeEntry> tree;
  tree.push_back(entry(0, 0, "object:  dir:         real:"));
  tree.push_back(entry('R', 0, ""));
  section(
      tree, 2, records(true), [](const TDB_PSTAT &r, int) { return static_cast<int64_t>(r.locked.real); },
      [](const TDB_PSTAT &r) { return format("%6s", seconds(r.locked.real).c_str()); });
  return showTree(tree, "Object execution time (+/-0.01s)");
}

}  // extern "C"
