// The binary drop files as data: a record is a table of fields (offset, width, kind,
// session field, conversion), read out of the record bytes and patched back into the same
// bytes, so every byte no field names goes back exactly as read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dropfile/drop_file_engine.h"
#include "session/session.h"

using RecordBytes = std::vector<unsigned char>;

// Little-endian fields and fixed-width texts inside a record.
int16_t RecordInt16(const RecordBytes& record, size_t offset);
int32_t RecordInt32(const RecordBytes& record, size_t offset);
void PutRecordInt16(RecordBytes& record, size_t offset, int16_t value);
void PutRecordInt32(RecordBytes& record, size_t offset, int32_t value);
std::string RecordText(const RecordBytes& record, size_t offset, size_t width);
// Left-aligned, padded with blanks or cut to `width`.
void PutRecordText(RecordBytes& record, size_t offset, size_t width, const std::string& text);

// The same for a field's bytes on their own, as the conversion hooks see them.
int16_t Int16OfBytes(const std::string& bytes);
int32_t Int32OfBytes(const std::string& bytes);
std::string BytesOfInt16(int16_t value);
std::string BytesOfInt32(int32_t value);

enum class ByteKind {
  kText,      // `width` characters
  kFlagText,  // "-1" on, " 0" off; only "-1" reads as on
  kCode,      // one byte 0..255; a value outside is Illegal Function Call (5) on writing
  kInt16,     // into a 32-bit field: sign-extended; written as its low 16 bits
  kInt32,     // into a 16-bit field: its low 16 bits; written sign-extended
  kCustom,    // only the field's own hooks
};

struct ByteField {
  size_t offset;
  size_t width;
  ByteKind kind;
  std::string DoorSession::*text = nullptr;
  int16_t DoorSession::*number16 = nullptr;
  int32_t DoorSession::*number32 = nullptr;
  bool DoorSession::*onOff = nullptr;
  // Hooks that replace the kind's own conversion: `read` gets the field's bytes as read,
  // `write` returns the field's new bytes from those it had.
  void (*read)(const std::string& bytes) = nullptr;
  std::string (*write)(const std::string& asRead) = nullptr;
  int16_t DoorSession::*written16 = nullptr;  // written from another field than the one read
  int32_t scale = 1;        // numbers: held as the stored value times this, written back divided
  bool nulToBlank = false;  // text: every NUL byte counts as a blank
  bool trimmed = false;     // text: outer blanks removed on reading
  bool upperCased = false;  // text: letters upper-cased on reading
  bool writtenTrimmed = false;  // text: outer blanks removed before it is placed
  bool isRead = true;
  bool isWritten = true;
  // Formats the field applies to (kNoDropFile: every format of the family).
  DropFileType readIn = kNoDropFile;
  DropFileType writtenIn = kNoDropFile;

  ByteField NulToBlank() const;
  ByteField Trimmed() const;
  ByteField UpperCased() const;
  ByteField WrittenTrimmed() const;
  ByteField Unchanged() const;  // read, never written back
  ByteField NotRead() const;    // only written
  ByteField WrittenFrom(int16_t DoorSession::*field) const;
  ByteField Scaled(int32_t factor) const;  // the division on writing drops the remainder
  ByteField ReadBy(void (*hook)(const std::string& bytes)) const;
  ByteField WrittenBy(std::string (*hook)(const std::string& asRead)) const;
  ByteField ReadOnlyIn(DropFileType type) const;  // read in that format, written in all
  ByteField OnlyIn(DropFileType type) const;      // read and written in that format only
};

ByteField TextBytes(size_t offset, size_t width, std::string DoorSession::*field);
ByteField FlagBytes(size_t offset, bool DoorSession::*field);
ByteField CodeByte(size_t offset, int16_t DoorSession::*field);
ByteField CodeByte(size_t offset, int32_t DoorSession::*field);
ByteField Int16Bytes(size_t offset, int16_t DoorSession::*field);
ByteField Int16Bytes(size_t offset, int32_t DoorSession::*field);
ByteField Int32Bytes(size_t offset, int16_t DoorSession::*field);
ByteField CustomBytes(size_t offset, size_t width, void (*read)(const std::string& bytes),
                      std::string (*write)(const std::string& asRead));

// Assigns the session from the fields that apply to `type`. Fields that end past
// `recordSize` belong to a longer layout of the record and are skipped; the record must
// hold at least `recordSize` bytes.
void ReadByteFields(const std::vector<ByteField>& fields, const RecordBytes& record,
                    size_t recordSize, DropFileType type);
// Patches the written fields into `record`; every other byte stays as it is. A value a
// field cannot take is a Fault, raised before the caller writes anything of the record.
void WriteByteFields(const std::vector<ByteField>& fields, RecordBytes& record, size_t recordSize,
                     DropFileType type);
