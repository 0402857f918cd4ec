// The PR50 configuration file: forms imported from its name=value lines
// (LoadPR50Params) and the file written for BOOKSRV (SavePR50Params).
// Lines are written with CR LF in code page 850; a reader takes CR LF or LF.
//
// Reading (TakeLine): a line of at most 1,023 characters (a longer one is
// read in pieces, each a line of its own); empty lines and lines that
// begin with a tab are skipped; a line that begins with a blank is a
// comment: the text after its first ':' (without the blanks that follow)
// becomes the comment of the next form, and the text after its first '$'
// (likewise) is read as a parameter line. A parameter line: '"' switches
// quoting (and is dropped), every '=' ends the name and starts the value
// afresh, a blank outside quotes ends the parameter, names and values hold
// at most 80 characters.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "pm_int.h"
#include "veq/dllkit.h"

namespace prmedit {

namespace {

constexpr std::size_t kMaxLine = 1023;
constexpr std::size_t kMaxField = 80;

// Reading state: the pending comment, and the form the keys go to.
struct pr50_reader {
  std::FILE *f = nullptr;
  std::string pending;
};

void warn(const char *fmt, const char *a, const char *b = "") __attribute__((format(printf, 1, 0)));
void warn(const char *fmt, const char *a, const char *b) {
  if (dll_verbose() < 1) return;
  LogHeader("LoadPR50Params");
  LogPrintf(fmt, a, b);
}

// One line of the file into `line`; false at end of file (or on a read
// error, which the caller asks ferror about).
bool read_line(std::FILE *f, std::string &line) {
  line.clear();
  int c = 0;
  while (line.size() < kMaxLine && (c = std::getc(f)) != EOF) {
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (c == EOF && line.empty()) return false;
  if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
  line.resize(std::strlen(line.c_str()));  // a NUL ends the line's text
  return true;
}

std::string after_blanks(const std::string &s, std::size_t from) {
  while (from < s.size() && s[from] == ' ') ++from;
  return s.substr(from);
}

// TakeLine: the next parameter line split into name and value. 0; 100 at
// end of file; 6 a field too long; 7 a read error.
int take_line(pr50_reader &r, std::string &name, std::string &value) {
  dll_trace trace("TakeLine");
  std::string line;
  for (;;) {
    if (!read_line(r.f, line)) {
      if (std::ferror(r.f)) {
        dll_diag("LoadPR50Params", "An error occurred while reading the input file");
        return 7;
      }
      return 100;
    }
    if (dll_verbose() >= 4) {
      LogHeader("TakeLine");
      LogPrintf("Line='%s'\n", line.c_str());
    }
    if (line.empty() || line[0] == '\t') continue;
    if (line[0] == ' ') {
      if (auto colon = line.find(':'); colon != std::string::npos) r.pending = after_blanks(line, colon + 1);
      auto dollar = line.find('$');
      if (dollar == std::string::npos) continue;
      line = after_blanks(line, dollar + 1);
    }
    break;
  }
  if (dll_verbose() >= 4) {
    LogHeader("TakeLine");
    LogPrintf("L\xA1nea significativa='%s'\n", line.c_str());
  }
  name.clear();
  value.clear();
  bool quoted = false, in_value = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (c == '=') {
      in_value = true;
      value.clear();
      continue;
    }
    if (c == ' ' && !quoted) break;
    (in_value ? value : name) += c;
    if (name.size() > kMaxField || value.size() > kMaxField) {
      dll_diag("LoadPR50Params", "In the input file there is a field more than 80 characters long\n");
      return 6;
    }
  }
  if (!in_value) warn("Warning: In line:\n'%s'\nthere is an unassigned variable, or there are spaces in its contents.\n\n",
                      line.c_str());
  if (dll_verbose() >= 4) {
    LogHeader("TakeLine");
    LogPrintf("fid='%s';value='%s'\n", name.c_str(), value.c_str());
  }
  return 0;
}

void set_text(char *field, std::size_t size, const std::string &v) {
  std::memset(field, 0, size);
  std::memcpy(field, v.data(), std::min(v.size(), size - 1));
}

// The values a complete form derives when they were not given.
void complete(Pblock &b) {
  const int64_t s = b.ls ? b.ls : 40;
  if (b.long_doc_inch == 0) b.long_doc_inch = static_cast<int32_t>(s * b.dl * 10 / 24);
  if (b.nl == 0) b.nl = static_cast<int16_t>(b.dl - b.bot - b.tof / s - 2);
}

void apply(Pblock &b, const std::string &key, const std::string &value) {
  const char *v = value.c_str(), *form = b.nombre;
  const auto i16 = [&](int16_t &f) { f = static_cast<int16_t>(decimal(v)); };
  const auto i32 = [&](int32_t &f) { f = static_cast<int32_t>(decimal(v)); };
  if (key == "posinic") i16(b.posinic);
  else if (key == "tof") i16(b.tof);
  else if (key == "bot") i16(b.bot);
  else if (key == "lm") i16(b.lm);
  else if (key == "dl") i16(b.dl);
  else if (key == "ls") i16(b.ls);
  else if (key == "pitch") i16(b.pitch);
  else if (key == "font") i16(b.font);
  else if (key == "distancia_lomo") i16(b.distancia_lomo);
  else if (key == "VEQnl") i16(b.nl);
  else if (key == "mensaje_meter") set_text(b.mensaje_meter, sizeof b.mensaje_meter, value);
  else if (key == "mensaje_sacar") set_text(b.mensaje_sacar, sizeof b.mensaje_sacar, value);
  else if (key == "long_doc_inch") i32(b.long_doc_inch);
  else if (key == "ancho_doc_inch") i32(b.ancho_doc_inch);
  else if (key == "ancho_centro") i32(b.ancho_centro);
  else if (key == "ajuste_v_TEP") i32(b.ajuste_v_TEP);
  else if (key == "ajuste_h_TEP") i32(b.ajuste_h_TEP);
  else if (key == "ajuste_v_APP") i32(b.ajuste_v_APP);
  else if (key == "ajuste_h_APP") i32(b.ajuste_h_APP);
  else if (key == "ajuste_v_PR50") i32(b.ajuste_v_PR50);
  else if (key == "ajuste_h_PR50") i32(b.ajuste_h_PR50);
  else if (key == "tipo") b.tipo = value == "LIBRETA" ? 1 : 0;
  else if (key == "lomo") b.lomo = value == "horizontal" ? 1 : 0;
  else if (key == "presion") {
    b.pressure = value == "ALTA" ? 1 : 0;
    if (value != "ALTA" && value != "BAJA") warn("Warning, form '%s': Pressure must be ALTA o BAJA\n\n", form);
  } else if (key == "grosor") {
    b.thickness = value == "GRUESO" ? 1 : 0;
    if (value != "GRUESO" && value != "FINO") warn("Warning, form '%s': thickness must be GRUESO o FINO\n\n", form);
  } else if (key == "velocidad") {
    b.hsp = value == "ALTA" ? 1 : 0;
    if (value != "ALTA" && value != "BAJA") warn("Warning, form '%s': speed must be ALTA o BAJA\n\n", form);
    if (b.hsp == 1 && b.tipo == 1) {
      warn("Warning, form '%s': It is a passbook. High speed printing can not be selected\n\n", form);
      b.hsp = 0;
    }
    if (b.hsp == 1 && b.font > 2) {
      warn("Warning, form '%s': High speed printing is restricted to draft fonts\n\n", form);
      b.hsp = 0;
    }
  } else if (key == "SPF") {
    i16(b.spf);
    if (b.spf < 0 || b.spf > 2) warn("Warning, form '%s': SPF must be 0, 1 or 2\n\n", form);
  } else if (key == "ConLector") {
    i16(b.ConLector);
    if (b.ConLector < 0 || b.ConLector > 2) warn("Warning, form '%s': ConLector must be 0 or 1 or 2\n\n", form);
  } else {
    warn("Warning, form '%s': '%s' is not a known variable.\n\n", form, key.c_str());
  }
}

// Text with each line end written as CR LF.
void put(std::FILE *f, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void put(std::FILE *f, const char *fmt, ...) {
  char small[1024];
  std::va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  for (const char *p = small; *p; ++p) {
    if (*p == '\n') std::fputc('\r', f);
    std::fputc(*p, f);
  }
}

void write_form(std::FILE *f, const Pblock &b) {
  int32_t c = 10;
  switch (b.pitch) {
    case 1: c = 12; break;
    case 2: c = 15; break;
    case 3: c = 17; break;
    case 4: c = 12; break;
    default: break;
  }
  const int64_t s = b.ls ? b.ls : 40;
  const int64_t tuning_v = int64_t{b.ajuste_v_PR50} * 240 / 100;
  int64_t t = b.tof + tuning_v, m = 0;
  if (t < 70) t = 70;
  if (t > 999) {
    m = (t - 800) / s;
    t -= m * s;
  }
  const int64_t tuning_h = int64_t{b.ajuste_h_PR50} * c / 100;
  int64_t l = b.lm + tuning_h;
  if (l < 0) l = 0;
  const int64_t bottom = b.dl - b.nl - t / s - 2;

  put(f, "\n\n    %.80s:%.100s\n\n", b.nombre, b.comment);
  put(f, "nombre=%.80s\n", b.nombre);
  if (b.tipo == 0) put(f, "tipo=documento\n");
  else put(f, "tipo=libreta\n%s", b.lomo == 0 ? "lomo=vertical\ndistancia_lomo=46\n" : "lomo=horizontal\n");
  if (t != b.tof || m != 0) put(f, "tof=%ld\n   (%d+%ld)\n", static_cast<long>(t), b.tof, static_cast<long>(tuning_v));
  else put(f, "tof=%d\n", b.tof);
  if (l != b.lm)
    put(f, "   Margen izquierdo ajustado: %ld = %d + %ld\n", static_cast<long>(l), b.lm, static_cast<long>(tuning_h));
  put(f, "lm=%ld\n", static_cast<long>(l));
  put(f, "  bot ser\xA1" "a igual a = %d\n", b.bot);
  if (bottom > 0 && b.posinic < b.nl) {
    put(f, "  lo ponemos a %d para que nl=%d\n", static_cast<int>(bottom), b.nl);
    put(f, "bot=%d\n", static_cast<int>(bottom));
  } else {
    put(f, "  lo pondr\xA1" "amos a %d para que nl=%d\n", static_cast<int>(bottom), b.nl);
    put(f, "  pero como es <0, o no nos da para posinic, tenemos que dejarlo en 0\n");
    put(f, "bot=0\n");
  }
  put(f, "dl=%d\n", b.dl);
  put(f, "ls=%d\n", b.ls);
  if (b.pitch >= 0 && b.pitch <= 4) put(f, "pitch=%d\n", b.pitch);
  else put(f, "pitch=10\n");
  put(f, "font=%d\n", b.font);
  if (m == 0) put(f, "posinic=%d\n", b.posinic - 1);
  else put(f, "posinic=%ld\n   %d+%ld\n", static_cast<long>(b.posinic + m - 1), b.posinic - 1, static_cast<long>(m));
  put(f, "mensaje_meter=\"%.80s\"\n", b.mensaje_meter);
}

}  // namespace

}  // namespace prmedit

extern "C" {

VEQ_API int32_t LoadPR50Params(const char *path_in) {
  dll_trace trace("LoadPR50Params");
  const std::string path = path_in ? path_in : "";
  if (dll_verbose() >= 4) {
    LogHeader("LoadPR50Params");
    LogPrintf("Open '%s'\n", path.c_str());
  }
  prmedit::file_ptr f(path_in ? std::fopen(dll_local_path(path).c_str(), "rb") : nullptr);
  if (!f) {
    dll_diag("LoadPR50Params", "Error: Could not open '%s'", path.c_str());
    return 5;
  }
  prmedit::pr50_reader r;
  r.f = f.get();
  auto &table = prmedit::forms().forms;
  bool any = false;
  std::string name, value;
  for (;;) {
    const int rc = prmedit::take_line(r, name, value);
    if (rc == 100) break;
    if (rc != 0) return rc;
    if (name == "nombre") {
      if (any) prmedit::complete(table.back());
      prmedit::Pblock *b = prmedit::new_block();
      if (!b) return 11;
      prmedit::set_text(b->nombre, sizeof b->nombre, value);
      prmedit::set_text(b->comment, sizeof b->comment, r.pending);
      r.pending.clear();
      any = true;
      continue;
    }
    if (!any) {
      // A key before the first form has no form to go to.
      prmedit::warn("Warning, form '%s': '%s' is not a known variable.\n\n", "", name.c_str());
      continue;
    }
    prmedit::apply(table.back(), name, value);
  }
  if (!any) {
    dll_diag("LoadPR50Params", "Error, form '%s': There must be at list one parameter.\n\n", "");
    return 6;
  }
  prmedit::complete(table.back());
  prmedit::forms().changed = false;
  return 0;
}

VEQ_API int32_t SavePR50Params(const char *path_in) {
  dll_trace trace("SavePR50Params");
  const std::string path = path_in ? path_in : "";
  if (dll_verbose() >= 4) {
    LogHeader("SavePR50Params");
    LogPrintf("Open '%s' for writing\n", path.c_str());
  }
  prmedit::file_ptr f(path_in ? std::fopen(dll_local_path(path).c_str(), "wb") : nullptr);
  if (!f) {
    dll_diag("SavePR50Params", "Error: '%s' could not be open for writing\n", path.c_str());
    return 5;
  }
  prmedit::put(f.get(),
               "    ****************************************\n"
               "    *                                      *\n"
               "    *    Configuration file for BOOKSRV    *\n"
               "    *                                      *\n"
               "    *            Created by PRMEDIT            *\n"
               "    *                                      *\n"
               "    ****************************************\n\n");
  for (const prmedit::Pblock &b : prmedit::forms().forms) prmedit::write_form(f.get(), b);
  prmedit::forms().changed = false;
  return 0;
}

}  // extern "C"
