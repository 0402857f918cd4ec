// Tag writer of SDP items (the tag form is described in veq/asc.h).
#include <cstdio>

#include "veq/asc.h"

int asc_sdptag(const SDP_ITEM *item, int which, BPA_TXT *t) {
  char tag[24];  // "</65535>\n" or "<65535 Ub+>"
  int n;
  if (which == ASC_TAG_END) {
    n = std::snprintf(tag, sizeof tag, "</%u>\n", unsigned(sdp_nid(item)));
  } else {
    static const char kClass[] = {'U', 'A', 0, 'P'};
    static const char kType[] = {'s', 'c', 'b', 'p', 'o', 'f', 'n'};
    char letters[4];
    int k = 0;
    if (const char c = kClass[sdp_class(item) & 3]) letters[k++] = c;
    const int type = sdp_type(item);
    if (!sdp_constr(item) && type < int(sizeof kType)) letters[k++] = kType[type];
    if (!sdp_expand(item)) letters[k++] = '+';
    letters[k] = 0;
    n = std::snprintf(tag, sizeof tag, k ? "<%u %s>" : "<%u%s>", unsigned(sdp_nid(item)), letters);
  }
  return bpa_txt_append(t, uint32_t(n), tag);
}
