// Unicode character properties, looked up in range tables generated from
// the Unicode Character Database by tools/gen_unicode_tables.py into
// unicode_tables.cc. Values outside U+0000..U+10FFFF have none of them.
#ifndef RILK_UNICODE_H_
#define RILK_UNICODE_H_

namespace rilk {

// General category L, M, N, P or S, or the space U+0020.
bool isPrintable(char32_t c);
// General category N (Nd, Nl, No).
bool isNumber(char32_t c);
// General category Mn, Me, Cc or Cf.
bool isZeroWidthCategory(char32_t c);
// Script Han, Hangul, Hiragana or Katakana.
bool isWideScript(char32_t c);
// General category Mn, Me or Cf, but for the Cf characters that terminals
// draw one column wide: U+00AD SOFT HYPHEN and the
// Prepended_Concatenation_Mark characters (U+0600 to U+0605 and the like).
bool isDrawnZeroWidth(char32_t c);
// East Asian Width W (wide) or F (fullwidth).
bool isEastAsianWide(char32_t c);

}  // namespace rilk

#endif  // RILK_UNICODE_H_
