#include "shared/ole_date.h"

#include <gtest/gtest.h>
#include <limits>

TEST(OleDate, DaysSince1899InLocalTime) {
    const std::time_t when = 1'700'000'000;
    std::tm local{};
    localtime_r(&when, &local);
    // The fraction is the local time of day.
    const double date = ToOleDate(when);
    const double day = date - static_cast<double>(static_cast<long long>(date));
    EXPECT_NEAR(day * 86400, local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec, 0.01);

    char expected[32];
    std::strftime(expected, sizeof expected, "%d/%m/%Y %H:%M:%S", &local);
    EXPECT_EQ(OleDateText(date), expected);
}

TEST(OleDate, TextOfStoredDates) {
    EXPECT_EQ(OleDateText(25569.5), "01/01/1970 12:00:00");
    EXPECT_EQ(OleDateText(2.0), "01/01/1900 00:00:00");
    EXPECT_EQ(OleDateText(46005.75), "14/12/2025 18:00:00");
    // A header may hold anything: no text rather than a wrong one.
    EXPECT_EQ(OleDateText(1e300), "");
    EXPECT_EQ(OleDateText(std::numeric_limits<double>::quiet_NaN()), "");
}
