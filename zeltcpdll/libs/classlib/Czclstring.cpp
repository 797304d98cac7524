#include "Czclstring.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace ZELCL {
namespace {

// Errors of this class are these texts thrown as const char pointers. StringOfChar alone throws
// std::length_error, and SubString lets std::out_of_range through.
const char kIndexOutOfRange[] = "C_ZCLString: index out of range";
const char kNoInteger[] = "C_ZCLString::ToInt: string does not contain an integer !";
const char kNoInteger64[] = "C_ZCLString::ToInt64: string does not contain an integer !";
const char kNoDouble[] = "C_ZCLString::ToDouble: string does not contain a double value !";
// Thrown only by the digit conversion. ToInt and ToInt64 catch every exception and throw their own
// texts instead.
const char kInvalidDigit[] = "";

const char *const kWhiteSpace = " \t\n\v\f\r";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Characters of a text up to its first NUL (a null pointer counts as the empty text).
std::string TextOf(const char *text) { return text != nullptr ? std::string(text) : std::string(); }

// 0..15 for hexadecimal digits, 0xFF for every other byte.
struct DigitTable {
  unsigned char value[256];
  constexpr DigitTable() : value() {
    // Every byte starts as 0xFF and only the digit and letter ranges below get values. The decimal
    // path rejects values above 9 by itself.
    for (int i = 0; i < 256; ++i) value[i] = 0xFF;
    for (int i = 0; i < 10; ++i) value['0' + i] = static_cast<unsigned char>(i);
    for (int i = 0; i < 6; ++i) {
      value['A' + i] = static_cast<unsigned char>(10 + i);
      value['a' + i] = static_cast<unsigned char>(10 + i);
    }
  }
};
// Being constexpr, the table is filled at compile time.
constexpr DigitTable kDigits;

// Reads an optional '-' and then digits to the end of the text; any other byte throws. Hexadecimal
// "1F" gives 1*16 + 15 = 31. Arithmetic is done in the unsigned type, so the sign is applied at
// the end by subtracting from 0. "-5" becomes 2^32 - 5 for unsigned int, which the cast to int
// reads as -5 on two's-complement platforms.
template <typename Unsigned>
Unsigned ParseDigits(const char *text, bool hexadecimal, bool &negative) {
  negative = false;
  if (*text == '-') {
    negative = true;
    ++text;
  }
  if (hexadecimal) {
    // The two characters of the "0x" prefix are skipped unread.
    for (int i = 0; i < 2 && *text != '\0'; ++i) ++text;
  }
  Unsigned value = 0;
  for (; *text != '\0'; ++text) {
    const unsigned char digit = kDigits.value[static_cast<unsigned char>(*text)];
    if (digit == 0xFF || (!hexadecimal && digit > 9)) {
      throw kInvalidDigit;
    }
    value = static_cast<Unsigned>(value * (hexadecimal ? 16u : 10u) + digit);
  }
  return negative ? static_cast<Unsigned>(Unsigned(0) - value) : value;
}

// Splits the text as ToInt does: hexadecimal flag and the rest handed to the digit conversion.
const char *PrepareIntegerText(const std::string &text, bool &hexadecimal) {
  // Hexadecimal is decided by the second character alone: "0x1F" and "0X1f" qualify. At least
  // three characters are needed, so "0x" on its own is read as decimal and fails on the 'x'.
  hexadecimal = text.size() >= 3 && (text[1] == 'x' || text[1] == 'X');
  const char *p = text.c_str();
  if (!hexadecimal) {
    while (*p == '0') ++p;
  }
  // Leading zeros are skipped for decimal text. "007" is parsed as "7", and "0" as an empty digit
  // string, which gives 0.
  return p;
}

// Formats once to learn the length, then into an exact buffer. The text ends at its first NUL
// (a "%c" of 0 puts one in): the result is that text and its length, so that what a caller
// stores and the length it returns agree. The text is empty when the length is 0 or negative.
int Format(std::string &out, const char *format, va_list args) {
  if (format == nullptr) {
    return 0;
  }
  va_list measure;
  // A va_list can be walked only once, so each vsnprintf call gets its own copy and args stays
  // usable for the caller.
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  // vsnprintf returns a negative value on an encoding error. That value is passed on, and out
  // stays unchanged.
  if (length <= 0) {
    return length;
  }
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  va_list fill;
  va_copy(fill, args);
  std::vsnprintf(buffer.data(), buffer.size(), format, fill);
  va_end(fill);
  // Assigning from a char pointer copies up to the first NUL, so the returned size can be smaller
  // than length.
  out.assign(buffer.data());
  return static_cast<int>(out.size());
}

std::string FormatText(const char *format, ...) ZCL_PRINTF(1, 2);
std::string FormatText(const char *format, ...) {
  std::string out;
  va_list args;
  va_start(args, format);
  Format(out, format, args);
  va_end(args);
  return out;
}

}  // namespace

C_ZCLString::C_ZCLString() = default;
// TextOf turns a null pointer into an empty text, since std::string cannot be built from one.
C_ZCLString::C_ZCLString(const char *text) : mc_Text(TextOf(text)) {}
// Keeps exactly count bytes, embedded NULs included; only a null pointer gives an empty text.
C_ZCLString::C_ZCLString(const char *text, unsigned int count)
    : mc_Text(text != nullptr ? std::string(text, count) : std::string()) {}
// Built from c_str, so a copy ends at the source's first NUL.
C_ZCLString::C_ZCLString(const C_ZCLString &other) : mc_Text(other.c_str()) {}
// Goes through "%c", so the character 0 gives an empty text rather than one NUL.
C_ZCLString::C_ZCLString(char character) : mc_Text(FormatText("%c", character)) {}
C_ZCLString::C_ZCLString(short value) : mc_Text(FormatText("%d", value)) {}
C_ZCLString::C_ZCLString(unsigned short value) : mc_Text(FormatText("%u", value)) {}
C_ZCLString::C_ZCLString(int value) : mc_Text(FormatText("%d", value)) {}
C_ZCLString::C_ZCLString(unsigned int value) : mc_Text(FormatText("%u", value)) {}
C_ZCLString::C_ZCLString(long value) : mc_Text(FormatText("%ld", value)) {}
C_ZCLString::C_ZCLString(unsigned long value) : mc_Text(FormatText("%lu", value)) {}
C_ZCLString::C_ZCLString(long long value) : mc_Text(FormatText("%lli", value)) {}
C_ZCLString::C_ZCLString(unsigned long long value) : mc_Text(FormatText("%llu", value)) {}
// "%f" always gives six decimals: 2.5 becomes "2.500000".
C_ZCLString::C_ZCLString(double value) : mc_Text(FormatText("%f", value)) {}

C_ZCLString &C_ZCLString::operator=(const C_ZCLString &other) {
  // The self check keeps assign from reading the buffer it overwrites.
  if (this != &other) {
    mc_Text.assign(other.c_str());
  }
  return *this;
}

// Appends the other text up to its first NUL.
C_ZCLString &C_ZCLString::operator+=(const C_ZCLString &other) {
  mc_Text.append(other.c_str());
  return *this;
}

C_ZCLString C_ZCLString::operator+(const C_ZCLString &other) const {
  C_ZCLString result(*this);
  result += other;
  return result;
}

// Lets a C text stand on the left, as in "x=" + value; a null pointer counts as empty.
C_ZCLString operator+(const char *text, const C_ZCLString &string) {
  C_ZCLString result(text);
  result += string;
  return result;
}

// Compares bytes as unsigned char through memcmp, then by length, and returns only -1, 0 or 1.
// "ab" against "abc" matches for 2 bytes and returns -1 as the shorter. The other side is measured
// up to its first NUL.
int C_ZCLString::AnsiCompare(const C_ZCLString &other) const {
  const std::size_t n = mc_Text.size();
  const std::size_t m = std::strlen(other.c_str());
  const int c = std::memcmp(mc_Text.data(), other.c_str(), n < m ? n : m);
  if (c != 0) {
    return c < 0 ? -1 : 1;
  }
  if (n == m) {
    return 0;
  }
  return n < m ? -1 : 1;
}

// Upper-cases both sides with toupper in the current C locale before comparing, so "main" equals
// "MAIN".
int C_ZCLString::AnsiCompareIC(const C_ZCLString &other) const { return UpperCase().AnsiCompare(other.UpperCase()); }

bool C_ZCLString::operator==(const C_ZCLString &other) const { return AnsiCompare(other) == 0; }
bool C_ZCLString::operator!=(const C_ZCLString &other) const { return AnsiCompare(other) != 0; }
bool C_ZCLString::operator<(const C_ZCLString &other) const { return AnsiCompare(other) < 0; }
bool C_ZCLString::operator>(const C_ZCLString &other) const { return AnsiCompare(other) > 0; }
// Derived from > and <, so all six operators agree with AnsiCompare.
bool C_ZCLString::operator<=(const C_ZCLString &other) const { return !(*this > other); }
bool C_ZCLString::operator>=(const C_ZCLString &other) const { return !(*this < other); }

int C_ZCLString::vprintf(const char *format, va_list args) {
  std::string text;
  const int length = Format(text, format, args);
  // An empty result or a format error leaves the old text as it was; the caller sees this only
  // through the returned length.
  if (length > 0) {
    mc_Text = text;
  }
  return length;
}

int C_ZCLString::cat_vprintf(const char *format, va_list args) {
  std::string text;
  const int length = Format(text, format, args);
  // Appends only a non-empty result; otherwise the text stays as it was.
  if (length > 0) {
    mc_Text += text;
  }
  return length;
}

int C_ZCLString::printf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int length = vprintf(format, args);
  va_end(args);
  return length;
}

// Same as printf but returns the object for chaining; the length is dropped.
C_ZCLString &C_ZCLString::sprintf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  return *this;
}

int C_ZCLString::cat_printf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int length = cat_vprintf(format, args);
  va_end(args);
  return length;
}

C_ZCLString &C_ZCLString::cat_sprintf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  cat_vprintf(format, args);
  va_end(args);
  return *this;
}

C_ZCLString C_ZCLString::IntToStr(long long value) { return C_ZCLString(value); }
C_ZCLString C_ZCLString::IntToStr(unsigned long long value) { return C_ZCLString(value); }
C_ZCLString C_ZCLString::IntToStr(long value) { return C_ZCLString(value); }
C_ZCLString C_ZCLString::IntToStr(unsigned long value) { return C_ZCLString(value); }
C_ZCLString C_ZCLString::IntToStr(int value) { return C_ZCLString(value); }
C_ZCLString C_ZCLString::IntToStr(unsigned int value) { return C_ZCLString(value); }

// "%x" gives lowercase digits of the 32-bit pattern, and zeros are added in front up to minDigits.
// IntToHex(255, 4) is "00ff" and IntToHex(-1, 0) is "ffffffff". Longer results are never cut.
C_ZCLString C_ZCLString::IntToHex(int value, unsigned long minDigits) {
  C_ZCLString result;
  result.mc_Text = FormatText("%x", static_cast<unsigned int>(value));
  if (result.mc_Text.size() < minDigits) {
    result.mc_Text.insert(0, minDigits - result.mc_Text.size(), '0');
  }
  return result;
}

C_ZCLString C_ZCLString::IntToHex(long long value, unsigned long minDigits) {
  C_ZCLString result;
  // In the 64-bit form, -1 gives sixteen 'f' characters.
  result.mc_Text = FormatText("%llx", static_cast<unsigned long long>(value));
  if (result.mc_Text.size() < minDigits) {
    result.mc_Text.insert(0, minDigits - result.mc_Text.size(), '0');
  }
  return result;
}

C_ZCLString C_ZCLString::FloatToStr(float value) { return C_ZCLString(static_cast<double>(value)); }
C_ZCLString C_ZCLString::FloatToStr(double value) { return C_ZCLString(value); }

C_ZCLString C_ZCLString::FloatToStr(double value, long precision) {
  C_ZCLString result;
  // precision is the number of decimals: (3.14159, 2) gives "3.14".
  result.mc_Text = FormatText("%.*f", static_cast<int>(precision), value);
  return result;
}

C_ZCLString C_ZCLString::StringOfChar(char character, int count) {
  C_ZCLString result;
  // A negative count throws std::length_error instead of a const char text.
  if (count < 0) {
    throw std::length_error("C_ZCLString::StringOfChar: negative count");
  }
  // The character 0 gives an empty text whatever the count.
  if (character != '\0') {
    result.mc_Text.assign(static_cast<std::size_t>(count), character);
  }
  return result;
}

// Positions are clamped instead of throwing: 0 means 1, and anything past the end appends.
// "abc".Insert("X", 2) gives "aXbc".
C_ZCLString &C_ZCLString::Insert(const C_ZCLString &text, unsigned long position) {
  if (position == 0) {
    position = 1;
  }
  if (position > mc_Text.size()) {
    position = static_cast<unsigned long>(mc_Text.size()) + 1;
  }
  mc_Text.insert(position - 1, text.c_str());
  return *this;
}

C_ZCLString &C_ZCLString::Delete(unsigned long position, unsigned long count) {
  // An out-of-range position is ignored, and a count past the end erases to the end.
  if (position >= 1 && position <= mc_Text.size()) {
    mc_Text.erase(position - 1, count);
  }
  return *this;
}

C_ZCLString &C_ZCLString::SetLength(unsigned long length) {
  // Growing pads with NUL characters; shrinking cuts the text.
  mc_Text.resize(length, '\0');
  return *this;
}

// Returns a 1-based position, or 0 when absent. An empty search text is found at 1.
unsigned long C_ZCLString::Pos(const C_ZCLString &text) const {
  const std::size_t at = mc_Text.find(text.c_str());
  return at == std::string::npos ? 0 : static_cast<unsigned long>(at) + 1;
}

unsigned long C_ZCLString::LastPos(const C_ZCLString &text) const {
  const std::size_t at = mc_Text.rfind(text.c_str());
  return at == std::string::npos ? 0 : static_cast<unsigned long>(at) + 1;
}

// Gives the last position of any one character of delimiters: "a/b.c" with "/." gives 4. An empty
// set gives 0.
unsigned long C_ZCLString::LastDelimiter(const C_ZCLString &delimiters) const {
  const char *set = delimiters.c_str();
  if (*set == '\0') {
    return 0;
  }
  const std::size_t at = mc_Text.find_last_of(set);
  return at == std::string::npos ? 0 : static_cast<unsigned long>(at) + 1;
}

C_ZCLString C_ZCLString::TrimLeft() const {
  C_ZCLString result;
  // A text of white space only gives an empty result.
  const std::size_t first = mc_Text.find_first_not_of(kWhiteSpace);
  if (first != std::string::npos) {
    result.mc_Text = mc_Text.substr(first);
  }
  return result;
}

C_ZCLString C_ZCLString::TrimRight() const {
  C_ZCLString result;
  const std::size_t last = mc_Text.find_last_not_of(kWhiteSpace);
  if (last != std::string::npos) {
    result.mc_Text = mc_Text.substr(0, last + 1);
  }
  return result;
}

// Returns a new text; the Trim methods never change the object itself.
C_ZCLString C_ZCLString::Trim() const { return TrimLeft().TrimRight(); }

C_ZCLString C_ZCLString::LowerCase() const {
  C_ZCLString result;
  result.mc_Text = mc_Text;
  // tolower needs unsigned char values, hence the cast. Bytes above 127 follow the current C
  // locale.
  for (char &c : result.mc_Text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

C_ZCLString C_ZCLString::UpperCase() const {
  C_ZCLString result;
  result.mc_Text = mc_Text;
  for (char &c : result.mc_Text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

C_ZCLString C_ZCLString::SubString(unsigned long start, unsigned long count) const {
  C_ZCLString result;
  // Start 0 gives an empty text, start Length + 1 gives an empty text, and count is clamped at the
  // end. "abcdef".SubString(2, 3) is "bcd".
  if (start == 0) {
    return result;
  }
  result.mc_Text = mc_Text.substr(start - 1, count);  // throws std::out_of_range beyond Length + 1
  return result;
}

void C_ZCLString::prv_ThrowIfOutOfRange(unsigned long index) const {
  // Valid indexes are 1..Length. The callers map negative indexes to 0, so those throw too.
  if (index == 0 || index > mc_Text.size()) {
    throw kIndexOutOfRange;
  }
}

char C_ZCLString::operator[](int index) const {
  prv_ThrowIfOutOfRange(index < 0 ? 0UL : static_cast<unsigned long>(index));
  // After the range check, the 1-based index is shifted to the 0-based std::string index.
  return mc_Text[static_cast<std::size_t>(index) - 1];
}

char &C_ZCLString::operator[](int index) {
  prv_ThrowIfOutOfRange(index < 0 ? 0UL : static_cast<unsigned long>(index));
  return mc_Text[static_cast<std::size_t>(index) - 1];
}

const char *C_ZCLString::c_str() const { return mc_Text.c_str(); }
// Returns the same pointer as c_str, so it is NUL-terminated.
const char *C_ZCLString::data() const { return mc_Text.c_str(); }
unsigned long C_ZCLString::Length() const { return static_cast<unsigned long>(mc_Text.size()); }
bool C_ZCLString::IsEmpty() const { return mc_Text.empty(); }
// Gives direct access to the stored text; changes through it bypass every method here.
std::string &C_ZCLString::AsStdString() { return mc_Text; }

// A null pointer throws the same text as an invalid digit.
int C_ZCLString::prv_strtos32(const char *text, bool hexadecimal) {
  if (text == nullptr) {
    throw kInvalidDigit;
  }
  bool negative = false;
  return static_cast<int>(ParseDigits<unsigned int>(text, hexadecimal, negative));
}

long long C_ZCLString::prv_strtos64(const char *text, bool hexadecimal) {
  if (text == nullptr) {
    throw kInvalidDigit;
  }
  bool negative = false;
  // The cast of the wrapped unsigned value restores a negative number, as in the 32-bit form.
  return static_cast<long long>(ParseDigits<unsigned long long>(text, hexadecimal, negative));
}

// The text must be exactly an optional '-' followed by digits, or a "0x" prefix with hex digits. "
// 12" and "+5" throw kNoInteger, "-12" gives -12 and "0x1F" gives 31. Nothing is trimmed.
int C_ZCLString::ToInt() const {
  if (mc_Text.empty()) {
    throw kNoInteger;
  }
  bool hexadecimal = false;
  const char *digits = PrepareIntegerText(mc_Text, hexadecimal);
  try {
    return prv_strtos32(digits, hexadecimal);
  } catch (...) {
    throw kNoInteger;
  }
}

long long C_ZCLString::ToInt64() const {
  if (mc_Text.empty()) {
    throw kNoInteger64;
  }
  bool hexadecimal = false;
  const char *digits = PrepareIntegerText(mc_Text, hexadecimal);
  try {
    return prv_strtos64(digits, hexadecimal);
  } catch (...) {
    throw kNoInteger64;
  }
}

// Any exception from ToInt, including the one for an empty text, gives defaultValue.
int C_ZCLString::ToIntDef(int defaultValue) const {
  try {
    return ToInt();
  } catch (...) {
    return defaultValue;
  }
}

double C_ZCLString::ToDouble() const {
  // Copied up to the first NUL, so anything after one is ignored.
  std::string text(c_str());
  // Only the first ',' becomes '.'. "1,5" reads as 1.5, and "1,5,2" also gives 1.5 because the
  // second ',' ends the number.
  const std::size_t comma = text.find(',');
  if (comma != std::string::npos) {
    text[comma] = '.';
  }
  // Only the decimal form (white space, sign, digits with "." and exponent) is converted:
  // strtod on its own would also take hexadecimal numbers, "inf" and "nan".
  const char *p = text.c_str();
  while (*p != '\0' && std::strchr(kWhiteSpace, *p) != nullptr) ++p;
  if (*p == '+' || *p == '-') ++p;
  const char *const mantissa = p;
  while (IsDigit(*p)) ++p;
  // At least one digit is needed before or after '.': ".5" and "5." pass, while "." and "-" throw
  // kNoDouble.
  bool digits = p != mantissa;
  if (*p == '.') {
    ++p;
    const char *const fraction = p;
    while (IsDigit(*p)) ++p;
    digits = digits || p != fraction;
  }
  if (!digits) {
    throw kNoDouble;
  }
  if (*p == 'e' || *p == 'E') {
    // The exponent is taken only when digits follow: "2e3" gives 2000, while "2e" stops before the
    // 'e' and gives 2.
    const char *q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (IsDigit(*q)) {
      while (IsDigit(*q)) ++q;
      p = q;
    }
  }
  // Cutting at p lets strtod see only the checked prefix, so trailing text is ignored: "2.5kg"
  // gives 2.5.
  text.resize(static_cast<std::size_t>(p - text.c_str()));
  return std::strtod(text.c_str(), nullptr);
}

}  // namespace ZELCL
