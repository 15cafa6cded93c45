// What the PCBoard fuzz targets share: the caller's fields the three records carry, the
// byte ranges the BBS lets the door write back, and the whole read-write-read flow over
// PCBOARD.SYS, PCBOARD.DAT, the user file and USERS.SYS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dropfile/dropfile.h"
#include "fuzz/fuzz_support.h"

// The caller's data the PCBoard records give, by name, so a difference names its field.
// A last-call date that is not six characters (or blank) is left out: its conversion to
// mm-dd-yy and back is not one-to-one.
using PcbCaller = FieldValues;
PcbCaller PcbCallerOfSession(const std::string& lastDateAsHeld);

// The bytes of each record the door may write back (offset, width), as the BBS defines
// them; every other byte must stay as read.
struct ByteRange {
  size_t offset, width;
};
std::vector<ByteRange> PcbSysWrittenRanges(DropFileType type);
std::vector<ByteRange> PcbUserWrittenRanges();
std::vector<ByteRange> UsersSysWrittenRanges(int16_t version);
// "" when `after` has `before`'s size and its bytes outside `written` (from `base` on).
std::string OutsideRangesUnchanged(const std::string& before, const std::string& after,
                                   const std::vector<ByteRange>& written, size_t base = 0);

// The input is PCBOARD.SYS, PCBOARD.DAT, the user file, USERS.SYS and a control part,
// split by the part separator; an empty part leaves its file out. The control part's
// bytes: a change of the security level, of the page length (both signed), and bits:
// 1 toggles the printer, 2 names PCBOARD.DAT by PCBDAT, 4 puts every file on disk in
// lower case. The session is read as format `type`; a read that worked is written back
// and read again.
int CheckPcboardFlow(DropFileType type, const uint8_t* data, size_t size);
