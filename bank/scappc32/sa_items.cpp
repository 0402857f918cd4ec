// The connection items of an allocation: KEY=value pairs separated by
// commas, values cut to their fields, the option words checked.
#include <cstring>

#include "sa_int.h"
#include "veq/trace32.h"

namespace scappc {

namespace {

struct word {
  const char *text;
  uint8_t value;
};

// The value of an option word; `dflt` for an empty item; false for a word
// that is not in the list.
bool option(const char *string, const char *key, const word *words, std::size_t n, uint8_t dflt, uint8_t &out) {
  char v[20];
  str_get_parameter(string, key, v, sizeof v);
  if (!*v) {
    out = dflt;
    return true;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (std::strcmp(v, words[i].text) == 0) {
      out = words[i].value;
      return true;
    }
  return false;
}

const word kSync[] = {{"NONE", 0}, {"CONFIRM", 1}};
const word kType[] = {{"BASIC", 0}, {"MAPPED", 1}};
const word kSecurity[] = {{"NONE", 0}, {"SAME", 1}, {"PGM", 2}};
const word kMode[] = {{"NOFLUSH", 0}, {"FLUSH", 1}, {"CONFIRM", 2}, {"TXN", 3}, {"TXNCONFIRM", 4}};

}  // namespace

uint32_t read_items(const char *local, const char *partner, conv_items &out) {
  out = conv_items{};
  str_get_parameter(local, "LTP=", out.ltp, sizeof out.ltp);
  str_get_parameter(local, "LLU=", out.llu, sizeof out.llu);
  str_get_parameter(partner, "PTP=", out.ptp, sizeof out.ptp);
  str_get_parameter(partner, "PLU=", out.plu, sizeof out.plu);
  str_get_parameter(partner, "MODENAME=", out.modename, sizeof out.modename);
  str_get_parameter(partner, "USER=", out.user, sizeof out.user);
  str_get_parameter(partner, "PASSWD=", out.passwd, sizeof out.passwd);
  str_get_parameter(partner, "PIP=", out.pip, sizeof out.pip);
  if (!option(partner, "SYNCLEVEL=", kSync, 2, 1, out.sync_level)) return ERROR_new(0x5F00, 1, "Bad sync level");
  if (!option(partner, "TYPE=", kType, 2, 1, out.conv_type)) return ERROR_new(0x5F00, 2, "Bad conversation type");
  if (!option(partner, "SECURITY=", kSecurity, 3, 0, out.security)) return ERROR_new(0x5F00, 3, "Bad security option");
  if (!option(partner, "CONVMODE=", kMode, 5, 3, out.mode)) return ERROR_new(0x5F00, 4, "Bad conversation mode");
  return 0;
}

}  // namespace scappc
