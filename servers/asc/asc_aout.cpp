// Text output of the writers: the text appender with the line and tab
// widths of the environment, the header lines of the version-control id, and
// the report of a text that cannot grow.
#include <cstdlib>

#include "asc_int.h"
#include "veq/bind_env.h"

namespace {

// The value of an environment variable as a width: def when unset, not a
// number or below min; at most max.
int width(const char *name, int def, int min, int max) {
  const char *v = com_genv(name);
  if (!v || !*v) return def;
  char *end = nullptr;
  const long n = std::strtol(v, &end, 10);
  if (*end || n < min) return def;
  return n > max ? max : int(n);
}

}  // namespace

int AscOut::open(ASC_CONV *conv) {
  cv = conv;
  bpa_txt_close(&t);
  if (bpa_txt_open(&t, ASC_TEXT_START)) return asc_conv_err(cv, 51, "memory alloc error");
  t.lineWidth = width("ASC_LINE_LEN", ASC_LINE_DEFAULT, 1, ASC_LINE_LIMIT);
  t.tabWidth = width("ASC_TAB_LEN", ASC_TAB_DEFAULT, 0, ASC_TAB_LIMIT);
  return 0;
}

int AscOut::put(const void *bytes, size_t n) {
  if (n > UINT32_MAX || asc_scat(&t, bytes, uint32_t(n))) return asc_conv_err(cv, 51, "com_remem error");
  return 0;
}

int AscOut::ch(char c) { return asc_ccat(&t, c) ? asc_conv_err(cv, 51, "com_remem error") : 0; }

int AscOut::tabs(int depth) {
  for (int i = 0; i < depth; ++i)
    if (int rc = ch('\t')) return rc;
  return 0;
}

int AscOut::tag(const SDP_ITEM *item, int which) {
  return asc_sdptag(item, which, &t) ? asc_conv_err(cv, 51, "com_remem error") : 0;
}

int AscOut::header() {
  if (!cv || cv->outVcid.empty()) return 0;
  std::string id = cv->outVcid.substr(0, ASC_OUTVCID_MAX);
  return put("#\n" + std::string(ASC_VCID_LINE) + id + "\n#\n");
}

size_t AscOut::column() const {
  size_t col = 0;
  for (uint32_t i = t.used; i > 0 && t.text[i - 1] != '\n'; --i)
    col += t.text[i - 1] == '\t' ? size_t(t.tabWidth) : 1;
  return col;
}

int AscOut::take(char **text, uint32_t *length) {
  *length = t.used;
  *text = bpa_txt_take(&t);
  return 0;
}
