// The page-layout model walker: a model's elements (a tree kept as a flat
// list of items with nesting levels) visited depth first as a state
// machine, calling the formatter when a page is set up, a frame is met and
// a page is complete.
#include <cstring>
#include <list>

#include "dpf.h"
#include "tdp_int.h"

namespace veq::tdp {
namespace {

// Element types.
constexpr uint8_t kSelect = 2, kIterate = 3, kIterate2 = 16, kSequence = 5, kRoot = 12, kPage = 13, kFrame = 14;
constexpr uint8_t kWalkEnd = 255;
// Element states.
enum : uint8_t { kInit = 0, kExit = 1, kContinue = 2, kAction = 3, kNext = 4, kDoneState = 5 };
// Answers that continue the walk.
constexpr int kStep = -1, kMoved = -2, kNotFound = -3;

constexpr int kBadModel = 15001, kBadElement = 15002, kBadComponent = 15003;

struct Attach {
  std::vector<uint8_t> model;
  std::vector<GipElement> table;
  std::size_t current = 0;
  std::size_t parent = 0;
  std::size_t cursor = 0;
  std::size_t levels[kGipLevels + 1] = {};
  // Pages composed when each iteration began its pass (-1: no pass yet),
  // so that a pass without a page ends the walk.
  std::vector<long> passMark;
  long composed = 0;
};

struct Walker {
  std::list<Attach> models;  // newest first
  bool open = false;
  bool made = false;
};
Walker walker;

// The item of entry i (checked when the table was built).
DpfItem elementItem(const Attach &a, std::size_t i) {
  DpfItem it;
  const uint8_t *base = a.model.data();
  dpf_item(base + a.table[i].itemOffset, base + a.model.size(), it);
  return it;
}

bool settingsOf(const Attach &a, std::size_t i, DpfItem &d) {
  const DpfItem it = elementItem(a, i);
  return it.constr() && dpf_find(it.value, it.end, "d", d);
}

std::string nameOf(const Attach &a, std::size_t i) {
  return reinterpret_cast<const char *>(a.model.data() + a.table[i].nameOffset);
}

// Moves the cursor forward: mode 1 to the first entry of a level at most
// level; mode 2 to the entry of that level with the name (kNotFound at a
// lower level). The terminator stops every search.
int gip_gsrc(Attach &a, int mode, int level, const std::string &name) {
  while (true) {
    ++a.cursor;
    const GipElement &e = a.table[a.cursor];
    if (e.type == kWalkEnd) return mode == 2 ? kNotFound : kMoved;
    if (mode == 1 && e.level <= level) return kMoved;
    if (mode == 2) {
      if (e.level < level) return kNotFound;
      if (e.level == level && nameOf(a, a.cursor) == name) return kMoved;
    }
  }
}

int opInit(Attach &a, std::size_t i) {
  GipElement &e = a.table[i];
  a.levels[e.level] = i;
  e.state = kExit;
  e.counter = e.type == kIterate || e.type == kIterate2 ? -1 : e.type == kFrame ? 0 : 1;
  a.passMark[i] = -1;
  return kStep;
}

int opExit(Attach &a, std::size_t i, GipHandler &h) {
  GipElement &e = a.table[i];
  switch (e.type) {
    case kIterate:
    case kIterate2:
      if (e.counter != 0) {
        if (e.counter > 0) --e.counter;
        // A pass that composed no page would repeat for ever.
        if (a.passMark[i] >= 0 && a.passMark[i] == a.composed) return kGipLeft;
        a.passMark[i] = a.composed;
        e.state = kContinue;
      } else {
        e.state = kAction;
      }
      return kStep;
    case kPage:
      if (e.counter != 0) {
        DpfItem d;
        if (!settingsOf(a, i, d)) return kGipNoRoot;
        e.counter = 0;
        e.state = kContinue;
        const int rc = h.page(elementItem(a, i), d);
        return rc > 0 ? rc : kStep;
      }
      e.state = kAction;
      return kStep;
    case kFrame: {
      DpfItem d;
      if (!settingsOf(a, i, d)) return kGipNoRoot;
      const int rc = h.frame(elementItem(a, i), d);
      if (rc > 0) return rc;
      e.state = kAction;
      return kStep;
    }
    default:  // selection, sequence, root
      if (e.counter != 0) {
        e.counter = 0;
        e.state = kContinue;
      } else {
        e.state = kAction;
      }
      return kStep;
  }
}

int opContinue(Attach &a, std::size_t i) {
  GipElement &e = a.table[i];
  if (e.type == kFrame) return kGipLeft;
  if (e.type == kSelect) {
    DpfItem d;
    if (!settingsOf(a, i, d)) return kGipNoRoot;
    DpfItem si;
    const DpfItem it = elementItem(a, i);
    if (!dpf_find(it.value, it.end, "si", si) && !dpf_find(d.value, d.end, "si", si)) {
      e.state = kExit;
      return kNotFound;
    }
    if (gip_gsrc(a, 2, e.level + 1, dpf_gfid(si.text())) == kMoved) {
      a.current = a.cursor;
      a.table[a.current].state = kInit;
      return kMoved;
    }
    e.state = kExit;
    return kStep;
  }
  if (gip_gsrc(a, 1, e.level + 1, {}) == kMoved && a.table[a.cursor].type != kWalkEnd &&
      a.table[a.cursor].level == e.level + 1) {
    a.current = a.cursor;
    a.table[a.current].state = kInit;
    return kMoved;
  }
  e.state = kExit;
  return kStep;
}

int opAction(Attach &a, std::size_t i, GipHandler &h) {
  GipElement &e = a.table[i];
  if (e.type == kPage) {
    ++a.composed;
    const int rc = h.compose();
    if (rc > 0) return rc;
  }
  e.state = kNext;
  return kStep;
}

// The next step of parent p once its component c is done.
int opNext(Attach &a, std::size_t p, std::size_t c) {
  GipElement &child = a.table[c];
  child.state = kDoneState;
  if (child.level == 0) return kGipLeft;
  const GipElement &parent = a.table[p];
  switch (parent.type) {
    case kSelect:
      a.current = p;
      a.table[p].state = kExit;
      return kMoved;
    case kIterate:
    case kIterate2:
    case kSequence:
    case kRoot:
    case kPage:
      if (gip_gsrc(a, 1, child.level, {}) == kMoved && a.table[a.cursor].type != kWalkEnd &&
          a.table[a.cursor].level == child.level) {
        a.current = a.cursor;
        a.table[a.current].state = kInit;
        return kMoved;
      }
      a.current = p;
      a.table[p].state = kExit;
      return kStep;
    default:
      return kGipLeft;
  }
}

bool knownType(uint8_t t) {
  return t == kSelect || t == kIterate || t == kIterate2 || t == kSequence || t == kRoot || t == kPage || t == kFrame;
}

}  // namespace

int gip_init() {
  walker.models.clear();
  walker.made = true;
  return kOk;
}

int gip_kill() {
  walker.models.clear();
  walker.made = false;
  return kOk;
}

int gip_open() {
  walker.open = true;
  return kOk;
}

int gip_clos() {
  if (walker.open) walker.models.clear();
  walker.open = false;
  return kOk;
}

int gip_atta(const std::string &root, const std::vector<uint8_t> &model) {
  Attach a;
  a.model = model;
  const uint8_t *base = a.model.data();
  const uint8_t *limit = base + a.model.size();
  DpfItem outer;
  if (a.model.size() > 0xFFFF || !dpf_item(base, limit, outer) || !outer.constr()) return kBadModel;
  // The elements: the top-level items of the object.
  std::size_t rootAt = 0;
  const uint8_t *p = outer.value;
  DpfItem it;
  for (; p < outer.end; p = it.next) {
    if (!dpf_item(p, outer.end, it)) return kBadElement;
    if (it.nid() != 0 || !it.name || !it.constr() || it.deleted()) continue;
    DpfItem d;
    if (!dpf_find(it.value, it.end, "d", d)) continue;
    if (d.nid() == kRoot && (root.empty() || root == it.name)) {
      rootAt = static_cast<std::size_t>(p - base);
      break;
    }
  }
  if (p >= outer.end) return kGipNoRoot;
  auto entry = [&](const DpfItem &el, int code) {
    DpfItem d;
    if (!el.name || !el.constr() || !dpf_find(el.value, el.end, "d", d)) return code;
    if (el.nid() > kGipLevels) return kGipNoRoot;
    GipElement e;
    e.type = static_cast<uint8_t>(d.nid());
    e.state = kDoneState;
    e.level = static_cast<int16_t>(el.nid());
    e.itemOffset = static_cast<uint16_t>(el.at - base);
    e.nameOffset = static_cast<uint16_t>(reinterpret_cast<const uint8_t *>(el.name) - base);
    a.table.push_back(e);
    return 0;
  };
  if (const int rc = entry(it, kGipNoRoot)) return rc;
  (void)rootAt;
  for (p = it.next; p < outer.end; p = it.next) {
    if (!dpf_item(p, outer.end, it)) return kBadComponent;
    if (it.deleted()) continue;
    if (it.nid() == 0) break;
    if (const int rc = entry(it, kGipNoRoot)) return rc;
  }
  GipElement end;
  end.type = kWalkEnd;
  end.level = 0;
  a.table.push_back(end);
  a.passMark.assign(a.table.size(), -1);
  a.table[0].state = kInit;
  a.current = 0;
  walker.models.push_front(std::move(a));
  return kOk;
}

int gip_gpro(GipHandler &handler) {
  if (walker.models.empty()) return kGipNoModel;
  Attach &a = walker.models.front();
  while (true) {
    a.cursor = a.current;
    const std::size_t i = a.current;
    GipElement &e = a.table[i];
    int rc;
    if (e.state == kNext) {
      const std::size_t p = e.level <= 1 ? 0 : a.levels[e.level - 1];
      rc = e.level == 0 ? opNext(a, 0, i) : knownType(a.table[p].type) ? opNext(a, p, i) : kGipLeft;
    } else if (!knownType(e.type)) {
      rc = kGipLeft;
    } else {
      switch (e.state) {
        case kInit: rc = opInit(a, i); break;
        case kExit: rc = opExit(a, i, handler); break;
        case kContinue: rc = opContinue(a, i); break;
        case kAction: rc = opAction(a, i, handler); break;
        default: rc = kGipLeft; break;
      }
    }
    if (rc > 0) return rc;
  }
}

int gip_dele() {
  if (walker.models.empty()) return kGipNoModel;
  walker.models.pop_front();
  return kOk;
}

const std::vector<GipElement> *gip_table() {
  return walker.models.empty() ? nullptr : &walker.models.front().table;
}

const std::vector<uint8_t> *gip_model() {
  return walker.models.empty() ? nullptr : &walker.models.front().model;
}

bool gip_root(DpfItem &element, DpfItem &settings) {
  if (walker.models.empty()) return false;
  const Attach &a = walker.models.front();
  element = elementItem(a, 0);
  return settingsOf(a, 0, settings);
}

}  // namespace veq::tdp
