/*
 * Checks both directions of the telnet byte stream. Decoding removes commands, negotiations and
 * subnegotiations, turns a doubled 0xFF into one and reduces CR NUL and CR LF to CR; encoding only
 * doubles 0xFF. The decoder keeps its place between reads, so a stream has to go through one
 * decoder in order.
 */
#include "console/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct DecodeCase {
  const char* name;
  std::vector<std::string> reads;  // what arrives, one entry per read
  std::string data;                // what the door gets
};

// std::string from a literal that may hold NUL bytes.
template <size_t N>
std::string B(const char (&bytes)[N]) {
  // The explicit length keeps embedded NULs, and N - 1 leaves out the terminator: B("\r\x00" "a")
  // has N = 4 and gives three bytes.
  return std::string(bytes, N - 1);
}

class TelnetDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TelnetDecodeTest, YieldsTheDataBytes) {
  TelnetDecoder decoder;
  std::string data;
  // One decoder and one output string serve all reads; Decode appends, so data ends up holding the
  // whole stream.
  for (const std::string& read : GetParam().reads) decoder.Decode(read, data);
  EXPECT_EQ(data, GetParam().data);
}

// In IacSplitOverReads the 0xFF ending the first read pairs with the one opening the second and
// gives one data byte, while the next 0xFF, 0xFB and 0x01 form a negotiation over three reads. CR
// is remembered too, even past a command, so the LF in CommandBetweenCrAndLf is still dropped.
INSTANTIATE_TEST_SUITE_P(
    Streams, TelnetDecodeTest,
    ::testing::Values(
        DecodeCase{"PlainBytes", {B("Vote\x01\x7f\xfe")}, B("Vote\x01\x7f\xfe")},
        DecodeCase{"DoubledIacIsOneFf",
                   {B("a\xff\xff"
                      "b")},
                   B("a\xff"
                     "b")},
        DecodeCase{"NegotiationsStripped",
                   {B("\xff\xfb\x01"
                      "a\xff\xfc\x03"
                      "b\xff\xfd\x18"
                      "c\xff\xfe\x1f"
                      "d")},
                   "abcd"},
        DecodeCase{"OptionByteFfIsNotData",
                   {B("\xff\xfd\xff"
                      "x")},
                   "x"},
        DecodeCase{"SubnegotiationStripped",
                   {B("1\xff\xfa\x18\x00xterm\xff\xff\xf0-still-sub\xff\xf0"
                      "2")},
                   "12"},
        DecodeCase{"OtherCommandsStripped",
                   {B("a\xff\xf1"
                      "b\xff\xf9"
                      "c\xff\xf0"
                      "d")},
                   "abcd"},
        DecodeCase{"IacSplitOverReads",
                   {B("a\xff"),
                    B("\xff"
                      "b\xff"),
                    B("\xfb"),
                    B("\x01"
                      "c")},
                   B("a\xff"
                     "bc")},
        DecodeCase{"SubnegotiationSplitOverReads",
                   {B("x\xff\xfa"), B("\x1f\x00\x50"), B("\x00\x18\xff"),
                    B("\xf0"
                      "y")},
                   "xy"},
        DecodeCase{"CrNulIsCr",
                   {B("\r\x00"
                      "a")},
                   "\ra"},
        DecodeCase{"CrLfIsCr",
                   {B("\r\n"
                      "a")},
                   "\ra"},
        DecodeCase{"CrPairSplitOverReads", {B("a\r"), B("\x00"), B("b\r"), B("\n")}, "a\rb\r"},
        DecodeCase{"CrAloneKeepsNextByte", {B("\rx\r\r\n")}, "\rx\r\r"},
        DecodeCase{"NulOrLfWithoutCrStay", {B("\x00\n")}, B("\x00\n")},
        DecodeCase{"CommandBetweenCrAndLf",
                   {B("\r\xff\xf1\n"
                      "z")},
                   "\rz"}),
    [](const auto& info) { return std::string(info.param.name); });

// CR LF and NUL pass unchanged, so the encoder adds no NUL after a CR. A run of two 0xFF bytes
// becomes four.
TEST(TelnetEncodeTest, DoublesEveryFfAndNothingElse) {
  EXPECT_EQ(TelnetEncode(B("a\xff"
                           "b\xff\xff\r\n\x00")),
            B("a\xff\xff"
              "b\xff\xff\xff\xff\r\n\x00"));
  EXPECT_EQ(TelnetEncode(""), "");
}

}  // namespace
