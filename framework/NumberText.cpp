// Currency and the text forms of numbers (declared in SysUtils.h). Digits come from
// std::to_chars and std::from_chars, which never look at the C locale.
#include "framework/SysUtils.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kFloatPrecision = 15;

// The general form: Precision significant digits, trailing zeros dropped, the exponent form
// once the decimal point would lie beyond the digits or more than three zeros after it.
std::string FormatGeneral(double Value, int Precision, char Separator)
{
    if (std::isnan(Value))
        return "NAN";
    if (std::isinf(Value))
        return Value > 0 ? "INF" : "-INF";
    if (Value == 0)
        return "0";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::scientific,
                             Precision - 1);
    std::string text(buf, res.ptr); // "d.ddde+XX"
    size_t e = text.find('e');
    int exponent = std::atoi(text.c_str() + e + 1);
    std::string digits = text.substr(0, 1) + (e > 2 ? text.substr(2, e - 2) : std::string());
    digits.erase(digits.find_last_not_of('0') + 1);

    std::string result = Value < 0 ? "-" : "";
    int point = exponent + 1; // digits before the decimal point
    int count = static_cast<int>(digits.size());
    if (point > Precision || point < -3) {
        result += digits[0];
        if (count > 1)
            result += Separator + digits.substr(1);
        result += 'E';
        result += IntToStr(exponent);
    } else if (point <= 0) {
        result += '0';
        result += Separator;
        result.append(-point, '0');
        result += digits;
    } else if (count <= point) {
        result += digits;
        result.append(point - count, '0');
    } else {
        result += digits.substr(0, point) + Separator + digits.substr(point);
    }
    return result;
}

} // namespace

Currency Currency::FromDouble(double Value)
{
    double scaled = std::round(Value * kScale);
    // 2^63 is exact as a double; NaN fails both comparisons.
    if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
        throw EConvertError(Format("%g is out of the currency range", Value));
    Currency result;
    result.Value = static_cast<int64_t>(scaled);
    return result;
}

std::string FloatToStr(double Value)
{
    return FormatGeneral(Value, kFloatPrecision, DecimalSeparator());
}

std::string CurrToStr(Currency Value)
{
    // Unsigned, so that the most negative amount has a magnitude too.
    uint64_t magnitude = Value.Value < 0 ? 0 - static_cast<uint64_t>(Value.Value)
                                         : static_cast<uint64_t>(Value.Value);
    std::string result = Value.Value < 0 ? "-" : "";
    result += IntToStr(static_cast<unsigned long long>(magnitude / 10000));
    unsigned fraction = static_cast<unsigned>(magnitude % 10000);
    if (fraction != 0) {
        std::string digits = IntToStr(fraction + 10000).substr(1);
        digits.erase(digits.find_last_not_of('0') + 1);
        result += DecimalSeparator() + digits;
    }
    return result;
}

bool TryStrToFloat(const std::string& S, double& Value)
{
    const char separator = DecimalSeparator();
    size_t begin = S.find_first_not_of(' ');
    if (begin == std::string::npos)
        return false;
    size_t end = S.find_last_not_of(' ') + 1;

    // Rewritten with '.' for from_chars, which takes neither '+' nor another separator.
    std::string text;
    size_t i = begin;
    auto digitsAt = [&](size_t& pos) {
        size_t start = pos;
        while (pos < end && S[pos] >= '0' && S[pos] <= '9')
            text += S[pos++];
        return pos - start;
    };
    if (S[i] == '+' || S[i] == '-') {
        if (S[i] == '-')
            text += '-';
        ++i;
    }
    size_t mantissa = digitsAt(i);
    if (i < end && S[i] == separator) {
        text += '.';
        ++i;
        mantissa += digitsAt(i);
    }
    if (mantissa == 0)
        return false;
    if (i < end && (S[i] == 'E' || S[i] == 'e')) {
        text += 'e';
        ++i;
        if (i < end && (S[i] == '+' || S[i] == '-')) {
            if (S[i] == '-')
                text += '-';
            ++i;
        }
        if (digitsAt(i) == 0)
            return false;
    }
    if (i != end)
        return false;
    double value;
    auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size())
        return false;
    Value = value;
    return true;
}

double StrToFloat(const std::string& S)
{
    double value;
    if (!TryStrToFloat(S, value))
        throw EConvertError(Format("'%s' is not a valid floating point value", S.c_str()));
    return value;
}

std::string FloatToStrInvariant(double Value)
{
    if (!std::isfinite(Value))
        throw EConvertError(FormatGeneral(Value, kFloatPrecision, '.') +
                            " has no text that reads back as a number");
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, Value);
    std::string text(buf, res.ptr);
    size_t e = text.find('e');
    if (e == std::string::npos)
        return text;
    // "1e-07" and "1e+20" become "1E-7" and "1E20".
    int exponent = std::atoi(text.c_str() + e + 1);
    return text.substr(0, e) + "E" + IntToStr(exponent);
}
