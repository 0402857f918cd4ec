// FormateaCuentas: one account record becomes its identification (output
// buffer "FORMA") and four list lines ("FORMALIST" and "FORMASIN" with the
// entity-branch text, "LISTACTA" and "LISTACTASIN" with the branch alone),
// every field named by the record as received.
//
// "CUENTAS" value of the record (positions from 0): 0-2 ownership code, 6
// holder order (for cards the last digit of the card number), 7 '2' marks
// the account ("Man"), 10-13 card expiry MMYY, 16-47 account description,
// 48-79 product description, 80-87 value date.
// "SALDOS" value (name: record positions 1-11 and 20-27): empty for no
// balances; 12-21 credit, 25-34 debit, 35-37 currency, 38-51 balance and
// 52-64 available amount for the hidden euro fields.
// Both values are read with at most 99 characters; positions past the end
// of a shorter value read as empty.
//
// Amounts: pesetas with points between thousands and no decimals, euros
// with a comma before two decimals; the visible balances are 13 columns
// wide, 14 with a trailing minus sign.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "tb_int.h"
#include "veq/buffile.h"
#include "veq/dllkit.h"

namespace telbank {

namespace {

constexpr const char *kTag = "FormateaCuentas";
constexpr int kValueMax = 100;  // 99 characters and the string end
const std::string kBlank13(13, ' ');

bool is_type(const std::string &t, std::initializer_list<const char *> types) {
  for (const char *x : types)
    if (t == x) return true;
  return false;
}

// A value of an input buffer; false when the buffer or the field is missing.
bool read_field(const char *buffer, const std::string &name, std::string &out) {
  char value[kValueMax] = {};
  if (ContenidoEnCampo(buffer, name.c_str(), value, kValueMax) != 0) return false;
  out = value;
  dll_log(5, kTag, "##%s.%s = %s\n", buffer, name.c_str(), value);
  return true;
}

int write_field(const char *buffer, const std::string &name, const std::string &value) {
  dll_log(5, kTag, "Escribiendo %s . %s valor '%s'\n", buffer, name.c_str(), value.c_str());
  const int rc = WriteInBuffer(buffer, name.c_str(), value.c_str(), 0);
  if (rc != 0)
    dll_log(1, kTag, "Error al escribir valor %s en el campo %s del buffer %s\n", value.c_str(), name.c_str(),
            buffer);
  return rc;
}

std::string right(const std::string &s, std::size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// Fixed-width pieces joined by separators: "%2.2s.%3.3s..." of the text.
std::string pieces(const std::string &s, std::initializer_list<std::pair<std::size_t, std::size_t>> parts,
                   const char *seps) {
  std::string out;
  std::size_t k = 0;
  for (const auto &[pos, n] : parts) {
    if (k > 0) out += seps[k - 1];
    out += cut(s, pos, n);
    ++k;
  }
  return out;
}

// A visible balance from its ten characters.
std::string visible_balance(const std::string &c, const std::string &type, const std::string &currency) {
  const bool euro = type == "IP" ? currency == "EUR" : type == "EX" || currency == "EUR";
  const std::string f = euro ? pieces(c, {{0, 2}, {2, 3}, {5, 3}, {8, 2}}, "..,")
                             : pieces(c, {{0, 1}, {1, 3}, {4, 3}, {7, 3}}, "...");
  const char *skip = type == "IP" ? " .-" : " .-,";
  const std::size_t i = f.find_first_not_of(skip);
  const std::string lead = f.substr(0, std::min(i, f.size()));
  const std::string rest = i == std::string::npos ? std::string() : f.substr(i);
  if (lead.find('-') == std::string::npos) return right(rest, 13);
  return right(rest.substr(0, 13), 13) + "-";
}

// A hidden euro amount: leading blanks, points, commas and signs dropped,
// a minus sign put back in front of the first digit kept.
std::string hidden_amount(const std::string &f, std::size_t width, const char *what) {
  dll_log(5, kTag, "%s antes de limpiar: '%s'\n", what, f.c_str());
  const std::size_t i = f.find_first_not_of(" .,-+");
  const std::string lead = f.substr(0, std::min(i, f.size()));
  std::string rest = i == std::string::npos ? std::string() : f.substr(i);
  if (lead.find('-') != std::string::npos) rest.insert(0, "-");
  rest = right(rest, width);
  dll_log(5, kTag, "%s despu\x82s de limpiar: '%s'\n", what, rest.c_str());
  return rest;
}

std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...) {
  char buf[256];
  std::va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

}  // namespace

int FormateaCuentas(const std::string &record, int detalles) {
  dll_trace trace(kTag);
  dll_log(5, kTag, "Buscando en buffer CUENTAS, cuenta %s\n", record.c_str());
  std::string cta;
  if (!read_field("CUENTAS", record, cta)) {
    dll_log(2, kTag, "No se ha podido leer %s del buffer %s\n", record.c_str(), "CUENTAS");
    return 1;
  }
  const std::string saldos_name = format("%11.11s%8.8s", cut(record, 1, 11).c_str(), cut(record, 20, 8).c_str());
  dll_log(5, kTag, "Buscando en buffer SALDOS, variable %s\n", saldos_name.c_str());
  std::string sal;
  if (!read_field("SALDOS", saldos_name, sal)) {
    dll_log(2, kTag, "No se ha podido leer %s del buffer %s\n", saldos_name.c_str(), "SALDOS");
    dll_log(2, kTag, "Se inicializa a nulos el campo dat_saldos\n");
    sal.clear();
  }

  const std::string entsuc = format("%4.4s-%4.4s", cut(record, 1, 4).c_str(), cut(record, 5, 4).c_str());
  const std::string branch = cut(record, 5, 4);
  const std::string holder = cut(cta, 6, 1);
  const std::string type = cut(record, 12, 2);
  const std::string product = cut(record, 9, 3);
  dll_log(5, kTag, "Tipo %s\n", type.c_str());

  // The record's 28 characters with the check digit appended at position
  // 28 (for cards the holder digit at 28 and the check digit at 29).
  std::string work = record;
  work.resize(28, ' ');
  const int group = is_type(type, {"VS", "AH", "IP", "CR", "EX", "BT"}) ? 1 : type == "TC" ? 9 : 0;
  if (group != 0 && group_weights(group).empty()) {
    dll_log(1, kTag, "Faltan los pesos del grupo %02d para la cuenta %s\n", group, record.c_str());
    return 2;
  }
  const auto append_digit = [&](const char *g, const std::string &a3, const std::string &a4, const std::string &a5,
                                const char *a6) {
    if (LlamaVercal(g, a3.c_str(), a4.c_str(), a5.c_str(), a6, record) != 0) return false;
    work += state().check_digit;
    return true;
  };
  std::string a, b, expiry = "    ";
  bool identified = true;
  const auto both = [&](const auto &make) {
    a = make(entsuc);
    b = make(branch);
  };
  if (is_type(type, {"VS", "AH", "IP", "CR", "EX"})) {
    identified = append_digit("1", "01" + branch, product, cut(record, 22, 6), "0");
    if (identified)
      both([&](const std::string &where) {
        return format("%s-%s-%3.3s-%8.8s-%1.1s  ", type.c_str(), where.c_str(), product.c_str(),
                      cut(work, 20, 8).c_str(), cut(work, 28, 1).c_str());
      });
  } else if (type == "TC") {
    work += holder.empty() ? std::string(" ") : holder;
    identified = append_digit("9", "15", cut(work, 14, 15), "0", "");
    if (identified) {
      expiry = format("%2.2s%2.2s", cut(cta, 12, 2).c_str(), cut(cta, 10, 2).c_str());
      both([&](const std::string &where) {
        return format("%s-%s-%16.16s", type.c_str(), where.c_str(), cut(work, 14, 16).c_str());
      });
    }
  } else if (type == "BT") {
    identified = append_digit("1", "010000", "000", cut(record, 22, 6), "0");
    if (identified)
      both([&](const std::string &where) {
        return format("%s-%s-%8.8s        ", type.c_str(), where.c_str(), cut(work, 21, 8).c_str());
      });
  } else if (type == "PR") {
    both([&](const std::string &where) {
      return format("%s-%s-%2.2s-%6.6s       ", type.c_str(), where.c_str(), cut(record, 20, 2).c_str(),
                    cut(record, 22, 6).c_str());
    });
  } else if (type == "SE") {
    both([&](const std::string &where) {
      return format("%s-%s-%3.3s-%10.10s  ", type.c_str(), where.c_str(), product.c_str(),
                    cut(record, 18, 10).c_str());
    });
  } else if (is_type(type, {"VA", "FI", "FP"})) {
    both([&](const std::string &where) {
      return format("%s-%s-%8.8s        ", type.c_str(), where.c_str(), cut(record, 20, 8).c_str());
    });
  } else {
    both([&](const std::string &where) {
      return format("%s-%s-%14.14s  ", type.c_str(), where.c_str(), cut(record, 14, 14).c_str());
    });
  }
  if (identified) write_field("FORMA", record, type == "TC" ? a + " " + expiry : a);

  const auto line = [&](const std::string &id) {
    return format("<li>%2.2s  ", type.c_str()) + (id.size() > 3 ? id.substr(3) : std::string());
  };
  std::string line1 = line(a), line2 = line1, line3 = line(b), line4 = line3;

  // Currency and visible balances.
  dll_log(5, kTag, "\nFormateando saldos...\n");
  std::string currency = "   ", credit = kBlank13, debit = kBlank13;
  const bool with_credit = detalles & telbank_credit, with_debit = detalles & telbank_debit;
  if (sal.empty()) {
    dll_log(5, kTag, "Saldos nulos, no se formatear\xA0n\n");
  } else if (is_type(type, {"IP", "VS", "AH", "CR", "EX", "FI", "FP"})) {
    if (detalles & telbank_currency) {
      dll_log(5, kTag, "Divisas Activadas. Formateando.\n");
      const std::string code = cut(sal, 35, 3);
      if (code != "ESP") currency = code + std::string(3 - code.size(), ' ');
    } else {
      dll_log(5, kTag, "Divisas Desactivadas.\n");
    }
    const auto balance = [&](bool on, std::size_t pos, const char *name, const char *what) {
      if (!on) {
        dll_log(5, kTag, "%s Desactivado.\n", what);
        return kBlank13;
      }
      dll_log(5, kTag, "%s Activado. Formateando.\n", what);
      dll_log(5, kTag, "Tipo: %s, a formatear %s: %10.10s\n", type.c_str(), name, cut(sal, pos, 10).c_str());
      const std::string v = visible_balance(cut(sal, pos, 10), type, currency);
      dll_log(5, kTag, "* %s despu\x82s: '%s'\n", name, v.c_str());
      return v;
    };
    credit = balance(with_credit, 12, "salacr", "Saldo Acreedor");
    if (type != "IP") debit = balance(with_debit, 25, "saldeu", "Saldo Deudor");
  } else {
    dll_log(5, kTag, "Tipo de cuenta sin saldos.\n");
  }

  dll_log(5, kTag, "Formateando saldo y disponible en euros (para la parte oculta)\n");
  const bool eur = currency == "EUR";
  const std::string bal_euro = hidden_amount(
      eur ? pieces(sal, {{38, 2}, {40, 3}, {43, 3}, {46, 3}, {49, 3}}, "....")
          : pieces(sal, {{38, 2}, {40, 3}, {43, 3}, {46, 3}, {50, 2}}, "...,"),
      18, "Saldo_Euro");
  const std::string avail_euro = hidden_amount(
      eur ? pieces(sal, {{52, 1}, {53, 3}, {56, 3}, {59, 3}, {62, 3}}, "....")
          : pieces(sal, {{52, 1}, {53, 3}, {56, 3}, {59, 3}, {63, 2}}, "...,"),
      17, "Disponible_Euro");

  const std::string owner = cut(cta, 0, 3);
  const std::string estado = cut(cta, 7, 1) == "2" ? "Man" : "   ";
  const std::string columns = " " + credit + (credit.find('-') != std::string::npos ? " " : "  ") + debit +
                              (debit.find('-') != std::string::npos ? "  " : "   ") + currency + "   " + estado;
  dll_log(5, kTag, "Preparando campos ocultos...\n");
  const auto hidden = [&](const std::string &bal, const std::string &avail) {
    return "@@Tipo=" + owner + " " + holder + ";Div=" + currency + ";Contrapartida=" + product + ";Saldo_Euro=" + bal +
           ";Disponible_Euro=" + avail + ";Estado=" + estado + ";Fecha_caducidad=" + expiry +
           ";Descripcion_cta=" + cut(cta, 16, 32) + ";Descripcion_pr=" + cut(cta, 48, 32) +
           ";Folio=" + cut(record, 14, 14) + ";Fecha_Valor=" + cut(cta, 80, 8);
  };
  dll_log(5, kTag, "Campos ocultos preparados\n");

  line1 += "  " + owner + " " + holder;
  line2 += "  " + owner + " " + holder;
  if (type == "TC" || type == "FI" || type == "FP") {
    const std::string desc = "  (" + cut(cta, 48, 32) + ")";
    line1 += desc;
    line2 += desc;
    if (type == "TC") line1 += " " + expiry;
  } else {
    line1 += columns;
  }
  line3 += columns + hidden(bal_euro, avail_euro);
  line4 += hidden(right("0", 18), right("0", 17));

  write_field("FORMASIN", record, line2);
  write_field("FORMALIST", record, line1);
  write_field("LISTACTASIN", record, line4);
  return write_field("LISTACTA", record, line3);
}

}  // namespace telbank
