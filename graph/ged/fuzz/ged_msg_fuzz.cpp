// Fuzz target: a headless "VeqGraphControl" child sent random GEDM_
// messages: any numbers, lines, items, counts and sizes, texts of any
// length as descriptions, tagged contents and item texts. Addresses are
// given as the messages define them (an array of the count given, a buffer
// of the size asked for), so only the control's own checks stand between
// the numbers and its memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ged_ctl_int.h"
#include "ged_default.h"
#include "veq/bind.h"

extern "C" int veq_module_init(void);

namespace {

struct Setup {
  Setup() {
    setenv("VEQ_DISPLAY", "headless", 1);
    PM_HAB hab = pm_initialize();
    pm_createMsgQueue(hab, 0);
    comOpenDll();
    veq_module_init();
    pm_registerClass(hab, "GedMsgFuzz", pm_defWindowProc, 0, 16);
    dialog = pm_createWindow(PM_HWND_DESKTOP, "GedMsgFuzz", "", WS_VISIBLE, 0, 0, 400, 300, 0, PM_HWND_TOP, 1,
                             nullptr, nullptr);
    oscEngine::Anchor(dialog);
  }
  PM_HWND dialog = 0;
};

// Reads the input front to back; zeros once it is used up.
struct Reader {
  const uint8_t *p;
  size_t n;
  uint8_t byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  int32_t word() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | byte();
    return static_cast<int32_t>(v);
  }
  std::string text() {
    const size_t len = byte() * 4u + byte();
    std::string s;
    for (size_t i = 0; i < len && n; ++i) s.push_back(static_cast<char>(byte()));
    return s;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Setup s;
  PM_HWND c = pm_createWindow(s.dialog, GED_CONTROL_CLASS, "", WS_VISIBLE, 5, 5, 380, 280, s.dialog, PM_HWND_TOP, 7,
                              nullptr, nullptr);
  if (!c) return 0;
  pm_sendMsg(c, GEDM_CUSTOMIZE, 0, reinterpret_cast<PM_MP>(gedDefaultDescription().c_str()));
  Reader in{data, size};
  for (int i = 0; i < 64 && in.n; ++i) {
    const uint32_t msg = GEDM_SETBITMAPCONTEXT + in.byte() % 0x36;
    const PM_MP mp1 = static_cast<PM_MP>(static_cast<intptr_t>(in.word()));
    const PM_MP mp2 = static_cast<PM_MP>(static_cast<intptr_t>(in.word()));
    switch (msg) {
      case GEDM_SETBITMAPCONTEXT: break;  // a handle of the bitmap library only
      case GEDM_CUSTOMIZE: {
        const std::string t = in.text();
        pm_sendMsg(c, msg, 0, reinterpret_cast<PM_MP>(t.c_str()));
        break;
      }
      case GEDM_QUERYSELECTARRAY:
      case GEDM_QUERYITEMSELECTARRAY: {
        // The count given, at most the slots there are; also none.
        std::vector<int32_t> slots(64);
        const int32_t count = static_cast<int32_t>(mp1) % 65;
        pm_sendMsg(c, msg, static_cast<PM_MP>(static_cast<intptr_t>(count)),
                   (mp2 & 1) ? 0 : reinterpret_cast<PM_MP>(slots.data()));
        break;
      }
      case GEDM_QUERYALL: {
        const long n = static_cast<int32_t>(pm_sendMsg(c, GEDM_QUERYALLSIZE, 0, 0));
        if (n < 0 || n > (1 << 24)) __builtin_trap();
        std::vector<uint8_t> buffer(static_cast<size_t>(n) + 1);
        pm_sendMsg(c, msg, 0, reinterpret_cast<PM_MP>(buffer.data()));
        break;
      }
      case GEDM_QUERYITEMTEXT: {
        const long n = static_cast<int32_t>(pm_sendMsg(c, GEDM_QUERYITEMTEXTLENGTH, 0, 0));
        if (n < 0 || n > (1 << 24)) __builtin_trap();
        std::vector<char> buffer(static_cast<size_t>(n) + 1);
        pm_sendMsg(c, msg, 0, reinterpret_cast<PM_MP>(buffer.data()));
        break;
      }
      case GEDM_INSERT:
      case GEDM_REPLACE: {
        // Contents as tagged text (a packet is as long as it says).
        const std::string t = in.text();
        pm_sendMsg(c, GEDM_SETDATAFORMAT, 1, 0);
        pm_sendMsg(c, msg, mp1, (mp2 & 1) ? 0 : reinterpret_cast<PM_MP>(t.c_str()));
        break;
      }
      case GEDM_SETITEMCONTENTS: {
        const std::string t = in.text();
        tagSETITEMCONTENTS rec{static_cast<int32_t>(mp1), static_cast<uint32_t>(mp2), in.byte(), t.c_str()};
        pm_sendMsg(c, msg, 0, (rec.format & 0x80) ? 0 : reinterpret_cast<PM_MP>(&rec));
        break;
      }
      case GEDM_SETUSERDATA: {
        const long n = static_cast<int32_t>(pm_sendMsg(c, GEDM_QUERYUSERDATASIZE, 0, 0));
        if (n < 0 || n > (16 << 20)) __builtin_trap();
        std::vector<uint8_t> buffer(static_cast<size_t>(n) + 1, in.byte());
        pm_sendMsg(c, msg, 0, (mp2 & 1) ? 0 : reinterpret_cast<PM_MP>(buffer.data()));
        break;
      }
      case GEDM_QUERYUSERDATA: {
        auto *p = reinterpret_cast<const uint8_t *>(pm_sendMsg(c, msg, 0, 0));
        const long n = static_cast<int32_t>(pm_sendMsg(c, GEDM_QUERYUSERDATASIZE, 0, 0));
        // The buffer holds the size announced.
        volatile uint8_t sum = 0;
        for (long k = 0; p && k < n; ++k) sum = static_cast<uint8_t>(sum + p[k]);
        break;
      }
      case GEDM_SETUSERDATASIZE:
        // Sizes the control takes are allocated at once: keep them small
        // enough to run fast, negative and huge ones go through.
        pm_sendMsg(c, msg, 0, (mp2 & 0x40000000) ? mp2 : static_cast<PM_MP>(static_cast<uint32_t>(mp2) % 4096));
        break;
      default: pm_sendMsg(c, msg, mp1, mp2); break;
    }
  }
  pm_invalidateRect(c, nullptr, 1);
  pm_updateWindow(c);
  pm_destroyWindow(c);
  return 0;
}
