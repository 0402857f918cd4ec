// Lexical layer of the element description language: the normalisation
// pass, the splitter, and the readers of keywords, numbers, yes/no values,
// delimiter characters and colours. The parser (gedCustom) is built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Copies `text` normalised into `out`: comments, blanks outside double
// quotes and escaping backslashes removed, empty lines collapsed, a
// backslash before the line delimiter joining two lines. `lineDelim` is the
// delimiter in force while copying; when the normalised text declares
// "Linedelim=", it is changed to that character. Answers the line count.
int gedSkipWhiteSpace(const char *text, size_t len, char &lineDelim, std::string &out);

// Splits `text` in place at `delim` (outside double- and single-quoted
// stretches) into at most `max` parts written to parts[0 .. max-1]; the
// delimiter that would start part max+1 ends the text there. Answers the
// number of parts and writes an empty entry (null) behind the last one, so
// `parts` must hold max + 1 entries.
int gedBreakline(char *text, char delim, char **parts, int max);

// The value behind `keyword` in `entry` (letter case of the keyword
// ignored), or null when the entry does not contain it.
const char *gedKeyword(const char *entry, const char *keyword);

// A decimal number: optional sign and digits, reading stops at the first
// other character; no digits give 0. Kept within the 32-bit range.
long gedNumber(const char *value);

// A yes/no value: false only when it starts with 'n' or 'N'.
bool gedYesNo(const char *value);

// A delimiter character behind a settings keyword: '^' and a letter is
// that letter's control character ('^J' line feed). False when the value
// is empty (the delimiter stays as it was).
bool gedDelimiter(const char *value, char &delim);

// "RGB(" red, green, blue ")" with `valueDelim` between the numbers, each
// taken as its low eight bits: red * 65536 + green * 256 + blue. False (and
// `rgb` untouched) unless exactly three numbers stand in the brackets.
bool gedColor(const char *value, char valueDelim, uint32_t &rgb);

// The value with enclosing double quotes removed (when it starts with one
// and a closing one follows: the text between them).
std::string gedUnquote(const char *value);
