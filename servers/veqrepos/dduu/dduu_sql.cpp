// The SQL link, the metadata load, the object cache and a session's locks in
// their least forms: the link opens nothing and sends nothing (the
// dictionary stays not open, as after a failed open), so there is no
// metadata to load, no cached object to flush and no lock, browse list or
// list id for a session end to release.
#include "dd.h"

int ddsql_open() { return 1; }

void ddsql_close() {}

void ddsql_commit() {}

bool ddsql_tables_present() { return false; }

void ddty_init() { dd_ctx().meta_loaded = true; }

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
