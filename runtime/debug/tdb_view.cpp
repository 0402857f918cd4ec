// The line view of the tool box's listings, the tree view on top of it with
// printing and saving, the trace-file viewer and the object-stack menu
// (veq/tdb.h).
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "tdb_int.h"
#include "veq/bind.h"
#include "veq/bind_osd.h"
#include "veq/env.h"
#include "veq/hoi_dd.h"
#include "veq/osd.h"
#include "veq/skh.h"
#include "veq/ssm_rec.h"
#include "veq/stk_veq.h"
#include "veq/tdb.h"
#include "veq/tlv_bid.h"
#include "veq/vth.h"
#include "veq/vth_key.h"

extern char **environ;

namespace {

constexpr int kText = 100;                  // characters of a view line
constexpr long kViewLimit = 16L << 20;      // largest file the viewer reads
constexpr int kFrames = 500;                // frames the stack menu lists

size_t textLength(const char *text) { return strnlen(text, kText); }

const std::vector<uint8_t> &viewViewKeys() {
  static const std::vector<uint8_t> t =
      tdb::keyTable({{3, {24, 48, 50, 52}}, {8, {1, 2, 5, 10, 11, 12, 13, 15, 17, 26}}, {28, {}}});
  return t;
}

// The open view's lines, for the redraw.
struct ViewState {
  tdb_ViewLine *lines;
  int count;
};

}  // namespace

namespace tdb {

std::string format(const char *fmt, ...) {
  char t[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(t, sizeof t, fmt, ap);
  va_end(ap);
  return t;
}

std::string sectionReference(SSM_SD *sd) {
  TLV_ADM *infb = sd != nullptr ? ssm_infb(sd, 0) : nullptr;
  if (infb == nullptr) return {};
  char t[256] = {};
  const int32_t n = tlv_ritem(infb, TLV_BYTES, "se", sizeof t - 1, t);
  return n > 0 ? std::string(t, strnlen(t, static_cast<size_t>(n))) : std::string();
}

const char *systemDirectory() {
  const char *d = std::getenv("VEQ_DIR");
  return d != nullptr && *d != '\0' ? d : "veq";
}

void SoftKeys::attach() {
  if (actions_ == nullptr || attached_) return;
  attached_ = true;
  if (skh_gact(window_, -1, 0, 0, systemDirectory(), actions_, &bar_) != 0) bar_ = nullptr;
}

void SoftKeys::remove(bool redisplay) {
  if (!attached_) return;
  attached_ = false;
  if (bar_ != nullptr) skh_qdel(bar_);
  bar_ = nullptr;
  skh_qfree();
  if (redisplay) skh_displ();
}

std::string targetFile(int keyValue, const char *title, std::string &fileName) {
  char path[200] = {};
  if (keyValue == 1) {
    if (osd_tmpfile(path, sizeof path, "tdb%05d") == nullptr) return {};
  } else {
    char answer[kText + 10] = {};
    std::snprintf(answer, sizeof answer, "%s", fileName.c_str());
    // A cancelled question writes nothing (and deletes nothing).
    if (tdb_input(title, "Output file: ", answer) != 0) return {};
    fileName = answer;
    std::snprintf(path, sizeof path, "%s", answer);
  }
  return cleanPath(path);
}

FILE *openTarget(const std::string &path) {
  if (path.empty()) return nullptr;
  osd_file_remove(path.c_str());
  return std::fopen(path.c_str(), "w");
}

int printFile(const std::string &path) {
  char lp[] = "lp";
  std::string file = path;
  char *argv[] = {lp, file.data(), nullptr};
  pid_t pid = 0;
  // The request id lp reports stays out of the runtime's output.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const int rc = posix_spawnp(&pid, "lp", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void closeTarget(FILE *file, const std::string &path, bool print) {
  if (file == nullptr) return;
  std::fclose(file);
  if (!print) return;
  printFile(path);
  osd_file_remove(path.c_str());
}

}  // namespace tdb

extern "C" {

int tdb_viewRedraw(int32_t first, int32_t last, int32_t, int32_t, TDB_WIN *win, intptr_t, intptr_t) {
  const auto *v = static_cast<const ViewState *>(win->user);
  for (int32_t i = std::max(first, 0); i <= last && i < v->count; ++i) {
    const tdb_ViewLine &l = v->lines[i];
    const int32_t n = std::min<int32_t>(l.length > 0 ? l.length : static_cast<int32_t>(textLength(l.text)), kText);
    if (n > 0) tdb_wdispl(win, i, 1, l.text, static_cast<uint16_t>(n));
  }
  return 0;
}

int tdb_view(tdb_ViewLine *lines, int count, int width, const char *softKeys, const char *title, int headers,
             tdb_ViewHandler *record) {
  if (lines == nullptr || count <= 0) return 0;
  const int32_t rows = tdb_screenRows(), cols = tdb_screenCols();
  const int32_t visible = std::max(std::min(count + 5, rows - 3), 1);
  int w = width;
  for (int i = 0; i < count; ++i) {
    if (lines[i].length == 0) lines[i].length = static_cast<int32_t>(textLength(lines[i].text));
    if (width == 0) w = std::max(w, lines[i].length);
  }
  const int32_t winWidth = std::min(w + 4, cols);
  headers = std::clamp(headers, 0, count - 1);
  ViewState state{lines, count};
  TDB_WIN *win = tdb_wopen(title != nullptr ? title : "VEQ debugger", 1, std::max((rows - visible - 3) / 2, 0),
                           std::max((cols - winWidth) / 2, 0), visible, winWidth, headers, tdb_viewRedraw, &state,
                           count);
  if (win == nullptr) return 0;
  tdb::SoftKeys keys(win->window, softKeys);
  const int first = headers, lastLine = count - 1;
  const int page = std::max(visible - headers - 3, 1);
  int sel = first, result = 0;
  auto call = [&](int type, int value) {
    if (record == nullptr || record->handle == nullptr) return false;
    keys.remove(true);
    result = record->handle(type, value, sel, nullptr, record);
    keys.attach();
    return result != 0;
  };
  for (bool stay = true; stay;) {
    uint8_t type = 0, value = 0;
    tdb_wkack(win, sel, 0, 26, static_cast<int32_t>(viewViewKeys().size()), viewViewKeys().data(), &type, &value);
    const int v = value & 0x7F;
    if (type == 3) {
      int fn = v;
      if (v == 50 || v == 52) {
        int32_t line = 0, col = 0;
        vth_fifo(0, &line);
        vth_fifo(0, &col);
        sel = std::clamp<int32_t>(line, first, lastLine);
        if (v == 52) fn = 48;
      }
      if (fn == 24 || fn == 0) stay = false;
      else if (fn == 48 && call(type, 48)) stay = false;
    } else if (type == 8) {
      switch (v) {
        case 1: sel = std::max(sel - 1, first); break;
        case 2: sel = std::min(sel + 1, lastLine); break;
        case 10: sel = std::min(sel + page, lastLine); break;
        case 11: sel = std::max(sel - page, first); break;
        case 12: sel = first; break;
        case 13: sel = lastLine; break;
        case 15:
          result = 1;
          stay = false;
          break;
        case 17:
        case 26:
          if (record == nullptr || record->handle == nullptr || call(type, v)) stay = false;
          break;
        default: stay = false; break;
      }
    } else if (type >= 28) {
      if (record == nullptr || record->handle == nullptr || call(type, v)) stay = false;
    } else {
      stay = false;
    }
  }
  keys.remove();
  tdb_wclose(win);
  return result;
}

int tdb_gviewLines(const tdb_TreeEntry *entries, int count, int plain, tdb_ViewLine *lines, int *headers) {
  if (entries == nullptr || lines == nullptr || count <= 0) return 0;
  int h = 0;
  while (h < count && entries[h].kind == 0) ++h;
  if (headers != nullptr) *headers = h;
  // Prefixes first (with their width in columns), then the texts at one
  // column behind the widest prefix.
  std::vector<std::string> prefix(static_cast<size_t>(count));
  std::vector<int> columns(static_cast<size_t>(count), 0);
  int textCol = 0;
  // later[i * 256 + d]: whether an entry of level d follows entry i before
  // one of a lower level (one pass from the end).
  std::vector<uint8_t> later(static_cast<size_t>(count) * 256, 0);
  {
    std::vector<uint8_t> seen(256, 0);
    for (int i = count - 1; i >= h; --i) {
      std::copy(seen.begin(), seen.end(), later.begin() + static_cast<std::ptrdiff_t>(i) * 256);
      if (entries[i].kind == 0) continue;
      const int level = entries[i].level;
      seen[static_cast<size_t>(level)] = 1;
      std::fill(seen.begin() + level + 1, seen.end(), 0);
    }
  }
  for (int i = h; i < count; ++i) {
    const int level = entries[i].level;
    auto continues = [&](int d) { return later[static_cast<size_t>(i) * 256 + static_cast<size_t>(d)] != 0; };
    std::string p;
    uint8_t sw[8];
    vth_bpat(nullptr, 0, 0, nullptr);
    if (plain == 0) {
      const uint8_t *e = vth_bpat(sw, 19, 0, nullptr);
      p.append(reinterpret_cast<const char *>(sw), static_cast<size_t>(e - sw));
    }
    int cols = 0;
    for (int d = 1; d < level; ++d) {
      p += continues(d) ? (plain != 0 ? '|' : '3') : ' ';
      p += ' ';
      cols += 2;
    }
    if (level > 0) {
      p += plain != 0 ? '+' : (continues(level) ? 'C' : '@');
      p += plain != 0 ? '-' : 'D';
      cols += 2;
    }
    if (plain == 0) {
      const uint8_t *e = vth_bpat(sw, 1, 0, nullptr);
      p.append(reinterpret_cast<const char *>(sw), static_cast<size_t>(e - sw));
    }
    p += entries[i].kind;
    cols += 1;
    prefix[static_cast<size_t>(i)] = p;
    columns[static_cast<size_t>(i)] = cols;
    textCol = std::max(textCol, cols);
  }
  textCol += 4;
  for (int i = 0; i < count; ++i) {
    std::string line = prefix[static_cast<size_t>(i)];
    const size_t escapes = line.size() - static_cast<size_t>(columns[static_cast<size_t>(i)]);
    line.append(static_cast<size_t>(std::max(textCol - columns[static_cast<size_t>(i)], 0)), ' ');
    line.append(entries[i].text, strnlen(entries[i].text, sizeof entries[i].text));
    if (line.size() < 60 + escapes) line.resize(60 + escapes, ' ');
    // A line holds 100 characters; a longer one is cut.
    tdb_ViewLine &out = lines[i];
    std::memset(&out, 0, sizeof out);
    const size_t keep = std::min<size_t>(line.size(), kText);
    std::memcpy(out.text, line.data(), keep);
    const size_t text = strnlen(entries[i].text, sizeof entries[i].text);
    out.length = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(textCol) + escapes + text, keep));
    if (i < h) out.length = 0;
  }
  return textCol;
}

int tdb_gviewHandle(int keyType, int keyValue, int line, FILE *file, tdb_ViewHandler *record) {
  if (record == nullptr) return 0;
  if (keyType < 28) return record->next != nullptr ? record->next(keyType, keyValue, line, nullptr, record) : 0;
  (void)file;
  std::string name(record->fileName, strnlen(record->fileName, sizeof record->fileName));
  const std::string prompt(record->prompt, strnlen(record->prompt, sizeof record->prompt));
  const std::string path = tdb::targetFile(keyValue, prompt.c_str(), name);
  std::snprintf(record->fileName, sizeof record->fileName, "%s", name.c_str());
  FILE *out = tdb::openTarget(path);
  if (out == nullptr) return 0;
  for (int i = 0; i < record->count; ++i) {
    const tdb_ViewLine &l = record->lines[i];
    std::fprintf(out, "%.*s\n", static_cast<int>(textLength(l.text)), l.text);
  }
  std::fputs("\n\n", out);
  if (record->next != nullptr) record->next(keyType, keyValue, line, out, record);
  tdb::closeTarget(out, path, keyValue == 1);
  return 0;
}

int tdb_gview(const tdb_TreeEntry *entries, int count, const char *softKeys, const char *title,
              tdb_ViewHandler *record) {
  if (entries == nullptr || count <= 0 || record == nullptr) return 0;
  std::unique_ptr<tdb_ViewLine[]> graphic(new (std::nothrow) tdb_ViewLine[static_cast<size_t>(count)]());
  std::unique_ptr<tdb_ViewLine[]> plain(new (std::nothrow) tdb_ViewLine[static_cast<size_t>(count)]());
  if (!graphic || !plain) {
    vth_bekb(1);
    return 0;
  }
  int headers = 0;
  tdb_gviewLines(entries, count, 0, graphic.get(), &headers);
  tdb_gviewLines(entries, count, 1, plain.get(), nullptr);
  // The width in columns: the plain lines' lengths.
  int width = 0;
  for (int i = 0; i < count; ++i)
    width = std::max(width, static_cast<int>(plain[i].length != 0 ? plain[i].length : textLength(plain[i].text)));
  const bool usePlain = com_fwopt("G") != 0;
  const TDB_VIEWFN saved = record->handle;
  record->next = saved;
  record->handle = tdb_gviewHandle;
  record->lines = plain.get();
  record->count = count;
  const int rc = tdb_view(usePlain ? plain.get() : graphic.get(), count, width, softKeys, title, headers, record);
  record->handle = saved;
  record->lines = nullptr;
  record->count = 0;
  return rc;
}

int tdb_fview(void) {
  tdb::flushTraces();
  char name[kText + 10] = {};
  if (tdb_input("Enter name of file to view", "Input file: ", name) != 0) return 1;
  const std::string path = tdb::cleanPath(name);
  struct stat st {};
  if (path.empty() || osd_file_stat(path.c_str(), &st) != 0) return 0;
  if (st.st_size > kViewLimit) {
    vth_bekb(1);
    return 0;
  }
  std::vector<char> text(static_cast<size_t>(st.st_size) + 10, '\0');
  FILE *in = std::fopen(path.c_str(), "r");
  if (in == nullptr) return 0;
  const size_t n = std::fread(text.data(), 1, static_cast<size_t>(st.st_size), in);
  std::fclose(in);
  if (n == 0) return 0;
  std::vector<tdb_ViewLine> lines;
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] != '\n') continue;
    tdb_ViewLine l{};
    const size_t len = std::min<size_t>(i - start, kText - 1);
    std::memcpy(l.text, text.data() + start, len);
    lines.push_back(l);
    start = i + 1;
  }
  if (lines.empty()) return 0;
  tdb_ViewHandler record{};
  return tdb_view(lines.data(), static_cast<int>(lines.size()), 0, "DEB_SK.11>pb", name, 1, &record);
}

const char *tdb_stackLabel(int kind) {
  static const char *const kLabels[] = {
      "            BufferSet  ", "Std         Subroutine ", "Sdp         Subroutine ", "Nusk        Subroutine ",
      "Local       Subroutine ", "Event       Subroutine ", "Menu        Subroutine ", "Filing      Subroutine ",
      "Bcr         Subroutine ", "Print       Subroutine ", "Dde         Subroutine ", "Doc         Subroutine ",
      "Eform       Subroutine ", "View        Subrotuine ", "Start       Model      ", "Sub         Model      ",
      "Event       Model      ", "Obj         Step       ", "Guard       StepProc   ", "Pre         StepProc   ",
      "Sect        StepProc   ", "Post        StepProc   ", "Obj         Dbox       ", "Pre         DboxProc   ",
      "Select      DboxProc   ", "GotFocus    DboxProc   ", "LostFocus   DboxProc   ", "Post        DboxProc   ",
      "Subroutine  DboxProc   ", "DoubleClick DboxProc   ", "MouseEnter  DboxProc   ", "MouseLeave  DboxProc   ",
      "MouseRightClick DboxProc   ", "Expand      DboxProc   ", "Collapse    DboxProc   ",
      "DragStart   DboxProc   ", "DragDrop    DboxProc   ", "Activation  DboxProc   ",
      "Deactivation    DboxProc   ", "Obj         DataSect   ", "PreField    DataSect   ",
      "PostField   DataSect   "};
  constexpr int n = static_cast<int>(sizeof kLabels / sizeof kLabels[0]);
  return kind >= 0 && kind < n ? kLabels[kind] : "======Undefined======  ";
}

int tdb_stackText(void *frame, char *out, int room) {
  if (out == nullptr || room <= 0) return 0;
  auto *f = static_cast<STK_VEQ_FRAME *>(frame);
  const int kind = stk_veq_type(f);
  std::string text = tdb_stackLabel(kind);
  if (kind == STK_VEQ_BUFFERSET) {
    auto name = [](TLV_ADM *h) {
      const char *n = h != nullptr ? tlv_admBufName(h) : nullptr;
      return n != nullptr ? n : "";
    };
    text += std::string("Dial=") + name(stk_veq_dialBufId(f)) + ", Default=" + name(stk_veq_cDefBufId(f)) +
            ", Local=" + name(stk_veq_cLocBufId(f));
  } else {
    if (kind == STK_VEQ_STEPOBJ) text[text.size() - 4] = static_cast<char>(stk_veq_stepType(f));
    if (const char *name = stk_veq_text(f)) text += name;
  }
  std::snprintf(out, static_cast<size_t>(room), "%s", text.c_str());
  return static_cast<int>(std::min<size_t>(text.size(), static_cast<size_t>(room - 1)));
}

int tdb_stack(void) {
  std::vector<std::string> texts;
  for (STK_VEQ_FRAME *f = stk_veq_top(nullptr); f != nullptr && texts.size() < kFrames; f = stk_veq_next(nullptr, f)) {
    char text[400];
    tdb_stackText(f, text, sizeof text);
    texts.emplace_back(text);
  }
  if (texts.empty()) return 0;
  std::vector<tdb_MenuItem> items;
  for (const std::string &t : texts) items.push_back(tdb_MenuItem{t.c_str(), [](int) { return -1; }});
  int selection = 0;
  return tdb_menu("VEQ stack", items.data(), static_cast<int>(items.size()), "DEB_SK.9>pb", &selection, nullptr);
}

}  // extern "C"
