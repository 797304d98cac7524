// libFuzzer target of the INI parser: any bytes parse without a fault, the typed reads never
// throw for bad values, and a rewritten file rewrites to the same bytes again (unless a
// section name holds "]": the header parser drops the first "]" wherever it stands).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "Czclinifile.h"
#include "Czclstringlist.h"

using ZELCL::C_ZCLIniFile;
using ZELCL::C_ZCLString;
using ZELCL::C_ZCLStringList;

namespace {

const std::string &FileName() {
  // In memory where there is a tmpfs: the write-back flushes every file to the disk.
  static const std::string folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  static const std::string name = folder + "/zcl_inifuzz_" + std::to_string(::getpid()) + ".ini";
  return name;
}

std::string ReadAll() {
  std::ifstream in(FileName(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Parses the file, reads every key in every typed way, and writes it back; false when a
// section name holds "]".
bool ParseReadRewrite() {
  bool plainNames = true;
  C_ZCLIniFile ini(FileName().c_str());
  C_ZCLStringList sections;
  ini.ReadSections(&sections, false);
  for (std::uint32_t s = 0; s < sections.GetCount(); ++s) {
    const C_ZCLString &section = sections.Strings[static_cast<std::int32_t>(s)];
    if (section.Pos("]") != 0) plainNames = false;
    C_ZCLStringList keys;
    ini.ReadSection(section, &keys, false);
    ini.ReadSectionValues(section, &keys, true);
    for (std::uint32_t k = 0; k < keys.GetCount(); ++k) {
      const C_ZCLString &key = keys.Strings[static_cast<std::int32_t>(k)];
      (void)ini.ReadString(section, key, "d");
      (void)ini.ReadInteger(section, key, 7);
      (void)ini.ReadUint8(section, key, 7);
      (void)ini.ReadUint16(section, key, 7);
      (void)ini.ReadBool(section, key, true);
      try {
        (void)ini.ReadFloat(section, key, 1.0);
      } catch (const char *) {
        // not a number: the one read that throws
      }
    }
  }
  ini.UpdateFile();
  return plainNames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  {
    std::ofstream out(FileName(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  }
  const bool plainNames = ParseReadRewrite();
  const std::string once = ReadAll();
  ParseReadRewrite();
  const bool stable = ReadAll() == once;
  std::remove(FileName().c_str());
  if (plainNames && !stable) {
    std::fprintf(stderr, "rewrite is not stable\n");
    std::abort();
  }
  return 0;
}
