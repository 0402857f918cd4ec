// The outline display of a subroutine set on the creator file's sections
// "SLINE" (the root) and "RLINE" (every other line) (veq/zav.h).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "veq/awi.h"
#include "veq/bind_tlv.h"
#include "veq/zav.h"

using namespace zav;

namespace {

// The plain character of a glyph letter in column col of a line whose
// connector column is conn.
char plain(char letter, int col, int conn) {
  switch (letter) {
    case '3': return '|';
    case 'C': return col == 0 || col == conn ? '|' : '/';
    case '@': return '+';
    case 'D': return '-';
    default: return letter;
  }
}

std::string fieldName(const char *prefix, int i) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%s%d", prefix, i);
  return buf;
}

// Sends one batch of field values (0x0005/0x1000), after giving its fields
// their display attribute in graphic mode.
int sendBatch(const std::vector<std::pair<std::string, std::string>> &batch, uint32_t attr) {
  if (batch.empty()) return 0;
  if (zav_sgraph != 0) {
    std::string list;
    for (const auto &f : batch) list += f.first + '\0';
    list += '\0';
    if (int rc = zav_m9b_set_disp_attr(list.c_str(), attr, &m_wpb)) return rc;
  }
  std::vector<AWI_ITEM> items;
  for (const auto &f : batch) items.push_back({f.first.c_str(), 1, const_cast<char *>(f.second.c_str()), 0});
  items.push_back({nullptr, 0, nullptr, 0});
  if (awi_putitems(&m_wpb, items.data()) != 0) return 51;
  return call(&m_wpb, 0x0005, 0x1000);
}

}  // namespace

extern "C" {

int zav_m9b_set_disp_attr(const char *names, uint32_t attr, KOZ_PB **pb) {
  if (names == nullptr || pb == nullptr || *pb == nullptr) return 90;
  if (int rc = koz_sr(5, 0x80, pb, reinterpret_cast<intptr_t>(names))) return rc;
  if (int rc = koz_sr(3, 1, pb, reinterpret_cast<intptr_t>(&attr), KOZ_IT_STREAM, 4)) return rc;
  const int rc = call(pb, 0x0005, 0x1002);
  koz_sr(9, 0x10, pb);
  return rc;
}

int zav_m92_attach(uint32_t mode, ZAV_LINE *line) {
  if (line == nullptr || m_wpb == nullptr || zav_model == nullptr) return 51;
  if ((mode & 0x800) != 0) {
    koz_put16(m_wpb, HOI_SEC_SEQ_NO, line->row);
    return call(&m_wpb, 0x4007, mode);
  }
  const bool root = line == &zav_model->root;
  if (mode == 3) {
    int rc = 0;
    if (!root) {
      koz_put16(m_wpb, HOI_SEC_SEQ_NO, line->prev->row);
      rc = call(&m_wpb, 0x4007, 0x800);
    } else {
      rc = call(&m_wpb, 0x4007, 0x2803);
    }
    if (rc != 0) return rc;
  }
  m_wpb->bytes[HOI_SEC_PLACE] = 0;
  koz_puts(m_wpb, HOI_SEC, HOI_SEC_SIZE, root ? "SLINE" : "RLINE");
  if (int rc = call(&m_wpb, 0x4007, mode)) return rc;
  line->row = koz_u16(m_wpb, HOI_SEC_SEQ_NO);
  return 0;
}

int zav_m91_display_line(ZAV_LINE *line) {
  if (line == nullptr || zav_model == nullptr) return 51;
  const int c = code(line);
  if (c < 0 && line->category != 0) return 51;
  const int level = line->level;
  const int conn = level - 1;
  char graph[ZAV_COLS];
  std::memcpy(graph, line->graph, ZAV_COLS);
  if (zav_sgraph == 0) {
    for (int i = 0; i < ZAV_COLS; ++i) graph[i] = plain(graph[i], i, conn);
  }
  const bool defined = c >= 0;
  auto symbolText = [&]() -> std::string {
    unsigned char s = zav_symbol[c];
    if (zav_sgraph == 0 && s == 0xA7) s = '#';
    return std::string(1, char(s));
  };
  std::vector<std::pair<std::string, std::string>> before, after;
  if (line == &zav_model->root) {
    if (line->changed[0] != 0) after.push_back({"L0", defined ? symbolText() : std::string(1, graph[0])});
  } else {
    for (int i = 0; i < level && i < ZAV_COLS; ++i) {
      if (line->changed[i] == 0) continue;
      char g = graph[i];
      if (zav_sgraph == 0 && (i == 0 || i == conn) && g == '/') g = '|';
      before.push_back({fieldName("L", i), std::string(1, g)});
      if (i > 0) before.push_back({fieldName("s", i), " "});
    }
    if (level <= ZAV_MAX_LEVEL && line->changed[level] != 0) {
      if (defined) {
        before.push_back({fieldName("s", level), zav_sgraph != 0 ? "D" : "-"});
        after.push_back({fieldName("L", level), symbolText()});
      } else {
        before.push_back({fieldName("s", level), " "});
        after.push_back({fieldName("L", level), std::string(1, graph[level])});
      }
    }
    for (int i = level + 1; i < ZAV_COLS; ++i) {
      if (line->changed[i] == 0) continue;
      after.push_back({fieldName("L", i), " "});
      after.push_back({fieldName("s", i), " "});
    }
  }
  if (int rc = sendBatch(before, 0x13)) return rc;
  if (int rc = sendBatch(after, 1)) return rc;
  line->redisplay = 0;
  std::memset(line->changed, 0, ZAV_COLS);
  return 0;
}

int zav_m90_tidy_up_graph(ZAV_LINE *s) {
  if (s == nullptr || zav_model == nullptr) return 51;
  ZAV_LINE *root = &zav_model->root;
  ZAV_LINE *p = s;
  for (;;) {
    ZAV_LINE *q = p->next;
    if (p != root) {
      const int k = p->level - 1;
      for (int i = 0; i < k && i < ZAV_COLS; ++i) {
        const bool qSet = q != root && q->graph[i] != ' ';
        if (qSet && p->graph[i] == ' ') {
          p->graph[i] = '3';
          p->changed[i] = 1;
          p->redisplay = 1;
        } else if (!qSet && p->graph[i] != ' ') {
          p->graph[i] = ' ';
          p->changed[i] = 1;
          p->redisplay = 1;
        }
      }
      if (k >= 0 && k < ZAV_COLS) {
        const bool qSet = q != root && q->graph[k] != ' ';
        const char want = qSet ? 'C' : '@';
        if (p->graph[k] != want) {
          p->graph[k] = want;
          p->changed[k] = 1;
          p->redisplay = 1;
        }
      }
    }
    if (p->redisplay != 0 && m_wpb != nullptr) {
      if (int rc = zav_m92_attach(0x800, p)) return rc;
      if (int rc = zav_m91_display_line(p)) return rc;
    }
    if (p == root) break;
    p = p->prev;
  }
  return 0;
}

int zav_m95_display(void) {
  if (zav_model == nullptr || m_wpb == nullptr) return 0;
  ZAV_LINE *root = &zav_model->root;
  ZAV_LINE *l = root;
  do {
    std::memset(l->graph, ' ', ZAV_COLS);
    if (l->level < ZAV_COLS) l->changed[l->level] = 1;
    l->redisplay = 1;
    if (int rc = zav_m92_attach(1, l)) return rc;
    const std::string comment = text(l->items, "c");
    const bool hasComment = l->items != nullptr && tlv_sitem(l->items, TLV_BYTES, "c") != nullptr;
    AWI_ITEM items[] = {{"id", 1, l->name, 0}, {"c", 1, const_cast<char *>(comment.c_str()), 0}, {nullptr, 0, nullptr, 0}};
    if (!hasComment) items[1] = {nullptr, 0, nullptr, 0};
    if (awi_putitems(&m_wpb, items) != 0) return 51;
    if (int rc = call(&m_wpb, 0x0005, 0x1000)) return rc;
    const std::string list = names("L1");
    if (int rc = koz_sr(5, 2, &m_wpb, reinterpret_cast<intptr_t>(list.c_str()))) return rc;
    const int rc = call(&m_wpb, 0x0005, 0x1012);
    if (rc != 0 && rc != 12) return rc;
    l = l->next;
  } while (l != root);
  if (int rc = zav_m90_tidy_up_graph(root->prev)) return rc;
  zav_model->current = root;
  return 0;
}

int zav_m96_del_line(void) {
  if (zav_model == nullptr || zav_model->current == nullptr || zav_model->current == &zav_model->root) return 51;
  ZAV_LINE *l = zav_model->current;
  if (m_wpb != nullptr) {
    koz_put16(m_wpb, HOI_SEC_SEQ_NO, l->row);
    if (int rc = call(&m_wpb, 0x4008, 0x800)) return rc;
  }
  const int c = l->items != nullptr ? tlv_close(l->items) : 0;
  l->items = nullptr;
  l->prev->next = l->next;
  l->next->prev = l->prev;
  zav_model->current = nullptr;
  delete l;
  return c != 0 ? 51 : 0;
}

int zav_m94_delete(void) {
  if (zav_model == nullptr) return 0;
  ZAV_LINE *root = &zav_model->root;
  while (root->next != root) {
    zav_model->current = root->next;
    if (int rc = zav_m96_del_line()) return rc;
  }
  if (m_wpb != nullptr) {
    koz_put16(m_wpb, HOI_SEC_SEQ_NO, root->row);
    if (int rc = call(&m_wpb, 0x4008, 0x800)) return rc;
  }
  const int c = root->items != nullptr ? tlv_close(root->items) : 0;
  delete zav_model;
  zav_model = nullptr;
  return c != 0 ? 51 : 0;
}

}  // extern "C"
