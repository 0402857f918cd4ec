// Data Section Creator: start-up, main loop, close-down and messages.
#include <cstdio>
#include <cstring>

#include "veq/bind_fih.h"
#include "veq/bind_misc.h"
#include "veq/rez.h"
#include "veq/wcu.h"

namespace rez {

State &st() {
  static State s;
  return s;
}

namespace {

const char *const kInfo[] = {
    "NAME", "\tREZ - Data Section Creator\t\t\t\t\tVEQ", "", "SYNOPSIS",
    "\tveq_aui.exe [veq environment variables] -end veqdsc.exe [ file [ object ]]", "", "DESCRIPTION",
    "\tREZ is a tool for creation and updating data sections in VEQ.", "\tData section objects (DS) are stored on VEQ files.",
    "\tREZ itself is a VEQ application.", "\tNamed pipes used.", "", "OPERANDS", "\tfile\t\tdefault name of VEQ file",
    "\tobject\t\tdefault name of data section", "", "ENVIRONMENT",
    "\tVEQ_DICT=\tList of VEQ Repository names separated by colon",
    "\t\t\tIf omitted, the VEQ Repository (data dictionary)", "\t\t\tfunction is not enabled.",
    "\tVEQ_VCTRL=\tEnable version control on VEQ objects. A dialogue",
    "\t\t\tmodel 'start' in VEQ file 'veqvctrl' will be invoked", "\t\t\tin connection with filing operations.",
    "\tREZ_FNAME=\tName of REZ's VEQ file.", "\t\t\tIf omitted, the file rez is used.",
    "\tKOZ_BFILE=\tName of backup file for VEQ Creators.", "\t\t\tIf omitted, the function not active.", "", nullptr,
};

const char *const kEditKeys[9] = {"edit1", "edit2", "edit3", "edit4", "edit5", "edit6", "edit7", "edit8", "edit9"};
const char *const kFileKeys[7] = {"Open", "New", "Save", "Saveas", "Lookup", "Object", "Reposutil"};

// Ends the start-up with a code when the argument says so (-1: go on).
int rez_i1_check_arg() {
  State &s = st();
  const int argc = koz_argc();
  char **argv = koz_argv();
  std::vector<char *> args;
  for (int i = 0; i < argc; ++i) {
    if (argv == nullptr || argv[i] == nullptr) continue;
    if (std::strcmp(argv[i], "-date") == 0) {
      com_date("REZ");
      return 0;
    }
    if (std::strcmp(argv[i], "-info") == 0 || std::strcmp(argv[i], "-help") == 0) {
      com_info(kInfo, "REZ");
      return 0;
    }
    args.push_back(argv[i]);
  }
  // argv[0] is the creator's own name.
  const int n = wcu_dopt(int(args.size()), args.data());
  if (n >= 2) {
    std::string file(args[1]);
    const bool koz = file.size() > 4 && file.compare(file.size() - 4, 4, ".koz") == 0;
    if (file.size() > 14) file.resize(14);
    if (koz ? std::strlen(args[1]) <= 14 : file.size() <= 10) s.section.fileName = file;
  }
  if (n >= 3) {
    const auto c = static_cast<unsigned char>(args[2][0]);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192) {
      s.section.objName = std::string(args[2]).substr(0, 32);
    }
  }
  return -1;
}

void rez_i2_wip_wph() {
  State &s = st();
  int32_t *status = nullptr;
  if (fih_Open(&status) != 0) dsr_01_close_down(6);
  s.proc.files = true;
  const char *fname = koz_genv("REZ_FNAME");
  s.creFile = fname != nullptr && *fname != '\0' ? std::string(fname).substr(0, 80) : "rez";
  const int t = fih_TestDirectory(&status, s.creFile.c_str(), nullptr);
  if (t == 20) dsr_01_close_down(4);
  if (t != 0) dsr_01_close_down(3);
  int r = 0;
  if (awi(&r, 1, rez_exits(), rez_99_awi_term, 0) != 0) dsr_01_close_down(6);
  s.proc.awiInit = true;
  KOZ_PB *pb = awi_pb();
  if (koz_sr(3, 128, &pb, reinterpret_cast<intptr_t>(s.creFile.c_str()), KOZ_IT_FILE, 0) != 0) dsr_01_close_down(1);
  if (koz_func(0x8002, 130, &pb) != 0 || koz_s16(pb, HOI_RC) != 0) dsr_01_close_down(2);
  s.proc.dialog = true;
  koz_puts(pb, HOI_SEC, HOI_SEC_SIZE, "INIT");
  if (koz_func(0x4007, 0x4000, &pb) != 0 || koz_s16(pb, HOI_RC) != 0) {
    koz_func(0x8003, 0, &pb);
    s.proc.dialog = false;
    dsr_01_close_down(2);
  }
  // The model runs until it ends; the runtime answers its end (rc 4 with
  // ext_rc 3 when it ran to its last step) and the creator goes on either way.
  koz_func(0x400A, 0, &pb);
  awi(&r, 2, 1, 0, 0, 0, 0, s.creFile.c_str());
  const char *opt = koz_genv("REZ_OPT");
  if (opt != nullptr && std::strcmp(opt, "f") == 0) wcu_p_db("font", "font", &pb);
  wha_init();
  char exitText[8] = {};
  wcu_g_nb("veqcomm", "exit", exitText, sizeof exitText, &pb);
  if (std::strcmp(exitText, "1") == 0) {
    koz_func(0x8003, 0, &pb);
    s.proc.dialog = false;
    dsr_01_close_down(0);
  }
}

void rez_i3_custom() {
  State &s = st();
  int r = 0;
  for (const char *form : {"DSCUS1", "DSCUS2"}) {
    awi(&r, 3, form, 1, static_cast<const char *>(nullptr));
    awi(&r, 5, 3, static_cast<const char *const *>(nullptr));
  }
  char texts[16][64] = {};
  AWI_ITEM items[17] = {};
  for (int i = 0; i < 9; ++i) items[i] = {kEditKeys[i], 1, texts[i], 64};
  for (int i = 0; i < 7; ++i) items[9 + i] = {kFileKeys[i], 1, texts[9 + i], 64};
  items[16] = {nullptr, 0, nullptr, 0};
  awi(&r, 8, items);
  for (int i = 0; i < 9; ++i) s.editTexts[i] = texts[i];
  for (int i = 0; i < 7; ++i) s.fileTexts[i] = texts[9 + i];
}

void rez_01_init() {
  State &s = st();
  const int a = rez_i1_check_arg();
  if (a >= 0) throw CloseDown{a};
  rez_i2_wip_wph();
  rez_i3_custom();
  // Defaults of a new section: 20 rows of 78 columns.
  if (s.sattr.ml == 0) s.sattr.ml = 20;
  if (s.sattr.mc == 0) s.sattr.mc = 78;
  if (dsc::rez_i5_default_values(s.sattr, s.fattr, s.sss, s.proto)) dsr_01_close_down(5);
  s.section.version = 18;
  const std::string repos = wcu_tolow(koz_genv("VEQ_REPOS"));
  s.ddEnabled = repos == "yes" || wcu_tolow(koz_genv("VEQ_REPOS")) == "yes";
  KOZ_PB *pb = awi_pb();
  if (wcu_p_db("koz_filename", s.section.fileName.c_str(), &pb) != 0) dsr_01_close_down(2);
  if (wcu_p_db("koz_dsname", s.section.objName.c_str(), &pb) != 0) dsr_01_close_down(2);
  wcu_p_db("koz_objtype", "DS", &pb);
  if (!s.section.fileName.empty() && !s.section.objName.empty()) {
    dsf_04_retrieve(s.section.fileName, s.section.objName, true);
  }
  rez_i6_model_prep();
}

void dsr_03_new_section() {
  State &s = st();
  if (dsc::rez_i5_default_values(s.sattr, s.fattr, s.sss, s.proto)) dsr_01_close_down(1);
  s.section.version = 18;
  s.section.objName.clear();
  rez_take_over_names();
  rez_build_tables();
  s.section.changed = false;
  KOZ_PB *pb = awi_pb();
  if (int rc = wcu_p_nb("veqabout", "object_modified", "no", 2, &pb)) dsr_01_close_down(rc);
}

}  // namespace

void rez_i6_model_prep() {
  State &s = st();
  const int rows = s.sss.size() > dsc::H_ROWS ? s.sss[dsc::H_ROWS] : 1;
  const int cols = s.sss.size() > dsc::H_COLS ? s.sss[dsc::H_COLS] : 78;
  s.listId = wha_opls(s.section.objName.c_str(), rows, cols > 78 ? cols : 78, 0);
  s.winId = wha_opwin(s.listId, -2, -2, -2, -2);
  s.proc.window = true;
  s.rows = rows;
  s.cols = cols;
  s.section.refresh = true;
  rez_build_tables();
}

// The edit structure and the cross references of the section being edited.
void rez_build_tables() {
  State &s = st();
  dsc::Ses ses;
  if (dsc::Error e = dsc::dsr_13_make_sect_edit_struct(s.sss, ses)) {
    dsr_02_message(e.code == dsc::DSC_EEDITSTR ? "ERR34EDITSTR" : "ERR29OBJVERS");
    dsc::rez_i5_default_values(s.sattr, s.fattr, s.sss, s.proto);
    dsc::dsr_13_make_sect_edit_struct(s.sss, ses);
  }
  s.ses = std::move(ses);
  rez_03_build_tables(false);
  s.rows = s.ses.rows;
  s.cols = s.ses.cols;
  s.section.firstTime = true;
}

void rez_take_over_names() {
  State &s = st();
  char name[64] = {}, file[64] = {};
  AWI_ITEM items[] = {{"koz_dsname", 1, name, 33}, {"koz_filename", 1, file, 64}, {nullptr, 0, nullptr, 0}};
  int r = 0;
  if (awi(&r, 8, items) == 0) {
    std::string f(file);
    if (f.size() > 4 && f.compare(f.size() - 4, 4, ".koz") == 0) f.resize(f.size() - 4);
    if (std::strlen(name) <= 32) s.section.objName = name;
    if (f.size() <= 14) s.section.fileName = f;
  }
  const int rows = s.sss[dsc::H_ROWS], cols = s.sss[dsc::H_COLS];
  wha_blclr(s.winId, 0, 0, s.rows, s.cols > 78 ? s.cols : 78);
  wha_csls(s.listId, rows, cols > 78 ? cols : 78);
  s.rows = rows;
  s.cols = cols;
  s.section.refresh = true;
}

[[noreturn]] void dsr_01_close_down(int code) {
  State &s = st();
  int r = 0;
  if (s.proc.window) {
    wha_clwin(s.winId);
    wha_clls(s.listId);
    s.proc.window = false;
  }
  if (s.proc.dialog) {
    s.proc.dialog = false;
    awi(&r, 15, 1, static_cast<const char *>(nullptr));
  }
  wha_kill();
  if (s.proc.awiInit) {
    s.proc.awiInit = false;
    while (awi_level() > 0) awi(&r, 16);
  } else if (awi_level() == 0) {
    // The runtime interface never came up (or was taken down by a failed
    // operation): bring it up without a dialogue and kill it, so that the
    // runtime's dialogue state is let go in every case. No termination
    // routine: a failure here must not close down again.
    if (awi(&r, 1, static_cast<AWI_EXIT *>(nullptr), static_cast<AWI_TERM>(nullptr), 0) == 0) awi(&r, 16);
  }
  if (s.proc.files) {
    fih_Close();
    s.proc.files = false;
  }
  throw CloseDown{code == 0 ? 1 : code};
}

void rez_99_awi_term(int op, KOZ_PB *pb) {
  State &s = st();
  s.proc.dialog = false;
  s.proc.awiInit = awi_level() > 0;
  const int rc = pb != nullptr ? koz_s16(pb, HOI_RC) : 0;
  dsr_01_close_down(rc == 51 ? (op == 1 ? 5 : 1) : (op == 1 ? 6 : 2));
}

std::string rez_db_text(const char *key) {
  char text[257] = {};
  AWI_ITEM items[] = {{key, 1, text, sizeof text}, {nullptr, 0, nullptr, 0}};
  KOZ_PB *pb = awi_pb();
  if (pb == nullptr) return {};
  koz_sr(9, 0x10, &pb);  // names of an earlier read would be asked for again
  if (awi_putnames(&pb, items) != 0) return {};
  if (koz_func(0x804, 1, &pb) != 0 || koz_s16(pb, HOI_RC) != 0) return {};
  if (awi_getitems(&pb, items, 256) != 0) return {};
  return text;
}

std::string rez_format(const std::string &f, std::initializer_list<FmtArg> args) {
  std::string out;
  auto next = args.begin();
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') {
      out += f[i];
      continue;
    }
    if (i + 1 < f.size() && f[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    std::string flags;
    while (j < f.size() && (f[j] == '-' || f[j] == '0')) flags += f[j++];
    int width = 0;
    while (j < f.size() && f[j] >= '0' && f[j] <= '9' && width < 1000) width = width * 10 + (f[j++] - '0');
    bool lng = false;
    if (j < f.size() && f[j] == 'l') {
      lng = true;
      ++j;
    }
    (void)lng;
    const char conv = j < f.size() ? f[j] : '\0';
    const bool numeric = conv == 'd' || conv == 'i' || conv == 'u' || conv == 'x' || conv == 'c';
    if ((!numeric && conv != 's') || next == args.end() ||
        (numeric != std::holds_alternative<long>(*next))) {
      out += '%';  // printed as it stands
      continue;
    }
    std::string piece;
    if (conv == 's') {
      piece = std::get<std::string>(*next);
    } else {
      const long v = std::get<long>(*next);
      char buf[32];
      if (conv == 'c') {
        piece = std::string(1, static_cast<char>(v));
      } else {
        std::snprintf(buf, sizeof buf, conv == 'x' ? "%lx" : conv == 'u' ? "%lu" : "%ld", v);
        piece = buf;
      }
    }
    ++next;
    if (int(piece.size()) < width) {
      const size_t pad = size_t(width) - piece.size();
      if (flags.find('-') != std::string::npos) piece.append(pad, ' ');
      else piece.insert(0, pad, flags.find('0') != std::string::npos && conv != 's' ? '0' : ' ');
    }
    out += piece;
    i = j;
  }
  return out;
}

int dsr_02_message(const char *keyOrText) { return dsr_02_message_fmt(keyOrText, {}); }

int dsr_02_message_fmt(const char *key, std::initializer_list<FmtArg> args) {
  if (key == nullptr) return 0;
  int kind = 2;
  std::string text = key;
  if (std::strncmp(key, "ERR", 3) == 0 || std::strncmp(key, "WRN", 3) == 0) {
    kind = key[0] == 'W' ? 1 : 2;
    const std::string stored = rez_db_text(key);
    if (!stored.empty()) text = stored;
  }
  return rez_show(kind, rez_format(text, args));
}

int rez_warn_format(const char *key, std::initializer_list<FmtArg> args) {
  const std::string stored = rez_db_text(key);
  return rez_show(1, rez_format(stored.empty() ? std::string(key) : stored, args));
}

int rez_show(int kind, std::string text) {
  if (text.size() > 255) text.resize(255);
  for (int rounds = 0; rounds < 1000; ++rounds) {
    int r = 0;
    if (awi(&r, 10, kind, text.c_str()) != 0) return 0;
    const int value = r >> 16;
    if (value == 5 || value == 18) return 1;
    if (value == 7 || value == 9) return 0;
  }
  return 0;
}

int zdl_main() {
  State &s = st();
  try {
    rez_01_init();
    int code = 2;
    for (;;) {
      switch (code) {
        case 1: dsr_01_close_down(0);
        case 6:
        case 16: code = dsb_a00_main(code); break;
        case 3:
          code = dss_00_main();
          if (s.section.refresh) rez_take_over_names();
          break;
        case 4: code = dsn_00_main(); break;
        case 5: code = dsa_00_main(); break;
        case 12:
          dsr_03_new_section();
          code = 2;
          break;
        case 13:
        case 24: code = dsf_00_main(code); break;
        case 14:
        case 21:
        case 23: {
          dsc::Object merged;
          if (dsc::rez_02_merge_basic(s.sss, s.xrf, merged)) {
            dsr_02_message("ERR32MAXOBJ");
            code = 2;
            break;
          }
          s.sss = std::move(merged);
          code = dsf_00_main(s.proc.filing == 14 || s.proc.filing == 21 || s.proc.filing == 23 ? s.proc.filing : code);
          // The code goes back into the table (the filed object keeps it).
          rez_03_build_tables(false);
          break;
        }
        case 22:
          code = dsf_00_main(22);
          if (code == 22) {
            rez_take_over_names();
            rez_build_tables();
            code = 2;
          }
          break;
        default: code = dsm_00_main(); break;
      }
    }
  } catch (const CloseDown &c) {
    return c.code == 1 ? 0 : c.code;
  }
}

}  // namespace rez

int creMain(void) {
  try {
    rez::st() = rez::State{};
    rez::dsm_reset();
    return rez::zdl_main();
  } catch (...) {
    return 1;
  }
}

extern "C" const char *rez_get_df_name(int n) {
  rez::State &s = rez::st();
  if (s.sss.size() < dsc::kHeadLen || n < 1 || uint32_t(n) > dsc::rd16(s.sss.data(), dsc::H_FIELDS)) return "";
  const int32_t e = dsc::dsr_14_find_field_address(s.sss.data(), n);
  if (e < 0) return "";
  return reinterpret_cast<const char *>(s.sss.data()) + dsc::rd16(s.sss.data(), uint32_t(e) + dsc::F_NAME);
}
