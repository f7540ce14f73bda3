// Oracle's functions, operators and conversions over the engine's values.
//
// The SQL functions registered on a connection (RegisterFunctions) are thin wrappers around
// these; the statement side calls them directly for binds, defines and stored values. Values
// follow the storage contract: numbers are integers when whole and within 64 bits, else reals
// of at most 15 significant digits; dates are text "YYYY-MM-DD HH:MM:SS"; text is code page
// 932 bytes, read character by character, never as UTF-8. Every failure is an EOra.
#pragma once

#include "StandinSql.h"

#include <cstddef>
#include <string>

namespace Standin {

// --- Numbers

// Oracle's text form of a number, as TO_CHAR without a format gives it: 7, .5, -.5, 1.1.
// Text is first converted (ORA-01722).
std::string NumberText(const TValue& V);
// A number from its text: blanks around it, a sign, digits with one ".", an exponent.
// ORA-01722 for anything else; ORA-03001 for more than 15 significant digits that an integer
// of 64 bits cannot hold, which the engine could only keep rounded. Empty text is NULL.
TValue ParseNumber(const std::string& Text);
// A value where a number is needed: numbers as they are, text through ParseNumber, NULL as
// NULL; bytes ORA-00932.
TValue ToNumber(const TValue& V);
// A value where text is needed: numbers in their text form, bytes in hexadecimal, text as it
// is. NULL gives "".
std::string ToText(const TValue& V);
// Rounds (or truncates) to Places decimal places, half away from zero on the decimal value;
// Places may be negative.
TValue RoundNumber(const TValue& V, int Places, bool Truncate = false);
// TO_CHAR(number, format) and TO_NUMBER(text, format): 9 0 . , D G FM S MI. ORA-01481 for a
// format outside them, ORA-01722 for text that does not fit its format.
std::string NumberFormat(const TValue& V, const std::string& Format);
TValue NumberFromText(const std::string& Text, const std::string& Format);

// Oracle arithmetic: 7/2 is 3.5, x/0 ORA-01476; results within 64 bits stay integers, others
// are kept to 15 significant digits. Operands must already be numbers (ToNumber).
TValue NumberAdd(const TValue& A, const TValue& B);
TValue NumberSub(const TValue& A, const TValue& B);
TValue NumberMul(const TValue& A, const TValue& B);
TValue NumberDiv(const TValue& A, const TValue& B);
TValue NumberMod(const TValue& A, const TValue& B);

// --- Dates

// TO_DATE: Text read through Format (elements YYYY YY RR RRRR MM MON MONTH DD DY DAY HH HH12
// HH24 MI SS AM PM FM, "text", punctuation, any case) into the stored form. RR's century
// follows the current year; what is missing is taken from the current month.
std::string DateFromText(const std::string& Text, const std::string& Format = "RR-MM-DD");
// TO_CHAR of a stored date through Format.
std::string DateText(const std::string& Stored, const std::string& Format = "RR-MM-DD");
// Whether Text is a date in the stored form, with a valid day and time.
bool IsStoredDate(const std::string& Text);
// Now, to the second, in the stored form.
std::string Sysdate();
// A date plus a number of days (fractions are hours, minutes and seconds, to the second) and
// the days between two dates.
std::string DateAdd(const std::string& Stored, const TValue& Days);
TValue DateDiff(const std::string& A, const std::string& B);
// ROUND and TRUNC of a date to a format's unit (YYYY, Q, MM, DD, DAY, HH, MI and their kin).
std::string RoundDate(const std::string& Stored, const std::string& Format, bool Truncate);

// --- Storing into a column

// NUMBER(Precision, Scale), Precision 0 for a bare NUMBER: rounded to Scale, ORA-01438
// beyond the precision, text converted. Scale -127: FLOAT(Precision), rounded to its
// significant digits.
TValue StoreNumber(const TValue& V, int Precision, int Scale);
// VARCHAR2(Size) and CHAR(Size) (blank-padded): ORA-01401 beyond Size bytes.
TValue StoreVarchar(const TValue& V, size_t Size);
TValue StoreChar(const TValue& V, size_t Size);
// DATE: a stored date as it is, other text through 'RR-MM-DD'.
TValue StoreDate(const TValue& V);
// RAW(Size): hexadecimal text to bytes, bytes as they are; Size 0 sets no limit.
TValue StoreRaw(const TValue& V, size_t Size);

// --- Text

// LIKE, case-sensitive: % any characters, _ one Shift-JIS character; Escape the escape byte
// or -1. ORA-01424 for an escape followed by anything but %, _ or itself.
bool LikeMatch(const std::string& Value, const std::string& Pattern, int Escape);

} // namespace Standin
