// formatea: lays the items of a data buffer out as the host message of a
// transaction, by the send part of its definition. Fixed fields go to their
// positions in a message of blanks; delimited fields and marker bytes go to
// the current position; the message ends after the last position written
// (or the end-of-transaction byte). The message never grows past the send
// length of the definition.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "upf_int.h"

namespace veq::upf {
namespace {

constexpr const char *kStep = "Transaccion";
constexpr std::size_t kTraceMax = 2038;

bool isMarker(unsigned char c) { return c == 0x01 || c == 0x02 || c == 0x03 || c == 0xFF || c == 0xFE; }

void addTrace(const std::string &value) {
  engine &e = eng();
  if (e.trace_full) return;
  std::string v = value;
  upf_rtrim(v);
  if (e.trace.size() + v.size() + 1 >= kTraceMax) {
    e.trace += "...";
    e.trace_full = true;
    return;
  }
  e.trace += v + ",";
}

// The message being built: positions are 1-based; bytes not yet written
// are blanks.
class Message {
 public:
  Message(const Transaccion &t) : t_(t) {}
  // Writes bytes at a position; false when they would pass the send length.
  bool put(long long at, const std::string &bytes) {
    if (at < 1 || at + static_cast<long long>(bytes.size()) - 1 > t_.longitud_envio) return false;
    const std::size_t end = static_cast<std::size_t>(at - 1) + bytes.size();
    if (text_.size() < end) text_.resize(end, ' ');
    text_.replace(static_cast<std::size_t>(at - 1), bytes.size(), bytes);
    return true;
  }
  // A marker at `at`; in the old layout it replaces a marker just before
  // it. The position after the marker, or 0 when it does not fit.
  long long mark(long long at, unsigned char byte) {
    if (t_.separ_antiguo && at > 1 && static_cast<std::size_t>(at - 1) <= text_.size() &&
        isMarker(static_cast<unsigned char>(text_[static_cast<std::size_t>(at - 2)]))) {
      text_[static_cast<std::size_t>(at - 2)] = static_cast<char>(byte);
      return at;
    }
    return put(at, std::string(1, static_cast<char>(byte))) ? at + 1 : 0;
  }
  // The message up to the character before pos.
  std::string cut(long long pos) const {
    std::string out = text_;
    out.resize(static_cast<std::size_t>(pos > 1 ? pos - 1 : 0), ' ');
    return out;
  }

 private:
  const Transaccion &t_;
  std::string text_;
};

int outside(const Transaccion &t, const std::string &item, int j) {
  report(kStep, format(UPF_T("Transacción '%s': el campo '%s' (iteración %d) se saldría de la transacción"),
                       t.nombre.c_str(), item.c_str(), j));
  return 6;
}

}  // namespace

void FormateaSigno(std::string &digits, char sign) {
  if (digits.empty()) return;
  char &last = digits.back();
  if (last < '0' || last > '9') return;
  const int d = last - '0';
  if (sign == '-') last = d == 0 ? '}' : static_cast<char>('J' + d - 1);
  else last = d == 0 ? '{' : static_cast<char>('A' + d - 1);
}

int TrataCampo(std::string &value, int longitud, int decimales, int signo, int tipo) {
  if (tipo != 11) {
    if (!value.empty() && (value[0] == '+' || value[0] == '-')) {
      value.erase(0, 1);
      upf_pad_zeros(value, longitud);
    } else {
      upf_pad_right(value, longitud);
    }
    return 0;
  }
  if (!signo && !value.empty() && value[0] == '-') {
    upf_log(1, UPF_T("--> ERROR: Se ha recibido un valor negativo (%s) cuando no se esperaba signo según el DFT\n"),
            value.c_str());
    return 10;
  }
  char sign = '+';
  std::string rest = value;
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
    sign = rest[0];
    rest.erase(0, 1);
  }
  const std::size_t point = rest.find('.');
  bool ok = rest.find('.', point == std::string::npos ? rest.size() : point + 1) == std::string::npos;
  for (char c : rest) ok = ok && (c == '.' || std::isdigit(static_cast<unsigned char>(c)));
  if (!ok) {
    upf_log(1, UPF_T("--> ERROR: Se ha recibido un campo NUMERICO ilegal: '%s'\n"), value.c_str());
    return 10;
  }
  const std::string integer = rest.substr(0, point);
  std::string decimal = point == std::string::npos ? std::string() : rest.substr(point + 1);
  const long maxInt = static_cast<long>(longitud) - decimales;
  if (static_cast<long>(integer.size()) > maxInt || static_cast<long>(decimal.size()) > decimales) {
    upf_log(1, UPF_T("--> ERROR al tratar campo numérico %s\n"), value.c_str());
    if (static_cast<long>(integer.size()) > maxInt) upf_log(1, "--> Recibidos %d enteros\n", static_cast<int>(integer.size()));
    else upf_log(1, "--> Recibidos %d decimales\n", static_cast<int>(decimal.size()));
    upf_log(1, UPF_T("--> Máxima longitud (según DFT) son %ld enteros y %d decimales\n"), maxInt, decimales);
    return 10;
  }
  if (!integer.empty() || !decimal.empty()) upf_pad_decimals(decimal, decimales);
  value = integer + decimal;
  if (signo) {
    if (value.empty()) value = "0";  // an empty signed value is zero with its sign
    FormateaSigno(value, sign);
  }
  return 0;
}

int FormateaTransaccion(const char *name, const char *data, const char *result, int brackets) {
  engine &e = eng();
  e.trace.clear();
  e.trace_full = false;
  e.valores.clear();
  const Transaccion *tp = nullptr;
  if (!ExisteTransaccion(name, &tp)) return 14;
  const Transaccion &t = *tp;
  const bool old = t.separ_antiguo != 0;
  const bool idx = t.indexado || brackets;
  upf_log(5, "%s", idx ? UPF_T("Indexación con corchetes.\n") : UPF_T("Indexación con subrayados.\n"));
  Message msg(t);
  const image_index items(data);
  long long pos = 1;
  for (const auto &bp : t.envio) {
    const Bloque &b = *bp;
    if (b.campos.empty()) continue;
    long long count = b.repeticiones;
    if (b.repeticiones == -2) {
      const std::string *v = valor(b.etiqueta);
      if (!v) {
        report(kStep, format(UPF_T("Transacción '%s': No se encontró el campo '%s' de número de repeticiones"),
                             t.nombre.c_str(), b.etiqueta.c_str()));
        return 15;
      }
      upf_log(4, "Repitiendo %s=%s veces\n", b.etiqueta.c_str(), v->c_str());
      count = std::atoll(v->c_str());
    }
    const bool delimBlock = b.repeticiones == -3;
    const long long start = b.posicion == -1 ? pos : b.posicion;
    bool ended = false;
    for (long long j = 1; !ended && (delimBlock || j <= count); ++j) {
      const int jj = static_cast<int>(j);
      for (std::size_t fi = 0; fi < b.campos.size(); ++fi) {
        const Campo &f = b.campos[fi];
        const std::string item = item_name(f, b, jj, idx);
        long long offset = pos;
        if (f.posicion != -1 && !f.delimitado())
          offset = b.repetido() ? (j - 1) * b.longitud + start + f.posicion - 1 : f.posicion;
        upf_log(4, "Buscando campo '%s'...\n", item.c_str());
        std::string value;
        const int got = items.find(item, value);
        const int rc = got == 0 ? 0 : got == 95 ? 1 : 2;
        upf_log(4, "Valor rc '%d'...\n", rc);
        if (rc != 0) {
          if (fi == 0 && delimBlock) {
            upf_log(4, "Se acabaron las repeticiones (en modo DELIM)\n");
            const long long after = msg.mark(offset, 0x03);
            if (!after) return outside(t, item, jj);
            pos = after;
            ended = true;
            break;
          }
          report(kStep, format(UPF_T("Transacción '%s': no se encontró el campo requerido '%s', rc:%d"),
                               t.nombre.c_str(), item.c_str(), rc));
          return 15;
        }
        upf_log(4, UPF_T("Contenido de '%s' antes de tratamiento: '%s'\n"), item.c_str(), value.c_str());
        if (TrataCampo(value, f.longitud, f.decimales, f.signo, f.tipo)) return 10;
        if (f.tipo == 11 && f.posicion != -3) upf_pad_zeros(value, f.longitud);
        upf_log(4, UPF_T("Contenido de '%s' después de tratamiento: '%s'\n"), item.c_str(), value.c_str());
        e.valores.emplace_back(item, value);
        addTrace(value);
        if (f.delimitado()) {
          const unsigned char marker = !old && b.repetido() ? 0x02 : 0x01;
          if (!msg.put(offset, value + static_cast<char>(marker))) return outside(t, item, jj);
          pos = offset + static_cast<long long>(value.size()) + 1;
        } else {
          if (static_cast<long long>(value.size()) < f.longitud) {
            report(kStep, format(UPF_T("Transacción '%s': Error interno. longitud campo '%s' menor de la requerida (%d caracteres)"),
                                 t.nombre.c_str(), item.c_str(), f.longitud));
            return 12;
          }
          if (!msg.put(offset, value.substr(0, static_cast<std::size_t>(f.longitud)))) return outside(t, item, jj);
          pos = offset + f.longitud;
        }
      }
      if (!ended && old && delimBlock) {
        const long long after = msg.mark(pos, 0x02);
        if (!after) return outside(t, b.campos.back().nombre, jj);
        pos = after;
      }
    }
  }
  std::string message;
  if (t.e_delimitada) {
    std::string more;
    const bool stop = items.find(t.e_campo_fin, more) == 0 && ieq(more, "0");
    const long long after = msg.mark(pos, stop ? 0xFE : 0xFF);
    if (!after) return outside(t, t.e_campo_fin, 1);
    pos = after;
  }
  message = msg.cut(pos);
  if (!e.trace.empty() && e.trace.back() == ',') e.trace.pop_back();
  if (upf_pack_buffer(result, "message", message.c_str()) != 0) {
    report(kStep, format("Desbordamiento del buffer '%s' al escribir la variable '%s'", result, "message"));
    return 11;
  }
  upf_pack_retd("trace", e.trace.c_str());
  return 0;
}

}  // namespace veq::upf

using namespace veq::upf;

extern "C" int16_t formatea(int argc, char **argv, int, char **) {
  const bool count = argc == 5 || argc == 6;
  const char *flag = argc == 6 ? upf_get_string(5) : "0";
  const char *name = count ? upf_get_string(2) : nullptr;
  const char *result = count ? upf_get_string(4) : nullptr;
  if (!count || !flag || (std::strcmp(flag, "0") != 0 && std::strcmp(flag, "1") != 0) || !name || !result) {
    upf_log(1, "%s", UPF_T("Parámetros erróneos en llamada a \n"));
    return 4;
  }
  engine &e = eng();
  if (e.definiciones == 0 && e.pool.empty()) {
    report("Formatea", UPF_T("No se ha llamado a 'cargadeftrn', o se llamó con error"));
    return 13;
  }
  return static_cast<int16_t>(FormateaTransaccion(name, argv[3], result, std::strcmp(flag, "1") == 0));
}
