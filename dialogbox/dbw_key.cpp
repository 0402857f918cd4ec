// The key object of a dialog box: the command key of a key message with its
// shift keys, its conversion through the runtime's key table into a
// character or a runtime key (type, value), and its classification into the
// key types the dialog box acts on.
//
// Key codes are one byte: a virtual key of the window manager (VK_*) or a
// character; the two ranges overlap and the rules test the byte itself.
// Groups the rules name:
//   editing keys   0x11-0x14 (PageUp, PageDown, End, Home), 0x1A, 0x1B
//                  (Insert, Delete)
//   cursor keys    0x15-0x18
//   function keys  0x20-0x2F (F1 to F16; F4 is 0x23)
//   digits         '0'-'9'; letters 'A'-'Z', 'a'-'z'
#include <algorithm>
#include <array>
#include <new>

#include "veq/bind.h"
#include "veq/dbw.h"
#include "veq/pm.h"

// Runtime keys (type << 8 | value) and the key code a dialog box uses for
// them, ascending by key. The map's type is named outside the unnamed
// namespace because DbwKey, which has external linkage, holds a pointer to
// one.
namespace dbw_key {
struct key_map_entry {
  int16_t key;
  uint8_t code;
};
constexpr int kMapSize = 19;
using key_map = std::array<key_map_entry, kMapSize>;
}  // namespace dbw_key

namespace {

constexpr dbw_key::key_map kKeyMap = {{
    {0x0301, VK_RIGHT}, {0x0302, VK_LEFT},  {0x0303, VK_INSERT},   {0x0304, VK_DELETE},
    {0x0305, VK_BACKSPACE}, {0x0306, VK_DELETE}, {0x0308, VK_END}, {0x0309, VK_HOME},
    {0x0318, VK_ESC},   {0x0332, 0x3D},     {0x0801, VK_UP},       {0x0802, VK_DOWN},
    {0x0803, VK_TAB},   {0x0804, VK_BACKTAB}, {0x0805, VK_NEWLINE}, {0x0808, VK_F1},
    {0x080C, VK_PAGEUP}, {0x080D, VK_PAGEDOWN}, {0x0811, VK_NEWLINE},
}};
constexpr uint8_t kRuntimeKeyCode = 0x3D;  // the code of runtime key (3, 50)

bool editing(int k) { return (k >= 0x11 && k <= 0x14) || k == 0x1A || k == 0x1B; }
bool cursor(int k) { return k >= 0x15 && k <= 0x18; }
bool function(int k) { return k >= 0x20 && k <= 0x2F; }
bool digit(int k) { return k >= '0' && k <= '9'; }
bool letter(int k) { return (k >= 'A' && k <= 'Z') || (k >= 'a' && k <= 'z'); }

}  // namespace

struct DbwKey {
  uint8_t keyType = 0;
  int32_t shift = 0, ctrl = 0, alt = 0, altGr = 0, extended = 0;
  int32_t processed = 0;
  uint8_t veqType = 0, veqValue = 0;
  int32_t swallow = 0;
  uint8_t commandKey = 0;
  const dbw_key::key_map *map = nullptr;  // made with the object, freed with it
};

namespace {

// The mapped key code of a runtime key, 0 when the table has none (binary
// search over the keys as signed 16-bit numbers).
uint8_t mapped(const DbwKey *key, int type, int value) {
  int16_t want = static_cast<int16_t>((type & 0xFF) << 8 | (value & 0xFF));
  auto it = std::lower_bound(key->map->begin(), key->map->end(), want,
                             [](const dbw_key::key_map_entry &e, int16_t k) { return e.key < k; });
  return it != key->map->end() && it->key == want ? it->code : 0;
}

bool convertible(const DbwKey *key) {
  int k = key->commandKey;
  bool mod = key->shift || key->ctrl || key->alt;
  if (editing(k) || cursor(k) || function(k)) return true;
  if (k == VK_SPACE || digit(k)) return mod;
  if (letter(k)) return (key->ctrl || key->alt) && !key->altGr;
  return k == VK_BACKSPACE || k == VK_TAB || k == VK_NEWLINE || k == VK_ESC || k == VK_ENTER;
}

}  // namespace

extern "C" {

DbwKey *dbw_keyNew(void) {
  comOpenDll();
  DbwKey *key = new (std::nothrow) DbwKey;
  if (!key) return nullptr;
  key->map = new (std::nothrow) dbw_key::key_map(kKeyMap);
  if (!key->map) {
    delete key;
    return nullptr;
  }
  return key;
}

void dbw_keyDelete(DbwKey *key) {
  if (!key) return;
  delete key->map;
  delete key;
}

int dbw_keyType(DbwKey *key) { return key ? key->keyType : DBW_KT_NOKEY; }
int dbw_keyIsShiftPressed(DbwKey *key) { return key ? key->shift : 0; }
int dbw_keyIsCtrlPressed(DbwKey *key) { return key ? key->ctrl : 0; }
int dbw_keyIsAltPressed(DbwKey *key) { return key ? key->alt : 0; }
int dbw_keyIsAltGraphics(DbwKey *key) { return key ? key->altGr : 0; }
int dbw_key_isExtendedKey(DbwKey *key) { return key ? key->extended : 0; }
int dbw_keyIsKeyProcessed(DbwKey *key) { return key ? key->processed : 0; }
int dbw_keyPerformAction(DbwKey *key) { return key ? key->swallow : 0; }
int dbw_key_keyTypeVEQ(DbwKey *key) { return key ? key->veqType : 0; }
int dbw_key_keyValueVEQ(DbwKey *key) { return key ? key->veqValue : 0; }
int dbw_keyCommandKey(DbwKey *key) { return key ? key->commandKey : 0; }

int dbw_keySetKeyType(DbwKey *key, int type) {
  if (!key) return 2;
  key->keyType = static_cast<uint8_t>(type);
  return 0;
}

int dbw_keySetShiftKeys(DbwKey *key, int flags) {
  if (!key) return 2;
  key->shift = flags & KC_SHIFT;
  key->ctrl = flags & KC_CTRL;
  key->alt = flags & KC_ALT;
  key->altGr = 0;
  return 0;
}

int dbw_key_setExtendedKey(DbwKey *key, int) {
  if (!key) return 2;
  key->extended = 0;
  return 0;
}

int dbw_keySetIsKeyProcessed(DbwKey *key, int flag) {
  if (!key) return 2;
  key->processed = flag;
  return 0;
}

int dbw_keySetCommandKey(DbwKey *key, int code) {
  if (!key) return 2;
  key->commandKey = static_cast<uint8_t>(code);
  return 0;
}

int dbw_keyConvert(DbwKey *key, DBW_KEYTABLE table, int softKeys) {
  if (!key) return 2;
  int k = key->commandKey;
  if (!convertible(key)) return 0;
  if (softKeys && k >= VK_F1 && k <= VK_F8 && !key->ctrl && !key->alt) {
    key->veqType = 4;
    key->veqValue = static_cast<uint8_t>((key->shift ? 'A' : 'a') + (k - VK_F1));
    return 0;
  }
  if (!table) return 0;
  uint8_t in[3] = {0x1B,
                   static_cast<uint8_t>(0x02 | (key->shift ? 0x08 : 0) | (key->ctrl ? 0x10 : 0) |
                                        (key->alt ? 0x20 : 0) | (key->extended ? 0x04 : 0)),
                   static_cast<uint8_t>(k)};
  uint8_t out[DBW_KEYOUT] = {};
  int n = table(in, 3, out);
  if (n == 0) {
    // Refused as itself: the key byte 0 may still name a runtime key.
    in[2] = 0;
    n = table(in, 3, out) == 2 ? 2 : 0;
  }
  switch (n) {
    case 0:
      key->swallow = 1;
      return 0;
    case 1:
      key->commandKey = out[0];
      return 1;
    case 2: {
      if (out[0] == 1 && out[1] == 2) return 0;  // (1, 2) leaves the previous key
      key->veqType = out[0];
      key->veqValue = out[1];
      if (uint8_t code = mapped(key, out[0], out[1])) {
        key->commandKey = code;
      } else if (out[0] == 1 && out[1] == 1) {  // the unmapped runtime key
        pm_alarm();
        key->swallow = 1;
      }
      return 0;
    }
    default:
      return 0;
  }
}

int dbw_keyProcessVEQKey(DbwKey *key, int type, int value) {
  if (!key) return 2;
  uint8_t code = mapped(key, type, value);
  if (!code) return 4;
  key->commandKey = code;
  return 0;
}

int dbw_keyComputeKeyType(DbwKey *key, int softKeys) {
  if (!key) return 0;
  int k = key->commandKey;
  if (softKeys && k >= VK_F1 && k <= VK_F8 && !key->ctrl && !key->alt) return DBW_KT_SOFTKEY;
  if (key->swallow) {
    key->swallow = 0;
    return DBW_KT_SWALLOW;
  }
  switch (k) {
    case VK_NEWLINE:
    case VK_ENTER: return DBW_KT_ENTER;
    case kRuntimeKeyCode: return DBW_KT_RUNTIME;
    case VK_TAB:
    case VK_BACKTAB: return DBW_KT_TAB;
    case VK_ESC: return DBW_KT_ESC;
    case VK_UP: return DBW_KT_UP;
    case VK_DOWN: return DBW_KT_DOWN;
    case VK_LEFT: return DBW_KT_LEFT;
    case VK_RIGHT: return DBW_KT_RIGHT;
    case VK_SPACE: return DBW_KT_SPACE;
    default: break;
  }
  if (key->ctrl) return DBW_KT_COMMAND;
  if (key->alt && key->shift)
    return editing(k) || cursor(k) || function(k) ? DBW_KT_COMMAND : DBW_KT_MNEMONIC;
  if (key->alt) {
    if (editing(k)) return DBW_KT_COMMAND;
    if (k == VK_F4) return DBW_KT_CLOSE;
    if (function(k)) return DBW_KT_COMMAND;
    return digit(k) || letter(k) ? DBW_KT_MNEMONIC : DBW_KT_NOKEY;
  }
  if (key->shift) {
    if (editing(k) || function(k)) return DBW_KT_COMMAND;
    return digit(k) || letter(k) ? DBW_KT_DATA : DBW_KT_NOKEY;
  }
  if (function(k)) return DBW_KT_FUNCTION;
  return editing(k) ? DBW_KT_COMMAND : DBW_KT_DATA;
}

}  // extern "C"
