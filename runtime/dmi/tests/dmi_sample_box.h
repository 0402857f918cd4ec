// The sample's transfer box (samples/models/TRANSFER.DX), made with the
// dialog-box tests' writer: account and amount entry fields, an OK button
// that hands back the enter key and a Cancel button that hands back the
// cancel key; its post procedure keeps the box open while the amount is 0.
#pragma once

#include "dbox_writer.h"

namespace dmisample {

inline dbxtest::fx_box transferBox() {
  using namespace dbxtest;
  fx_box b(fx_frame("Transfer", 200, 92));
  b.attrs = {fx_proc(DBR_I_POST,
                     "if dial.AMOUNT = \"\" then dbox_op continue, \"AMOUNT\"\n"
                     "if dial.AMOUNT = 0 then dbox_op continue, \"AMOUNT\"")};
  b.controls.push_back(fx_static("LACCOUNT", "Account", 8, 70, {}, 48));
  b.controls.push_back(fx_entry("ACCOUNT", 60, 70, {}, 120));
  b.controls.push_back(fx_static("LAMOUNT", "Amount", 8, 50, {}, 48));
  b.controls.push_back(fx_entry("AMOUNT", 60, 50, {}, 80));
  b.controls.push_back(fx_push("OK", "OK", 0, 8, 10, {fx_text(DBR_I_SELECT, "k8/5")}));
  b.controls.push_back(fx_push("CANCEL", "Cancel", 0, 70, 10, {fx_text(DBR_I_SELECT, "k3/24")}));
  return b;
}

}  // namespace dmisample
