#pragma once
// Dates as the programs store them: an 8-byte floating-point number of days since 30 December
// 1899, the local time of day as the fraction.
#include <ctime>
#include <string>

// The local date and time of `when` as such a date.
double ToOleDate(std::time_t when);

// The date and time shown to the user: "dd/mm/yyyy hh:mm:ss".
std::string OleDateText(double date);
