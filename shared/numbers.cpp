#include "shared/numbers.h"

#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/path_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

using platform::MsgButtons;
using platform::MsgIcon;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The hexadecimal digits after the "$" signs: 1-4 digits are a 16-bit word, 5-8 a 32-bit
// pattern. A leading "-" negates the plain value of the digits.
bool ReadHexDigits(std::string_view text, int32_t& value) {
    if (!IsHexText(text)) return false;
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty() || digits.size() > 8) return false;
    uint32_t bits = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), bits, 16);
    if (ec != std::errc() || end != digits.data() + digits.size()) return false;
    if (negative) {
        const int64_t v = -static_cast<int64_t>(bits);
        if (v < std::numeric_limits<int32_t>::min()) return false;
        value = static_cast<int32_t>(v);
    } else if (digits.size() <= 4) {
        value = static_cast<int16_t>(static_cast<uint16_t>(bits));
    } else {
        value = static_cast<int32_t>(bits);
    }
    return true;
}

template <typename Less>
std::vector<int32_t> ExchangeSortIndex(size_t size, long n, bool ascending, Less less) {
    const long count = n < 0 ? 0 : (static_cast<size_t>(n) > size ? static_cast<long>(size) : n);
    std::vector<int32_t> index(static_cast<size_t>(count) + 1, 0);
    for (long k = 0; k < count; ++k) index[k] = static_cast<int32_t>(k);
    // Exchange sort: equal elements are never exchanged, which fixes the order that callers
    // (and the lists they fill) show.
    for (long i = 0; i + 1 < count; ++i) {
        for (long j = i + 1; j < count; ++j) {
            const bool exchange = ascending ? less(index[j], index[i]) : less(index[i], index[j]);
            if (exchange) std::swap(index[i], index[j]);
        }
    }
    return index;
}

} // namespace

bool ReadDecimalNumber(std::string_view text, double& value) {
    // The grammar is checked here. A number of at most 15 digits without exponent is whole digits
    // over a power of ten, both exact in a double, so one division gives the correctly rounded
    // value; any other number goes to from_chars with "." as the point and without a "+" sign
    // (it takes neither). Files of numbers call this for every value.
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    size_t i = 0;
    const bool signed_ = i < text.size() && (text[i] == '+' || text[i] == '-');
    const bool negative = signed_ && text[0] == '-';
    if (signed_) ++i;
    int64_t mantissa = 0;
    size_t digits = 0, fractionDigits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++digits)
        if (digits < 16) mantissa = mantissa * 10 + (text[i] - '0');
    size_t point = std::string_view::npos;
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        point = i++;
        for (; i < text.size() && IsDigit(text[i]); ++i, ++digits, ++fractionDigits)
            if (digits < 16) mantissa = mantissa * 10 + (text[i] - '0');
    }
    if (digits == 0) return false;
    bool exponent = false, negativeExponent = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        exponent = true;
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        const size_t start = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        if (i == start) return false;
    }
    if (i != text.size()) return false;
    if (!exponent && digits <= 15) {
        const double v = static_cast<double>(mantissa) / kPowersOfTen[fractionDigits];
        value = negative ? -v : v;
        return true;
    }
    const std::string_view number = text.substr(signed_ && !negative ? 1 : 0);
    const char* normal = number.data();
    char small[64];
    std::string large;
    if (point != std::string_view::npos && text[point] == ',') {
        char* copy = small;
        if (number.size() > sizeof small) {
            large.assign(number);
            copy = large.data();
        } else {
            number.copy(small, number.size());
        }
        copy[point - (number.size() < text.size() ? 1 : 0)] = '.';
        normal = copy;
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(normal, normal + number.size(), v);
    if (ec == std::errc::result_out_of_range && negativeExponent) {
        v = 0; // too small to show: it rounds to 0 anyway
    } else if (ec != std::errc() || end != normal + number.size() || !std::isfinite(v)) {
        return false;
    }
    value = v;
    return true;
}

bool ReadRoundedNumber(std::string_view text, int32_t& value) {
    double d = 0;
    if (!ReadDecimalNumber(TrimBlanks(text), d)) return false;
    const double r = RoundHalfEven(d);
    if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max()) return false;
    value = static_cast<int32_t>(r);
    return true;
}

double RoundHalfEven(double x) {
    // From 2^52 on every double is whole; NaN and infinities stay as they are.
    if (!(std::fabs(x) < 4503599627370496.0)) return x;
    double r = static_cast<double>(static_cast<int64_t>(x)); // towards zero
    if (r > x) r -= 1.0;                                     // down, for negative values
    const double rest = x - r;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
    return r;
}

bool ReadNumberFromText(std::string_view text, int32_t& value) {
    const std::string trimmed = TrimBlanks(text);
    if (trimmed.empty()) {
        platform::Ui().Message("ERROR: missing numeric value. The field is empty", MsgButtons::Ok,
                               MsgIcon::None);
        return false;
    }
    if (trimmed.front() == '$') {
        std::string digits;
        for (const char c : trimmed) {
            if (c != '$') digits += c;
        }
        int32_t v = 0;
        if (!ReadHexDigits(digits, v)) {
            platform::Ui().Message("Error: text '" + std::string(text) + "' is not a valid hexadecimal value",
                                   MsgButtons::Ok, MsgIcon::None);
            return false;
        }
        value = v;
        return true;
    }
    if (ReadRoundedNumber(trimmed, value)) return true;
    platform::Ui().Message("ERROR: text '" + std::string(text) + "' is not a valid decimal value",
                           MsgButtons::Ok, MsgIcon::None);
    return false;
}

std::vector<int32_t> SortIndexLong(const std::vector<int32_t>& array, long n, bool ascending) {
    return ExchangeSortIndex(array.size(), n, ascending,
                             [&](int32_t a, int32_t b) { return array[a] < array[b]; });
}

std::vector<int32_t> SortIndexString(const std::vector<std::string>& array, long n, bool ascending) {
    return ExchangeSortIndex(array.size(), n, ascending, [&](int32_t a, int32_t b) {
        return platform::CompareText(array[a], array[b]) < 0;
    });
}

double ScaleToPerMille(double total, double value) {
    if (total == 0) return 0;
    return value * 1000 / total;
}

double ScaleFromPerMille(double total, double perMille) {
    return total * perMille / 1000;
}

std::string ChooseFolder(std::string_view title) {
    std::string folder;
    if (!platform::Ui().FolderDialog(title, "", folder)) return {};
    // A path handed back with a NUL in it ends there.
    const size_t nul = folder.find('\0');
    if (nul != std::string::npos) folder.resize(nul);
    return folder;
}
