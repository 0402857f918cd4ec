// Error objects, the end of the process on a fatal error, and the texts of
// the host session interface's codes.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sa_int.h"
#include "veq/trace32.h"

using namespace scappc;

namespace {

struct coded {
  uint16_t code;  // the two bytes as the host session interface compares them
  const char *text;
};

const coded kTexts[] = {
    {0x0000, "APPC: 0000 OK"},
    {0x0100, "APPC: 0001 PARAMETER_CHECK"},
    {0x0200, "APPC: 0002 STATE_CHECK"},
    {0x0300, "APPC: 0003 ALLOCATION_ERROR"},
    {0x0500, "APPC: 0005 DEALLOC_ABEND"},
    {0x0600, "APPC: 0006 DEALLOC_ABEND_PROG"},
    {0x0700, "APPC: 0007 DEALLOC_ABEND_SVC"},
    {0x0800, "APPC: 0008 DEALLOC_ABEND_TIMER"},
    {0x0900, "APPC: 0009 DEALLOC_NORMAL"},
    {0x0C00, "APPC: 000C PROG_ERROR_NO_TRUNC"},
    {0x0D00, "APPC: 000D PROG_ERROR_TRUNC"},
    {0x0E00, "APPC: 000E PROG_ERROR_PURGING"},
    {0x0F00, "APPC: 000F CONV_FAILURE_RETRY"},
    {0x1000, "APPC: 0010 CONV_FAILURE_NO_RETRY"},
    {0x1100, "APPC: 0011 SVC_ERROR_NO_TRUNC"},
    {0x1200, "APPC: 0012 SVC_ERROR_TRUNC"},
    {0x1300, "APPC: 0013 SVC_ERROR_PURGING"},
    {0x1400, "APPC: 0014 UNSUCCESSFUL"},
    {0x1700, "APPC: 0017 CNOS_LOCAL_RACE_REJECT"},
    {0x1800, "APPC: 0018 CNOS_PARTNER_LU_REJECT"},
    {0x1900, "APPC: 0019 CONVERSATION_TYPE_MIXED"},
    {0x2100, "APPC: 0021 CANCELLED"},
    {0x2200, "APPC: 0022 PENDING_DELETE"},
    {0x02F0, "APPC: F002 TP_BUSY"},
    {0x03F0, "APPC: F003 COMM_SUBSYSTEM_ABENDED"},
    {0x04F0, "APPC: F004 COMM_SUBSYSTEM_NOT_LOADED"},
    {0x08F0, "APPC: F008 INVALID_VERB_SEGMENT"},
    {0x10F0, "APPC: F010 DISPLAY_INFO_EXCEEDS_SEG"},
    {0x11F0, "APPC: F011 UNEXPECTED_DOS_ERROR"},
    {0x14F0, "APPC: F014 INVALID_CONFIG_FILE"},
    {0x15F0, "APPC: F015 STACK_TOO_SMALL"},
    {0x20F0, "APPC: F020 INVALID_KEY"},
    {0x21F0, "APPC: F021 X25_ERROR"},
    {0xFFFF, "APPC: FFFF INVALID_VERB"},
    {0x3100, "APPC: 0031 OUTPUT_DEVICE_FULL"},
    {0x3200, "APPC: 0032 CONFIG_FILE_ERROR"},
    {0x22F0, "APPC: F022 DUMP_STORAGE_ERROR"},
    {0x5100, "SC: NO DATA"},
    {0x5200, "SC: READY"},
    {0x5300, "SC: NOT READY"},
    {0x5400, "SC: END REQUESTED"},
    {0x5E00, "SC: BAD LUNAME"},
    {0x5F00, "SC: BAD HOST APPLICATION NAME"},
    {0x6200, "SC: OS2 ERROR"},
    {0x6300, "SC: TIMEOUT"},
    {0x6400, "SC: NO OUTPUT"},
    {0x7700, "SC: SESSION CLOSED"},
    {0x7D00, "SC: ILLEGAL DESCRIPTOR/HANDLE"},
    {0x7E00, "SC: BAD STATE"},
};
static_assert(sizeof kTexts / sizeof kTexts[0] == 49);

void copy_cut(char *dst, const char *src) { std::snprintf(dst, sa_error_text, "%s", src ? src : ""); }

}  // namespace

namespace scappc {
void buffer_error(const std::string &text) {
  std::string t = text.substr(0, sa_error_text - 1);
  char ptext[40] = {}, stext[40] = {};
  SC_ERR_MESS(0, 0, ptext, stext);
  SA_TRACE(1, "NEW {ERROR %s %04x:%08lx '%s'}", ptext, 0, 0ul, t.c_str());
}
}  // namespace scappc

SA_API void SC_ERR_MESS(uint16_t primary, uint32_t, char *ptext, char *stext) {
  if (stext) stext[0] = 0;
  if (!ptext) return;
  const char *t = "Unknown";
  for (const auto &r : kTexts)
    if (r.code == primary) {
      t = r.text;
      break;
    }
  std::snprintf(ptext, 40, "%s", t);
}

SA_API uint32_t ERROR_new(uint16_t primary, uint32_t secondary, const char *text) {
  const uint32_t h = HANDLE_new(sizeof(error_obj), SA_ERROR);
  auto *e = SA_OBJ(error_obj, h, SA_ERROR);
  e->prim = primary;
  e->sec = secondary;
  copy_cut(e->text, text);
  char p[40] = {}, s[40] = {};
  SC_ERR_MESS(primary, secondary, p, s);
  copy_cut(e->primtxt, p);
  SA_TRACE(1, "NEW %s", describe(h).c_str());
  return h;
}

SA_API uint16_t ERROR_primrc(uint32_t error) { return SA_OBJ(error_obj, error, SA_ERROR)->prim; }
SA_API uint32_t ERROR_secrc(uint32_t error) { return SA_OBJ(error_obj, error, SA_ERROR)->sec; }
SA_API const char *ERROR_text(uint32_t error) { return SA_OBJ(error_obj, error, SA_ERROR)->text; }
SA_API const char *ERROR_primtxt(uint32_t error) { return SA_OBJ(error_obj, error, SA_ERROR)->primtxt; }
SA_API void ERROR_setPrimrc(uint32_t error, uint16_t primary) { SA_OBJ(error_obj, error, SA_ERROR)->prim = primary; }

SA_API void ERROR_fatal(const char *text) {
  const char *who = TRC_getpid();
  TRC_printf("FATAL ERROR in %s: %s\n", who ? who : "", text ? text : "");
  // The process ends: its standard error says why too.
  std::fprintf(stderr, "FATAL ERROR in %s: %s\n", who ? who : "", text ? text : "");
  std::fflush(nullptr);
  std::exit(1);
}
