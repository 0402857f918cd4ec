// The printer-module interface: the type table, the positions and
// parameter kinds of each printer kind, and the selection of the module
// that drives a printer type: AP (types 27, 18) and TE (31 to 33) through
// their driver libraries, PA (2, 50) on a serial port.
#include <cstring>

#include "pn_int.h"

namespace veq::prnsrv {

namespace {

struct IoState {
  PrinterRecord printer;
  DeviceState device;
  const PrinterModule *module = nullptr;
};

IoState &io() {
  static IoState s;
  return s;
}

// Rows of the type table: kind 0 27; 1 18; 2 31, 32, 33; 3 50; 4 2.
struct KindRow {
  int types[3];
  const char *pos[NPOS];
};
const KindRow kKinds[] = {
    {{27, 0, 0}, {"DocumentStation", "HardcopyStation|ReceiptStation", "JournalStation", "OCR", nullptr, nullptr}},
    {{18, 0, 0}, {"DocumentStation", "HardcopyStation|ReceiptStation", "JournalStation", "OCR|MICR", "MSF", "PDF"}},
    {{31, 32, 33}, {"DocumentStation", nullptr, "JournalStation", "OCR", "MSF", nullptr}},
    {{50, 0, 0}, {"DocumentStation", nullptr, nullptr, nullptr, "MSF", nullptr}},
    {{2, 0, 0}, {"DocumentStation", nullptr, nullptr, nullptr, "MSF", nullptr}},
};

const char *const kShort[NPOS] = {"doc", "hct", "jrnl", nullptr, nullptr, nullptr};

}  // namespace

PrinterRecord &printer() { return io().printer; }
DeviceState &device() { return io().device; }
const PrinterModule *module() { return io().module; }
void IO_SetModule(const PrinterModule *m) { io().module = m; }

int IO_KindOfType(int type) {
  if (type == 0) return -1;
  for (int k = 0; k < 5; ++k)
    for (int t : kKinds[k].types)
      if (t == type) return k;
  return -1;
}

const char *IO_PosKey(int kind, int pos) {
  if (kind < 0 || kind > 4 || pos < 0 || pos >= NPOS) return nullptr;
  return kKinds[kind].pos[pos];
}

const char *IO_PosName(int pos) { return pos >= 0 && pos < NPOS ? kShort[pos] : nullptr; }

bool IO_HasParKind(int kind, int parkind) {
  switch (parkind) {
    case PK_LAYOUT:
    case PK_PRINT: return kind >= 0 && kind <= 4;
    case PK_DOC:
    case PK_REND:
    case PK_OCR: return kind >= 0 && kind <= 2;
    case PK_SPECIAL:
    case PK_MSF: return kind >= 1 && kind <= 4;
  }
  return false;
}

int IO_SetSpecial(const void *set) {
  const CallRecord &c = call();
  if (!set || c.subdev != printer().pos[POS_DOC] || c.subdev < 0) return 0;
  const auto *s = static_cast<const SpecialSet *>(set);
  const std::string pos = std::to_string(s->pos), lines = std::to_string(s->lines);
  PAC_PackItem(pos.c_str(), "pos");
  PAC_PackItem(lines.c_str(), "lines");
  PAC_PackItem(s->message, "message");
  return 0;
}

void os2_io(int type, const std::string &port) {
  IoState &s = io();
  s.device = DeviceState{};
  s.device.port = port;
  s.device.type = type;
  s.module = nullptr;
  switch (type) {
    case 2:
    case 50:
      s.module = &pr2_module;
      PR2_Initialize();
      PR2_InitPrinter();
      break;
    case 27:
    case 18:
      s.module = &app_module;
      APP_InitPrinter();
      break;
    case 31:
    case 32:
    case 33:
      s.module = &tep_module;
      TEP_Initialize();
      break;
    default:
      LOG_Printf(LOG_ERROR, "os2_io: no IO modules defined\n");
      return;
  }
  s.device.bufsize = s.module->buffersize();
}

}  // namespace veq::prnsrv
