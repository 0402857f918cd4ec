// Tokenising with a position kept per context: dllstrtoken.
#include <cstring>

#include "com_pkg.h"
#include "veq/str.h"

extern "C" {

// The delimiters are a text, not a set: the whole text is looked for first,
// then the text without its first character, and so on. The first byte of
// the first rest found ends the token (callers pass "\r\n"-style pairs and
// rely on this); adjacent delimiters give empty tokens.
char *dllstrtoken(COM_DLL *ctx, char *text, const char *delims) {
  COM_FTS *fts = comFts(ctx);
  if (!fts) return nullptr;  // context without its fts state
  if (text) fts->pos = text;
  char *tok = fts->pos;
  if (!tok) return nullptr;
  char *end = nullptr;
  for (const char *rest = delims; rest && *rest && !end; ++rest)
    end = std::strstr(tok, rest);
  if (end) {
    *end = '\0';
    fts->pos = end + 1;
  } else {
    fts->pos = nullptr;  // the last token
  }
  return tok;
}

}  // extern "C"
