// Text output of the writers: the text appender with its line and tab
// widths, the header lines of the version-control id, and the report of a
// text that cannot grow.
#include "asc_core.h"

int AscOut::open(ASC_CONV *conv, int lineWidth, int tabWidth) {
  cv = conv;
  bpa_txt_close(&t);
  if (bpa_txt_open(&t, ASC_TEXT_START)) return asc_conv_err(cv, 51, "memory alloc error");
  t.lineWidth = lineWidth;
  t.tabWidth = tabWidth;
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
