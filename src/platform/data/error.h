#pragma once

#include "platform/core/error.h"

#include <QString>

namespace data {

// The platform's error, thrown by this layer with the numbers below.
using core::Error;

// Error numbers used by the layer.
namespace err {
inline constexpr int TypeMismatch = 13;           // conversion of a value read from a record
inline constexpr int Reserved = 3000;              // engine failure without a number of its own
inline constexpr int TableExists = 3010;
inline constexpr int NoCurrentRecord = 3021;
inline constexpr int DuplicateKey = 3022;
inline constexpr int FileNotFound = 3024;
inline constexpr int NoTransaction = 3034;          // commit or rollback without a transaction
inline constexpr int FileInUse = 3045;             // exclusive use refused: others have it open
inline constexpr int LockedSave = 3046;
inline constexpr int NullInPrimaryKey = 3058;
inline constexpr int UnknownColumn = 3061;
inline constexpr int TableNotFound = 3078;
inline constexpr int LockedSaveRecord = 3158;
inline constexpr int FieldTooSmall = 3163;
inline constexpr int RecordDeleted = 3167;
inline constexpr int LockedByUser = 3186;
inline constexpr int LockedRead = 3187;
inline constexpr int LockedSession = 3188;
inline constexpr int LockedTable = 3189;
inline constexpr int FieldExists = 3191;
inline constexpr int DatabaseExists = 3204;
inline constexpr int WriteConflict = 3197;         // the record changed since Edit read it
inline constexpr int LockedUpdate = 3218;
inline constexpr int DatabaseDamaged = 3224;
inline constexpr int LockedWrite = 3260;
inline constexpr int ItemNotFound = 3265;
inline constexpr int IndexExists = 3284;
inline constexpr int ZeroLengthText = 3315;
inline constexpr int UnrecognizedFormat = 3343;
inline constexpr int NumericOverflow = 3349;
inline constexpr int HeldExclusively = 3356;      // shared open refused: someone holds it alone
inline constexpr int ConversionError = 3421;
inline constexpr int NotAnIndex = 3800;
inline constexpr int InvalidOperation = 3219;
inline constexpr int UpdateWithoutEdit = 3020;
inline constexpr int InvalidArgument = 3001;
inline constexpr int NoCurrentIndex = 3019;
inline constexpr int ReadOnly = 3027;              // the recordset or the file cannot be changed
inline constexpr int DiskError = 3043;
inline constexpr int InvalidPath = 3044;
inline constexpr int CannotLock = 3050;            // the share does not carry locks between workstations
inline constexpr int CannotOpen = 3051;
inline constexpr int NotSupported = 3251;          // not for this kind of recordset
inline constexpr int NoFields = 3264;
inline constexpr int FieldInIndex = 3280;
inline constexpr int PrimaryKeyExists = 3283;
inline constexpr int NullNotAllowed = 3314;
inline constexpr int ObjectClosed = 3420;
} // namespace err

// The Portuguese text of a layer error number (empty for unknown numbers).
QString describe(int number);

// Throws Error(number) with its standard description, followed by `detail`
// when one is given.
[[noreturn]] void raise(int number, const QString& detail = {}, int engineCode = 0);

// True for the numbers that mean another workstation holds the file, a table
// or a record (a refused write or read that may pass when retried).
bool isLockError(int number) noexcept;

} // namespace data
