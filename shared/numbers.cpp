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
    size_t i = 0;
    std::string normal;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') normal += '-';
        ++i;
    }
    std::string whole, fraction;
    while (i < text.size() && IsDigit(text[i])) whole += text[i++];
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        ++i;
        while (i < text.size() && IsDigit(text[i])) fraction += text[i++];
    }
    if (whole.empty() && fraction.empty()) return false;
    normal += (whole.empty() ? "0" : whole) + "." + (fraction.empty() ? "0" : fraction);
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        normal += 'e';
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            normal += text[i++];
        }
        const size_t start = i;
        while (i < text.size() && IsDigit(text[i])) normal += text[i++];
        if (i == start) return false;
    }
    if (i != text.size()) return false;
    double v = 0;
    const auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), v);
    if (ec == std::errc::result_out_of_range && negativeExponent) {
        v = 0; // too small to show: it rounds to 0 anyway
    } else if (ec != std::errc() || end != normal.data() + normal.size() || !std::isfinite(v)) {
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
    double r = std::floor(x);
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
