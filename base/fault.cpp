/*
 * Turns a run-time error number into its texts by searching one constant table from the top. The
 * lookup hands out a pointer into that table, so the result stays valid for the whole run and is
 * not the caller's to free.
 */
#include "base/fault.h"

namespace {

// A nullptr in third place passes over the door's account so that the last text lands in
// setupAccount, as for 6 and 61; texts left off at the end are nullptr.
constexpr FaultTexts kFaultTexts[] = {
    {1, "NEXT without FOR"},
    {2, "Syntax Error"},
    {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},
    {5, "Illegal Function Call"},
    {6, "Overflow", nullptr, "a number in it is too large"},
    {7, "Out of Memory"},
    {9, "Subscript out of range"},
    {10, "Duplicate Definition"},
    {11, "Division by Zero"},
    {13, "Type Mismatch"},
    {14, "Out of String Space"},
    {24, "Device Timeout"},
    {26, "FOR without NEXT"},
    {29, "WHILE without WEND"},
    {30, "WEND without WHILE"},
    {50, "FIELD overflow"},
    {52, "Bad File Number"},
    {53, "File not found", "not found", "not found"},
    {54, "Bad File Mode"},
    {55, "File already OPEN"},
    {57, "Device I/O Error"},
    {58, "File Already Exists"},
    {61, "Disk Full", nullptr, "the disk is full"},
    {62, "Input Past End", "ends before the lines the door needs", "the file is too short"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {68, "Device unavailable"},
    {70, "Permission denied", "permission denied", "permission denied"},
    {75, "Path/File access error", "cannot be read"},
    {76, "Path not found", "path not found", "the folder does not exist"},
};

}  // namespace

const FaultTexts* TextsOfFault(int code) {
  for (const FaultTexts& row : kFaultTexts) {
    if (row.code == code) return &row;
  }
  return nullptr;
}
