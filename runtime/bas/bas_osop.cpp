// os_op (veq/bas_data.h): sleeping, signals, command lines, the current
// directory, fonts and the mouse pointer. With hook 7 installed the window
// handler runs the statement on its worker thread (basXosop there).
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bas_int.h"
#include "bas_opnd.h"
#include "veq/bas_data.h"
#include "veq/bas_stmt.h"
#include "veq/bas_var.h"
#include "veq/bind.h"
#include "veq/env.h"
#include "veq/osd.h"
#include "veq/vth.h"
#include "veq/vth_twin.h"

namespace {

using basst::Operands;
using basst::storeText;
using basst::Value;

constexpr int kCaptured = 65280;  // bytes of captured command output
constexpr int kFontText = 4096;

int whole(const Value &v) { return bas_intValue(v.c_str(), static_cast<uint16_t>(v.text.size())); }

// A command line runs through the pipe command (sh -c with the line as its
// one argument); hook 6 hears of it before (0) and after (1).
void system(BAS_STATE *state, const Value &command, const Value &var) {
  bas_sbasrc(0);
  std::vector<char> out;
  try {
    out.assign(kCaptured, '\0');
  } catch (...) {
    bas_sbasrc(1);
    return;
  }
  auto note = basx::hookAs<BAS_OSNOTE>(bas_hook(6));
  if (note != nullptr) note(0, command.c_str());
  const int rc = com_pipcmd(command.c_str(), out.data(), kCaptured);
  if (note != nullptr) note(1, command.c_str());
  if (rc < 0) {
    bas_sbasrc(1);
    return;
  }
  bas_sretc(rc, 0, 0);
  if (var.present && !var.text.empty()) storeText(state, var.text, out.data());
}

// The worker's operation: the statement's state as its first argument.
int onWorker(void *state, void *) { return basXosop(static_cast<BAS_STATE *>(state)); }

}  // namespace

extern "C" {

int (*bas_sleep)(int seconds) = nullptr;

int basXosop(BAS_STATE *state) {
  int code = 0;
  if (!basst::subOperation(state, &code)) return BAS_E_CODE;
  Operands ops(state);
  Value a, b;
  if (!ops.next(a) || !ops.next(b)) return ops.err();
  switch (code) {
    case 1: {
      const int seconds = whole(a);
      int rc = 0;
      if (bas_sleep != nullptr)
        rc = bas_sleep(seconds);
      else if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(int64_t{seconds} * 1000));
      bas_sbasrc(rc);
      return 0;
    }
    case 2:
    case 11: bas_sbasrc(osd_signal(whole(a), whole(b)) == 0 ? 0 : 1); return 0;
    case 3: system(state, a, b); return 0;
    case 4: bas_sbasrc(com_chdir(a.c_str()) == 0 ? 0 : 2); return 0;
    case 7:
    case 8: {
      std::string text(kFontText, '\0');
      if (code == 7)
        vth_font(2, nullptr, nullptr, text.data(), kFontText);
      else
        vth_font(3, nullptr, a.c_str(), text.data(), kFontText);
      text.resize(std::char_traits<char>::length(text.c_str()));
      bas_sretc(0, 0, 0);
      const Value &var = code == 7 ? a : b;
      if (var.present && !var.text.empty()) storeText(state, var.text, text);
      return 0;
    }
    case 9: vth_wait(1); return 0;
    case 10: vth_wait(0); return 0;
    default: return 0;  // fstat, testexec: no effect
  }
}

int bas_osop(BAS_STATE *state, const uint8_t *, int opcode) {
  state->kind = static_cast<int16_t>(opcode);
  int rc;
  if (auto worker = basx::hookAs<BAS_OSWORKER>(bas_hook(7))) {
    vth_twin_setOperation(VTH_TWIN_OSOP, onWorker);
    rc = worker(VTH_TWIN_OSOP, state, nullptr);
  } else
    rc = basXosop(state);
  state->kind = BAS_KIND_EVAL;
  return rc;
}

}  // extern "C"
