// The binary field engine's little-endian and text helpers, and the PCBoard day number.
#include <gtest/gtest.h>

#include "dropfile/binary_record.h"
#include "dropfile/pcboard.h"

namespace {

// The 0xAA bytes at both ends show that neither write leaves its field. -2 is stored as FE FF, and
// -32767, which is 0xFFFF8001, as 01 80 FF FF.
TEST(RecordBytesTest, LittleEndianFieldsRoundTripWithTheirSign) {
  RecordBytes record(8, 0xAA);
  PutRecordInt16(record, 1, -2);
  PutRecordInt32(record, 3, -32767);
  EXPECT_EQ(record, (RecordBytes{0xAA, 0xFE, 0xFF, 0x01, 0x80, 0xFF, 0xFF, 0xAA}));
  EXPECT_EQ(RecordInt16(record, 1), -2);
  EXPECT_EQ(RecordInt32(record, 3), -32767);
  EXPECT_EQ(Int16OfBytes(BytesOfInt16(-32768)), -32768);
  EXPECT_EQ(Int32OfBytes(BytesOfInt32(0x12345678)), 0x12345678);
}

// The field is three bytes from offset 1, and the x's around it must survive both the padding and
// the cut.
TEST(RecordBytesTest, TextIsPaddedWithBlanksOrCut) {
  RecordBytes record(6, 'x');
  PutRecordText(record, 1, 3, "a");
  EXPECT_EQ(RecordText(record, 0, 6), "xa  xx");
  PutRecordText(record, 1, 3, "abcdef");
  EXPECT_EQ(RecordText(record, 0, 6), "xabcxx");
}

struct DayCase {
  int month, day, year;
  int number;  // as its low 16 bits
};

class DayNumberTest : public ::testing::TestWithParam<DayCase> {};

TEST_P(DayNumberTest, CountsFromTheFirstOf1900) {
  const DayCase& c = GetParam();
  // The cast brings the expected number into the signed 16-bit range: 35063 becomes 35063 - 65536
  // = -30473.
  EXPECT_EQ(PcbDayNumber(c.month, c.day, c.year), static_cast<int16_t>(c.number));
}

// 1 March 1900 is 31 + 28 + 1 = 60, as 1900 was no leap year.
INSTANTIATE_TEST_SUITE_P(
    Dates, DayNumberTest,
    ::testing::Values(DayCase{1, 1, 1900, 1}, DayCase{3, 1, 1900, 60}, DayCase{1, 1, 1901, 366},
                      DayCase{1, 1, 1902, 731}, DayCase{12, 31, 1995, 35063},
                      DayCase{13, 5, 1900, 5},  // a month outside 1..12 adds nothing
                      DayCase{0, 5, 1900, 5},
                      DayCase{1, 1, 2080, 210}));  // 65746 keeps its low 16 bits

// Year "00" is 1900, so "000101" is day 1. Empty text gives 0, which none of the dates here has.
TEST(DayNumberTest, YymmddIsOfTheTwentiethCentury) {
  EXPECT_EQ(PcbDayNumberOfYymmdd("951231"), static_cast<int16_t>(35063));
  EXPECT_EQ(PcbDayNumberOfYymmdd("000101"), 1);
  EXPECT_EQ(PcbDayNumberOfYymmdd(""), 0);
}

}  // namespace
