// Object lists, browse and cross-reference: the commands that are not
// served yet answer error 123 with U 6200 after admission and parameter
// reading, as an unknown name does.
#include "dd.h"

namespace {

void unserved() { ddupsuerror(123, 6200); }

}  // namespace

void ddob_list() { unserved(); }
void ddob_xref() { unserved(); }
void ddob_browse_begin() { unserved(); }
void ddob_browse() { unserved(); }
void ddob_browse_end() { unserved(); }
void ddob_xref_begin() { unserved(); }
void ddob_xref_browse() { unserved(); }
void ddob_xref_end() { unserved(); }
void ddob_list_obj(int32_t) {}
