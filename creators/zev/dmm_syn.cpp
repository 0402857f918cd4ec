// The syntax check of a model set: chain names, the tree of every chain,
// names of cases, pages and rulers, and required attributes. It stops at
// the first error, shows it on the offending line and leaves that line
// current (veq/zev.h).
#include <cstdio>
#include <cstring>
#include <string>

#include "veq/bind_tlv.h"
#include "veq/wcu_cust.h"
#include "veq/zev.h"

using namespace zev;

namespace {

bool sameName(const DMM_STEP *a, const DMM_STEP *b) { return std::strncmp(a->name, b->name, DMM_NAME) == 0; }

// An earlier ruler of the same name: in this chain back to its head, then
// in every earlier ruler-definition chain.
bool rulerSeen(DMM_CHAIN *chain, DMM_STEP *k) {
  for (DMM_STEP *b = k->prev; b != &chain->head; b = b->prev) {
    if (b->kind != DMM_COMMENT && typeOf(b) == 11 && sameName(b, k)) return true;
  }
  for (DMM_CHAIN *c = dmm_first; c != chain; c = c->next) {
    if (c->kind != DMM_RULERS) continue;
    for (DMM_STEP *b = c->head.next; b != &c->head; b = b->next) {
      if (b->kind != DMM_COMMENT && typeOf(b) == 11 && sameName(b, k)) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" {

int dmm_31_sublev_syntax(DMM_STEP **line, const char **key) {
  if (line == nullptr || *line == nullptr || key == nullptr || dmm_curr == nullptr) return 1;
  *key = nullptr;
  DMM_CHAIN *chain = dmm_curr;
  DMM_STEP *head = &chain->head;
  DMM_STEP *p = *line;
  const int t = typeOf(p);
  if (t < 0) return 0;  // no definition: no sub-level
  const int child = p->level + 1;
  int children = 0, unnamed = 0;
  DMM_STEP *l = p->next;
  while (l != head && (l->kind == DMM_COMMENT || l->level >= child)) {
    if (l->kind == DMM_COMMENT) {
      l = l->next;
      continue;
    }
    if (l->level > child) {
      chain->current = l;
      *key = "ERR07UPOS";
      return 0;
    }
    const int y = typeOf(l);
    if (y < 0) {
      chain->current = l;
      return 1;
    }
    ++children;
    const char *err = nullptr;
    if (l->name[0] == '\0') {
      if (y == 11) err = "ERR08SIMI";
      else if (t == 2 && ++unnamed > 1) err = "ERR08SIMI";
    } else if (t == 2) {
      for (DMM_STEP *b = l->prev; b != p && err == nullptr; b = b->prev) {
        if (b->kind != DMM_COMMENT && b->level == l->level && sameName(b, l)) err = "ERR31SXS";
      }
    } else if (y == 13) {
      for (DMM_STEP *b = l->prev; b != head && err == nullptr; b = b->prev) {
        if (b->kind != DMM_COMMENT && typeOf(b) == 13 && sameName(b, l)) err = "ERR30SXP";
      }
    } else if (y == 11 && rulerSeen(chain, l)) {
      err = "ERR11SIXR";
    }
    if (err != nullptr) {
      chain->current = l;
      *key = err;
      return 0;
    }
    if (l->kind == DMM_SUBLEV) {
      DMM_STEP *sub = l;
      if (int rc = dmm_31_sublev_syntax(&sub, key)) return rc;
      if (*key != nullptr) return 0;
      l = sub;
      continue;
    }
    l = l->next;
  }
  *line = l;
  if (children == 0 && t != 5) {
    const char *err = nullptr;
    switch (t) {
      case 0: err = "ERR01NDIA"; break;
      case 12: err = "ERR02NLYO"; break;
      case 15: err = "ERR03NDEF"; break;
      case 3:
      case 16: err = "ERR04NREP"; break;
      case 2: err = "ERR05NSEL"; break;
      case 13: err = "ERR06NPAG"; break;
      default: break;
    }
    if (err != nullptr) {
      chain->current = p;
      *key = err;
    }
  }
  return 0;
}

int dmm_show_syntax_error(const char *key) {
  DMM_STEP *s = dmm_curr->current;
  dmm_92_attach(0x8800, s);
  char field[16];
  std::snprintf(field, sizeof field, "L%d", s->level < DMM_COLS ? s->level : DMM_MAX_LEVEL);
  const std::string list = std::string(field) + '\0' + '\0';
  if (int rc = dmm_9c_set_disp_attr(list.c_str(), 0x10000000u, &zev_pb)) return rc;
  int answer = 0;
  if (int rc = wcu_message(zev_msg, key, &answer, dial())) return rc;
  return dmm_9c_set_disp_attr(list.c_str(), 0, &zev_pb);
}

int dmm_30_syntax(int *correct) {
  if (correct == nullptr) return 1;
  *correct = 0;
  if (dmm_first == nullptr || dmm_curr == nullptr || dmm_curr->current == nullptr) return 0;
  if (dmm_curr->current->kind == DMM_UNDEF && dmm_curr->current != &dmm_curr->head) return 0;
  if (dmm_curr->current == &dmm_curr->head && dmm_curr->kind == DMM_NOKIND) return 0;
  DMM_CHAIN *wasChain = dmm_curr;
  DMM_STEP *wasLine = dmm_curr->current;
  bool firstDialogue = true, firstLayout = true;
  DMM_CHAIN *c = dmm_first;
  do {
    dmm_curr = c;
    c->current = &c->head;
    const char *key = nullptr;
    if (c->kind != DMM_RULERS) {
      if (c->head.name[0] == '\0') {
        const bool allowed = (c->kind == DMM_DIALOGUE && firstDialogue) || (c->kind == DMM_LAYOUT && firstLayout);
        if (!allowed) key = "ERR08SIMI";
      } else {
        for (DMM_CHAIN *e = dmm_first; e != c && key == nullptr; e = e->next) {
          if (e->kind == c->kind && sameName(&e->head, &c->head)) {
            key = c->kind == DMM_LAYOUT ? "ERR10SIXL" : "ERR09SIXD";
          }
        }
      }
    }
    if (key != nullptr) return dmm_show_syntax_error(key);
    if (c->kind == DMM_DIALOGUE) firstDialogue = false;
    if (c->kind == DMM_LAYOUT) firstLayout = false;
    DMM_STEP *line = &c->head;
    if (int rc = dmm_31_sublev_syntax(&line, &key)) return rc;
    if (key != nullptr) return dmm_show_syntax_error(key);
    DMM_STEP *s = &c->head;
    do {
      if (s->undef != 0 && s->kind != DMM_COMMENT) {
        c->current = s;
        return dmm_show_syntax_error("ERR12UATR");
      }
      s = s->next;
    } while (s != &c->head);
    c->current = &c->head;
    c = c->next;
  } while (c != dmm_first);
  dmm_curr = wasChain;
  dmm_curr->current = wasLine;
  *correct = 1;
  return 0;
}

}  // extern "C"
