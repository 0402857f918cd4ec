// What the dialog-box benchmarks share: the headless window system set up
// (message queue, module opened) with an empty data and current buffer,
// and the box of 40 controls (20 push buttons, 20 static texts) that two
// of them time.
#pragma once

#include <cstdlib>
#include <string>

#include "dbox_writer.h"
#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/dbr.h"

namespace dbbench {

struct headless {
  PM_HAB hab = 0;
  TLV_ADM *data = nullptr, *curr = nullptr;
  headless() {
    setenv("VEQ_DISPLAY", "headless", 1);
    hab = pm_initialize();
    pm_createMsgQueue(hab, 0);
    comOpenDll();
    data = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
    curr = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
  }
};

inline dbxtest::fx_box forty() {
  using namespace dbxtest;
  fx_box b(fx_frame("Forty", 400, 240));
  for (int i = 0; i < 20; ++i) {
    int16_t x = static_cast<int16_t>(8 + (i % 4) * 96), y = static_cast<int16_t>(200 - (i / 4) * 40);
    b.controls.push_back(fx_static("label" + std::to_string(i), "Label", x, y, {}, 40));
    b.controls.push_back(fx_push("button" + std::to_string(i), "Button", i ? 0 : BS_DEFAULT, x,
                                 static_cast<int16_t>(y - 18), {fx_text(DBR_I_SELECT, "k3/24")}));
  }
  return b;
}

}  // namespace dbbench
