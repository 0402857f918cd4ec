// Forwarders of the operating-system layer's context exports.
#include "veq/bind.h"
#include "veq/bind_osd.h"

extern "C" {

const char *osd_veqappl(void) { return osdveqappl(comGetDllHandle()); }
const char *osd_veqroot(void) { return osdveqroot(comGetDllHandle()); }
const char *osd_tmpdir(void) { return osdtmpdir(comGetDllHandle()); }
const char *osd_usrdir(void) { return osdusrdir(comGetDllHandle()); }
const char *osd_dbdir(void) { return osddbdir(comGetDllHandle()); }
char *osd_objbase(char *buf, int n) { return osdobjbase(comGetDllHandle(), buf, n); }
char *osd_sysbase(char *buf, int n) { return osdsysbase(comGetDllHandle(), buf, n); }
char *osd_tnsfile(char *buf, int n) { return osdtnsfile(comGetDllHandle(), buf, n); }
char *osd_radaze(char *buf, int n) { return osdradaze(comGetDllHandle(), buf, n); }
char *osd_tmpfile(char *buf, int n, const char *pattern) {
  return osdtmpfile(comGetDllHandle(), buf, n, pattern);
}
char *osd_usrfile(char *buf, int n, const char *pattern) {
  return osdusrfile(comGetDllHandle(), buf, n, pattern);
}

}  // extern "C"
