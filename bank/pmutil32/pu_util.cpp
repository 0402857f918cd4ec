// SelectAll, the system window colour, MLELongMax, SetColor and
// PUSHDefault; and the library's start and end.
#include <atomic>
#include <cstdint>

#include "pu_int.h"
#include "veq/dllkit.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/pm_gpi.h"
#include "veq/pmutil32.h"

namespace pmutil32 {

namespace {

// Set when this process changed the system window colour.
std::atomic<bool> g_colour_changed{false};

bool byte_value(int32_t v) { return v >= 0 && v <= 255; }

struct sibling_walk {
  PM_HWND keep;
};

// Takes the default state from the other push buttons of the parent.
int drop_default(PM_HWND child, void *user) {
  const auto *w = static_cast<const sibling_walk *>(user);
  if (child != w->keep && pm_ctlClassNumber(child) == WCN_BUTTON) {
    const uint32_t style = pm_queryWindowStyle(child);
    if ((style & BS_PRIMARYSTYLES) == BS_PUSHBUTTON && (style & BS_DEFAULT)) pm_postMsg(child, BM_SETDEFAULT, 0, 0);
  }
  return 1;
}

}  // namespace

}  // namespace pmutil32

int dll_init(void) {
  dll_set_tag("PMUTIL32");
  dll_set_log_per_user(false);
  dll_log(4, "PMUTIL32", "Procedimiento de inicializaci\xA2n...\n");
  pmutil32::g_colour_changed = false;
  return 0;
}

void dll_term(void) {
  dll_log(1, "PMUTIL32", "Procedimiento de terminaci\xA2n...\n");
  pmutil32::banners_stop_all();
  if (pmutil32::g_colour_changed.exchange(false)) {
    dll_log(4, "PMUTIL32", "Restableciendo el color de fondo con WinSetSysColors()...\n");
    pm_setSysColors(PM_HWND_DESKTOP, LCOL_RESET | LCOL_PURECOLOR, LCOLF_INDRGB, 0, 0, nullptr);
  }
}

extern "C" VEQ_API int32_t SelectAll(void) {
  dll_trace trace("SelectAll");
  const PM_HWND h = pm_queryFocus();
  dll_log(1, "SelectAll", "h=%lu\n", static_cast<unsigned long>(h));
  if (h == 0) return 1;
  return pm_postMsg(h, EM_SETSEL, (0u & 0xFFFF) | (999u << 16), 0) ? 0 : 1;
}

extern "C" VEQ_API int32_t SetBackgroundColor(int32_t red, int32_t green, int32_t blue) {
  dll_trace trace("SetBackgroundColor");
  dll_log(4, "SetBackgroundColor", "Entrando en WinSetSysColors con los colores(%d,%d,%d)...\n", red, green, blue);
  int ok = 0;
  if (pmutil32::byte_value(red) && pmutil32::byte_value(green) && pmutil32::byte_value(blue)) {
    const int32_t table[2] = {SYSCLR_WINDOW, red * 65536 + green * 256 + blue};
    ok = pm_setSysColors(PM_HWND_DESKTOP, LCOL_RESET | LCOL_PURECOLOR, LCOLF_INDRGB, 0, 2, table);
  }
  dll_log(4, "SetBackgroundColor", "WinSetSysColors(), Success=%d\n", ok);
  if (ok) pmutil32::g_colour_changed = true;
  return ok ? 0 : 1;
}

extern "C" VEQ_API int32_t ResetBackgroundColor(void) {
  dll_trace trace("ResetBackgroundColor");
  dll_log(4, "ResetBackgroundColor", "Restableciendo el color de fondo con WinSetSysColors()...\n");
  const int ok = pm_setSysColors(PM_HWND_DESKTOP, LCOL_RESET | LCOL_PURECOLOR, LCOLF_INDRGB, 0, 0, nullptr);
  if (ok) pmutil32::g_colour_changed = false;
  return ok ? 0 : 1;
}

extern "C" VEQ_API int32_t MLELongMax(int32_t window, int16_t length) {
  dll_trace trace("MLELongMax");
  dll_log(5, "MLELongMax", "Par\xA0metros de llamada: Longitud: %d, Handle: %lu\n", length,
          static_cast<unsigned long>(static_cast<uint32_t>(window)));
  dll_log(4, "MLELongMax", "Estableciendo el tama\xA4o del texto en el MLE con WinPostMsg()...\n");
  const PM_MP limit = static_cast<PM_MP>(static_cast<intptr_t>(length));
  return pm_postMsg(static_cast<PM_HWND>(window), MLM_SETTEXTLIMIT, limit, 0) ? 0 : 1;
}

extern "C" VEQ_API int32_t SetColor(int32_t window, int32_t param, int32_t red, int32_t green, int32_t blue) {
  dll_trace trace("SetColor");
  dll_log(5, "SetColor", "Par\xA0metros de llamada:Handle: %lu, Forback: %d, Rojo: %d, Verde: %d, Azul: %d\n",
          static_cast<unsigned long>(static_cast<uint32_t>(window)), param, red, green, blue);
  if (!pmutil32::byte_value(red) || !pmutil32::byte_value(green) || !pmutil32::byte_value(blue) || param < 0)
    return 1;
  const uint8_t colour[3] = {static_cast<uint8_t>(blue), static_cast<uint8_t>(green), static_cast<uint8_t>(red)};
  return pm_setPresParam(static_cast<PM_HWND>(window), static_cast<uint32_t>(param), sizeof colour, colour) ? 0 : 1;
}

extern "C" VEQ_API int32_t PUSHDefault(int32_t button) {
  dll_trace trace("PUSHDefault");
  const auto hwnd = static_cast<PM_HWND>(button);
  dll_log(5, "PUSHDefault", "Par\xA0metros de llamada: Handle: %lu\n", static_cast<unsigned long>(hwnd));
  const PM_HWND parent = pm_queryWindow(hwnd, QW_PARENT);
  dll_log(4, "PUSHDefault", "Handle Push Button: %lu (%lx); Ventana padre %lu (%lx)\n",
          static_cast<unsigned long>(hwnd), static_cast<unsigned long>(hwnd), static_cast<unsigned long>(parent),
          static_cast<unsigned long>(parent));
  if (parent == 0 || parent == PM_HWND_DESKTOP || parent == PM_HWND_OBJECT) return 1;
  dll_log(4, "PUSHDefault", "Estableciendo el bot\xA2n por defecto con WinPostMsg()...\n");
  if (!pm_postMsg(hwnd, BM_SETDEFAULT, 1, 0)) return 1;
  pmutil32::sibling_walk walk{hwnd};
  const int r = pm_enumChildren(parent, pmutil32::drop_default, &walk);
  dll_log(2, "PUSHDefault", "Resultado WinSetWindowULong: %lu\n", static_cast<unsigned long>(r));
  return 0;
}
