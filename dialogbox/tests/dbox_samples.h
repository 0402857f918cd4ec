// The sample boxes of samples/dbox, made by the test writer: the tests
// check that the committed files are what the writer makes.
//   demo/PAYMENT.DX  static texts and three push buttons (the default one
//                    with a selection procedure, one with a select action),
//                    a pre and a post procedure
//   demo/TRANSFER.DX a transfer form: an account field (X(11)), an amount
//                    (ZZ,ZZ9.99), a reference, a memo (multi-line), an
//                    "urgent" check box, a radio group for the speed, OK;
//                    a currency (drop-down list from CURRENCIES), a purpose
//                    (list box from PURPOSES), days (spin button 0 to 30),
//                    a priority (slider 0 to 10)
//   demo/ACCOUNT.DX  an account form: a customer field, a tab control
//                    whose pages the data buffer's PAGES lists, OK;
//   demo/OWNER.DX    its page "Owner": name and city;
//   demo/LIMITS.DX   its page "Limits": a daily limit (ZZ,ZZ9.99) and a
//                    "blocked" check box
//   demo/GRAPH.DX    a graph control "steps" whose element description the
//                    data item GRAPHDESCR holds (several items selectable),
//                    with selection, double-click, expand and collapse
//                    procedures, and OK
//   demo/NOTICE.DX   a Windows 3.x dialog template (tests/data/notice.res, a
//                    resource file's dialog entry made by hand) with two
//                    static texts
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dbox_fixture.h"

namespace dbxtest {

inline std::vector<uint8_t> read_bytes(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline fx_box payment_box() {
  fx_box b(fx_frame("Payment", 190, 84));
  b.attrs = {fx_proc(DBR_I_PRE, "status = \"open\""), fx_proc(DBR_I_POST, "status = \"done\""),
             fx_text(DBR_I_HELP, "Pays the amount from the account")};
  b.controls.push_back(fx_static("account_label", "Account:", 8, 62, {}, 44));
  b.controls.push_back(fx_static("account", "0000-000000", 56, 62, {}, 120));
  b.controls.push_back(fx_static("amount_label", "Amount:", 8, 48, {}, 44));
  b.controls.push_back(fx_static("amount", "0.00", 56, 48, {}, 120));
  b.controls.push_back(fx_push("pay", "~Pay", BS_DEFAULT, 8, 8,
                               {fx_proc(DBR_I_SEL, "status = \"paid\"\nrem the receipt follows"),
                                fx_text(DBR_I_HELP, "Pays now")}));
  b.controls.push_back(fx_push("print", "P~rint", 0, 68, 8, {fx_text(DBR_I_SELECT, "tPrinting the receipt")}));
  b.controls.push_back(fx_push("leave", "Leave", 0, 128, 8, {fx_text(DBR_I_SELECT, "k3/24")}));
  return b;
}

inline fx_box transfer_box() {
  fx_box b(fx_frame("Transfer", 330, 150));
  b.controls.push_back(fx_static("from_label", "From:", 8, 128, {}, 50));
  b.controls.push_back(fx_entry("from", 64, 128, {fx_text(DBR_I_PICTURE, "X(11)")}, 70));
  b.controls.push_back(fx_static("amount_label", "Amount:", 8, 114, {}, 50));
  b.controls.push_back(fx_entry("amount", 64, 114, {fx_text(DBR_I_PICTURE, "ZZ,ZZ9.99")}, 70));
  b.controls.push_back(fx_static("ref_label", "Reference:", 8, 100, {}, 50));
  b.controls.push_back(fx_entry("reference", 64, 100, {}, 150));
  b.controls.push_back(fx_check("urgent", "Urgent", 8, 84));
  b.controls.push_back(fx_group("speed", "Speed", 7, 120, 52, {{"normal", "Normal"}, {"express", "Express"}}));
  b.controls.push_back(fx_mle("memo", 8, 30, 104, 48));
  b.controls.push_back(fx_push("ok", "OK", BS_DEFAULT, 120, 8, {fx_text(DBR_I_SELECT, "tTransfer sent")}));
  // The right column: lists from the data buffer, a spin button, a slider.
  b.controls.push_back(fx_static("currency_label", "Currency:", 230, 128, {}, 40));
  b.controls.push_back(fx_combo("currency", "CURRENCIES", 234, 74, CBS_DROPDOWNLIST));
  b.controls.push_back(fx_list("purpose", "PURPOSES", 230, 50));
  b.controls.push_back(fx_static("days_label", "Days:", 230, 32, {}, 30));
  b.controls.push_back(fx_control(DBR_SPIN, {WCN_SPINBUTTON, "", SPBS_MASTER | SPBS_NUMERICONLY | WS_VISIBLE | WS_TABSTOP,
                                             262, 32, 40, 12, 0},
                                  {fx_text(107, "days"), fx_text(DBR_I_SPINSET, "range"), fx_number(DBR_I_MIN, 0),
                                   fx_number(DBR_I_MAX, 30)}));
  fx_control priority(DBR_SLIDER, {WCN_SLIDER, "", WS_VISIBLE | WS_TABSTOP, 230, 8, 90, 18, 0},
                      {fx_text(107, "priority"), fx_number(DBR_I_MIN, 0), fx_number(DBR_I_MAX, 10)});
  PM_SLDCDATA sd{sizeof(PM_SLDCDATA), 11, 0, 0, 0};
  priority.item.ctl.assign(reinterpret_cast<uint8_t *>(&sd), reinterpret_cast<uint8_t *>(&sd) + sizeof sd);
  b.controls.push_back(priority);
  return b;
}

inline fx_box account_box() {
  fx_box b(fx_frame("Account", 260, 150));
  b.controls.push_back(fx_static("customer_label", "Customer:", 8, 128, {}, 50));
  b.controls.push_back(fx_entry("customer", 64, 128, {fx_text(DBR_I_PICTURE, "X(20)")}, 110));
  fx_control tab(DBR_TAB, {0, "", WS_VISIBLE | WS_TABSTOP, 8, 30, 244, 92, 0},
                 {fx_text(107, "pages"), fx_text(DBR_I_BOXLIST, "PAGES")});
  tab.item.name = "VeqIndexedTab";
  b.controls.push_back(tab);
  b.controls.push_back(fx_push("ok", "OK", BS_DEFAULT, 8, 8, {fx_text(DBR_I_SELECT, "tAccount saved")}));
  return b;
}

inline fx_box owner_page() {
  fx_box b(fx_frame("Owner", 230, 60, 0));
  b.controls.push_back(fx_static("name_label", "Name:", 8, 40, {}, 40));
  b.controls.push_back(fx_entry("name", 52, 40, {}, 120));
  b.controls.push_back(fx_static("city_label", "City:", 8, 24, {}, 40));
  b.controls.push_back(fx_entry("city", 52, 24, {}, 120));
  return b;
}

inline fx_box limits_page() {
  fx_box b(fx_frame("Limits", 230, 60, 0));
  b.controls.push_back(fx_static("daily_label", "Daily:", 8, 40, {}, 40));
  b.controls.push_back(fx_entry("daily", 52, 40, {fx_text(DBR_I_PICTURE, "ZZ,ZZ9.99")}, 70));
  b.controls.push_back(fx_check("blocked", "~Blocked", 8, 22));
  return b;
}

inline fx_box graph_box() {
  fx_box b(fx_frame("Steps", 300, 170));
  fx_control g(DBR_GRAPH, {0, "", WS_VISIBLE | WS_TABSTOP, 8, 28, 284, 136, 0},
               {fx_text(107, "steps"), fx_text(DBR_I_SELSCOPE, "multi_item"), fx_text(DBR_I_GRAPHDESCR, "GRAPHDESCR"),
                fx_proc(DBR_I_SEL, "picked = 1"), fx_proc(DBR_I_DBLCLK, "opened = 1"),
                fx_proc(DBR_I_EXPAND, "expanded = 1"), fx_proc(DBR_I_COLLAPSE, "expanded = 0"),
                fx_text(DBR_I_HELP, "The steps of the posting")});
  g.item.name = "VeqGraphControl";
  b.controls.push_back(g);
  b.controls.push_back(fx_push("ok", "OK", BS_DEFAULT, 8, 8, {fx_text(DBR_I_SELECT, "tSteps saved")}));
  return b;
}

inline fx_box notice_box() {
  fx_box b(fx_frame("Notice"));
  b.kind205 = 2;
  b.rawImage = true;
  b.image = read_bytes(std::string(VEQ_TEST_DATA) + "/notice.res");  // a resource file's dialog entry
  b.controls.push_back(fx_control(DBR_STATIC, {}, {fx_text(107, "line1")}));
  b.controls.push_back(fx_control(DBR_STATIC, {}, {fx_text(107, "line2")}));
  return b;
}

// The byte fixtures of tests/data: a box with one static text and a push
// button with a select action, and the notice box.
inline std::map<std::string, std::vector<uint8_t>> fixtures() {
  fx_box small(fx_frame("Small", 120, 60, 0));
  small.controls.push_back(fx_static("msg", "Hello", 8, 30, {}, 60));
  small.controls.push_back(fx_push("ok", "OK", BS_DEFAULT, 8, 8, {fx_text(DBR_I_SELECT, "k3/24")}));
  return {{"small.dbx", fx_pack(small)}, {"notice.dbx", fx_pack(notice_box())}};
}

// name (object file name) -> packed box
inline std::map<std::string, std::vector<uint8_t>> samples() {
  return {{"PAYMENT.DX", fx_pack(payment_box())}, {"NOTICE.DX", fx_pack(notice_box())},
          {"TRANSFER.DX", fx_pack(transfer_box())}, {"ACCOUNT.DX", fx_pack(account_box())},
          {"OWNER.DX", fx_pack(owner_page())}, {"LIMITS.DX", fx_pack(limits_page())},
          {"GRAPH.DX", fx_pack(graph_box())}};
}

inline std::string samples_dir() { return veq_tree_path("samples/dbox"); }

// The folder for the files a test writes: VEQ_RUNDIR, else /tmp.
inline std::string run_dir() {
  const char *rd = std::getenv("VEQ_RUNDIR");
  return rd ? rd : "/tmp";
}

// A data buffer as a file of TLV text items, STEM.PID.tlv in run_dir().
inline std::string data_file(const std::string &stem, const std::vector<std::pair<std::string, std::string>> &items) {
  std::string path = run_dir() + "/" + stem + "." + std::to_string(::getpid()) + ".tlv";
  std::vector<uint8_t> b;
  for (auto &[name, value] : items) {
    size_t len = 4 + name.size() + 1 + value.size() + 1;
    b.insert(b.end(), {0xCF, 0x00, static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len)});
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
    b.insert(b.end(), value.begin(), value.end());
    b.push_back(0);
    if (len & 1) b.push_back(0);
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
  return path;
}

}  // namespace dbxtest
