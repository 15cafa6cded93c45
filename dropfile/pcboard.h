// The PCBoard family: PCBOARD.SYS (format 1) or USERS.SYS (format 2) as the drop file,
// with the caller's record of the BBS user file that PCBOARD.DAT names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dropfile/binary_record.h"

constexpr size_t kPcbSysRecordSize = 128;
constexpr size_t kPcbUserRecordSize = 400;
constexpr size_t kUsersSysShortRecord = 258;  // the fields every layout holds
constexpr size_t kUsersSysLongRecord = 285;   // with the alias, from version 1500 on
constexpr int16_t kUsersSysAliasVersion = 1500;
constexpr int kPcboardDatLines = 119;
// The most of PCBOARD.SYS or USERS.SYS the door holds; a longer file is not read.
constexpr size_t kPcbFileBound = 1 << 20;

// The record tables.
const std::vector<ByteField>& PcbSysFields();
const std::vector<ByteField>& PcbUserFields();
const std::vector<ByteField>& UsersSysFields();
// USERS.SYS's record size as its header gives it: the 40-byte header, the fixed record,
// the conference bit fields and one message pointer per area. A header that gives no
// fixed-record size leaves the size to the version word (258 bytes, 285 from 1500 on).
size_t UsersSysRecordSize(const RecordBytes& bytes);
// The part of the record the field table reads and writes: 285 bytes when the record
// holds the alias (version 1500 on, with a fixed record that reaches it), else 258.
size_t UsersSysFieldsSize(const RecordBytes& bytes);

// Day number of a date (four-digit year), low 16 bits; months outside 1..12 add nothing.
int16_t PcbDayNumber(int month, int day, int year);
// Of a yymmdd text of the twentieth century, as the expiration date is held.
int16_t PcbDayNumberOfYymmdd(const std::string& yymmdd);

// PCBOARD.DAT: PCBDAT when set, else the one beside the drop file. ReadPcboardDat sets
// pcbUsersPath, pcbUsersOpenPath and possibly sysopNextFlag; a missing file is error 53,
// one of fewer than 119 lines error 62.
std::string PcboardDatPath();
void ReadPcboardDat();
// The user file line 29 names: the path as it stands, then as a DOS path (backslashes to
// slashes), then its file name beside PCBOARD.DAT, letter case ignored. Empty: none.
std::string UserFileOpenPath(const std::string& line29, const std::string& datPath);

// The whole reader and writer of formats 1 and 2, as the selection table calls them. The
// files are the session's drop file and its neighbours; every reader ends in the session
// filled, a DropFileStop or a Fault.
void ReadPcboardFormat(const DropFileFormat& format);
void WritePcboardFormat(const DropFileFormat& format);

// The record readers on bytes already in memory (what the fuzz targets call): each
// assigns the session from `bytes`, which must hold the record of its table.
void TakePcbSysRecord(const RecordBytes& bytes, DropFileType type);
void TakePcbUserRecord(const RecordBytes& bytes, DropFileType type);
void TakeUsersSysRecord(const RecordBytes& bytes);
// PCBOARD.DAT's lines as read (line 1 first): sets what ReadPcboardDat sets from them.
void TakePcboardDatLines(const std::vector<std::string>& lines, const std::string& datPath);
