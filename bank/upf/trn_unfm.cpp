// desformatea and desformatea_siguiente: take the host's reply apart by the
// receive part of a transaction's definition.
//
// The reference buffer holds "nr_of_segm" and, for i = 1..n, "len_rsp_<i>"
// (announced length), "type_rsp_<i>" ("RSP") and "response_<i>" (the
// text). The responses are joined into one reply, each compacted: a byte
// 0x1F with the byte after it becomes '*', and such '*' at the very end of
// a response are dropped (as is a 0x1F that ends it). The reply is split
// into application segments wherever its first `posiciones` characters
// (the header) occur again; desformatea reads the first segment,
// desformatea_siguiente each next one. Result items: one per field read
// (numbers in canonical form: the sign for signed fields, no leading
// zeros, the decimals unless they are all zero), "ultimo_mensaje" ("1" for
// the last segment), and in "retd" "ErrorMemoria" and "trace".
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "upf_int.h"

namespace veq::upf {
namespace {

constexpr const char *kUnfmStep = "DesformateaTransaccion";
constexpr std::size_t kUnfmTraceMax = 2038;
constexpr std::size_t kTraceMark = 2042;
constexpr std::size_t kSegmentsMax = 3999;

bool endMarker(unsigned char c) { return c == 0x03 || c == 0xFF || c == 0xFE; }

void addUnfmTrace(const std::string &value) {
  engine &e = eng();
  if (e.trace.size() + value.size() + 1 >= kUnfmTraceMax) {
    if (e.trace.size() < kTraceMark) e.trace += "....";
    return;
  }
  e.trace += value + ",";
}

void forget() {
  engine &e = eng();
  e.kept = false;
  e.mensajon.clear();
  e.segmentos.clear();
  e.siguiente = 0;
}

// A response compacted: 0x1F with its next byte becomes '*'; those '*' at
// the end, and a 0x1F without a next byte, go.
std::string compact(const std::string &raw) {
  std::string out;
  std::size_t produced = 0;  // '*' from pairs at the end of out
  for (std::size_t i = 0; i < raw.size();) {
    if (static_cast<unsigned char>(raw[i]) == 0x1F) {
      if (i + 1 < raw.size()) {
        upf_log(5, "Detectada una secuencia 0x1f. Se sustituye por un asterisco (%d)...\n", static_cast<int>(i));
        out += '*';
        ++produced;
      }
      i += 2;
      continue;
    }
    out += raw[i++];
    produced = 0;
  }
  out.resize(out.size() - produced);
  return out;
}

int refItem(const image_index &reference, const std::string &name, std::string &out) {
  if (reference.find(name, out) == 0) return 0;
  report("Desformatea", format(UPF_T("No se pudo tomar el parámetro '%s' del buffer de referencia"), name.c_str()));
  return 15;
}

// Splits the joined reply into application segments: 0 or 12.
int MarcaRespuestas() {
  engine &e = eng();
  e.segmentos.assign(1, 0);
  const std::size_t n = e.posiciones > 0 ? static_cast<std::size_t>(e.posiciones) : 0;
  if (n == 0) {  // without a header the reply cannot be split
    report("MarcaRespuestas", UPF_T("La respuesta contiene más segmentos de aplicación que el máximo"));
    return 12;
  }
  e.cabecera = e.mensajon.substr(0, n);
  for (std::size_t at = e.mensajon.find(e.cabecera, n); at != std::string::npos;
       at = e.mensajon.find(e.cabecera, at + n)) {
    if (e.segmentos.size() >= kSegmentsMax) {
      report("MarcaRespuestas", UPF_T("La respuesta contiene más segmentos de aplicación que el máximo"));
      return 12;
    }
    e.segmentos.push_back(at);
  }
  return 0;
}

std::string segment(std::size_t k) {  // k from 0
  const engine &e = eng();
  const std::size_t from = e.segmentos[k];
  const std::size_t to = k + 1 < e.segmentos.size() ? e.segmentos[k + 1] : e.mensajon.size();
  return e.mensajon.substr(from, to - from);
}

int storeLast(const char *result, bool last) {
  if (upf_pack_buffer(result, "ultimo_mensaje", last ? "1" : "0") == 0) return 0;
  report("Desformatea", format("Desbordamiento del buffer '%s' al escribir la variable 'ultimo_mensaje'", result));
  return 11;
}

int store(const char *result, const std::string &item, const std::string &value) {
  if (upf_pack_buffer(result, item.c_str(), value.c_str()) == 0) return 0;
  if (char *flag = upf_find_reply_item(0, "ErrorMemoria", nullptr)) std::memcpy(flag, "SI", 2);
  report(kUnfmStep, format("Desbordamiento del buffer '%s' al escribir la variable '%s'", result, item.c_str()));
  return 11;
}

}  // namespace

int DesformateaSigno(std::string &value, int signo) {
  std::string digits = value;
  char sign = signo ? '+' : 0;
  if (!digits.empty()) {
    char &last = digits.back();
    if (last == '{' || (last >= 'A' && last <= 'I')) {
      if (signo) sign = '+';
      last = last == '{' ? '0' : static_cast<char>('1' + (last - 'A'));
    } else if (last == '}' || (last >= 'J' && last <= 'R')) {
      if (signo) sign = '-';
      last = last == '}' ? '0' : static_cast<char>('1' + (last - 'J'));
    }
  }
  for (char c : digits) {
    if (std::isdigit(static_cast<unsigned char>(c))) continue;
    std::string bytes;
    for (unsigned char b : value) bytes += format(" x%X", b);
    upf_log(1, UPF_T("--> ERROR: Carácter %c no válido en cadena '%s'\n--> %s = %s\n"), c, value.c_str(),
            value.c_str(), bytes.c_str());
    return 1;
  }
  value = sign ? sign + digits : digits;
  return 0;
}

int UnformatCampo(std::string &value, int decimales, int signo) {
  if (value.empty()) return 0;
  if (DesformateaSigno(value, signo)) return 10;
  const char sign = signo ? value[0] : 0;
  const std::string digits = signo ? value.substr(1) : value;
  const std::size_t d = decimales > 0 ? static_cast<std::size_t>(decimales) : 0;
  std::string integer, decimal;
  if (d == 0) {
    integer = digits;
  } else if (digits.size() <= d) {  // fewer digits than decimals: leading zeros
    integer = "0";
    decimal = std::string(d - digits.size(), '0') + digits;
  } else {
    integer = digits.substr(0, digits.size() - d);
    decimal = digits.substr(digits.size() - d);
  }
  const std::size_t nz = integer.find_first_not_of('0');
  integer = nz == std::string::npos ? "0" : integer.substr(nz);
  const bool whole = decimal.find_first_not_of('0') == std::string::npos;
  const bool zero = whole && integer == "0";
  std::string out;
  if (sign) out += zero ? '+' : sign;
  out += integer;
  if (!whole) out += "." + decimal;
  value = out;
  return 0;
}

int DesformateaTransaccion(const char *name, const std::string &seg, const char *result, int brackets) {
  engine &e = eng();
  e.trace.clear();
  const Transaccion *tp = nullptr;
  if (!ExisteTransaccion(name, &tp)) return 14;
  const Transaccion &t = *tp;
  upf_pack_retd("ErrorMemoria", "NO");
  const bool idx = t.indexado || brackets;
  const bool old = t.separ_antiguo != 0;
  const long long size = static_cast<long long>(seg.size());
  auto byteAt = [&](long long p) -> int {  // 1-based; -1 outside
    return p >= 1 && p <= size ? static_cast<unsigned char>(seg[static_cast<std::size_t>(p - 1)]) : -1;
  };
  if (t.longitud_recepcion != -1 && size < t.longitud_recepcion) {
    report(kUnfmStep, format("Se esperaba un mensaje de longitud %d y era de longitud %d", t.longitud_recepcion,
                         static_cast<int>(size)));
    return 10;
  }
  long long pos = 1;
  int endSeen = -1;          // the marker byte that ended the previous block
  std::string last;          // the last value read
  const Cadena *chain = &t.recepcion;
  const Cadena *outer = nullptr;  // the chain of the open branch's head
  std::size_t bi = 0, headAt = 0;
  bool alternativeStart = false;
  for (;;) {
    if (bi >= chain->size()) {
      if (!outer) break;
      chain = outer;  // the branch closes: on after its head
      bi = headAt + 1;
      outer = nullptr;
      continue;
    }
    const Bloque &b = *(*chain)[bi];
    if (b.cabeza() && !alternativeStart) {
      if (outer) {
        report(kUnfmStep, UPF_T("No debería haber bifurcaciones de tipo anidadas"));
        return 12;
      }
      std::string v = last;
      upf_rtrim(v);
      if (v.empty()) v = last;
      std::size_t a = 0;
      for (; a < b.alternativas.size(); ++a) {
        upf_log(5, UPF_T("¿Es '%s' igual a '%s'?"), v.c_str(), b.alternativas[a].front()->etiqueta.c_str());
        if (ieq(b.alternativas[a].front()->etiqueta, v)) break;
      }
      if (a == b.alternativas.size()) {
        report(kUnfmStep, format("'%s' no es uno de los valores definidos para '%s'", v.c_str(), b.etiqueta.c_str()));
        return 10;
      }
      outer = chain;
      headAt = bi;
      chain = &b.alternativas[a];
      bi = 0;
      alternativeStart = true;
      continue;
    }
    alternativeStart = false;
    long long count = b.repeticiones;
    if (b.repeticiones == -2) {
      const std::string *v = valor(b.etiqueta);
      if (!v) {
        report(kUnfmStep, format(UPF_T("Repeticiones por campo: el campo '%s' de nº de repeticiones no se encuentra"),
                             b.etiqueta.c_str()));
        return 15;
      }
      count = std::atoll(v->c_str());
    }
    const bool open = b.repeticiones == -1, delimBlock = b.repeticiones == -3;
    const long long start = b.posicion == -1 ? pos : b.posicion;
    if (count != 0 && !b.campos.empty()) {
      bool done = false;
      for (long long j = 1; !done && (open || delimBlock || j <= count); ++j) {
        const int jj = static_cast<int>(j);
        if (b.cerosrompen) {
          const std::size_t from = static_cast<std::size_t>(pos - 1 < size ? pos - 1 : size);
          if (seg.find_first_not_of('0', from) == std::string::npos) {
            upf_log(5, "%s", UPF_T("Ya vienen todo ceros, así que rompemos bucle\n"));
            break;
          }
        }
        if (t.r_delimitada && old && pos > 1) {
          const int c = byteAt(pos - 1);
          if (c >= 0 && endMarker(static_cast<unsigned char>(c)) && c != endSeen) {
            endSeen = c;
            break;
          }
        }
        if (t.r_delimitada) {
          const int c = byteAt(pos);
          if (c >= 0 && endMarker(static_cast<unsigned char>(c)) && c != endSeen) {
            endSeen = c;
            ++pos;
            break;
          }
        }
        std::string item;
        for (const Campo &f : b.campos) {
          item = item_name(f, b, jj, idx);
          long long offset = pos;
          if (f.posicion != -1 && !f.delimitado())
            offset = b.repetido() ? (j - 1) * b.longitud + start + f.posicion - 1 : f.posicion;
          long long length = f.longitud, next = 0;
          if (f.delimitado()) {
            long long p = offset < 1 ? size + 1 : offset;
            for (; p <= size; ++p) {
              const auto c = static_cast<unsigned char>(seg[static_cast<std::size_t>(p - 1)]);
              if (c == 0x01 || c == 0x02 || (old && endMarker(c))) break;
            }
            if (p > size) {
              report(kUnfmStep, format(UPF_T("Transacción '%s': el campo '%s' (iteración %d) no tiene separador de campo"),
                                   t.nombre.c_str(), item.c_str(), jj));
              return 10;
            }
            length = p - offset;
            next = p + 1;
          } else {
            next = offset + length;
          }
          if (offset < 1) {
            report(kUnfmStep, format(UPF_T("Transacción '%s': el campo '%s' (iteración %d) se saldría de la transacción"),
                                 t.nombre.c_str(), item.c_str(), jj));
            return 6;
          }
          if (offset + length - 1 > size) {
            if (open) {
              done = true;
              break;
            }
            if (t.longitud_recepcion == -1 && offset <= size) {
              length = size - offset + 1;
              next = size + 1;
            } else if (t.longitud_recepcion == -1) {
              report(kUnfmStep, format(UPF_T("Transacción '%s': el campo '%s' (iteración %d) no se puede rellenar, ni siquiera en parte"),
                                   t.nombre.c_str(), item.c_str(), jj));
              return 6;
            } else {
              report(kUnfmStep, format(UPF_T("Transacción '%s': el campo '%s' (iteración %d) se saldría de la transacción"),
                                   t.nombre.c_str(), item.c_str(), jj));
              return 6;
            }
          }
          std::string value = seg.substr(static_cast<std::size_t>(offset - 1), static_cast<std::size_t>(length));
          if (value.find_first_not_of(' ') != std::string::npos) upf_rtrim(value);
          addUnfmTrace(value);
          if (f.tipo == 11) {
            if (static_cast<long long>(value.size()) > f.longitud) {
              upf_log(1, UPF_T("%s: El NUMERICO (%s) tiene un tamaño mayor que el definido en el DFT (%d)\n"), kUnfmStep,
                      item.c_str(), f.longitud);
              return 10;
            }
            if (UnformatCampo(value, f.decimales, f.signo)) {
              upf_log(1, "Error al desformatear campo NUMERICO %s con %d decimales\n", item.c_str(), f.decimales);
              return 10;
            }
          }
          e.valores.emplace_back(item, value);
          last = value;
          if (int rc = store(result, item, value)) return rc;
          pos = next;
        }
        if (!done && delimBlock) {
          const int c = byteAt(pos - 1);
          if (c != 0x02 && !(c >= 0 && endMarker(static_cast<unsigned char>(c)))) {
            report(kUnfmStep, format(UPF_T("Transacción '%s', campo '%s', iteración %d: no se encontró delimitador requerido de fin de iteración"),
                                 t.nombre.c_str(), item.c_str(), jj));
            return 10;
          }
        }
      }
    }
    ++bi;
  }
  if (t.r_delimitada) {
    const int lastByte = byteAt(size);
    if (lastByte != 0xFF && lastByte != 0xFE) {
      report(kUnfmStep, format(UPF_T("Transacción '%s': no se encontró separador requerido de fin de transacción"),
                           t.nombre.c_str()));
      return 10;
    }
    // The end byte: in the old layout it took the place of the marker
    // before pos, in the new one it lies at pos.
    const int c = byteAt(old ? pos - 1 : pos);
    if (int rc = store(result, t.r_campo_fin, c == 0xFF ? "+1" : "+0")) return rc;
    ++pos;
  }
  if (!e.trace.empty() && e.trace.back() == ',') e.trace.pop_back();
  upf_pack_retd("trace", e.trace.c_str());
  return 0;
}

int Desformatea(const char *name, const char *reference, const char *result, int brackets) {
  engine &e = eng();
  e.valores.clear();
  forget();
  e.transaccion = name ? name : "";
  if (e.pool.empty()) {
    report("Desformatea", UPF_T("No se ha llamado a 'cargadeftrn', o se llamó con error"));
    return 13;
  }
  e.trace.clear();
  const image_index ref(reference);
  std::string text;
  if (ref.find("nr_of_segm", text) != 0) {
    report("Desformatea", UPF_T("No se pudo tomar el parámetro 'nr_of_segm' del buffer de referencia"));
    return 15;
  }
  const long long n = std::atoll(text.c_str());
  upf_log(4, UPF_T("Des-segmentando. Número de segmentos: %lld\n"), n);
  long long announced = 0;
  for (long long i = 1; i <= n; ++i) {
    if (int rc = refItem(ref, "len_rsp_" + std::to_string(i), text)) return rc;
    announced += std::atoll(text.c_str());
    if (int rc = refItem(ref, "type_rsp_" + std::to_string(i), text)) return rc;
    if (text != "RSP") {
      report("Desformatea", format(UPF_T("El segmento %lldº no es del tipo RSP, sino del tipo '%s'"), i, text.c_str()));
      return 15;
    }
  }
  upf_log(4, UPF_T("Se reservan %lld bytes para el mensajón\n"), announced + 10);
  long long read = 0;
  for (long long i = 1; i <= n; ++i) {
    if (int rc = refItem(ref, "response_" + std::to_string(i), text)) {
      forget();
      return rc;
    }
    read += static_cast<long long>(text.size());
    if (read > announced) {
      forget();
      report("Desformatea", UPF_T("El conjunto de segmentos ocupa más de lo indicado por los campos 'len_rsp_n'"));
      return 10;
    }
    e.mensajon += compact(text);
    upf_log(4, "Segmento %lld: %d bytes, lo que hace %lld bytes\n", i, static_cast<int>(text.size()), read);
  }
  upf_log(4, UPF_T("Respuesta completa (mensajón):'%s'\n"), e.mensajon.c_str());
  if (int rc = MarcaRespuestas()) {
    forget();
    return rc;
  }
  if (int rc = DesformateaTransaccion(name, segment(0), result, brackets)) {
    forget();
    return rc;
  }
  if (int rc = storeLast(result, e.segmentos.size() < 2)) {
    forget();
    return rc;
  }
  e.kept = true;
  e.siguiente = 1;
  return 0;
}

int DesformateaSiguiente(const char *result, int brackets) {
  engine &e = eng();
  if (!e.kept) {
    report("desformatea_siguiente", UPF_T("No se ha llamado a DesformateaTransaccion, o se llamó con error"));
    return 13;
  }
  if (e.siguiente >= e.segmentos.size()) {
    forget();
    report("desformatea_siguiente", UPF_T("No hay más segmentos"));
    return 999;
  }
  const std::size_t k = e.siguiente;
  if (int rc = DesformateaTransaccion(e.transaccion.c_str(), segment(k), result, brackets)) return rc;
  if (int rc = storeLast(result, k + 1 == e.segmentos.size())) return rc;
  ++e.siguiente;
  return 0;
}

}  // namespace veq::upf

using namespace veq::upf;

namespace {

// The optional bracket flag: "0" or "1" (absent: "0"); null for anything else.
const char *bracketFlag(int argc, int at) {
  if (argc != at + 1) return "0";
  const char *f = upf_get_string(at);
  return f && (std::strcmp(f, "0") == 0 || std::strcmp(f, "1") == 0) ? f : nullptr;
}

}  // namespace

extern "C" {

int16_t desformatea(int argc, char **argv, int, char **) {
  const bool count = argc == 5 || argc == 6;
  const char *flag = count ? bracketFlag(argc, 5) : nullptr;
  const char *name = count ? upf_get_string(2) : nullptr;
  const char *result = count ? upf_get_string(4) : nullptr;
  if (!flag || !name || !result) {
    upf_log(1, "%s", UPF_T("Parámetros erróneos en llamada a Desformatea\n"));
    return 4;
  }
  return static_cast<int16_t>(Desformatea(name, argv[3], result, flag[0] == '1'));
}

int16_t desformatea_siguiente(int argc, char **, int, char **) {
  const bool count = argc == 3 || argc == 4;
  const char *flag = count ? bracketFlag(argc, 3) : nullptr;
  const char *result = count ? upf_get_string(2) : nullptr;
  if (!flag || !result) {
    upf_log(1, "%s", UPF_T("Parámetros erróneos en llamada a Desformatea_siguiente\n"));
    return 4;
  }
  return static_cast<int16_t>(DesformateaSiguiente(result, flag[0] == '1'));
}

}  // extern "C"
