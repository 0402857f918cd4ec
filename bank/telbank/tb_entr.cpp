// ProcesaCuentas, the account-list entry: the weights text, the sort into
// display order and the loop over the records; and the library's start and
// end.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tb_int.h"
#include "veq/buffile.h"
#include "veq/dllkit.h"

namespace telbank {

namespace {

constexpr std::size_t kWorkMax = 48;  // the record work buffer, separator included

call_state g_call;

// Display order of the product types; every other code comes after them.
constexpr const char *kOrder[] = {"VS", "CR", "AH", "IP", "EX", "TC", "PR", "VA", "FP", "FI", "SE"};
constexpr int kUnlisted = 11;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One record of the list as the sort sees it: its bytes and its rank.
struct sort_key {
  std::string bytes;
  int rank;
};

int rank_of(const std::string &r) {
  const std::string type = cut(r, 12, 2);
  for (int i = 0; i < kUnlisted; ++i)
    if (type == kOrder[i]) return i;
  return kUnlisted;
}

// Unsigned byte comparison of positions pos to pos + n - 1; a record that
// ends earlier reads zero bytes there.
int compare_at(const std::string &a, const std::string &b, std::size_t pos, std::size_t n) {
  for (std::size_t i = pos; i < pos + n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

bool before(const sort_key &a, const sort_key &b) {
  if (a.rank != b.rank) return a.rank < b.rank;
  if (a.rank == kUnlisted)
    if (const int c = compare_at(a.bytes, b.bytes, 12, 2)) return c < 0;
  if (const int c = compare_at(a.bytes, b.bytes, 5, 4)) return c < 0;
  return compare_at(a.bytes, b.bytes, 14, 14) < 0;
}

// Saves the output buffers before every return. A call that formatted
// every record but could not save them answers 104: the calling program
// would otherwise read the files of an earlier call as this one's.
int saved(int rc) {
  const int save = BufOpSave();
  if (save != 0 && rc == 0) {
    dll_log(1, "ProcesaCuentas", "No se han podido grabar los buffers de salida (%d)\n", save);
    return 104;
  }
  return rc;
}

}  // namespace

call_state &state() { return g_call; }

std::string cut(const std::string &s, std::size_t pos, std::size_t n) {
  return pos < s.size() ? s.substr(pos, n) : std::string();
}

std::string group_weights(int group) {
  if (group < 0 || group >= weight_groups || !g_call.weights[group]) return {};
  const char *w = g_call.weights[group];
  std::size_t n = 0;
  while (n < weight_digits && is_digit(w[n])) ++n;
  return n == weight_digits ? std::string(w, n) : std::string();
}

int FormateaPesos(char *pesos) {
  dll_trace trace("FormateaPesos");
  g_call.weights.fill(nullptr);
  if (!pesos) return 0;
  dll_log(5, "FormateaPesos", "Pesos: %s\n", pesos);
  char *p = pesos;
  while (*p) {
    // A line needs its two group digits; a shorter line, or one that
    // begins otherwise, names no group.
    const char c1 = p[1];
    const int group = 10 * (p[0] - '0') + (c1 - '0');
    if (!is_digit(p[0]) || !is_digit(c1) || group > 13) {
      dll_log(1, "FormateaPesos", "Recibido peso %d no v\xA0lido\n", group);
      return 1;
    }
    char *rest = p + 2;
    char *end = std::strchr(rest, '\n');
    if (end) *end = '\0';
    g_call.weights[group] = rest;
    dll_log(5, "FormateaPesos", "pesos[%d]=%s\n", group, rest);
    p = end ? end + 1 : rest + std::strlen(rest);
  }
  return 0;
}

int ordena_cuentas(char *cuentas, unsigned ancho) {
  dll_trace trace("ordena_cuentas");
  if (ancho == 0) {
    dll_log(1, "ordena_cuentas", "ordena_cuentas: Se ha recibido un ancho de campo de \xAD\xAD\xAD\xAD\xAD 0 CARACTERES !!!!!!\n");
    return 1;
  }
  const std::size_t len = std::strlen(cuentas);
  if (len % ancho) {
    dll_log(1, "ordena_cuentas",
            "ordena_cuentas: Longitud de la cadena recibida es %zu, no m\xA3ltiplo de %u caracteres\n", len, ancho);
    return 1;
  }
  dll_log(5, "ordena_cuentas", "Las cuentas antes:\n%s\n", cuentas);
  std::vector<sort_key> keys;
  keys.reserve(len / ancho);
  for (std::size_t off = 0; off < len; off += ancho) {
    std::string r(cuentas + off, ancho);
    const int rank = rank_of(r);
    keys.push_back({std::move(r), rank});
  }
  std::sort(keys.begin(), keys.end(), before);
  for (std::size_t i = 0; i < keys.size(); ++i) std::memcpy(cuentas + i * ancho, keys[i].bytes.data(), ancho);
  dll_log(5, "ordena_cuentas", "Las cuentas despu\x82s:\n%s\n", cuentas);
  return 0;
}

}  // namespace telbank

using namespace telbank;

int dll_init(void) {
  dll_set_tag("TELBANK");
  dll_set_log_per_user(false);
  dll_log(4, "dll_init", "Empezamos...\n");
  return 0;
}

void dll_term(void) {
  BufOpTerminate();
  dll_log(1, "dll_term", "Terminamos...\n");
}

extern "C" VEQ_API int32_t ProcesaCuentas(char *cuentas, uint32_t ancho, char *pesos, const char *tarjetas,
                                          const char *fondos, int32_t detalles) {
  dll_trace trace("ProcesaCuentas");
  BufOpClear(0);
  char refs[] = "CUENTAS@SALDOS@";
  int loaded = 0;
  BufOpLoad(refs, &loaded);  // a missing file shows as a record not found

  call_state &s = state();
  s = call_state{};
  const std::size_t len = cuentas ? std::strlen(cuentas) : 0;
  if (dll_verbose() >= 5) {
    dll_log(5, "ProcesaCuentas", "Par\xA0metros recibidos:\n");
    dll_log(5, "ProcesaCuentas", "   Cuentas: %s\n", cuentas ? cuentas : "(null)");
    dll_log(5, "ProcesaCuentas", "   Ancho: %u, len cuentas: %zu\n", ancho, len);
    dll_log(5, "ProcesaCuentas", "   Pesos: %s\n", pesos ? pesos : "(null)");
    dll_log(5, "ProcesaCuentas", "   Detalles: %d. Sal. Acr: %s, Sal. Deu: %s, Divisa: %s\n", detalles,
            detalles & telbank_credit ? "SI" : "NO", detalles & telbank_debit ? "SI" : "NO",
            detalles & telbank_currency ? "SI" : "NO");
  }
  // The work buffer holds 48 characters: a wider record is refused, as is
  // a width of 0 before the length is divided by it.
  if (!cuentas || !pesos || ancho == 0 || ancho > kWorkMax || len % ancho) {
    dll_log(1, "ProcesaCuentas", "Par\xA0metros inv\xA0lidos: \n");
    dll_log(1, "ProcesaCuentas", "   Cuentas: %s\n", cuentas ? cuentas : "(null)");
    dll_log(1, "ProcesaCuentas", "   Ancho: %u, len cuentas: %zu\n", ancho, len);
    dll_log(1, "ProcesaCuentas", "   Pesos: %s\n", pesos ? pesos : "(null)");
    return saved(100);
  }
  if (FormateaPesos(pesos) != 0) {
    dll_log(1, "ProcesaCuentas", "Formato no v\xA0lido al especificar pesos\n");
    return saved(101);
  }
  if (ordena_cuentas(cuentas, ancho) != 0) {
    dll_log(1, "ProcesaCuentas", "Formato de cuentas inv\xA0lido\n");
    return saved(102);
  }
  // The card-type and fund-type lists: no result depends on them.
  (void)tarjetas;
  (void)fondos;
  dll_log(5, "ProcesaCuentas", "** Par\xA0metros bucle: ancho %u, longitud m\xA0xima %zu **\n", ancho, len);
  std::size_t off = 0;
  for (; off < len; off += ancho) {
    // The record without its separator, as a string: it ends at a zero
    // byte inside it.
    std::string record(cuentas + off, ancho - 1);
    record.resize(std::strlen(record.c_str()));
    dll_log(5, "ProcesaCuentas", "****** Cuenta a procesar: %s\n", record.c_str());
    if (FormateaCuentas(record, detalles) != 0) {
      dll_log(1, "ProcesaCuentas", "Error al formatear cuentas\n");
      return saved(103);
    }
  }
  dll_log(5, "ProcesaCuentas", "** Saliendo del bucle, \xA1ndice %zu **\n", off / ancho);
  return saved(0);
}
