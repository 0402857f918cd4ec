// Check boxes (kind 3), radio buttons (kind 2) and group boxes (kind 7).
//
// A check box keeps "1" (checked) or "0" under its name. Radio buttons
// belong to the group box whose packed list names their control-table
// indexes; the group's value item, named after the group box, holds the name
// of the selected radio button. Radio buttons join their group only when
// the box builds its groups (after every item exists): before that their
// refresh toggles and their update writes nothing.
#include <cstring>
#include <string>

#include "dbr_int.h"
#include "veq/osd_win.h"

namespace {

// "1" for a text whose first character after one sign is 1 to 9, else "0".
const char *normalised(const char *t) {
  if (!t) return "0";
  if (*t == '+' || *t == '-') ++t;
  return *t >= '1' && *t <= '9' ? "1" : "0";
}

int write_value(DbrBox *box, const char *name, const char *value) {
  return dbr_tlv_writeItem(box, box->data, TLV_TEXT, name, 0, value) ? DBR_OK : DBR_NOMEM;
}

DbrBox *box_of(dbr_item *item) { return item ? dbr_ctrl_getDBoxData(item->hwnd) : nullptr; }

}  // namespace

// ---- Check boxes ---------------------------------------------------------------------

dbr_item *dbr_check_new(PM_HWND hwnd) { return dbr_item_make(hwnd, dbr_button_proc); }

int dbr_check_initBuffer(dbr_item *item) {
  DbrBox *box = box_of(item);
  if (!box) return DBR_NOMEM;
  return write_value(box, item->info.name, normalised(dbr_buf_text(box->data, item->info.name)));
}

int dbr_check_updateBuffer(dbr_item *item) {
  DbrBox *box = box_of(item);
  if (!box) return DBR_NOBOXRC;
  return write_value(box, item->info.name, osd_ctrl_checkboxGetState(item->hwnd) == 1 ? "1" : "0");
}

int dbr_check_refresh(dbr_item *item) {
  DbrBox *box = box_of(item);
  if (!box) return DBR_NOBOXRC;
  const char *v = normalised(dbr_buf_text(box->data, item->info.name));
  osd_ctrl_checkboxSetState(item->hwnd, v[0] == '1' ? 1 : 0);
  return write_value(box, item->info.name, v);
}

int dbr_check_autoRefresh(dbr_item *item, const char *text) {
  if (!item || !text) return DBR_NOBOXRC;
  if (*text == '+') ++text;
  if (std::strcmp(text, "1") == 0) osd_ctrl_checkboxSetState(item->hwnd, 1);
  else if (std::strcmp(text, "0") == 0) osd_ctrl_checkboxSetState(item->hwnd, 0);
  else return DBR_NOBOXRC;
  return DBR_OK;
}

// ---- Radio buttons ---------------------------------------------------------------------

dbr_item *dbr_radio_new(PM_HWND hwnd) { return dbr_item_make(hwnd, dbr_button_proc); }

int dbr_radio_setGroup(dbr_item *radio, dbr_item *group) {
  if (!radio) return 0;
  radio->group = group;
  return 1;
}

int dbr_radio_updateBuffer(dbr_item *item) {
  DbrBox *box = box_of(item);
  if (!box) return DBR_NOBOXRC;
  if (!item->group) return DBR_OK;
  return write_value(box, item->group->info.name, item->info.name);
}

int dbr_radio_refresh(dbr_item *item) {
  if (!item) return DBR_NOMEM;
  if (!item->group) {
    osd_ctrl_checkboxSetState(item->hwnd, osd_ctrl_checkboxGetState(item->hwnd) == 0 ? 1 : 0);
    return DBR_OK;
  }
  if (item->group->info.memberCount > 0 && item->group->radios.empty()) return DBR_NOMEM;
  bool member = false;
  for (dbr_item *r : item->group->radios) {
    osd_ctrl_checkboxSetState(r->hwnd, r == item ? 1 : 0);
    member = member || r == item;
  }
  return member ? DBR_OK : DBR_NOBOXRC;
}

// ---- Group boxes ------------------------------------------------------------------------

dbr_item *dbr_group_new(PM_HWND hwnd) {
  dbr_item *item = dbr_item_make(hwnd, dbr_stat_proc);
  if (!item) return nullptr;
  PM_RECT r{};
  if (!osd_win_getWindowRect(hwnd, &r)) {  // the group needs its rectangle
    dbr_item_delete(item);
    return nullptr;
  }
  item->info.rect = {r.xLeft, r.yBottom, r.xRight, r.yTop};
  item->radios.reserve(static_cast<size_t>(item->info.memberCount));
  return item;
}

int dbr_group_initRadioButtons(dbr_item *item) {
  DbrBox *box = box_of(item);
  if (!box) return DBR_NOBOXRC;
  item->radios.clear();
  for (int i = 0; i < item->info.memberCount; ++i) {
    int index = item->info.members[i];
    dbr_ctldata *entry = dbr_gcdata(box, index);
    PM_HWND w = 0;
    if (entry) w = osd_dbox_getCtrlHandle(box->hwnd, static_cast<uint32_t>(DBR_RADIO << 8 | index));
    dbr_item *radio = dbr_item_of(w);
    if (!radio || dbr_kind(radio->id) != DBR_RADIO) return DBR_NOMEM;
    item->radios.push_back(radio);
    dbr_radio_setGroup(radio, item);
  }
  return DBR_OK;
}

namespace {

// The radio button of the box named name, null when it is no radio button.
dbr_item *radio_named(DbrBox *box, const char *name) {
  dbr_item *it = dbr_item_of(dbr_dbox_getCtrlFromName(box, name));
  return it && dbr_kind(it->id) == DBR_RADIO ? it : nullptr;
}

int group_show(DbrBox *box, dbr_item *item, const char *value) {
  if (!*value) return DBR_OK;
  dbr_item *radio = radio_named(box, value);
  if (!radio || radio->group != item) return DBR_OK;
  int rc = dbr_radio_refresh(radio);
  if (rc == DBR_NOBOXRC) return write_value(box, item->info.name, "") ? DBR_NOMEM : DBR_NOBOXRC;
  return rc;
}

}  // namespace

int dbr_group_initBuffer(dbr_item *item) {
  DbrBox *box = box_of(item);
  if (!box) return DBR_NOBOXRC;
  const char *v = dbr_buf_text(box->data, item->info.name);
  std::string value;
  if (v && radio_named(box, v)) value = v;
  else if (!item->radios.empty()) value = item->radios.front()->info.name;
  return write_value(box, item->info.name, value.c_str());
}

int dbr_group_refresh(dbr_item *item) {
  DbrBox *box = box_of(item);
  if (!box) return DBR_NOBOXRC;
  const char *v = dbr_buf_text(box->data, item->info.name);
  if (!v) return DBR_NOBOXRC;
  std::string value = v;  // a write may move the buffer
  return group_show(box, item, value.c_str());
}

int dbr_group_autoRefresh(dbr_item *item, const char *text) {
  DbrBox *box = box_of(item);
  if (!box || !text) return DBR_NOBOXRC;
  std::string value = text;
  return group_show(box, item, value.c_str());
}
