#pragma once
// Numbers of the utility module: whole numbers typed by the user (decimal, or hexadecimal
// after "$"), index sorts for lists, per-mille ratios for positions on a picture, and the
// folder chooser. Plain C++: the text-box form of the number reader is in
// shared/widgets/controls.h.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reads a whole number typed by the user. Blanks around it are ignored.
//  - "$" first: hexadecimal; every "$" is dropped, one to four digits are a signed 16-bit
//    value ($FFFF is -1), five to eight digits a signed 32-bit value ($FFFFFFFF is -1).
//    "$-" followed by digits gives the negative of the digits' plain value ($-1F is -31),
//    refused when it does not fit in 32 bits. More than eight digits are refused.
//  - otherwise decimal, independent of the process locale: sign, digits, "." or "," as the
//    decimal point, exponent; rounded to a whole number, halves to even. A value outside the
//    signed 32-bit range is refused.
// A refused text shows its message box and gives False; `value` changes only on True.
bool ReadNumberFromText(std::string_view text, int32_t& value);

// A decimal number as a user or a file writes it: sign, digits with "." or "," as the decimal
// point, exponent. The whole text must be the number (no blanks); the locale of the process plays
// no part. No message.
bool ReadDecimalNumber(std::string_view text, double& value);

// The numeric test of a typed text (blanks around it allowed) with its value rounded to a whole
// number, halves to even: ReadDecimalNumber's form. False, with `value` unchanged, for a text that
// is no number or whose value leaves the signed 32-bit range. No message.
bool ReadRoundedNumber(std::string_view text, int32_t& value);

// Rounds half to even without depending on the floating-point environment.
double RoundHalfEven(double x);

// Index sorts: entries 0 to n - 1 of the result name positions of `array` in ascending (or
// descending) order; the result has n + 1 entries, the last one 0 and not part of the order.
// An exchange sort whose order of equal elements callers rely on; see the .cpp. An n larger
// than the array counts as the array's size, a negative n as 0.
std::vector<int32_t> SortIndexLong(const std::vector<int32_t>& array, long n, bool ascending);
// Texts compared without regard to case (the suite's text comparison).
std::vector<int32_t> SortIndexString(const std::vector<std::string>& array, long n, bool ascending);

// value as thousandths of total; a total of 0 gives 0.
double ScaleToPerMille(double total, double value);
// per-mille thousandths of total.
double ScaleFromPerMille(double total, double perMille);

// The folder chooser with `title` as its instruction; "" when the user cancels.
std::string ChooseFolder(std::string_view title);
