/*
 * Turns a PC character byte into the UTF-8 text of its glyph by a plain table lookup. The glyphs
 * are written out as string literals in byte order, then packed during compilation into fixed-size
 * entries, and lookups read just the packed copy. Nothing is built or changed at run time, so
 * there is no setup to call first and no state shared between callers. The key decoder builds its
 * reverse map from the upper half of the same table, so a change to an entry there also changes
 * which typed character gives that byte.
 */
#include <array>
#include <string>
#include <string_view>

#include "console/console_screen.h"

namespace {

// Code page 437 as the PC draws it, including the graphic glyphs of the control codes
// (the text screen shows a glyph for every byte). NUL shows as a blank.
// clang-format off
constexpr std::string_view kPcGlyphText[256] = {
    // 0-7:  ☺☻♥♦♣♠•
    " ", "\xE2\x98\xBA", "\xE2\x98\xBB", "\xE2\x99\xA5",
    "\xE2\x99\xA6", "\xE2\x99\xA3", "\xE2\x99\xA0", "\xE2\x80\xA2",
    // 8-15: ◘○◙♂♀♪♫☼
    "\xE2\x97\x98", "\xE2\x97\x8B", "\xE2\x97\x99", "\xE2\x99\x82",
    "\xE2\x99\x80", "\xE2\x99\xAA", "\xE2\x99\xAB", "\xE2\x98\xBC",
    // 16-23: ►◄↕‼¶§▬↨
    "\xE2\x96\xBA", "\xE2\x97\x84", "\xE2\x86\x95", "\xE2\x80\xBC",
    "\xC2\xB6", "\xC2\xA7", "\xE2\x96\xAC", "\xE2\x86\xA8",
    // 24-31: ↑↓→←∟↔▲▼
    "\xE2\x86\x91", "\xE2\x86\x93", "\xE2\x86\x92", "\xE2\x86\x90",
    "\xE2\x88\x9F", "\xE2\x86\x94", "\xE2\x96\xB2", "\xE2\x96\xBC",
    // 32-39:  !"#$%&'
    " ", "!", "\"", "#", "$", "%", "&", "'",
    // 40-47: ()*+,-./
    "(", ")", "*", "+", ",", "-", ".", "/",
    // 48-55: 01234567
    "0", "1", "2", "3", "4", "5", "6", "7",
    // 56-63: 89:;<=>?
    "8", "9", ":", ";", "<", "=", ">", "?",
    // 64-71: @ABCDEFG
    "@", "A", "B", "C", "D", "E", "F", "G",
    // 72-79: HIJKLMNO
    "H", "I", "J", "K", "L", "M", "N", "O",
    // 80-87: PQRSTUVW
    "P", "Q", "R", "S", "T", "U", "V", "W",
    // 88-95: XYZ[\]^_
    "X", "Y", "Z", "[", "\\", "]", "^", "_",
    // 96-103: `abcdefg
    "`", "a", "b", "c", "d", "e", "f", "g",
    // 104-111: hijklmno
    "h", "i", "j", "k", "l", "m", "n", "o",
    // 112-119: pqrstuvw
    "p", "q", "r", "s", "t", "u", "v", "w",
    // 120-127: xyz{|}~⌂
    "x", "y", "z", "{", "|", "}", "~", "\xE2\x8C\x82",
    // 128-135: Çüéâäàåç
    "\xC3\x87", "\xC3\xBC", "\xC3\xA9", "\xC3\xA2", "\xC3\xA4", "\xC3\xA0", "\xC3\xA5", "\xC3\xA7",
    // 136-143: êëèïîìÄÅ
    "\xC3\xAA", "\xC3\xAB", "\xC3\xA8", "\xC3\xAF", "\xC3\xAE", "\xC3\xAC", "\xC3\x84", "\xC3\x85",
    // 144-151: ÉæÆôöòûù
    "\xC3\x89", "\xC3\xA6", "\xC3\x86", "\xC3\xB4", "\xC3\xB6", "\xC3\xB2", "\xC3\xBB", "\xC3\xB9",
    // 152-159: ÿÖÜ¢£¥₧ƒ
    "\xC3\xBF", "\xC3\x96", "\xC3\x9C", "\xC2\xA2",
    "\xC2\xA3", "\xC2\xA5", "\xE2\x82\xA7", "\xC6\x92",
    // 160-167: áíóúñÑªº
    "\xC3\xA1", "\xC3\xAD", "\xC3\xB3", "\xC3\xBA", "\xC3\xB1", "\xC3\x91", "\xC2\xAA", "\xC2\xBA",
    // 168-175: ¿⌐¬½¼¡«»
    "\xC2\xBF", "\xE2\x8C\x90", "\xC2\xAC", "\xC2\xBD",
    "\xC2\xBC", "\xC2\xA1", "\xC2\xAB", "\xC2\xBB",
    // 176-183: ░▒▓│┤╡╢╖
    "\xE2\x96\x91", "\xE2\x96\x92", "\xE2\x96\x93", "\xE2\x94\x82",
    "\xE2\x94\xA4", "\xE2\x95\xA1", "\xE2\x95\xA2", "\xE2\x95\x96",
    // 184-191: ╕╣║╗╝╜╛┐
    "\xE2\x95\x95", "\xE2\x95\xA3", "\xE2\x95\x91", "\xE2\x95\x97",
    "\xE2\x95\x9D", "\xE2\x95\x9C", "\xE2\x95\x9B", "\xE2\x94\x90",
    // 192-199: └┴┬├─┼╞╟
    "\xE2\x94\x94", "\xE2\x94\xB4", "\xE2\x94\xAC", "\xE2\x94\x9C",
    "\xE2\x94\x80", "\xE2\x94\xBC", "\xE2\x95\x9E", "\xE2\x95\x9F",
    // 200-207: ╚╔╩╦╠═╬╧
    "\xE2\x95\x9A", "\xE2\x95\x94", "\xE2\x95\xA9", "\xE2\x95\xA6",
    "\xE2\x95\xA0", "\xE2\x95\x90", "\xE2\x95\xAC", "\xE2\x95\xA7",
    // 208-215: ╨╤╥╙╘╒╓╫
    "\xE2\x95\xA8", "\xE2\x95\xA4", "\xE2\x95\xA5", "\xE2\x95\x99",
    "\xE2\x95\x98", "\xE2\x95\x92", "\xE2\x95\x93", "\xE2\x95\xAB",
    // 216-223: ╪┘┌█▄▌▐▀
    "\xE2\x95\xAA", "\xE2\x94\x98", "\xE2\x94\x8C", "\xE2\x96\x88",
    "\xE2\x96\x84", "\xE2\x96\x8C", "\xE2\x96\x90", "\xE2\x96\x80",
    // 224-231: αßΓπΣσµτ
    "\xCE\xB1", "\xC3\x9F", "\xCE\x93", "\xCF\x80", "\xCE\xA3", "\xCF\x83", "\xC2\xB5", "\xCF\x84",
    // 232-239: ΦΘΩδ∞φε∩
    "\xCE\xA6", "\xCE\x98", "\xCE\xA9", "\xCE\xB4",
    "\xE2\x88\x9E", "\xCF\x86", "\xCE\xB5", "\xE2\x88\xA9",
    // 240-247: ≡±≥≤⌠⌡÷≈
    "\xE2\x89\xA1", "\xC2\xB1", "\xE2\x89\xA5", "\xE2\x89\xA4",
    "\xE2\x8C\xA0", "\xE2\x8C\xA1", "\xC3\xB7", "\xE2\x89\x88",
    // 248-255: °∙·√ⁿ²■(nbsp)
    "\xC2\xB0", "\xE2\x88\x99", "\xC2\xB7", "\xE2\x88\x9A",
    "\xE2\x81\xBF", "\xC2\xB2", "\xE2\x96\xA0", "\xC2\xA0",
};
// clang-format on

// The same glyphs held in place, at most three bytes each: a table of pointers would be
// 256 relocations for the loader and a page written at every start.
struct Glyph {
  // Filled from the front with no terminator: a three-byte glyph leaves no room for one, so the
  // bytes mean nothing without the size.
  char bytes[3];
  unsigned char size;
};

// Being constexpr, the whole conversion has to succeed in the compiler.
constexpr std::array<Glyph, 256> kPcGlyphs = [] {
  std::array<Glyph, 256> glyphs{};
  // The counter is wider than a byte on purpose: an unsigned char would wrap from 255 to 0 and the
  // loop would never end.
  for (size_t c = 0; c < glyphs.size(); ++c) {
    std::string_view text = kPcGlyphText[c];
    // Reaching this throw stops the build, since a constant cannot be computed through it. The
    // empty case catches a table with too few entries, whose tail would be empty views, and a
    // glyph written as a NUL, which has length 0 as a literal.
    if (text.empty() || text.size() > sizeof glyphs[c].bytes) throw "a glyph takes 1 to 3 bytes";
    for (size_t i = 0; i < text.size(); ++i) glyphs[c].bytes[i] = text[i];
    // For byte 128 the text is C3 87, so the entry holds those two bytes, an unused zero and size
    // 2.
    glyphs[c].size = static_cast<unsigned char>(text.size());
  }
  return glyphs;
}();

}  // namespace

// The view points into the static table, so it stays valid for the whole run. It is not
// NUL-terminated: use its length, not its data pointer as a C string. Every byte value is a valid
// index.
std::string_view PcCharacterUtf8(unsigned char c) {
  return {kPcGlyphs[c].bytes, kPcGlyphs[c].size};
}
