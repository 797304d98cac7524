// The driver's configuration reader on arbitrary INI files: no crash, lists within bounds,
// at least one channel.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "config/Ciniparameters.h"
#include "zelplat/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *opu8_Data, std::size_t oun_Size) {
  // Inputs over 8192 bytes are skipped.
  if (oun_Size > 8192U) {
    return 0;
  }
  // One path for all inputs; each run truncates and rewrites it.
  static const std::filesystem::path hc_Path = std::filesystem::temp_directory_path() / "zeltcp_ini_fuzz.ini";
  {
    // The inner scope closes the stream, so the bytes are in the file before IniFile reads it.
    std::ofstream c_Out(hc_Path, std::ios::binary | std::ios::trunc);
    c_Out.write(reinterpret_cast<const char *>(opu8_Data), static_cast<std::streamsize>(oun_Size));
  }
  const zelplat::IniFile c_File(hc_Path.string());
  T_IniParameters c_Parameters;
  LoadIniParameters(c_File, "zeltcp", 12345U, c_Parameters);
  if (c_Parameters.c_Channels.empty()) {
    // Aborting reports a finding: any input, even an empty file, must load at least one channel.
    std::abort();
  }
  for (const T_IniParameterSet &rc_Set : c_Parameters.c_Channels) {
    // Every channel's three lists must stay within hs32_MAX_LIST_ENTRIES.
    if (rc_Set.c_IDRanges.size() > static_cast<std::size_t>(hs32_MAX_LIST_ENTRIES) ||
        rc_Set.c_TcpHosts.size() > static_cast<std::size_t>(hs32_MAX_LIST_ENTRIES) ||
        rc_Set.c_UdpHosts.size() > static_cast<std::size_t>(hs32_MAX_LIST_ENTRIES)) {
      std::abort();
    }
  }
  return 0;
}
