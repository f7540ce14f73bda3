// Currency and the text forms of numbers (declared in SysUtils.h). Digits come from
// std::to_chars and std::from_chars, which never look at the C locale.
#include "framework/SysUtils.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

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
    // A whole number that the precision holds exactly is its digits (data sets turn every
    // NUMBER column into text this way).
    if (Precision >= 15 && std::fabs(Value) < 1e15 && Value == std::trunc(Value)) {
        auto whole = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(Value));
        return std::string(buf, whole.ptr);
    }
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

namespace {

// One section of a FormatFloat picture, read once.
struct TFloatPicture
{
    int IntPlaceholders = 0;   // '0' and '#' before the decimal point
    int MinDecimals = 0;       // up to the last '0' after it
    int MaxDecimals = 0;       // every '0' and '#' after it
    bool Thousands = false;
    bool Scientific = false;
    bool ExpSignAlways = false;
    int ExpDigits = 0;
};

// Index of the end of the quoted text starting at I (at the closing quote or the end).
size_t QuoteEnd(const std::string& S, size_t I)
{
    char q = S[I];
    size_t j = I + 1;
    while (j < S.size() && S[j] != q)
        j += CharLengthAt(S, j);
    return j;
}

TFloatPicture ReadPicture(const std::string& F)
{
    TFloatPicture p;
    bool afterPoint = false;
    for (size_t i = 0; i < F.size(); i += CharLengthAt(F, i)) {
        char c = F[i];
        if (CharLengthAt(F, i) == 2)
            continue;
        if (c == '\'' || c == '"') {
            i = QuoteEnd(F, i);
            if (i >= F.size())
                break;
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                ++p.MaxDecimals;
                if (c == '0')
                    p.MinDecimals = p.MaxDecimals;
            } else {
                ++p.IntPlaceholders;
            }
        } else if (c == '.') {
            afterPoint = true;
        } else if (c == ',' && !afterPoint) {
            p.Thousands = true;
        } else if ((c == 'E' || c == 'e') && i + 1 < F.size() && (F[i + 1] == '+' || F[i + 1] == '-')) {
            p.Scientific = true;
            p.ExpSignAlways = F[i + 1] == '+';
            size_t j = i + 2;
            while (j < F.size() && F[j] == '0')
                ++p.ExpDigits, ++j;
            break;
        }
    }
    return p;
}

// Digits of Value (not negative) rounded half away from zero to Decimals, from the shortest
// text that reads back as Value (so 2.5 gives 3 and 1.005 gives 1.01 at two decimals): the
// integer part without leading zeros ("" for 0) and the decimals.
void FixedDigits(double Value, int Decimals, std::string& Int, std::string& Frac)
{
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed);
    std::string text(buf, res.ptr);
    size_t point = text.find('.');
    Int = text.substr(0, point);
    Frac = point == std::string::npos ? std::string() : text.substr(point + 1);
    if (static_cast<int>(Frac.size()) > Decimals) {
        bool up = Frac[static_cast<size_t>(Decimals)] >= '5';
        Frac.resize(static_cast<size_t>(Decimals));
        std::string digits = Int + Frac;
        for (size_t i = digits.size(); up && i-- > 0;) {
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                up = false;
            }
        }
        if (up)
            digits.insert(digits.begin(), '1');
        Int = digits.substr(0, digits.size() - Frac.size());
        Frac = digits.substr(digits.size() - Frac.size());
    }
    Frac.resize(static_cast<size_t>(Decimals), '0');
    Int.erase(0, std::min(Int.find_first_not_of('0'), Int.size()));
}

std::string FormatSection(const std::string& F, double Value, bool Minus)
{
    TFloatPicture p = ReadPicture(F);
    int exponent = 0;
    if (p.Scientific && Value != 0) {
        // The mantissa from the shortest decimal text of Value, so that dividing by a power
        // of ten adds no error before rounding.
        char buf[64];
        auto res = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::scientific);
        std::string text(buf, res.ptr); // "d.ddde-XX"
        size_t e = text.find('e');
        std::string digits = text.substr(0, 1) + (e > 2 ? text.substr(2, e - 2) : std::string());
        const int intDigits = std::max(p.IntPlaceholders, 1);
        exponent = std::atoi(text.c_str() + e + 1) - (intDigits - 1);
        if (static_cast<int>(digits.size()) < intDigits)
            digits.append(static_cast<size_t>(intDigits) - digits.size(), '0');
        std::string mantissa = digits.substr(0, static_cast<size_t>(intDigits)) + "." +
                               digits.substr(static_cast<size_t>(intDigits)) + "0";
        std::from_chars(mantissa.data(), mantissa.data() + mantissa.size(), Value);
        // Rounding may carry into one more integral digit (9.99 to "10.0").
        std::string i, f;
        FixedDigits(Value, p.MaxDecimals, i, f);
        if (static_cast<int>(i.size()) > intDigits) {
            Value /= 10;
            ++exponent;
        }
    }
    std::string intDigits, frac;
    FixedDigits(Value, p.MaxDecimals, intDigits, frac);
    while (static_cast<int>(frac.size()) > p.MinDecimals && frac.back() == '0')
        frac.pop_back();
    std::string out;
    if (Minus && (!intDigits.empty() || frac.find_first_not_of('0') != std::string::npos))
        out += '-';
    int placeholder = 0; // integral placeholders passed
    size_t fracIndex = 0;
    bool afterPoint = false;
    const int intCount = static_cast<int>(intDigits.size());
    auto emitInt = [&](int Position, bool Zero) {
        // Position counts from the right, 0 being the units.
        if (Position < intCount)
            out += intDigits[static_cast<size_t>(intCount - 1 - Position)];
        else if (Zero)
            out += '0';
        else
            return;
        if (p.Thousands && Position > 0 && Position % 3 == 0)
            out += ',';
    };
    for (size_t i = 0; i < F.size(); i += CharLengthAt(F, i)) {
        if (CharLengthAt(F, i) == 2) {
            out.append(F, i, 2);
            continue;
        }
        char c = F[i];
        if (c == '\'' || c == '"') {
            size_t j = QuoteEnd(F, i);
            out.append(F, i + 1, std::min(j, F.size()) - i - 1);
            i = j;
            if (i >= F.size())
                break;
            continue;
        }
        if ((c == '0' || c == '#') && !afterPoint) {
            int position = p.IntPlaceholders - 1 - placeholder;
            if (placeholder == 0)
                for (int k = intCount - 1; k > position; --k)
                    emitInt(k, false);
            emitInt(position, c == '0');
            ++placeholder;
        } else if ((c == '0' || c == '#') && afterPoint) {
            if (fracIndex < frac.size())
                out += frac[fracIndex];
            ++fracIndex;
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
            if (p.IntPlaceholders == 0)
                for (int k = intCount - 1; k >= 0; --k)
                    emitInt(k, false);
            if (!frac.empty())
                out += DecimalSeparator();
        } else if (c == ',' && !afterPoint) {
            // grouping is placed by the digits
        } else if ((c == 'E' || c == 'e') && p.Scientific && i + 1 < F.size() &&
                   (F[i + 1] == '+' || F[i + 1] == '-')) {
            out += c;
            if (exponent < 0)
                out += '-';
            else if (p.ExpSignAlways)
                out += '+';
            std::string e = std::to_string(std::abs(exponent));
            if (static_cast<int>(e.size()) < p.ExpDigits)
                out.append(static_cast<size_t>(p.ExpDigits) - e.size(), '0');
            out += e;
            i += 1 + static_cast<size_t>(p.ExpDigits);
        } else {
            out += c;
        }
    }
    return out;
}

// The sections of a picture, split at ';' outside quotes.
std::vector<std::string> PictureSections(const std::string& F)
{
    std::vector<std::string> sections(1);
    for (size_t i = 0; i < F.size(); i += CharLengthAt(F, i)) {
        if (CharLengthAt(F, i) == 2) {
            sections.back().append(F, i, 2);
        } else if (F[i] == '\'' || F[i] == '"') {
            size_t j = QuoteEnd(F, i);
            sections.back().append(F, i, std::min(j + 1, F.size()) - i);
            i = j;
            if (i >= F.size())
                break;
        } else if (F[i] == ';') {
            sections.emplace_back();
        } else {
            sections.back() += F[i];
        }
    }
    return sections;
}

} // namespace

std::string FormatFloat(const std::string& Format, double Value)
{
    if (Format.empty() || !std::isfinite(Value))
        return FloatToStr(Value);
    std::vector<std::string> sections = PictureSections(Format);
    if (Value == 0 && sections.size() > 2 && !sections[2].empty())
        return FormatSection(sections[2], 0, false);
    if (Value < 0 && sections.size() > 1 && !sections[1].empty())
        return FormatSection(sections[1], -Value, false);
    return FormatSection(sections[0], std::fabs(Value), Value < 0);
}
