// C_ZCLString: the 8-bit text type of the class library.
// A value type wrapping one std::string; positions are 1-based; conversions that fail
// throw a pointer to a constant message text.
#pragma once

#include <cstdarg>
#include <string>

#include "Zclexport.h"

namespace ZELCL {

class ZCL_EXPORT C_ZCLString {
 public:
  C_ZCLString();
  // Implicit, so literals such as "=" or "\\" can be passed where a C_ZCLString is expected, as
  // Pos("=") and path + "\\" do.
  C_ZCLString(const char *text);  // NOLINT: implicit like the text it wraps
  // Takes count bytes. The list and file code pass data() with Length() or an explicit size here
  // to keep exact lengths.
  C_ZCLString(const char *text, unsigned int count);
  C_ZCLString(const C_ZCLString &other);
  C_ZCLString(char character);
  C_ZCLString(short value);
  C_ZCLString(unsigned short value);
  C_ZCLString(int value);
  C_ZCLString(unsigned int value);
  C_ZCLString(long value);
  C_ZCLString(unsigned long value);
  C_ZCLString(long long value);
  C_ZCLString(unsigned long long value);
  C_ZCLString(double value);

  C_ZCLString &operator=(const C_ZCLString &other);
  C_ZCLString &operator+=(const C_ZCLString &other);
  C_ZCLString operator+(const C_ZCLString &other) const;

  bool operator==(const C_ZCLString &other) const;
  bool operator!=(const C_ZCLString &other) const;
  bool operator<(const C_ZCLString &other) const;
  bool operator>(const C_ZCLString &other) const;
  bool operator<=(const C_ZCLString &other) const;
  bool operator>=(const C_ZCLString &other) const;
  int AnsiCompare(const C_ZCLString &other) const;
  // The list's IndexOf treats a 0 from this as a match.
  int AnsiCompareIC(const C_ZCLString &other) const;

  int vprintf(const char *format, va_list args);
  int printf(const char *format, ...) ZCL_PRINTF(2, 3);
  C_ZCLString &sprintf(const char *format, ...) ZCL_PRINTF(2, 3);
  int cat_vprintf(const char *format, va_list args);
  int cat_printf(const char *format, ...) ZCL_PRINTF(2, 3);
  C_ZCLString &cat_sprintf(const char *format, ...) ZCL_PRINTF(2, 3);

  static C_ZCLString IntToStr(long long value);
  static C_ZCLString IntToStr(unsigned long long value);
  static C_ZCLString IntToStr(long value);
  static C_ZCLString IntToStr(unsigned long value);
  static C_ZCLString IntToStr(int value);
  static C_ZCLString IntToStr(unsigned int value);
  static C_ZCLString IntToHex(int value, unsigned long minDigits);
  static C_ZCLString IntToHex(long long value, unsigned long minDigits);
  static C_ZCLString FloatToStr(float value);
  static C_ZCLString FloatToStr(double value);
  static C_ZCLString FloatToStr(double value, long precision);
  static C_ZCLString StringOfChar(char character, int count);

  C_ZCLString &Insert(const C_ZCLString &text, unsigned long position);
  C_ZCLString &Delete(unsigned long position, unsigned long count);
  C_ZCLString &SetLength(unsigned long length);

  // Returns a 1-based position, so callers read 0 as not found; Pos("=") on "a=b" gives 2.
  unsigned long Pos(const C_ZCLString &text) const;
  // Returns the last occurrence, 1-based: LastPos(".") on "a.b.txt" gives 4, and a text without a
  // dot gives 0.
  unsigned long LastPos(const C_ZCLString &text) const;
  unsigned long LastDelimiter(const C_ZCLString &delimiters) const;

  C_ZCLString TrimLeft() const;
  C_ZCLString TrimRight() const;
  C_ZCLString Trim() const;
  C_ZCLString LowerCase() const;
  C_ZCLString UpperCase() const;
  // start is 1-based: SubString(3, 1) of "a=b" gives "b", the way AfterEquals cuts a value.
  C_ZCLString SubString(unsigned long start, unsigned long count) const;

  // Index is 1-based, so [Length()] is the last character. For an empty string that index is 0 and
  // throws, as TGL_FileIncludeTrailingDelimiter documents.
  char operator[](int index) const;
  char &operator[](int index);
  void prv_ThrowIfOutOfRange(unsigned long index) const;

  const char *c_str() const;
  // Callers pair this with Length() to copy the exact bytes into a std::string.
  const char *data() const;
  unsigned long Length() const;
  bool IsEmpty() const;
  std::string &AsStdString();

  int ToInt() const;
  long long ToInt64() const;
  int ToIntDef(int defaultValue) const;
  double ToDouble() const;
  static int prv_strtos32(const char *text, bool hexadecimal);
  static long long prv_strtos64(const char *text, bool hexadecimal);

 private:
  // The single data member: every operation reads or changes only this text.
  std::string mc_Text;
};

// The text followed by the string's text.
C_ZCLString operator+(const char *text, const C_ZCLString &string);

}  // namespace ZELCL
