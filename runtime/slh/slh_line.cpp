// The status line: indicators, their published items, the status text,
// the mode section text and saved insert modes (veq/slh.h).
#include <array>
#include <cstring>
#include <list>
#include <memory>
#include <new>
#include <string>

#include "veq/bind.h"
#include "veq/bind_misc.h"
#include "veq/bind_tbid.h"
#include "veq/hoi_cust.h"
#include "veq/slh.h"
#include "veq/str.h"
#include "veq/tlv.h"
#include "veq/vth.h"
#include "veq/vth_tbar.h"

struct SLH_MODE {
  int insert = 0;  // the insert indicator's state when saved
};

namespace {

struct Indicator {
  const char *item;
  const char *code;
  int offset;
  char on, off;
  uint32_t attr;
};

constexpr std::array<Indicator, SLH_COUNT> kBuiltIn{{
    {"_auto", "AU", 0, 'A', ' ', 1},     {"_guid", "GU", 2, 'G', ' ', 1},
    {"_insert", "IR", 1, 'I', ' ', 1},   {"_overflow", "OF", 4, 'O', ' ', 1},
    {"_undrl", "UN", 5, 'U', ' ', 1},    {"_bold", "BO", 6, 'B', ' ', 1},
    {"_supscr", "UP", 7, '8', ' ', 0x12}, {"_subscr", "UB", 7, '9', ' ', 0x12},
    {"_basdeb", "FD", 8, 'F', ' ', 1},   {"_moddeb", "MD", 9, 'M', ' ', 1},
    {"_verbose", "VB", 3, ' ', ' ', 1},  {"_extlog", "EL", 10, 'l', ' ', 1},
    {"_ixtlog", "IL", 10, 'L', ' ', 1},  {"_upsdeb", "UD", 11, 'S', ' ', 1},
    {"_fframe", "FR", 3, ' ', ' ', 1},   {"_scutpb", "PB", 3, ' ', ' ', 1},
    {"_focus", "FO", 3, ' ', ' ', 1},    {"_drop", "AD", 3, ' ', ' ', 1},
}};

struct State {
  int state = 0;
  int offset = 0;
  char on = ' ', off = ' ';
  uint32_t onAttr = 1, offAttr = 1;
};

std::array<State, SLH_COUNT> g_ind = [] {
  std::array<State, SLH_COUNT> s{};
  for (size_t i = 0; i < s.size(); ++i) {
    s[i] = State{0, kBuiltIn[i].offset, kBuiltIn[i].on, kBuiltIn[i].off, kBuiltIn[i].attr, kBuiltIn[i].attr};
  }
  return s;
}();

int g_sectType = -1;
std::string g_sectText;
std::string g_status;
std::list<std::unique_ptr<SLH_MODE>> g_modes;

// The runtime buffer "@" (opened by the soft-key handler), or null.
TLV_ADM *runtimeBuffer() { return tlv_gbid("@", 0, 0); }

void publish(size_t i) {
  TLV_ADM *at = runtimeBuffer();
  if (at == nullptr) return;
  const std::string name = std::string(kBuiltIn[i].item) + "_t";
  tlv_witem(at, TLV_NUMBER, name.c_str(), 3, g_ind[i].state != 0 ? "+1" : "+0");
}

// A customizing text, or null when the key is not defined (hoi_custom then
// answers a text that begins with the key itself).
const char *custom(const std::string &key) {
  const char *t = hoi_custom(key.c_str());
  if (t == nullptr || std::strncmp(t, key.c_str(), key.size()) == 0) return nullptr;
  return t;
}

void draw(size_t i) {
  const State &s = g_ind[i];
  slh_wtogg(SLH_BASECOL + s.offset, s.state != 0 ? s.on : s.off, s.state != 0 ? s.onAttr : s.offAttr);
}

int opInit(HOI_DD *dd) { return slh_init(dd); }
int lineOpNull(HOI_DD *) { return com_nullf(); }
int lineOpOpen(HOI_DD *dd) { return slh_open(dd); }
int lineOpClose(HOI_DD *dd) { return slh_close(dd); }
int opNimpl(HOI_DD *) { return com_nimpl(); }
int opSend(HOI_DD *dd) { return slh_send(dd); }

const SLH_OTAB kLineOtab{{{opInit, lineOpNull, lineOpOpen, lineOpClose, opNimpl, opSend}},
                     6,
                     slh_hito,
                     slh_switch,
                     slh_remo,
                     slh_stmo,
                     slh_uhto,
                     slh_sect};

bool valid(int index) { return index >= 0 && index < SLH_COUNT; }

}  // namespace

extern "C" {

const SLH_OTAB *slh_otab(void) { return &kLineOtab; }

int slh_init(HOI_DD *) { return 0; }

int slh_open(HOI_DD *) {
  g_modes.clear();
  TLV_ADM *at = runtimeBuffer();
  for (size_t i = 0; i < g_ind.size(); ++i) {
    const std::string base = std::string("sl") + kBuiltIn[i].code;
    State &s = g_ind[i];
    s = State{s.state, kBuiltIn[i].offset, kBuiltIn[i].on, kBuiltIn[i].off, kBuiltIn[i].attr, kBuiltIn[i].attr};
    if (const char *t = custom(base + "on")) s.on = t[0] != '\0' ? t[0] : ' ';
    if (const char *t = custom(base + "of")) s.off = t[0] != '\0' ? t[0] : ' ';
    const std::string onKey = i == SLH_GUID ? "slGUan" : base + "an";
    const std::string offKey = i == SLH_GUID ? "slGUan" : base + "af";
    if (const char *t = custom(onKey)) s.onAttr = static_cast<uint32_t>(atox(t));
    if (const char *t = custom(offKey)) s.offAttr = static_cast<uint32_t>(atox(t));
    s.onAttr |= 0x4000000u;
    s.offAttr |= 0x4000000u;
    if (at != nullptr) {
      const std::string tx = hoi_custom((base + "tx").c_str());
      tlv_witem(at, TLV_TEXT, (std::string(kBuiltIn[i].item) + "_x").c_str(),
                static_cast<int32_t>(tx.size() + 1), tx.c_str());
      tlv_witem(at, TLV_NUMBER, (std::string(kBuiltIn[i].item) + "_t").c_str(), 3, "+0");
    }
  }
  slh_erase(0);
  if (com_fwopt("g") != 0) slh_switch(SLH_ON, SLH_GUID);
  return 0;
}

int slh_close(HOI_DD *) {
  g_modes.clear();
  return 0;
}

int slh_send(HOI_DD *) { return 0; }
int slh_hito(void) { return 0; }

int slh_switch(int action, int index) {
  if (action < SLH_ON || action > SLH_QUERY || !valid(index)) return -1;
  State &s = g_ind[static_cast<size_t>(index)];
  const int old = s.state;
  if (action == SLH_ON) s.state = 1;
  else if (action == SLH_OFF) s.state = 0;
  else if (action == SLH_TOGGLE) s.state = 1 - s.state;
  if (s.state != old) {
    draw(static_cast<size_t>(index));
    publish(static_cast<size_t>(index));
  }
  return old;
}

int slh_wtogg(int col, int, uint32_t) { return col; }

int slh_uhto(int index) {
  if (index < 0) {
    for (size_t i = 0; i < g_ind.size(); ++i) draw(i);
  } else if (valid(index)) {
    draw(static_cast<size_t>(index));
  }
  slh_sect(-1);
  return 0;
}

int slh_sect(int type) {
  if (type == g_sectType && type != -1) return 0;
  const char *key = type == 3 ? "slTsec" : type == 1 ? "slPsec" : type == 0 ? "slDsec" : type == 2 ? "slMsec" : nullptr;
  std::string text;
  if (key != nullptr) {
    text = hoi_custom(key);
    if (text.size() > 4) text.resize(4);
  }
  slh_write(4, 0, 0, text.c_str());
  g_sectText = text;
  g_sectType = type;
  return 0;
}

int slh_write(int type, int, int, const char *text) {
  if (type != 1) return 0;
  if (text == nullptr) text = "";
  g_status = text;
  if (vth_tbar_isstatus() != 0) {
    if (const char *name = vth_tbar_getstatusname()) {
      if (TLV_ADM *buf = tlv_gbid(name, 0, 0)) {
        tlv_witem(buf, TLV_TEXT, "status", static_cast<int32_t>(std::strlen(text) + 1), text);
      }
    }
  } else {
    vth_stxt(1, text);
  }
  return 0;
}

int slh_erase(int type) {
  if (type == 0 || type == 3) {
    for (State &s : g_ind) s.state = 0;
  } else if (type == 1) {
    slh_write(1, 0, 0, "");
  }
  return 0;
}

int slh_wrappl(uint32_t, const char *text) {
  slh_erase(1);
  if (text == nullptr || text[0] == '\0') return 0;
  std::string copy;
  try {
    copy.assign(text, strnlen(text, SLH_TEXTWIDTH));
  } catch (const std::bad_alloc &) {
    return 51;
  }
  return slh_write(1, 0, 0, copy.c_str());
}

SLH_MODE *slh_stmo(void) {
  auto mode = std::unique_ptr<SLH_MODE>(new (std::nothrow) SLH_MODE{});
  if (mode == nullptr) return nullptr;
  mode->insert = slh_switch(SLH_QUERY, SLH_INSERT);
  SLH_MODE *out = mode.get();
  try {
    g_modes.push_back(std::move(mode));
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  return out;
}

int slh_remo(SLH_MODE *mode) {
  for (auto it = g_modes.begin(); it != g_modes.end(); ++it) {
    if (it->get() != mode) continue;
    slh_switch(mode->insert != 0 ? SLH_ON : SLH_OFF, SLH_INSERT);
    g_modes.erase(it);
    return 0;
  }
  return 90;
}

int slh_sectShown(void) { return g_sectType; }
const char *slh_sectText(void) { return g_sectText.c_str(); }
int slh_column(int index) { return valid(index) ? SLH_BASECOL + g_ind[static_cast<size_t>(index)].offset : -1; }
int slh_onChar(int index) { return valid(index) ? g_ind[static_cast<size_t>(index)].on : -1; }
int slh_offChar(int index) { return valid(index) ? g_ind[static_cast<size_t>(index)].off : -1; }
uint32_t slh_onAttr(int index) { return valid(index) ? g_ind[static_cast<size_t>(index)].onAttr : 0; }
uint32_t slh_offAttr(int index) { return valid(index) ? g_ind[static_cast<size_t>(index)].offAttr : 0; }
const char *slh_statusText(void) { return g_status.c_str(); }

}  // extern "C"
