// The start and end of the library's use (NdpOpen, NdpClose), the verbose
// level, the queries of version, program, cassettes and error index, and
// the exports kept for the interface that do nothing.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "nd_int.h"

namespace notedsp {

bool nd_any_watch_running();
void nd_abort_watches();
void nd_wait_done(std::chrono::milliseconds d);

}  // namespace notedsp

using namespace notedsp;

extern "C" {

VEQ_API int16_t NdpOpen(int32_t *handle, uint32_t window) {
  std::lock_guard lk(nd_line());
  nd_state &s = nd_st();
  const char *tmp = std::getenv("TMP");
  s.tmp = tmp ? tmp : "";
  nd_log("<Ndpopen> Inicio - > rc: %d, HWND: %u, Directorio temporal: %s", tmp ? 0 : 1, window, s.tmp.c_str());
  if (handle) *handle = 1;
  s.window = window;
  const std::string path = s.tmp + "\\cx80conf";
  nd_log("<Ndpopen> Fichero de Configuraci\xA2n a enviar a la DLL: %s", path.c_str());
  const nd_driver &d = nd_drv();
  if (!d.connect) {
    nd_log("<Ndpopen> CASHLINK no disponible");
    s.error_state = 99;
    return 103;
  }
  const int16_t rc = d.connect(path.c_str(), static_cast<uint16_t>(path.size()));
  if (rc != 0) return nd_treat("<Ndpopen> CX80Connect", rc);
  nd_log("<Ndpopen> CX80Connect OK");
  return 0;
}

VEQ_API int16_t NdpClose(void) {
  {
    std::lock_guard lk(nd_line());
    nd_log("<NdpClose> Inicio");
    const nd_driver &d = nd_drv();
    if (!d.disconnect) return 103;
    nd_session("<NdpClose>", 'L');
    d.close();
    const int16_t rc = d.disconnect();
    if (rc != 0) return nd_treat("<NdpClose> CX80Disconnect", rc);
  }
  if (nd_any_watch_running()) {
    nd_abort_watches();
    nd_wait_done(std::chrono::milliseconds(5000));
  }
  std::lock_guard lk(nd_line());
  nd_log("<NdpClose> Fin");
  nd_st().tmp.clear();
  return 0;
}

VEQ_API int16_t NdpCangeVerbose(int16_t number, int16_t level) {
  std::lock_guard lk(nd_line());
  nd_log("<NdpCangeVerbose> Inicio -> Nume: %d, Verbose: %d", number, level);
  nd_st().verbose = level;
  nd_log("<NdpCangeVerbose> Fin");
  return 0;
}

VEQ_API char *NdpGetVersion(char *text) {
  std::lock_guard lk(nd_line());
  nd_log("<NdpGetVersion> Inicio");
  if (!text) return text;
  text[0] = 0;
  const nd_driver &d = nd_drv();
  char release[16] = {};
  const int16_t rc = d.release ? d.release(release) : 1;
  release[sizeof release - 1] = 0;
  if (rc != 0) nd_treat("CX80Release", rc);
  else std::snprintf(text, 39, "NOTEDSP DLL release %.5s 2000/06/01", release);
  nd_log("<NdpGetVersion> Fin");
  return text;
}

VEQ_API int16_t NdpGetProgId(int16_t number, char *text) {
  std::lock_guard lk(nd_line());
  nd_log("<NdpGetProgId> Inicio : -> %d", number);
  if (text) text[0] = 0;
  const int16_t start = nd_session("<NdpGetProgId>", 'L');
  if (start != 0) return start;
  uint8_t units[11 * 46] = {};
  const nd_driver &d = nd_drv();
  int16_t result = 0;
  const int16_t rc = d.get_version(units);
  if (rc != 0) result = nd_treat("<NdpGetProgId> CX80GetVersion", rc);
  else if (text) {
    // The release text of the second unit (offset 46 + 25); four characters.
    const std::string id = nd_text(units + 71, 4);
    std::memcpy(text, id.c_str(), id.size() + 1);
  }
  const int16_t c = nd_close();
  if (c != 0) return nd_treat("<NdpGetProgId> CX80Close", c);
  return result;
}

VEQ_API int16_t NdpGetCassId(int32_t, char *t0, char *t1, char *t2, char *t3, char *t4, char *t5, char *t6) {
  std::lock_guard lk(nd_line());
  nd_log("<GetCassId> Inicio");
  char *texts[7] = {t0, t1, t2, t3, t4, t5, t6};
  for (char *t : texts)
    if (t) t[0] = 0;
  const int16_t start = nd_session("<GetCassId>", 'L');
  if (start != 0) return start;
  uint8_t table[8 * 16] = {};
  int16_t result = 0;
  const int16_t rc = nd_drv().cassettes_status(table);
  if (rc != 0) {
    result = nd_treat("<GetCassId> CX80GetCassettesStatus", rc);
  } else {
    for (int i = 0; i < 6; ++i) {
      const nd_cass c = nd_cass_at(table, i);
      nd_log("sStatus[%d].Cassette: %c , sCassettes[%d].Id: %s, sCassettes[%d].Enable: %c", i, c.letter ? c.letter : ' ',
             i, c.code.c_str(), i, c.enabled ? c.enabled : ' ');
      if (c.enabled != 'Y' || c.code.size() < 3 || !texts[i + 1]) continue;
      const std::string head = c.code.substr(0, 3);
      static const struct {
        const char *head, *tail;
      } kCodes[] = {{"ESK", "0000"}, {"ESL", "1111"}, {"ESM", "2222"}, {"ESN", "3333"}, {"EUC", "E000"},
                    {"EUD", "E111"}, {"EUE", "E222"}, {"EUG", "E333"}, {"EUH", "E444"}, {"EUI", "E555"},
                    {"EUJ", "E666"}};
      for (const auto &k : kCodes)
        if (head == k.head) std::snprintf(texts[i + 1], 6, "%d%s", i + 1, k.tail);
    }
  }
  const int16_t c = nd_close();
  if (c != 0) return nd_treat("<GetCassId> CX80Close", c);
  return result;
}

VEQ_API int16_t NdpGetRequestRc(int16_t number, uint16_t *index, uint16_t *v1, uint16_t *v2, uint16_t *v3,
                                uint16_t *v4, uint16_t *v5, uint16_t *v6) {
  std::lock_guard lk(nd_line());
  nd_state &s = nd_st();
  uint16_t *values[6] = {v1, v2, v3, v4, v5, v6};
  if (index) *index = s.error_state == 41 ? 0 : static_cast<uint16_t>(s.error_state + 89);
  nd_log("<NdpGetRequestRC> Inicio : %d", number);
  for (uint16_t *v : values)
    if (v) *v = 0;
  if (nd_session("<NdpGetRequestRC>", 'L') != 0) return 0;
  const nd_driver &d = nd_drv();
  if (s.error_state == 41) {
    uint8_t table[8 * 16] = {};
    const int16_t rc = d.cassettes_status(table);
    if (rc != 0) {
      nd_close();
      return nd_treat("<NdpGetRequestRC> CX80GetCassettesStatus", rc);
    }
    for (int i = 0; i < 6; ++i)
      if (values[i]) *values[i] = static_cast<uint16_t>(nd_cass_at(table, i).count) < 25 ? 130 : 0;
  } else {
    int16_t w[16] = {};
    const int16_t rc = d.photos(w);
    if (rc != 0) {
      nd_treat("<NdpGetRequestRC> CX80PhotosInputOutput", rc);
    } else {
      for (int i = 0; i < 6; ++i)
        if (values[i]) *values[i] = static_cast<uint16_t>(w[8 + i]);
    }
  }
  nd_log("<NdpGetRequestRC> Fin: %d", index ? *index : 0);
  const int16_t c = nd_close();
  if (c != 0) nd_treat("<NdpGetRequestRC> CX80Close", c);
  return 0;
}

VEQ_API int16_t NdpLiftsUp(void) { return 0; }
VEQ_API int16_t NdpLiftsDown(void) { return 0; }
VEQ_API int16_t NdpRetractNotes(void) { return 0; }
VEQ_API int16_t NdpResetDispenser(void) { return 0; }
VEQ_API int16_t NdpGetRejTrace(int32_t, char *text) {
  if (text) text[0] = 0;
  return 0;
}
VEQ_API int16_t NdpRejectNotes(int32_t, int16_t *n1, int16_t *n2, int16_t *n3, int16_t *n4, int16_t *n5,
                               int16_t *n6) {
  for (int16_t *n : {n1, n2, n3, n4, n5, n6})
    if (n) *n = 0;
  return 0;
}

}  // extern "C"
