// The interpreter's keys: the stack of function-key levels that writes the
// keys a mode allows into the window handler's user function-key table, the
// soft-key queue, the soft-key labels "dmisk..", stage softk (the step's
// soft-key bar from "sr", "sn", "sl", "sf"), the dialog-box shortcut
// callback, and the entry, exit and cursor bookkeeping of mode 'E'.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind_tlv.h"
#include "veq/dmi_dbox.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_item.h"
#include "veq/skh.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/vth_key.h"

namespace {

struct Entry {
  int keyType;
  std::vector<uint8_t> values;
};

// Two entries per mode: 'V' 0-1, 'E' 2-3, 'C' 4-5, 'U' 6-7.
const std::array<Entry, 8> kEntries = {{
    {12, {2,  4,  5,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 23, 24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35,
          36, 37, 38, 39, 40, 41, 42, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 65, 66}},
    {8, {1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 14, 15, 17, 26, 99}},
    {12, {130, 131, 133, 134, 135, 136, 144, 145, 146, 147, 148, 151, 152, 153, 154, 155,
          160, 161, 162, 163, 36,  37,  38,  39,  40,  41,  42,  175, 176, 177, 178, 179,
          180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194}},
    {8, {137, 142, 143, 227}},
    {12, {2,  16, 17, 18, 19, 20, 23, 24, 25, 26, 27, 32, 33, 34,  35,  37,  38,  39,  40, 41,
          42, 171, 172, 173, 174, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 65, 66}},
    {8, {9, 15, 99}},
    {12, {3, 5, 36, 37, 38, 39, 40, 41, 42, 47, 48, 49, 50, 57, 60, 61, 62, 66}},
    {8, {9, 15, 99}},
}};

// The level stack: (entry index, count) pairs, -1 top when empty.
struct Level {
  int16_t index, count;
};
struct Levels {
  Level *slots = nullptr;
  int capacity = 0;
  int top = -1;
};
Levels g_levels;

uint16_t itemType(int index) { return static_cast<uint16_t>(0xC400 | kEntries[static_cast<size_t>(index)].keyType); }

void writeEntries(int index, int count) {
  for (int i = index; i < index + count; ++i) {
    if (i < 0 || i >= static_cast<int>(kEntries.size())) continue;
    const Entry &e = kEntries[static_cast<size_t>(i)];
    vth_ufkt(2, itemType(i), static_cast<int32_t>(e.values.size()), e.values.data());
  }
}

// The sixteen label texts, read once per process.
const char *const kLabels[] = {"12", "24", "26", "29", "30", "31", "22", "25",
                               "23", "28", "32", "33", "34", "35", "36", "37"};
std::array<std::string, 16> g_labels;
bool g_labelsRead = false;

const std::string &label(const char *number) {
  for (size_t i = 0; i < 16; ++i)
    if (std::strcmp(kLabels[i], number) == 0) return g_labels[i];
  return g_labels[0];
}

void publish(TLV_ADM *skey, const char *number, bool dimmed) {
  const std::string name = std::string("dmisk") + number;
  const std::string value = (dimmed ? "_" : "") + label(number);
  tlv_witem(skey, TLV_TEXT, name.c_str(), static_cast<int32_t>(value.size() + 1), value.c_str());
}

SKH_BAR *&queue() { return reinterpret_cast<SKH_BAR *&>(dmi_global->skq); }

// The directory of a dialogue's model: the model directory, else the
// dialogue's directory path; "" when neither.
std::string modelDir(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  if (st != nullptr && !st->objDir.empty()) return st->objDir;
  if (dd != nullptr && dd->modelDir != nullptr) return dd->modelDir;
  return dd != nullptr && dd->dirPath != nullptr ? dd->dirPath : "";
}

void writeText(TLV_ADM *h, const char *name, const std::string &v) {
  tlv_witem(h, TLV_TEXT, name, static_cast<int32_t>(v.size() + 1), v.c_str());
}

// Splits "~" references: the rest, at most 100 characters, at '.' into at
// most four parts; a last part beginning with a digit is the level "sl",
// the part before it (or the last) the set "sn", the one before that the
// directory "sf".
void splitReference(TLV_ADM *attr, const char *rest) {
  std::string text(rest, strnlen(rest, 100));
  std::vector<std::string> parts;
  size_t from = 0;
  while (parts.size() < 4) {
    const size_t dot = parts.size() == 3 ? std::string::npos : text.find('.', from);
    parts.push_back(text.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
    if (dot == std::string::npos) break;
    from = dot + 1;
  }
  size_t n = parts.size();
  if (!parts.back().empty() && std::isdigit(static_cast<unsigned char>(parts.back()[0])) != 0) {
    const long level = std::strtol(parts.back().c_str(), nullptr, 10);
    const std::string number = (level >= 0 ? "+" : "") + std::to_string(std::min(level, 32767L));
    tlv_witem(attr, TLV_NUMBER, "sl", static_cast<int32_t>(number.size() + 1), number.c_str());
    --n;
  }
  if (n >= 1) writeText(attr, "sn", parts[n - 1]);
  if (n >= 2) writeText(attr, "sf", parts[n - 2]);
}

}  // namespace

extern "C" {

int dmi_fkt(int index, int count) {
  Levels &l = g_levels;
  if (index >= 0 && count >= 0) {
    if (l.top >= 0) l.slots[l.top] = {static_cast<int16_t>(index), static_cast<int16_t>(count)};
    writeEntries(index, count);
    return 0;
  }
  if (index >= 0) {
    for (int i = index; i < index - count; ++i)
      if (i < static_cast<int>(kEntries.size())) vth_ufkt(0, itemType(i), 0, nullptr);
    vth_ufkt(3, 0, 0, nullptr);
    ssm_refkt();
    return 0;
  }
  if (count >= 0) {
    if (l.top + 1 >= l.capacity) {
      auto *grown = static_cast<Level *>(std::realloc(l.slots, sizeof(Level) * static_cast<size_t>(l.capacity + 10)));
      if (grown == nullptr) return DMI_RC_NOMEM;
      l.slots = grown;
      l.capacity += 10;
    }
    l.slots[++l.top] = {static_cast<int16_t>(index), 0};
    return 0;
  }
  if (l.top < 0) return 0;
  if (--l.top < 0) {
    std::free(l.slots);
    l = Levels{};
    return 0;
  }
  const Level &now = l.slots[l.top];
  if (now.index >= 0) writeEntries(now.index, now.count);
  return 0;
}

int dmi_fkt_capacity(void) { return g_levels.capacity; }
int dmi_fkt_top(void) { return g_levels.top; }

int dmi_fkt_entry(int index, int *keyType, const uint8_t **values) {
  if (index < 0 || index >= static_cast<int>(kEntries.size())) return 0;
  const Entry &e = kEntries[static_cast<size_t>(index)];
  if (keyType != nullptr) *keyType = e.keyType;
  if (values != nullptr) *values = e.values.data();
  return static_cast<int>(e.values.size());
}

int dmi_skh(int level, const char *name) {
  if (dmi_global == nullptr) return 0;
  HOI_ROOT *root = hoi_cddr();
  DMI_STATE *st = root != nullptr ? dmi::state(root->cur) : nullptr;
  const bool on = st != nullptr && st->skOn != 0;
  if (name != nullptr && on) {
    if (queue() == nullptr) {
      skh_qins(level, name, root->objBase != nullptr ? root->objBase : "", &queue());
    } else if (skh_qrepl(level, name, root->objBase != nullptr ? root->objBase : "", queue()) != 0) {
      skh_qempty(queue());
    }
    return 0;
  }
  if (queue() != nullptr) skh_qempty(queue());
  return 0;
}

int dmi_sklab(DMI_STATE *st) {
  if (!g_labelsRead) {
    for (size_t i = 0; i < 16; ++i) {
      const char *t = hoi_custom((std::string("dm_sk") + kLabels[i]).c_str());
      g_labels[i] = t != nullptr ? t : "";
    }
    g_labelsRead = true;
  }
  HOI_ROOT *root = hoi_cddr();
  TLV_ADM *skey = root != nullptr ? root->skey : nullptr;
  if (skey == nullptr || st == nullptr) return 0;
  const bool plain = st->callFlag == 1 && st->skOn != 0;
  for (const char *n : {"12", "24", "26", "35", "36"}) publish(skey, n, !plain);
  const char *ex = dmi_egref(st->param, "ex", nullptr, 0);
  if (ex == nullptr) return 0;
  const std::string value = ex;
  const bool off = st->skOn == 0;
  auto has = [&](const char *a) { return value.find(a) != std::string::npos; };
  for (const char *n : {"29", "30", "31", "32", "33", "34"}) publish(skey, n, off || has("fi"));
  for (const char *n : {"22", "25"}) publish(skey, n, off || has("pr"));
  publish(skey, "23", off || has("nd"));
  publish(skey, "28", st->skOn != 1 || has("dl"));
  publish(skey, "37", false);
  return 0;
}

int dmi_softk(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  SKH_BAR *&bar = reinterpret_cast<SKH_BAR *&>(st->skbar);
  const std::string dir = modelDir(dd);
  if (const char *sr = dmi_egref(st->attr, "sr", nullptr, 0)) {
    if (sr[0] == '\0') {
      if (bar != nullptr) skh_qdel(bar);
      bar = nullptr;
      st->stage = DMI_ST_STEP;
      return 0;
    }
    if (sr[0] != '~') {
      const std::string list = sr;
      skh_gact(nullptr, st->rememberedForm, 0, dd->dialNo, dir.c_str(), list.c_str(), &bar);
      st->stage = DMI_ST_STEP;
      return 0;
    }
    const std::string rest = sr + 1;
    splitReference(st->attr, rest.c_str());
  }
  const char *sn = hoi_itext(st->attr, "sn");
  if (sn != nullptr && sn[0] != '\0') {
    const std::string set = sn;
    const char *sf = hoi_itext(st->attr, "sf");
    const std::string from = sf != nullptr && sf[0] != '\0' ? sf : dir;
    const char *sl = hoi_itext(st->attr, "sl");
    const int level = sl != nullptr ? std::atoi(sl) : 1;
    if (bar == nullptr || skh_qrepl(level, set.c_str(), from.c_str(), bar) != 0) {
      if (bar != nullptr) skh_qdel(bar);
      bar = nullptr;
      skh_qins(level, set.c_str(), from.c_str(), &bar);
    }
    if (bar != nullptr) {
      skh_dino(bar, dd->dialNo);
      const char *sa = hoi_itext(st->attr, "sa");
      if (sa != nullptr && std::strcmp(sa, "pb") == 0) skh_qtype(bar, 4, nullptr, st->rememberedForm);
    }
  } else if (bar != nullptr) {
    skh_qdel(bar);
    bar = nullptr;
  }
  st->stage = DMI_ST_STEP;
  return 0;
}

int dmi_scut(int shift, int ctrl, int alt, int character, int functionKey) {
  const char *text = vth_scut(shift, ctrl, alt, character, functionKey);
  if (text != nullptr && skh_scut(text) == 1) return 3;
  if (alt == 1 && ctrl == 0) vth_syskey(character);
  return 0;
}

void dmi_epos(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr) return;
  SSM_FD *fd = nullptr;
  SSM_PD *pd = nullptr;
  SSM_SD *sd = nullptr;
  ssm_cfps(dd, &fd, &pd, &sd);
  if (fd != nullptr && pd != nullptr && sd != nullptr) {
    st->curRow = sd->row + static_cast<int16_t>(hoi_pbu16(dd->pb, HOI_CUR_ROW)) - 1;
    st->curCol = sd->col + static_cast<int16_t>(hoi_pbu16(dd->pb, HOI_CUR_COL)) - 1;
  } else {
    st->curRow = st->curCol = 0;
  }
}

int dmi_displ(HOI_DD *dd, int row) { return ssm_displ(dd, row); }

int dmi_einit(HOI_DD *dd, int index, int count) {
  DMI_STATE *st = dmi::state(dd);
  if (st->pmode == 'A') {
    hoi_pbput16(dd->pb, HOI_FORM_NO, 0xFFFF);
    st->curSect = nullptr;
  }
  ssm_refkt();
  dmi_fkt(index, count);
  st->pmode = 'E';
  st->executing = 1;
  return 0;
}

int dmi_eexit(HOI_DD *dd, int index, int count) {
  const int kt = dd->pb->bytes[HOI_KEY_TYPE], kv = dd->pb->bytes[HOI_KEY_VAL];
  const bool keep = hoi_pbu16(dd->pb, HOI_RC) == 3 && kt == 3 && (kv == 50 || kv == 52);
  if (!keep) dmi_epos(dd);
  SSM_FD *fd = nullptr;
  ssm_cfps(dd, &fd, nullptr, nullptr);
  hoi_pbput16(dd->pb, HOI_FORM_NO, static_cast<uint16_t>(fd != nullptr ? fd->form_no : -1));
  dmi_fkt(index, -count);
  return 0;
}

}  // extern "C"
