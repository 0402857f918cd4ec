// The section sequence table of the tool box (veq/tdb.h): the dialogue
// root, its dialogues, their forms, pages and sections as a tree, with the
// fields of each descriptor in a window of its own, printed or saved after
// the tree.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tdb_int.h"
#include "veq/hoi_dd.h"
#include "veq/ssm_rec.h"
#include "veq/tdb.h"
#include "veq/tlv.h"

namespace {

using tdb::format;

struct Item {
  uint8_t level;
  uint8_t current;
  char kind;  // 'R', 'D', 'F', 'P', 'S'
  const void *element;
};

constexpr int kDetailLines = 100;

// The items of the showing in progress, for its handler.
std::vector<Item> *g_items = nullptr;


const char *text(const char *t) { return t != nullptr ? t : ""; }
unsigned long addr(const void *p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }

// A directory or file name up to its first ".koz".
std::string kozCut(const char *name) {
  std::string s = text(name);
  const size_t at = s.find(".koz");
  return at == std::string::npos ? s : s.substr(0, at);
}

const char *typeName(int type) {
  static const char *const kNames[] = {"Data", "Pres", "Menu", "Text", "Ruler", "Break page"};
  return type >= 0 && type < 6 ? kNames[type] : "???";
}


int dialNo(const HOI_DD *dd) { return dd != nullptr ? dd->dialNo : 0; }

// The dialogue whose father is dd (the first of them), or null.
const HOI_DD *childOf(const HOI_DD *dd) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr) return nullptr;
  for (COM_LINK *l = root->ddList.next; l != nullptr && l != &root->ddList; l = l->next)
    if (reinterpret_cast<HOI_DD *>(l)->base == dd) return reinterpret_cast<HOI_DD *>(l);
  return nullptr;
}

std::vector<Item> walk() {
  std::vector<Item> items;
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr) return items;
  items.push_back(Item{0, 0, 'R', root});
  for (COM_LINK *l = root->ddList.next; l != nullptr && l != &root->ddList; l = l->next) {
    auto *dd = reinterpret_cast<HOI_DD *>(l);
    items.push_back(Item{1, root->cur == dd, 'D', dd});
    for (SSM_FD *fd = ssm_firstfd(dd); fd != nullptr; fd = ssm_nextfd(fd)) {
      items.push_back(Item{2, dd->curForm == fd, 'F', fd});
      for (SSM_PD *pd = ssm_firstpd(fd); pd != nullptr; pd = ssm_nextpd(pd)) {
        items.push_back(Item{3, fd->cur_page == pd, 'P', pd});
        for (COM_LINK *list : {&pd->sects, &pd->rulers})
          for (SSM_SD *sd = ssm_first(list); sd != nullptr; sd = ssm_next(sd))
            items.push_back(Item{4, pd->cur_sect == sd, 'S', sd});
      }
    }
  }
  return items;
}

std::string treeText(const Item &it) {
  switch (it.kind) {
    case 'R': return format("System dir: %s ", text(static_cast<const HOI_ROOT *>(it.element)->objBase));
    case 'D': {
      const auto *dd = static_cast<const HOI_DD *>(it.element);
      return format("Dialog ref: %.34s no: %d type: %s  Dir: %s", dd->refName, dd->dialNo,
                    dd->base != nullptr ? "event" : "main", kozCut(dd->dirPath).c_str());
    }
    case 'F': {
      const auto *fd = static_cast<const SSM_FD *>(it.element);
      return format("Form no: %d  Window title: %s", fd->form_no, text(fd->title));
    }
    case 'P': return {};
    case 'S': {
      auto *sd = const_cast<SSM_SD *>(static_cast<const SSM_SD *>(it.element));
      if (sd->type == 0)
        return format("%s section no: %d  Obj name: %.33s  Ref name: %s", typeName(sd->type), sd->seq_no, sd->name,
                      tdb::sectionReference(sd).c_str());
      return format("%s section no: %d", typeName(sd->type), sd->seq_no);
    }
    default: return "???";
  }
}

int countForms(HOI_DD *dd) {
  int n = 0;
  for (SSM_FD *fd = ssm_firstfd(dd); fd != nullptr; fd = ssm_nextfd(fd)) ++n;
  return n;
}

// The descriptor's fields as detail lines, and the window's title.
std::vector<std::string> details(const Item &it, const char *&title) {
  std::vector<std::string> v;
  switch (it.kind) {
    case 'R': {
      const auto *r = static_cast<const HOI_ROOT *>(it.element);
      title = "Dialog root descriptor";
      v = {format("D_D root:=        :  0x%lx", addr(r)), format("Current dialog    :  0x%lx", addr(r->cur)),
           format("Previous dialog   :  0x%lx", addr(r->prev)), format("Nbr of dialogs    :  %d", r->openCount),
           format("Son pid           :  %d", r->appPid), format("Symbolic port name:  %s", ""),
           format("Server port       :  0x%lx", addr(r->extLink)), format("Resulting port    :  0x%lx", 0ul),
           format("State             :  %d", r->rc), format("Internal file name:  %s", kozCut(r->objBase).c_str()),
           format("BCR dev           :  %s", ""), format("Screen height     :  %d", r->psHeight),
           format("Screen width      :  %d", r->psWidth)};
      break;
    }
    case 'D': {
      auto *dd = const_cast<HOI_DD *>(static_cast<const HOI_DD *>(it.element));
      const HOI_DD *child = childOf(dd);
      title = "Dialog descriptor";
      v = {format("D_D:=             :  0x%lx (%d)", addr(dd), dd->dialNo),
           format("Reference name    :  %.34s", dd->refName), format("Dialog user       :  %d", dd->groupNo),
           format("Dialog type       :  %d", dd->kind), format("Current form      :  0x%lx", addr(dd->curForm)),
           format("Nr of forms       :  %d", countForms(dd)), format("Dir name          :  %s", kozCut(dd->dirPath).c_str()),
           format("Def window height :  %d", dd->winLen), format("Def window width  :  %d", dd->winWidth),
           format("Def window pos row:  %d", dd->curRow), format("Def window pos col:  %d", dd->curCol),
           format("Current dmi file  :  %s", kozCut(dd->modelDir).c_str()),
           format("Father D_D        :  0x%lx (%d)", addr(dd->base), dialNo(dd->base)),
           format("Child D_D         :  0x%lx (%d)", addr(child), dialNo(child))};
      break;
    }
    case 'F': {
      const auto *fd = static_cast<const SSM_FD *>(it.element);
      title = "Form descriptor";
      v = {format("F_D:=              :  0x%lx", addr(fd)), format("From nbr           :  %d", fd->form_no),
           format("Current page       :  0x%lx", addr(fd->cur_page)),
           format("Current screen page:  0x%lx", addr(fd->shown_page)),
           format("Father dialog      :  0x%lx (%d)", addr(fd->dlg), dialNo(fd->dlg)),
           format("Window title       :  %s", text(fd->title)), format("Form heigth        :  %d", fd->lines),
           format("Form width         :  %d", fd->cols), format("Form top border    :  %d", fd->top_lines),
           format("Form bottom border :  %d", fd->bottom_lines), format("Def window height  :  %d", fd->req_lines),
           format("Def window width   :  %d", fd->req_cols), format("Def window pos row :  %d", fd->pos_row),
           format("Def window pos col :  %d", fd->pos_col), format("Appearence         :  %d", fd->show),
           format("Font name          :  %s", fd->font != nullptr ? fd->font : "None")};
      break;
    }
    case 'P': {
      const auto *pd = static_cast<const SSM_PD *>(it.element);
      title = "Page descriptor";
      v = {format("P_D:=              :  0x%lx", addr(pd)), format("Current section    :  0x%lx", addr(pd->cur_sect)),
           format("Current ruler sect :  0x%lx", addr(pd->cur_ruler)),
           format("Ins before section :  0x%lx", addr(pd->attached)), format("Father form        :  0x%lx", addr(pd->fd)),
           format("Page heigth        :  %d", pd->rows), format("Page width         :  %d", pd->cols),
           format("Page top border    :  %d", pd->top_rows), format("Page bottom border :  %d", pd->bottom_rows)};
      break;
    }
    case 'S': {
      auto *sd = const_cast<SSM_SD *>(static_cast<const SSM_SD *>(it.element));
      const bool data = sd->type == 0;
      const std::string object = data ? std::string(sd->name, strnlen(sd->name, sizeof sd->name)) : std::string();
      title = "Section descriptor";
      v = {format("S_D:=              :  0x%lx", addr(sd)), format("Section type       :  %s", typeName(sd->type)),
           format("Section object name:  %s", object.c_str()),
           format("Section ref name   :  %s", data ? tdb::sectionReference(sd).c_str() : ""),
           format("Father page        :  0x%lx", addr(sd->pd)), format("Section sequence no:  %d", sd->seq_no),
           format("Position row       :  %d", sd->row), format("Position col       :  %d", sd->col),
           format("Ruler index        :  %d", sd->rul_no), format("Allocated LS rows  :  %d", sd->shown),
           format("Section on screen  :  %d", sd->visible), format("Protection         :  %d", sd->input_prot),
           format("Appearence         :  %d", sd->place), format("Divisibility       :  %d", sd->growable),
           format("Height of section  :  %d", sd->rows), format("Width of section   :  %d", sd->cols),
           format("Max heigth of sect :  %d", sd->max_rows), format("Expandable         :  %d", sd->exp),
           format("Display attribute  :  %d", sd->sd_flags)};
      break;
    }
    default:
      title = "";
      v = {"???"};
      break;
  }
  if (v.size() > kDetailLines) v.resize(kDetailLines);
  return v;
}

}  // namespace

extern "C" {

int tdb_sstDetails(int line, FILE *file) {
  if (g_items == nullptr || line < 0 || line >= static_cast<int>(g_items->size())) return 0;
  const char *title = "";
  const std::vector<std::string> v = details((*g_items)[static_cast<size_t>(line)], title);
  if (file != nullptr) {
    for (const std::string &s : v) std::fprintf(file, "%s\n", s.c_str());
    return 0;
  }
  std::vector<tdb_ViewLine> lines(v.size());
  for (size_t i = 0; i < v.size(); ++i)
    std::memcpy(lines[i].text, v[i].data(), std::min(v[i].size(), sizeof lines[i].text));
  tdb_ViewHandler record{};
  tdb_view(lines.data(), static_cast<int>(lines.size()), 0, "DEB_SK", title, 0, &record);
  return 0;
}

int tdb_sstHandle(int keyType, int, int line, FILE *file, tdb_ViewHandler *record) {
  if (keyType < 28 || file == nullptr) return tdb_sstDetails(line, nullptr);
  for (int i = 0; record != nullptr && i < record->count; ++i) {
    const tdb_ViewLine &l = record->lines[i];
    std::fprintf(file, "\n\n%.*s\n\n", static_cast<int>(strnlen(l.text, sizeof l.text)), l.text);
    tdb_sstDetails(i, file);
  }
  return 0;
}

int tdb_sst(void) {
  std::vector<Item> items = walk();
  if (items.empty()) return 0;
  std::vector<tdb_TreeEntry> tree(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    tree[i].kind = items[i].kind;
    tree[i].level = items[i].level;
    tree[i].flag = items[i].current;
    const std::string t = treeText(items[i]);
    std::memcpy(tree[i].text, t.data(), std::min(t.size(), sizeof tree[i].text));
  }
  tdb_ViewHandler record{};
  record.handle = tdb_sstHandle;
  std::snprintf(record.prompt, sizeof record.prompt, "File name:");
  std::vector<Item> *outer = g_items;
  g_items = &items;
  const int rc = tdb_gview(tree.data(), static_cast<int>(tree.size()), "DEB_SK.10>pb", "Section sequence table",
                           &record);
  g_items = outer;
  return rc;
}

}  // extern "C"
