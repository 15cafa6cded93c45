// Byte images of the PCBoard files for tests: PCBOARD.SYS, the user file, USERS.SYS and
// PCBOARD.DAT of one caller. Every byte no field names holds a pattern, so a write-back
// that touches one shows. Free of GoogleTest so the end-to-end tests share it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class Image {
 public:
  explicit Image(size_t size, unsigned seed = 1) : bytes_(size, '\0') {
    for (size_t i = 0; i < size; ++i)
      bytes_[i] = static_cast<char>((i * 37 + seed * 11 + 5) & 0xFF);
  }
  explicit Image(std::string bytes) : bytes_(std::move(bytes)) {}

  // `text` padded with `pad` to `width` (0: the text's own length).
  Image& Text(size_t offset, const std::string& text, size_t width = 0, char pad = ' ') {
    std::string field = text;
    if (width > 0) field.resize(width, pad);
    bytes_.replace(offset, field.size(), field);
    return *this;
  }
  Image& Byte(size_t offset, unsigned value) {
    bytes_[offset] = static_cast<char>(value);
    return *this;
  }
  Image& Int16(size_t offset, int value) {
    auto bits = static_cast<uint16_t>(value);
    return Byte(offset, bits & 0xFF).Byte(offset + 1, bits >> 8);
  }
  Image& Int32(size_t offset, int64_t value) {
    auto bits = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i) Byte(offset + i, (bits >> (8 * i)) & 0xFF);
    return *this;
  }
  const std::string& Bytes() const { return bytes_; }
  size_t Size() const { return bytes_.size(); }

 private:
  std::string bytes_;
};

// PCBOARD.SYS of a caller on COM1 at 14400 with 60 minutes and a 60 K allowance, user
// record `userRecord`; BBS software writes it longer than the 128-byte record.
inline Image PcbSysImage(int userRecord = 2, size_t size = 146) {
  Image image(size, 7);
  image.Text(0, "-1").Text(2, " 0").Text(4, " 0").Text(6, " 0").Text(8, " ").Text(9, "-1");
  image.Text(11, "Y").Text(12, "Y").Text(13, "38400").Text(18, "14400").Int16(23, userRecord);
  image.Text(25, "JOHN", 15).Int16(52, 8 * 60 + 30).Int16(54, 0).Text(56, "08:30");
  image.Int16(63, 60).Text(80, " .SP").Text(84, "John Q Public", 25).Int16(109, 60);
  image.Byte(111, 3).Text(125, "1");
  return image;
}

// The caller's record: last call 24 December 93 held year first, expiring 31 December 95.
inline Image UserRecordImage(unsigned seed) {
  Image image(400, seed);
  image.Text(25, "Springfield", 24).Text(61, "217-555-0101", 13).Text(74, "217-555-0199", 13);
  image.Text(87, "931224").Text(98, "N").Text(99, "Z").Text(101, "931220").Byte(107, 20);
  image.Int16(108, 42).Byte(110, 23).Int16(111, 5).Int16(113, 7);
  image.Text(123, "Likes pictures", 30).Text(185, "951231");
  return image;
}

// `records` records of 400 bytes; only the caller's holds a filled-in record.
inline std::string UserFileBytes(int records = 3, int caller = 2) {
  std::string bytes;
  for (int n = 1; n <= records; ++n) {
    bytes += n == caller ? UserRecordImage(n).Bytes() : Image(400, n).Bytes();
  }
  return bytes;
}

// 119 lines; line 29 names the user file, line 78 is the sysop's next-call switch.
inline std::string PcboardDatText(const std::string& line29, const std::string& line78 = "0",
                                  int lines = 119) {
  std::string text;
  for (int n = 1; n <= lines; ++n) {
    std::string line = n == 29 ? line29 : n == 78 ? line78 : "value " + std::to_string(n);
    text += line + "\r\n";
  }
  return text;
}

// USERS.SYS of `version` in `size` bytes, its texts NUL-padded as the BBS writes them. Its
// header gives a fixed record that ends with the alias when the file has room for it, and
// no conference areas or bit fields.
inline Image UsersSysImage(int version = 1500, size_t size = 297, int headerRecord = 0) {
  Image image(size, 5);
  image.Int16(0, version).Int32(2, headerRecord).Byte(39, 0);
  image.Int16(6, size >= 285 ? 245 : 218).Int16(8, 0).Int16(10, 0).Int16(12, 0);
  image.Text(40, "John Q Public", 26, '\0').Text(66, "Shelbyville", 25, '\0');
  image.Text(104, "217-555-0202", 14).Text(118, "217-555-0299", 14).Text(134, "07:00 ");
  image.Byte(140, 1).Text(141, "X").Int16(145, 30).Int16(147, 99).Byte(149, 24);
  image.Int16(150, -2).Int16(152, 9).Text(158, "Votes often", 31, '\0');
  image.Int16(220, 100).Int16(222, 0).Int32(250, 0x0001F000).Int32(254, 0x00028001);
  if (size >= 285) image.Text(258, "1").Text(259, "Johnny", 26, '\0');
  return image;
}

// "" when equal; else the first differing offset and both sizes, for a readable failure.
inline std::string FirstDifference(const std::string& got, const std::string& want) {
  if (got == want) return "";
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  auto hex = [](const std::string& s, size_t at) {
    if (at >= s.size()) return std::string("end");
    static const char* digits = "0123456789abcdef";
    auto c = static_cast<unsigned char>(s[at]);
    return std::string{digits[c >> 4], digits[c & 15]};
  };
  return "offset " + std::to_string(i) + ": got " + hex(got, i) + ", want " + hex(want, i) +
         " (sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size()) + ")";
}
