// Basic code as a graph program (com_bconv): wraps plain VEQ-Basic byte code
// in the smallest graph program that holds it, as the graph-program readers
// expect it: root (Expand 1, Class 1, Type 4, Nid 1024), a block (1, 2, 4,
// Nid 4), a node (0, 2, 4, Nid 0) and the code item (1, 2, 2, Nid 100).
#include "veq/sdp.h"

extern "C" {

int com_bconv(const void *code, uint32_t length, SDP_ADM *h) {
  if (!sdp_naplev(h, 1, 1, 4, 1024)) return 51;
  int rc = 0;
  if (sdp_naplev(h, 1, 2, 4, 4)) {
    if (sdp_naplev(h, 0, 2, 4, 0)) {
      if (!sdp_append(h, 1, 0, 2, 2, 100, length, code)) rc = 51;
      if (!sdp_eaplev(h)) rc = 51;
    } else {
      rc = 51;
    }
    if (!sdp_eaplev(h)) rc = 51;
  } else {
    rc = 51;
  }
  if (!sdp_eaplev(h)) rc = 51;
  return rc;
}

}  // extern "C"
