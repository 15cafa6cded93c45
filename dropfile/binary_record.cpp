// The field engine of the binary drop files and its little-endian helpers.
#include "dropfile/binary_record.h"

#include <algorithm>

#include "base/fault.h"

// The bytes are joined as an int and then narrowed, which brings back the sign: FE FF gives
// 0xFFFE, that is -2. Both bytes must lie inside the record, as nothing is checked here.
int16_t RecordInt16(const RecordBytes& record, size_t offset) {
  return static_cast<int16_t>(record[offset] | (record[offset + 1] << 8));
}

int32_t RecordInt32(const RecordBytes& record, size_t offset) {
  uint32_t value = 0;
  // Runs from byte 3 down to byte 0, so the highest byte is shifted furthest: 10 27 00 00 gives
  // 10000. The test comes before the decrement, which lets the unsigned index stop after 0.
  for (size_t i = 4; i-- > 0;) value = (value << 8) | record[offset + i];
  return static_cast<int32_t>(value);
}

void PutRecordInt16(RecordBytes& record, size_t offset, int16_t value) {
  auto bits = static_cast<uint16_t>(value);
  record[offset] = static_cast<unsigned char>(bits & 0xFF);
  record[offset + 1] = static_cast<unsigned char>(bits >> 8);
}

void PutRecordInt32(RecordBytes& record, size_t offset, int32_t value) {
  auto bits = static_cast<uint32_t>(value);
  // Shifting the unsigned bits puts the lowest byte first, negative values included: -2 becomes FE
  // FF FF FF.
  for (size_t i = 0; i < 4; ++i) record[offset + i] = static_cast<unsigned char>(bits >> (8 * i));
}

// Copies exactly `width` bytes, NULs and padding included; any cleaning is left to TextRead or a
// hook.
std::string RecordText(const RecordBytes& record, size_t offset, size_t width) {
  return std::string(record.begin() + static_cast<std::ptrdiff_t>(offset),
                     record.begin() + static_cast<std::ptrdiff_t>(offset + width));
}

void PutRecordText(RecordBytes& record, size_t offset, size_t width, const std::string& text) {
  for (size_t i = 0; i < width; ++i) {
    record[offset + i] = static_cast<unsigned char>(i < text.size() ? text[i] : ' ');
  }
}

// Needs at least two bytes; bytes after the second are ignored.
int16_t Int16OfBytes(const std::string& bytes) {
  return RecordInt16(RecordBytes(bytes.begin(), bytes.end()), 0);
}
// Needs at least four bytes, so a hook that calls it belongs on a field of that width or more.
int32_t Int32OfBytes(const std::string& bytes) {
  return RecordInt32(RecordBytes(bytes.begin(), bytes.end()), 0);
}
std::string BytesOfInt16(int16_t value) {
  RecordBytes bytes(2);
  PutRecordInt16(bytes, 0, value);
  return std::string(bytes.begin(), bytes.end());
}
std::string BytesOfInt32(int32_t value) {
  RecordBytes bytes(4);
  PutRecordInt32(bytes, 0, value);
  return std::string(bytes.begin(), bytes.end());
}

namespace {

bool Applies(DropFileType only, DropFileType type) {
  return only == kNoDropFile || only == type;
}

std::string TextRead(const ByteField& field, std::string bytes) {
  // NULs become blanks before the trim, so a name padded with NULs loses its padding too: "ANN"
  // and two NULs ends as "ANN" when both flags are set.
  if (field.nulToBlank) std::replace(bytes.begin(), bytes.end(), '\0', ' ');
  if (field.trimmed) bytes = Trim(bytes);
  return field.upperCased ? UpperCase(bytes) : bytes;
}

void ReadField(const ByteField& field, const RecordBytes& record) {
  std::string bytes = RecordText(record, field.offset, field.width);
  // A hook gets the raw bytes and replaces the whole conversion: the text flags and `scale` have
  // no effect on what it sees.
  if (field.read) {
    field.read(bytes);
    return;
  }
  switch (field.kind) {
    case ByteKind::kText:
      session.*field.text = TextRead(field, bytes);
      break;
    case ByteKind::kFlagText:
      session.*field.onOff = bytes == "-1";
      break;
    case ByteKind::kCode:
    case ByteKind::kInt16:
    case ByteKind::kInt32: {
      int32_t value = field.kind == ByteKind::kCode    ? record[field.offset]
                      : field.kind == ByteKind::kInt16 ? RecordInt16(record, field.offset)
                                                       : RecordInt32(record, field.offset);
      // Scaling comes before the value is stored, so a stored 45 with scale 60 is held as 2700. A
      // 16-bit session field then takes the low 16 bits of the product, not of the stored number.
      value *= field.scale;
      if (field.number32) session.*field.number32 = value;
      if (field.number16) session.*field.number16 = static_cast<int16_t>(value);
      break;
    }
    case ByteKind::kCustom:
      break;
  }
}

int32_t WrittenNumber(const ByteField& field) {
  // This source goes out as it stands; `scale` divides only the field's own number.
  if (field.written16) return session.*field.written16;
  // Integer division drops towards zero: 2759 held at scale 60 is written as 45.
  return (field.number32 ? session.*field.number32 : session.*field.number16) / field.scale;
}

void WriteField(const ByteField& field, RecordBytes& record) {
  if (field.write) {
    // The hook is handed the bytes now in the record, so it can keep part of them. Its result is
    // placed as text: a result shorter than the field is filled up with blanks (0x20), not zeros,
    // so a hook for a number should return the full width.
    PutRecordText(record, field.offset, field.width,
                  field.write(RecordText(record, field.offset, field.width)));
    return;
  }
  switch (field.kind) {
    case ByteKind::kText: {
      const std::string& text = session.*field.text;
      PutRecordText(record, field.offset, field.width, field.writtenTrimmed ? Trim(text) : text);
      break;
    }
    case ByteKind::kFlagText:
      PutRecordText(record, field.offset, 2, session.*field.onOff ? "-1" : " 0");
      break;
    case ByteKind::kCode: {
      int32_t value = WrittenNumber(field);
      // One byte cannot hold the value: the old CHR$ of it failed the same way.
      if (value < 0 || value > 255) throw Fault{kIllegalFunctionCall};
      record[field.offset] = static_cast<unsigned char>(value);
      break;
    }
    case ByteKind::kInt16:
      // Keeps the low 16 bits: 70000 is written as 4464.
      PutRecordInt16(record, field.offset, static_cast<int16_t>(WrittenNumber(field)));
      break;
    case ByteKind::kInt32:
      PutRecordInt32(record, field.offset, WrittenNumber(field));
      break;
    case ByteKind::kCustom:
      break;
  }
}

ByteField Number16Field(size_t offset, size_t width, ByteKind kind, int16_t DoorSession::*field) {
  return ByteField{.offset = offset, .width = width, .kind = kind, .number16 = field};
}

ByteField Number32Field(size_t offset, size_t width, ByteKind kind, int32_t DoorSession::*field) {
  return ByteField{.offset = offset, .width = width, .kind = kind, .number32 = field};
}

}  // namespace

// The modifiers each return a changed copy and leave the original alone, so they can be chained
// after a builder such as TextBytes while a table is being set up.
ByteField ByteField::NulToBlank() const {
  ByteField copy = *this;
  copy.nulToBlank = true;
  return copy;
}
ByteField ByteField::Trimmed() const {
  ByteField copy = *this;
  copy.trimmed = true;
  return copy;
}
ByteField ByteField::UpperCased() const {
  ByteField copy = *this;
  copy.upperCased = true;
  return copy;
}
ByteField ByteField::WrittenTrimmed() const {
  ByteField copy = *this;
  copy.writtenTrimmed = true;
  return copy;
}
ByteField ByteField::Unchanged() const {
  ByteField copy = *this;
  copy.isWritten = false;
  return copy;
}
ByteField ByteField::NotRead() const {
  ByteField copy = *this;
  copy.isRead = false;
  return copy;
}
// Reading still assigns the field's own number; only the number kinds look at this source when
// writing.
ByteField ByteField::WrittenFrom(int16_t DoorSession::*field) const {
  ByteField copy = *this;
  copy.written16 = field;
  return copy;
}
// The factor must not be 0, since WrittenNumber divides by it.
ByteField ByteField::Scaled(int32_t factor) const {
  ByteField copy = *this;
  copy.scale = factor;
  return copy;
}
ByteField ByteField::ReadBy(void (*hook)(const std::string& bytes)) const {
  ByteField copy = *this;
  copy.read = hook;
  return copy;
}
ByteField ByteField::WrittenBy(std::string (*hook)(const std::string& asRead)) const {
  ByteField copy = *this;
  copy.write = hook;
  return copy;
}
// Leaves `writtenIn` as it was, so only reading is narrowed.
ByteField ByteField::ReadOnlyIn(DropFileType type) const {
  ByteField copy = *this;
  copy.readIn = type;
  return copy;
}
ByteField ByteField::OnlyIn(DropFileType type) const {
  ByteField copy = *this;
  copy.readIn = type;
  copy.writtenIn = type;
  return copy;
}

ByteField TextBytes(size_t offset, size_t width, std::string DoorSession::*field) {
  return ByteField{.offset = offset, .width = width, .kind = ByteKind::kText, .text = field};
}
// Two bytes wide, to match the two-character marks compared and written for this kind.
ByteField FlagBytes(size_t offset, bool DoorSession::*field) {
  return ByteField{.offset = offset, .width = 2, .kind = ByteKind::kFlagText, .onOff = field};
}
ByteField CodeByte(size_t offset, int16_t DoorSession::*field) {
  return Number16Field(offset, 1, ByteKind::kCode, field);
}
// The overloads are chosen by the type of the session member, so a table can name a 16-bit or a
// 32-bit field in the same way.
ByteField CodeByte(size_t offset, int32_t DoorSession::*field) {
  return Number32Field(offset, 1, ByteKind::kCode, field);
}
ByteField Int16Bytes(size_t offset, int16_t DoorSession::*field) {
  return Number16Field(offset, 2, ByteKind::kInt16, field);
}
ByteField Int16Bytes(size_t offset, int32_t DoorSession::*field) {
  return Number32Field(offset, 2, ByteKind::kInt16, field);
}
ByteField Int32Bytes(size_t offset, int16_t DoorSession::*field) {
  return Number16Field(offset, 4, ByteKind::kInt32, field);
}
ByteField CustomBytes(size_t offset, size_t width, void (*read)(const std::string& bytes),
                      std::string (*write)(const std::string& asRead)) {
  ByteField field{.offset = offset, .width = width, .kind = ByteKind::kCustom};
  field.read = read;
  field.write = write;
  // A null hook switches its direction off, so the loops below pass the field by; with no write
  // hook its bytes stay as read.
  field.isRead = read != nullptr;
  field.isWritten = write != nullptr;
  return field;
}

void ReadByteFields(const std::vector<ByteField>& fields, const RecordBytes& record,
                    size_t recordSize, DropFileType type) {
  // Fields are applied in table order, so if two name the same session field, the later one's
  // value stands.
  for (const ByteField& field : fields) {
    if (!field.isRead || !Applies(field.readIn, type)) continue;
    // The field's end is held against the smaller size, which keeps the unchecked helpers inside
    // the buffer. With a size of 128, a field at 126 of width 4 would end at 130 and is skipped
    // whole.
    if (field.offset + field.width > std::min(recordSize, record.size())) continue;
    ReadField(field, record);
  }
}

void WriteByteFields(const std::vector<ByteField>& fields, RecordBytes& record, size_t recordSize,
                     DropFileType type) {
  for (const ByteField& field : fields) {
    if (!field.isWritten || !Applies(field.writtenIn, type)) continue;
    // The same limit as in reading, so a field too long for this layout is not written either.
    if (field.offset + field.width > std::min(recordSize, record.size())) continue;
    WriteField(field, record);
  }
}
