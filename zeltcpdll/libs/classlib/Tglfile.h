// File utilities of the glue layer: existence, size, last-write time and search of files,
// and the folder and extension parts of file names. Names are in the Windows form
// (backslash as folder delimiter); on Linux backslashes are taken as slashes.
#pragma once

#include <cstdint>

#include "Czcldynamicarray.h"
#include "Czclstring.h"
#include "Zclexport.h"

namespace ZELTGL {

struct TGL_FileSearchRecord {
  ZELCL::C_ZCLString c_FileName;  // name alone, without folder
};

// True when the platform's file search finds an entry for the name and it is no folder.
ZCL_EXPORT bool TGL_FileExists(const ZELCL::C_ZCLString &name);
// Size in bytes; -1 when the file cannot be opened for reading (or is 2 GB or larger).
ZCL_EXPORT std::int32_t TGL_FileSize(const ZELCL::C_ZCLString &name);
// Last-write local time as dd.mm.yyyy hh:mm:ss (seconds even, as MS-DOS keeps them);
// "01.01.1970 00:00:00" and false when the file was not found.
ZCL_EXPORT bool TGL_FileAgeString(const ZELCL::C_ZCLString &name, ZELCL::C_ZCLString &dateTime);
// The files (no folders) that match the pattern: 0 when any matched, -8 when only folders
// matched, -10 when nothing did.
ZCL_EXPORT std::int32_t TGL_FileFind(const ZELCL::C_ZCLString &pattern,
                                     ZELCL::ZCLDynamicArray<TGL_FileSearchRecord> &files);
// Throws "C_ZCLString: index out of range" for the empty path.
ZCL_EXPORT ZELCL::C_ZCLString TGL_FileIncludeTrailingDelimiter(const ZELCL::C_ZCLString &path);
ZCL_EXPORT ZELCL::C_ZCLString TGL_ExtractFileExtension(const ZELCL::C_ZCLString &name);
ZCL_EXPORT ZELCL::C_ZCLString TGL_ChangeFileExtension(const ZELCL::C_ZCLString &name,
                                                      const ZELCL::C_ZCLString &extension);
ZCL_EXPORT ZELCL::C_ZCLString TGL_ExtractFilePath(const ZELCL::C_ZCLString &name);

}  // namespace ZELTGL
