// The object cache and a session's object locks in their least forms: no
// objects are held in memory yet, so there is no cached object to flush and
// no lock, browse list or list id for a session end to release.
#include "dd.h"

void ddob_free() { dd_ctx().cache_count = 0; }

void ddob_flush() {
  dd_context &c = dd_ctx();
  c.cache_count = 0;
  ++c.cache_flushes;
}

void ddse_release_locks(ddse_rec &s) {
  s.locked = nullptr;
  s.ol_time = 0;
  s.browse = nullptr;
  s.list_ids = nullptr;
}
