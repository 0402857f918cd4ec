// List of the parameter blocks of parallel dialogues. Interface:
// veq/hoi_para.h.
#include "veq/hoi_para.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

namespace {

struct ParaList {
  std::vector<KOZ_PB *> blocks;
  size_t current = 0;  // index of the current element; == size when none
};

std::optional<ParaList> &paraList() {
  static std::optional<ParaList> list;
  return list;
}

}  // namespace

extern "C" {

int hoi_paraNew(void) {
  auto &l = paraList();
  if (l) return 0;
  try {
    l.emplace();
  } catch (const std::bad_alloc &) {
    return 51;
  }
  return 0;
}

void hoi_paraDelete(void) { paraList().reset(); }

KOZ_PB *hoi_paraFind(KOZ_PB *pb) {
  auto &l = paraList();
  if (!l || !pb) return nullptr;
  auto it = std::find(l->blocks.begin(), l->blocks.end(), pb);
  if (it == l->blocks.end()) return nullptr;
  l->current = static_cast<size_t>(it - l->blocks.begin());
  return pb;
}

KOZ_PB *hoi_paraFirst(void) {
  auto &l = paraList();
  return l && !l->blocks.empty() ? l->blocks.front() : nullptr;
}

int hoi_paraInsert(KOZ_PB *pb) {
  auto &l = paraList();
  if (!l || !pb) return 0;
  const size_t at = std::min(l->current, l->blocks.size());
  try {
    l->blocks.insert(l->blocks.begin() + static_cast<std::ptrdiff_t>(at), pb);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  l->current = at;
  return static_cast<int>(l->blocks.size());
}

KOZ_PB *hoi_paraRemove(KOZ_PB *pb) {
  if (!hoi_paraFind(pb)) return nullptr;
  auto &l = paraList();
  l->blocks.erase(l->blocks.begin() + static_cast<std::ptrdiff_t>(l->current));
  if (l->current >= l->blocks.size()) l->current = 0;  // the list is circular
  return pb;
}

int hoi_paraTop(KOZ_PB *pb) {
  auto &l = paraList();
  if (!l || !pb) return 0;
  auto it = std::find(l->blocks.begin(), l->blocks.end(), pb);
  if (it == l->blocks.end()) return 0;
  KOZ_PB *cur = l->current < l->blocks.size() ? l->blocks[l->current] : nullptr;
  std::rotate(l->blocks.begin(), it, it + 1);
  if (cur) l->current = static_cast<size_t>(std::find(l->blocks.begin(), l->blocks.end(), cur) - l->blocks.begin());
  return static_cast<int>(l->blocks.size());
}

int hoi_paraSize(void) {
  auto &l = paraList();
  return l ? static_cast<int>(l->blocks.size()) : 0;
}

}  // extern "C"
