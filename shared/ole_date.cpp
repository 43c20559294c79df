#include "shared/ole_date.h"

#include <cmath>

namespace {

constexpr double kDays1899To1970 = 25569;
constexpr double kSecondsPerDay = 86400;

} // namespace

double ToOleDate(std::time_t when) {
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr)
        return kDays1899To1970 + static_cast<double>(when) / kSecondsPerDay;
    // The local wall-clock time read as if it were UTC counts the local days and seconds.
    const double seconds = static_cast<double>(when) + static_cast<double>(local.tm_gmtoff);
    return kDays1899To1970 + seconds / kSecondsPerDay;
}

std::string OleDateText(double date) {
    if (!std::isfinite(date)) return {};
    const double seconds = std::round((date - kDays1899To1970) * kSecondsPerDay);
    // Out of the range a time can show: no text rather than a wrong one.
    if (std::fabs(seconds) > 1e13) return {};
    const auto when = static_cast<std::time_t>(seconds);
    std::tm wall{};
    if (gmtime_r(&when, &wall) == nullptr) return {};
    char text[40];
    const size_t n = std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &wall);
    return std::string(text, n);
}
