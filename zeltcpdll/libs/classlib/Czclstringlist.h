// C_ZCLStringList: a list of text lines with text-file loading and saving and lookups in
// lines of the form name=value. Indexes are 0-based.
#pragma once

#include <cstdint>

#include "Czcldynamicarray.h"
#include "Czclstring.h"
#include "Zclexport.h"

namespace ZELCL {

class C_ZCLStringList {
 public:
  ZCLDynamicArray<C_ZCLString> Strings;  // the lines, open to callers

  ZCL_EXPORT std::uint32_t Add(const C_ZCLString &line);
  ZCL_EXPORT std::uint32_t Append(const C_ZCLString &line);
  ZCL_EXPORT void Clear();
  ZCL_EXPORT void Delete(std::uint32_t index);
  ZCL_EXPORT void Insert(std::uint32_t index, const C_ZCLString &line);
  ZCL_EXPORT void Exchange(std::uint32_t index1, std::uint32_t index2);
  ZCL_EXPORT std::int32_t IndexOf(const C_ZCLString &line) const;
  ZCL_EXPORT std::uint32_t GetCount() const;
  // Every line followed by CR LF.
  ZCL_EXPORT C_ZCLString GetText() const;
  // Lines end at CR, at LF, at CR LF and at LF LF; a missing file gives an empty list.
  ZCL_EXPORT void LoadFromFile(const C_ZCLString &fileName);
  // Every line followed by CR LF; the file is replaced only when everything was written.
  ZCL_EXPORT void SaveToFile(const C_ZCLString &fileName) const;
  ZCL_EXPORT C_ZCLString Values(const C_ZCLString &name) const;
  ZCL_EXPORT std::int32_t IndexOfName(const C_ZCLString &name) const;
  ZCL_EXPORT C_ZCLString ValueFromIndex(std::uint32_t index) const;
  ZCL_EXPORT void AddStrings(const C_ZCLStringList *other);
};

}  // namespace ZELCL
