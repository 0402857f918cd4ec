// Error reporter of the converter (asc_conv_err): one report per failed
// conversion, with the line of the input text where it concerns one.
#include <algorithm>

#include "asc_core.h"

int AscCur::row(const char *at) const {
  if (!at || !body || at < body) return 0;
  if (at > end) at = end;
  return 1 + int(std::count(body, at, '\n'));
}

int asc_conv_err(ASC_CONV *cv, int rc, const char *msg, const AscCur *cur, const char *at, long ext) {
  if (!cv) return rc;
  cv->err.rc = rc;
  cv->err.ext = ext;
  cv->err.msg = msg ? msg : "";
  cv->err.row = cur && at ? cur->row(at) : 0;
  return rc;
}

int asc_conv_err(ASC_CONV *cv, int rc, const std::string &msg, const AscCur *cur, const char *at,
                 long ext) {
  return asc_conv_err(cv, rc, msg.c_str(), cur, at, ext);
}
