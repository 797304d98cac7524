// C_ZCLIniFile: one INI file held in memory. The file is parsed when the object is made;
// reads answer from memory with defaults, writes change memory and mark the object changed;
// UpdateFile (or the destructor, when something was written) writes the whole file back.
// Comment lines belong to the section header or key that follows them and survive a rewrite.
// One thread at a time uses an object.
#pragma once

#include <cstdint>

#include "Czcldynamicarray.h"
#include "Czclstring.h"
#include "Czclstringlist.h"
#include "Zclexport.h"

namespace ZELCL {

struct C_ZCLIniKey {
  C_ZCLString c_Name;
  C_ZCLString c_Value;
  C_ZCLString c_Comment;  // comment lines in front of the key, each ";..." and a line feed
};

struct C_ZCLIniSection {
  C_ZCLString c_Name;     // header without its brackets
  C_ZCLString c_Comment;  // comment lines in front of the header
  ZCLDynamicArray<C_ZCLIniKey> c_Keys;
};

class C_ZCLIniFile {
 public:
  // Parses the file; a missing file gives an empty INI file. A file that exists but cannot
  // be read throws the texts of C_ZCLStringList::LoadFromFile.
  ZCL_EXPORT explicit C_ZCLIniFile(const C_ZCLString &fileName);
  // Writes the file back when something was written; throws "CDataFile::UpdateFile failed !"
  // when that fails (unless the object is destroyed while an exception unwinds the stack).
  ZCL_EXPORT virtual ~C_ZCLIniFile() noexcept(false);

  C_ZCLIniFile(const C_ZCLIniFile &) = delete;
  C_ZCLIniFile &operator=(const C_ZCLIniFile &) = delete;

  ZCL_EXPORT C_ZCLString ReadString(const C_ZCLString &section, const C_ZCLString &key,
                                    const C_ZCLString &defaultValue);
  ZCL_EXPORT int ReadInteger(const C_ZCLString &section, const C_ZCLString &key, int defaultValue);
  ZCL_EXPORT std::uint8_t ReadUint8(const C_ZCLString &section, const C_ZCLString &key, std::uint8_t defaultValue);
  ZCL_EXPORT std::uint16_t ReadUint16(const C_ZCLString &section, const C_ZCLString &key, std::uint16_t defaultValue);
  ZCL_EXPORT bool ReadBool(const C_ZCLString &section, const C_ZCLString &key, bool defaultValue);
  ZCL_EXPORT double ReadFloat(const C_ZCLString &section, const C_ZCLString &key, double defaultValue);

  // The writes refuse (throw) a section name, key name or value with a line break and a key
  // name holding "=" or beginning with ";" or "[": such text would add lines to the file.
  ZCL_EXPORT void WriteString(const C_ZCLString &section, const C_ZCLString &key, const C_ZCLString &value);
  ZCL_EXPORT void WriteInteger(const C_ZCLString &section, const C_ZCLString &key, int value);
  ZCL_EXPORT void WriteBool(const C_ZCLString &section, const C_ZCLString &key, bool value);
  ZCL_EXPORT void WriteFloat(const C_ZCLString &section, const C_ZCLString &key, double value);

  ZCL_EXPORT bool SectionExists(const C_ZCLString &section);
  ZCL_EXPORT bool ValueExists(const C_ZCLString &section, const C_ZCLString &key);
  // Neither marks the object changed.
  ZCL_EXPORT void EraseSection(const C_ZCLString &section);
  ZCL_EXPORT void DeleteKey(const C_ZCLString &section, const C_ZCLString &key);

  ZCL_EXPORT void ReadSection(const C_ZCLString &section, C_ZCLStringList *list, bool append);
  ZCL_EXPORT void ReadSectionValues(const C_ZCLString &section, C_ZCLStringList *list, bool append);
  ZCL_EXPORT void ReadSections(C_ZCLStringList *list, bool append);

  // Writes the whole file through a temporary file in the same folder that then replaces
  // it; on failure throws "CDataFile::UpdateFile failed !" and leaves the file as it was.
  ZCL_EXPORT void UpdateFile();

 private:
  ZCL_EXPORT bool prv_Load(const C_ZCLString &fileName);
  ZCL_EXPORT C_ZCLIniSection *prv_GetSection(const C_ZCLString &section);
  ZCL_EXPORT C_ZCLIniKey *prv_GetKey(const C_ZCLString &key, const C_ZCLString &section);
  ZCL_EXPORT C_ZCLIniKey *prv_GetKey(const C_ZCLString &key, C_ZCLIniSection *section);
  ZCL_EXPORT const C_ZCLString &prv_GetValue(const C_ZCLString &key, const C_ZCLString &section);
  ZCL_EXPORT bool prv_SetValue(const C_ZCLString &section, const C_ZCLString &key, const C_ZCLString &value);
  ZCL_EXPORT C_ZCLIniSection *prv_CreateSection(const C_ZCLString &section, const C_ZCLString &comment);
  ZCL_EXPORT std::uint32_t prv_SectionCount() const;
  ZCL_EXPORT static void prv_GetNextPair(const C_ZCLString &line, C_ZCLString &key, C_ZCLString &value);
  ZCL_EXPORT static C_ZCLString prv_CommentStr(const C_ZCLString &comment);

  ZCLDynamicArray<C_ZCLIniSection> mc_Sections;
  bool mq_Changed;
  C_ZCLString mc_FileName;
};

}  // namespace ZELCL
