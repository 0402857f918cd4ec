// Customizing texts, signals and runtime hooks. Customizing texts are read
// from the root record's "customizing" buffer and copied into one result
// string, so neither a long key nor a long text can overrun a fixed area.
#include "veq/hoi_item.h"
#include "veq/hoi_cust.h"

#include <cstring>
#include <string>
#include <string_view>

#include "veq/bind_gdat.h"
#include "veq/evt.h"
#include "veq/hoi_dd.h"
#include "veq/tlv.h"
#include "veq/vth_evme.h"

namespace {

constexpr std::string_view kNotFound = "Customizing text not found";
constexpr size_t kKeyArea = 7;  // the key and ':' fill the first eight places

std::string &result() {
  static std::string text = [] {
    std::string s;
    s.reserve(256);
    return s;
  }();
  return text;
}

HOI_NOTIFYPROC g_notify = nullptr;


// The text of key, or null when it is missing or does not resolve.
const char *lookup(const char *key) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr || root->customizing == nullptr || key[0] == '\0') return nullptr;
  const char *text = hoi_itext(root->customizing, key);
  if (text == nullptr || text[0] != '%') return text;
  const char *resolved = com_gfid(text, root->customizing, root->customizing, root->dial);
  // An unresolved chain hands back the reference itself.
  if (resolved == nullptr || resolved == text || resolved[0] == '%') return nullptr;
  return resolved;
}

}  // namespace

extern "C" {

const char *hoi_custom(const char *key) {
  if (key == nullptr) key = "";
  std::string &out = result();
  const char *text = lookup(key);
  if (text != nullptr) {
    out.assign(text);  // copied before the buffer can change
    return out.c_str();
  }
  out.assign(key);
  out.push_back(':');
  if (out.size() < kKeyArea + 1) out.resize(kKeyArea + 1, ' ');
  out.append(kNotFound);
  return out.c_str();
}

int hoi_signal(int signo) { return hoi_xsignal(signo); }

int hoi_xsignal(int signo) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr) return 0;
  if (evt_signal(signo) != 0) return 2;  // handled by the application
  if (root->signal != 0) return 0;
  root->signal = static_cast<int16_t>(signo);
  vth_ssig(1);
  return 1;
}

int hoi_proc(int kind, HOI_NOTIFYPROC proc) {
  if (kind == 6) g_notify = proc;
  return 0;
}

HOI_NOTIFYPROC hoi_procNotify(void) { return g_notify; }

}  // extern "C"
