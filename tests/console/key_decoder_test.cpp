/*
 * Feeds raw terminal bytes to a KeyDecoder and compares the keys it hands back, where a plain key
 * is one byte and an extended key is NUL plus a second byte. Bytes go in through Feed, which may
 * leave an unfinished sequence held; HasKey and NextKey take out the finished keys, and Flush
 * stands for the quiet gap that settles what is held. Held bytes are state that lasts from one
 * Feed to the next, so every test run starts with its own decoder. The table runs whole and byte
 * by byte, while the later tests cut sequences on purpose or make them overlong.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/console_screen.h"

namespace {

using namespace std::string_view_literals;

// Every key the decoder has, concatenated. A NUL always starts a two-byte key, so the
// concatenation is unambiguous.
std::string TakeKeys(KeyDecoder& decoder) {
  // Takes finished keys only; a held sequence stays in the decoder. After "x\x1b[" this returns
  // "x", and the next Feed can still complete the rest.
  std::string keys;
  while (decoder.HasKey()) keys += decoder.NextKey();
  return keys;
}

// Expected keys with a NUL in them need the sv suffix: a view made from a plain literal ends at
// the first NUL, so "\0\x48" would become empty and the case would expect no key.
struct KeyCase {
  const char* name;
  std::string_view bytes;
  std::string_view keys;
};

// Some literals are split because a hex escape takes in every hex digit after it: "\x1ba" would be
// one escape, not ESC and 'a'. A modifier does not change the key, so CtrlUp's "1;5A" gives the
// same two bytes as Up, and Alt gives the same key for q and Q.
constexpr KeyCase kKeyCases[] = {
    {"Up", "\x1b[A", "\0\x48"sv},
    {"Down", "\x1b[B", "\0\x50"sv},
    {"Right", "\x1b[C", "\0\x4d"sv},
    {"Left", "\x1b[D", "\0\x4b"sv},
    {"UpApplication", "\x1bOA", "\0\x48"sv},
    {"LeftApplication", "\x1bOD", "\0\x4b"sv},
    {"CtrlUp", "\x1b[1;5A", "\0\x48"sv},
    {"ShiftRight", "\x1b[1;2C", "\0\x4d"sv},
    {"RxvtShiftDown", "\x1b[b", "\0\x50"sv},
    {"RxvtCtrlLeft", "\x1bOd", "\0\x4b"sv},
    {"HomeCsi", "\x1b[H", "\0\x47"sv},
    {"HomeSs3", "\x1bOH", "\0\x47"sv},
    {"HomeOne", "\x1b[1~", "\0\x47"sv},
    {"HomeSeven", "\x1b[7~", "\0\x47"sv},
    {"EndCsi", "\x1b[F", "\0\x4f"sv},
    {"EndSs3", "\x1bOF", "\0\x4f"sv},
    {"EndFour", "\x1b[4~", "\0\x4f"sv},
    {"EndEight", "\x1b[8~", "\0\x4f"sv},
    {"PageUp", "\x1b[5~", "\0\x49"sv},
    {"PageDown", "\x1b[6~", "\0\x51"sv},
    {"Insert", "\x1b[2~", "\0\x52"sv},
    {"Delete", "\x1b[3~", "\0\x53"sv},
    {"RxvtCtrlDelete", "\x1b[3^", "\0\x53"sv},
    {"ShiftTab", "\x1b[Z", "\0\x0f"sv},
    {"F1Ss3", "\x1bOP", "\0\x3b"sv},
    {"F2Ss3", "\x1bOQ", "\0\x3c"sv},
    {"F4Ss3", "\x1bOS", "\0\x3e"sv},
    {"ShiftF1", "\x1b[1;2P", "\0\x3b"sv},
    {"F1Tilde", "\x1b[11~", "\0\x3b"sv},
    {"F4Tilde", "\x1b[14~", "\0\x3e"sv},
    {"F1Linux", "\x1b[[A", "\0\x3b"sv},
    {"F5Linux", "\x1b[[E", "\0\x3f"sv},
    {"F5", "\x1b[15~", "\0\x3f"sv},
    {"F6", "\x1b[17~", "\0\x40"sv},
    {"F7", "\x1b[18~", "\0\x41"sv},
    {"F8", "\x1b[19~", "\0\x42"sv},
    {"F9", "\x1b[20~", "\0\x43"sv},
    {"F10", "\x1b[21~", "\0\x44"sv},
    {"ShiftF10", "\x1b[21;2~", "\0\x44"sv},
    {"AltQ", "\x1bq", "\0\x10"sv},
    {"AltShiftQ", "\x1bQ", "\0\x10"sv},
    {"AltA",
     "\x1b"
     "a",
     "\0\x1e"sv},
    {"AltM", "\x1bm", "\0\x32"sv},
    {"AltZ", "\x1bZ", "\0\x2c"sv},
    {"AltOFollowedByKey", "\x1bO\r", "\0\x18\r"sv},
    {"Backspace", "\x7f", "\b"},
    {"CtrlH", "\b", "\b"},
    {"LineFeedIsEnter", "\n", "\r"},
    {"Enter", "\r", "\r"},
    {"PlainText", "aZ 1~", "aZ 1~"},
    {"ControlKeysPass", "\x01\x03\t", "\x01\x03\t"},
    {"NulDropped", "a\0b"sv, "ab"},
    {"Utf8Accent", "\xc3\xa9", "\x82"},
    {"Utf8Block", "\xe2\x96\x88", "\xdb"},
    {"Utf8Sharp", "\xc3\x9f", "\xe1"},
    {"Utf8NotInCodePage", "\xe2\x82\xac", ""},
    {"Utf8ControlGlyphDropped", "\xe2\x86\x90", ""},
    {"Utf8FourBytes", "\xf0\x9f\x98\x80x", "x"},
    {"Utf8StrayContinuation", "\xa9x", "x"},
    {"Utf8Broken", "\xc3x", "x"},
    {"UnknownTildeDropped", "\x1b[99~x", "x"},
    {"UnknownFinalDropped", "\x1b[Ix\x1b[?1;2cy", "xy"},
    {"UnknownSs3Dropped", "\x1bOxz", "z"},
    {"UnknownAltDropped",
     "\x1b"
     "1x",
     "x"},
    {"OverlongDropped", "\x1b[11111111111111111111111111~x", "x"},
    {"BrokenByControl", "\x1b[1\rx", "\rx"},
    {"Mixed", "a\x1b[Ab\x1b[21~c",
     "a\0\x48"
     "b\0\x44"
     "c"sv},
    {"EscEsc", "\x1b\x1b[A", "\x1b\0\x48"sv},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in KeyCase's namespace.
// Without it a failure would show the struct as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

class KeyDecoderTest : public ::testing::TestWithParam<KeyCase> {};

// There is no Flush here, so every row must be complete with its last byte. In EscEsc the second
// ESC settles the first as a key of its own and then starts the Up sequence.
TEST_P(KeyDecoderTest, DecodesWithoutWaiting) {
  KeyDecoder decoder;
  decoder.Feed(GetParam().bytes);
  EXPECT_EQ(TakeKeys(decoder), GetParam().keys);
}

// Draining after each byte cuts every sequence at every position. A key given out too early, such
// as ESC before its "[A", would change the joined result.
TEST_P(KeyDecoderTest, DecodesTheSameByteByByte) {
  KeyDecoder decoder;
  std::string keys;
  for (char c : GetParam().bytes) {
    // The view points at the loop's own character and is good only for this iteration.
    decoder.Feed(std::string_view(&c, 1));
    keys += TakeKeys(decoder);
  }
  decoder.Flush();  // a terminal sends a sequence at once; only the quiet gap ends it here
  keys += TakeKeys(decoder);
  EXPECT_EQ(keys, GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyDecoderTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ESC alone may be a key or the start of a sequence, so it waits. NextKey answers with an empty
// string meanwhile, and a second Flush must not give the key again.
TEST(KeyDecoderHoldTest, LoneEscIsHeldUntilFlush) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_FALSE(decoder.HasKey());
  EXPECT_EQ(decoder.NextKey(), "");
  decoder.Flush();
  EXPECT_EQ(TakeKeys(decoder), "\x1b");
  decoder.Flush();
  EXPECT_FALSE(decoder.HasKey());
}

// The reads join up as "\x1b[21~", the F10 of the table. The same holds for UTF-8: three bytes
// over two reads become one output byte.
TEST(KeyDecoderHoldTest, SequenceSplitAcrossReadsIsOneKey) {
  KeyDecoder decoder;
  decoder.Feed("x\x1b[");
  EXPECT_EQ(TakeKeys(decoder), "x");
  decoder.Feed("2");
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed("1~");
  EXPECT_EQ(TakeKeys(decoder), "\0\x44"sv);
  decoder.Feed("\xe2\x96");
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed("\x91");
  EXPECT_EQ(TakeKeys(decoder), "\xb0");
}

// A cut bracket sequence comes back byte for byte, but ESC O is already a whole Alt key, and a
// lone UTF-8 lead byte gives nothing.
TEST(KeyDecoderHoldTest, FlushTakesCutSequencesAsTyped) {
  struct {
    std::string_view bytes, keys;
  } cases[] = {
      {"\x1b[", "\x1b["},   {"\x1b[1;", "\x1b[1;"},
      {"\x1b[[", "\x1b[["}, {"\x1bO", "\0\x18"sv},  // Alt-O
      {"\xc3", ""},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder;
    decoder.Feed(c.bytes);
    EXPECT_FALSE(decoder.HasKey());
    decoder.Flush();
    EXPECT_EQ(TakeKeys(decoder), c.keys) << "bytes " << testing::PrintToString(c.bytes);
    // Shows that Flush left nothing behind: a leftover "\x1b[" would take this 'z' as its final
    // byte.
    decoder.Feed("z");
    EXPECT_EQ(TakeKeys(decoder), "z");
  }
}

// The keys of `bytes` fed in pieces of `chunk` bytes (0: whole), then one quiet gap.
std::string KeysInPieces(std::string_view bytes, size_t chunk) {
  KeyDecoder decoder;
  std::string keys;
  // Empty input makes the step 0, but then the loop never runs. For the last piece substr stops at
  // the end of the bytes.
  size_t step = chunk == 0 ? bytes.size() : chunk;
  for (size_t at = 0; at < bytes.size(); at += step) {
    decoder.Feed(bytes.substr(at, step));
    keys += TakeKeys(decoder);
  }
  decoder.Flush();
  return keys + TakeKeys(decoder);
}

// A sequence far longer than any key (a terminal report, line noise) gives one answer
// however its bytes arrive: dropped through its final byte, or up to the byte that
// breaks it off, which counts as itself.
TEST(KeyDecoderLongTest, OneAnswerHoweverTheBytesArrive) {
  std::string digits(300, '1');
  struct {
    const char* name;
    std::string bytes;
    std::string_view keys;
  } cases[] = {
      {"EndsWithFinal", "\x1b[" + digits + "~x", "x"},
      {"ExactlyOverTheBound", "\x1b[" + std::string(17, ';') + "Ay", "y"},
      {"AtTheBound", "\x1b[" + std::string(16, '9') + "~y", "y"},
      {"BrokenByEnter", "\x1b[" + digits + "\rx", "\rx"},
      {"BrokenByAKey", "\x1b[" + digits + "\x1b[A", "\0\x48"sv},
      {"BrokenByUtf8", "\x1b[" + std::string(1000, ';') + "\xc3\xa9", "\x82"},
      {"TwoInARow", "\x1b[" + digits + "m\x1b[" + digits + "~\x1bOP", "\0\x3b"sv},
      {"UnfinishedAtTheGap", "a\x1b[" + digits, "a"},
  };
  for (const auto& c : cases) {
    // The long prefix is 302 bytes with 300 digits, so pieces of 255, 256 and 257 each cut it once
    // among the digits, and the small ones cut it many times.
    for (size_t chunk : {0, 1, 2, 7, 255, 256, 257}) {
      EXPECT_EQ(KeysInPieces(c.bytes, chunk), c.keys) << c.name << " in pieces of " << chunk;
    }
  }
}

// Forty digits are dropped at the flush, unlike the short "\x1b[1;" above, which comes back as
// typed.
TEST(KeyDecoderLongTest, QuietGapEndsAnOverlongSequence) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[" + std::string(40, '1'));
  decoder.Flush();
  decoder.Feed("q");  // a key typed after the gap is no final byte of what went before
  EXPECT_EQ(TakeKeys(decoder), "q");
}

// Calls NextKey directly because TakeKeys joins the keys and would hide where one ends. The F1 key
// must come as one two-byte string.
TEST(KeyDecoderHoldTest, KeysComeOutInOrderOneAtATime) {
  KeyDecoder decoder;
  decoder.Feed("a\x1bOPb");
  EXPECT_EQ(decoder.NextKey(), "a");
  EXPECT_EQ(decoder.NextKey(), "\0\x3b"sv);
  EXPECT_EQ(decoder.NextKey(), "b");
  EXPECT_EQ(decoder.NextKey(), "");
}

}  // namespace
