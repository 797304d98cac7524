/*
 * Checks how C_CMONProtocolQVB turns one CAN message into one line of text, and which messages it
 * declines. Requests are read on the send identifier and responses on the identifier after it.
 * Each table row pairs a message with its expected hex-mode and decimal-mode text, and an empty
 * string means the message is not recognized. cmontest::CheckTexts runs each table. The last tests
 * change the send identifier, call the decoder through C_CMONProtocolBase, and load and save the
 * identifier in a real INI file through C_ZCLIniFile.
 */
#include "Ccmonprotocolqvb.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>

#include "Cmoninifile.h"
#include "Cmontexts.h"
#include "Czclinifile.h"

using cmontest::Msg;
using cmontest::Text;
using cmontest::TextCase;
using ZELCL::C_ZCLIniFile;
using ZELCL::C_ZCLString;
using ZELCMONPROTOCOL::C_CMONProtocolBase;
using ZELCMONPROTOCOL::C_CMONProtocolQVB;

namespace {

// The send identifier a new decoder starts with; SendIdentifierMovesTheRecognition checks this
// value through GetSendID.
const uint32_t kReq = 0x51;
// The response identifier is the send identifier plus one, so with the default send identifier
// responses arrive on 0x52. Changing the send identifier moves both.
const uint32_t kRes = 0x52;

// Builds a message on the request identifier. The data bytes fill D0 onwards (D0 node, D1 service,
// D2 sub-service in these tables). An explicit dlc makes the declared length differ from the bytes
// given, so a test can claim fewer or more bytes than the record holds.
T_ZELCAN_Msg_RX Req(std::initializer_list<uint8_t> data, int dlc = -1) { return Msg(kReq, data, dlc); }
// Same as Req but on the response identifier, so the same bytes are decoded with the response
// tables.
T_ZELCAN_Msg_RX Res(std::initializer_list<uint8_t> data, int dlc = -1) { return Msg(kRes, data, dlc); }

// Only identifiers 0x51 and 0x52 are decoded; the neighbours 0x50 and 0x53 and the value with bit
// 31 set all give empty text. So the identifier is compared as a whole 32-bit value, flag bits
// included.
TEST(CmonQvb, Recognition) {
  // Each row is message, hex text, decimal text; the node number shows as a space-padded hex pair
  // or a three-digit zero-padded decimal, e.g. 0x0C gives " 0C" and "012".
  const TextCase cases[] = {
      {Msg(0x51, {0x0C, 0x40, 0x01}), "REQ Node  0C prog_flash ", "REQ Node 012 prog_flash "},
      {Msg(0x52, {0x0C, 0x40, 0x01}), "RES Node  0C prog_flash ", "RES Node 012 prog_flash "},
      {Msg(0x50, {0x0C, 0x40, 0x01}), "", ""},
      {Msg(0x53, {0x0C, 0x40, 0x01}), "", ""},
      {Msg(0x80000051, {0x0C, 0x40, 0x01}), "", ""},
      // Extended and remote flags are not examined.
      {Msg(0x51, {0x0C, 0x40, 0x01}, -1, 1, 1), "REQ Node  0C prog_flash ", "REQ Node 012 prog_flash "},
      {Msg(0x52, {0x0C, 0x40, 0x01}, -1, 1, 0), "RES Node  0C prog_flash ", "RES Node 012 prog_flash "},
      // Wake-up: exactly five bytes FLASH on the send identifier, before every other rule.
      {Req({'F', 'L', 'A', 'S', 'H'}), "REQ \"FLASH\"", "REQ \"FLASH\""},
      {Req({'F', 'L', 'A', 'S', 'H', 0}), "", ""},
      {Req({'F', 'L', 'A', 'S', 'h'}), "", ""},
      {Res({'F', 'L', 'A', 'S', 'H'}), "", ""},
      // Too short for a service.
      {Req({}), "", ""},
      {Req({0x0C}), "", ""},
      {Res({}), "", ""},
      {Res({0x0C}), "", ""},
  };
  // Runs every row and compares the decoder's text in both display modes against the row.
  cmontest::CheckTexts<C_CMONProtocolQVB>(cases);
}

// EEPROM services 0x10 to 0x13: byte and word reads, byte and word writes. Each needs an exact
// length, except that the byte write lists a variable number of data bytes.
TEST(CmonQvb, EepromRequests) {
  // In a read, D2 must be zero (0x01 or 0x05 is refused), D3 is the count and D4-5 a little-endian
  // address: 0x34,0x12 gives ADD 1234 hex or 4660 decimal. The word write shows its address with
  // four hex digits (000A) and its two data words little-endian.
  const TextCase cases[] = {
      {Req({0x05, 0x10, 0x00, 0x02, 0x34, 0x12}), "REQ Node  05 ee_read NUM: 2 ADD: 1234",
       "REQ Node 005 ee_read NUM: 2 ADD: 4660"},
      {Req({0x05, 0x10, 0x01, 0x02, 0x34, 0x12}), "", ""},
      {Req({0x05, 0x10, 0x00, 0x02, 0x34}), "", ""},
      {Req({0x01, 0x11, 0x00, 0x10, 0xAA}), "REQ Node  01 ee_write ADD: 1000 DATA: [AA]",
       "REQ Node 001 ee_write ADD: 4096 DATA: [170]"},
      {Req({0x01, 0x11, 0x34, 0x12, 0x01, 0x02}, 6), "REQ Node  01 ee_write ADD: 1234 DATA: [1,2]",
       "REQ Node 001 ee_write ADD: 4660 DATA: [1,2]"},
      {Req({0x01, 0x11, 0x34, 0x12, 0x01, 0x02, 0x03, 0xFF}), "REQ Node  01 ee_write ADD: 1234 DATA: [1,2,3,FF]",
       "REQ Node 001 ee_write ADD: 4660 DATA: [1,2,3,255]"},
      // A data length beyond the record: the list stops at D7.
      {Req({0x01, 0x11, 0x34, 0x12, 0x01, 0x02, 0x03, 0xFF}, 12), "REQ Node  01 ee_write ADD: 1234 DATA: [1,2,3,FF]",
       "REQ Node 001 ee_write ADD: 4660 DATA: [1,2,3,255]"},
      {Req({0x01, 0x11, 0x34, 0x12, 0x01, 0x02, 0x03, 0xFF}, 255), "REQ Node  01 ee_write ADD: 1234 DATA: [1,2,3,FF]",
       "REQ Node 001 ee_write ADD: 4660 DATA: [1,2,3,255]"},
      {Req({0x01, 0x11, 0x34, 0x12}), "", ""},
      {Req({0x0C, 0x12, 0x00, 0x08, 0x00, 0x01}), "REQ Node  0C ee_read_word NUM: 8 ADD: 100",
       "REQ Node 012 ee_read_word NUM: 8 ADD: 256"},
      {Req({0x0C, 0x12, 0x05, 0x08, 0x00, 0x01}), "", ""},
      {Req({0x0C, 0x13, 0x0A, 0x00, 0xFF, 0xFF, 0x34, 0x12}), "REQ Node  0C ee_write_word ADD: 000A DATA: [FFFF,1234]",
       "REQ Node 012 ee_write_word ADD: 10 DATA: [65535,4660]"},
      {Req({0x0C, 0x13, 0x0A, 0x00, 0xFF, 0xFF, 0x34}), "", ""},
      {Req({0x0C, 0x14, 0x00, 0x00, 0x00, 0x00}), "", ""},
  };
  // Same hex and decimal check as in Recognition.
  cmontest::CheckTexts<C_CMONProtocolQVB>(cases);
}

// Get services on service 0x20 pick a sub-service from D2, and each sub-service accepts only its
// own length. get_local_id prints no node prefix, and serial number reading is service 0x21 with
// no further bytes.
TEST(CmonQvb, GetRequests) {
  // get_device_id takes an optional index in D3, so both the three-byte and four-byte forms are
  // accepted but five bytes is not. get_block_checksum alone needs two parameters, block then
  // index.
  const TextCase cases[] = {
      {Req({0x07, 0x20, 0x00}), "REQ get_local_id ", "REQ get_local_id "},
      {Req({0x07, 0x20, 0x00, 0x00}), "", ""},
      {Req({0x0C, 0x20, 0x01}), "REQ Node  0C get_sector_count ", "REQ Node 012 get_sector_count "},
      {Req({0x0C, 0x20, 0x02}), "REQ Node  0C get_version_number ", "REQ Node 012 get_version_number "},
      {Req({0x0C, 0x20, 0x03}), "REQ Node  0C get_download_count ", "REQ Node 012 get_download_count "},
      {Req({0x0C, 0x20, 0x04}), "REQ Node  0C get_device_id ", "REQ Node 012 get_device_id "},
      {Req({0x0C, 0x20, 0x04, 0x1F}), "REQ Node  0C get_device_id IDX:1F", "REQ Node 012 get_device_id IDX:31"},
      {Req({0x0C, 0x20, 0x04, 0x1F, 0x00}), "", ""},
      {Req({0x0C, 0x20, 0x05}), "REQ Node  0C get_control_id ", "REQ Node 012 get_control_id "},
      {Req({0x0C, 0x20, 0x06, 0x10}), "REQ Node  0C get_sec_crc SEC:10", "REQ Node 012 get_sec_crc SEC:16"},
      {Req({0x0C, 0x20, 0x07, 0x10}), "REQ Node  0C get_sec_mode_compare SEC:10",
       "REQ Node 012 get_sec_mode_compare SEC:16"},
      {Req({0x0C, 0x20, 0x08, 0x10}), "REQ Node  0C get_timeout_factor TYPE:10",
       "REQ Node 012 get_timeout_factor TYPE:16"},
      {Req({0x0C, 0x20, 0x09}), "REQ Node  0C get_last_user ", "REQ Node 012 get_last_user "},
      {Req({0x0C, 0x20, 0x0D, 0x10}), "REQ Node  0C get_device_info_address IDX:10",
       "REQ Node 012 get_device_info_address IDX:16"},
      {Req({0x0C, 0x20, 0x0E, 0x10}), "REQ Node  0C get_block_start_address BLK:10",
       "REQ Node 012 get_block_start_address BLK:16"},
      {Req({0x0C, 0x20, 0x0F, 0x10}), "REQ Node  0C get_block_end_address BLK:10",
       "REQ Node 012 get_block_end_address BLK:16"},
      {Req({0x0C, 0x20, 0x10, 0x0A, 0x0B}), "REQ Node  0C get_block_checksum BLK:A IDX:B",
       "REQ Node 012 get_block_checksum BLK:10 IDX:11"},
      {Req({0x0C, 0x20, 0x11, 0x10}), "REQ Node  0C get_block_compare_mode BLK:10",
       "REQ Node 012 get_block_compare_mode BLK:16"},
      // wrong data lengths and sub-services
      {Req({0x0C, 0x20, 0x01, 0x00}), "", ""},
      {Req({0x0C, 0x20, 0x06}), "", ""},
      {Req({0x0C, 0x20, 0x10, 0x0A}), "", ""},
      {Req({0x0C, 0x20, 0x12}), "", ""},
      {Req({0x0C, 0x20, 0x12, 0x00}), "", ""},
      {Req({0x0C, 0x20}), "", ""},
      // serial number
      {Req({0x0C, 0x21}), "REQ Node  0C get_snr ", "REQ Node 012 get_snr "},
      {Req({0x0C, 0x21, 0x00}), "", ""},
      {Req({0x0C, 0x22}), "", ""},
  };
  // Same hex and decimal check as in Recognition.
  cmontest::CheckTexts<C_CMONProtocolQVB>(cases);
}

// Sub-service 0x0A names a flash information row from D3. Row 1 and undefined rows print PAR1/PAR2
// only as far as the data length reaches. Rows 2 to 8 print their named fields from the fixed
// positions.
TEST(CmonQvb, FlashInformationRequests) {
  // A length of 4 cuts row 1 down to just its name. Three bytes, which lack the row index, and
  // seven bytes are both refused. Row indexes 0, 9 and 255 fall back to undefined_index with the
  // index in decimal.
  const TextCase cases[] = {
      {Req({0x02, 0x20, 0x0A, 0x01, 0x07, 0x08}), "REQ Node  02 get_flash_information number_of_ics PAR1:7 PAR2:8",
       "REQ Node 002 get_flash_information number_of_ics PAR1:7 PAR2:8"},
      {Req({0x02, 0x20, 0x0A, 0x01, 0x1A}), "REQ Node  02 get_flash_information number_of_ics PAR1:1A",
       "REQ Node 002 get_flash_information number_of_ics PAR1:26"},
      {Req({0x02, 0x20, 0x0A, 0x01, 0x07, 0x08}, 4), "REQ Node  02 get_flash_information number_of_ics",
       "REQ Node 002 get_flash_information number_of_ics"},
      // Rows 2 to 8 show their fields whatever the data length (D4 still in the record).
      {Req({0x02, 0x20, 0x0A, 0x02, 0x07}, 4), "REQ Node  02 get_flash_information total_size IC: 7",
       "REQ Node 002 get_flash_information total_size IC: 7"},
      {Req({0x02, 0x20, 0x0A, 0x03, 0x1A, 0x08}), "REQ Node  02 get_flash_information protected_sectors IDX: 1A",
       "REQ Node 002 get_flash_information protected_sectors IDX: 26"},
      {Req({0x02, 0x20, 0x0A, 0x04, 0x1A}), "REQ Node  02 get_flash_information sector_0_offset IC: 1A",
       "REQ Node 002 get_flash_information sector_0_offset IC: 26"},
      {Req({0x02, 0x20, 0x0A, 0x05, 0x1A}), "REQ Node  02 get_flash_information number_of_regions IC: 1A",
       "REQ Node 002 get_flash_information number_of_regions IC: 26"},
      {Req({0x02, 0x20, 0x0A, 0x06, 0x1A, 0x1B}),
       "REQ Node  02 get_flash_information region_information IC: 1A REG: 1B",
       "REQ Node 002 get_flash_information region_information IC: 26 REG: 27"},
      {Req({0x02, 0x20, 0x0A, 0x06, 0x1A, 0x1B}, 4),
       "REQ Node  02 get_flash_information region_information IC: 1A REG: 1B",
       "REQ Node 002 get_flash_information region_information IC: 26 REG: 27"},
      {Req({0x02, 0x20, 0x0A, 0x07, 0x1A}), "REQ Node  02 get_flash_information max_erase_time IC: 1A",
       "REQ Node 002 get_flash_information max_erase_time IC: 26"},
      {Req({0x02, 0x20, 0x0A, 0x08, 0x1A}), "REQ Node  02 get_flash_information max_program_time IC: 1A",
       "REQ Node 002 get_flash_information max_program_time IC: 26"},
      {Req({0x02, 0x20, 0x0A, 0x00}), "REQ Node  02 get_flash_information undefined_index:0",
       "REQ Node 002 get_flash_information undefined_index:0"},
      {Req({0x02, 0x20, 0x0A, 0x09, 0x0A, 0x0B}), "REQ Node  02 get_flash_information undefined_index:9 PAR1:A PAR2:B",
       "REQ Node 002 get_flash_information undefined_index:9 PAR1:10 PAR2:11"},
      {Req({0x02, 0x20, 0x0A, 0xFF, 0x0A}), "REQ Node  02 get_flash_information undefined_index:255 PAR1:A",
       "REQ Node 002 get_flash_information undefined_index:255 PAR1:10"},
      {Req({0x02, 0x20, 0x0A}), "", ""},
      {Req({0x02, 0x20, 0x0A, 0x01, 0x07, 0x08, 0x09}), "", ""},
  };
  // Same hex and decimal check as in Recognition.
  cmontest::CheckTexts<C_CMONProtocolQVB>(cases);
}

// Checks the name tables of sub-services 0x0B (implementation information) and 0x0C (finger print)
// entry by entry, including where each table runs out into undefined_index.
TEST(CmonQvb, NameTablesInRequests) {
  // Index 0 and indexes from 8 up have no name here and print as undefined_index with the index.
  const char *const implementation[] = {
      "undefined_index:0", "protocol_version",         "special_services",  "get_services",     "set_services",
      "flash_services",    "target_specific_services", "hex_record_config", "undefined_index:8"};
  // Indexes 0 to 7 are named; 8, 9 and 255 are undefined.
  const char *const fingerPrint[] = {"supported_indexes", "programming_time", "programming_date", "checksum",
                                     "username1",         "username2",        "username3",        "username4",
                                     "undefined_index:8", "undefined_index:9"};
  // One decoder is reused for every check below, so the SetDecimal call further down affects all
  // later lines.
  C_CMONProtocolQVB qvb;
  // Nine indexes, 0 to 8, cover the named range plus the first undefined one.
  for (uint8_t i = 0; i < 9; ++i) {
    EXPECT_EQ(std::string("REQ Node  0C get_implementation_information ") + implementation[i],
              Text(qvb.MessageToString(Req({0x0C, 0x20, 0x0B, i}))));
  }
  // Ten indexes, 0 to 9, cover the eight names and two undefined ones.
  for (uint8_t i = 0; i < 10; ++i) {
    EXPECT_EQ(std::string("REQ Node  0C get_finger_print ") + fingerPrint[i],
              Text(qvb.MessageToString(Req({0x0C, 0x20, 0x0C, i}))));
  }
  // The highest byte value is still formatted, not refused.
  EXPECT_EQ("REQ Node  0C get_finger_print undefined_index:255",
            Text(qvb.MessageToString(Req({0x0C, 0x20, 0x0C, 0xFF}))));
  // From here the node prints in decimal, as "012".
  qvb.SetDecimal(true);
  // The index of undefined_index is decimal in both forms.
  EXPECT_EQ("REQ Node 012 get_implementation_information undefined_index:200",
            Text(qvb.MessageToString(Req({0x0C, 0x20, 0x0B, 200}))));
  // A name request with an extra byte is refused even in decimal mode.
  EXPECT_EQ("", Text(qvb.MessageToString(Req({0x0C, 0x20, 0x0B, 1, 0}))));
  // Without the index byte the finger print request is refused.
  EXPECT_EQ("", Text(qvb.MessageToString(Req({0x0C, 0x20, 0x0C}))));
}

// Set services on service 0x30; multi-byte values are little-endian from D3. The signed 32-bit
// fields print negative in decimal: 0x80000000 becomes -2147483648 and 0xFFFFFFFF becomes -1.
TEST(CmonQvb, SetRequests) {
  // A few fields print the same in both modes. set_can_type TYPE and set_temp_bitrate BITRATE are
  // always decimal. set_timeout_factor TYPE and set_sec_mode_compare MODE are decimal while the
  // field next to them follows the mode. set_bitrate_can accepts two or four bytes of bit rate,
  // not three, and set_block_checksum takes only the block byte in a request.
  const TextCase cases[] = {
      {Req({0x0C, 0x30, 0x00, 0x2A}), "REQ Node  0C set_local_id LID:2A", "REQ Node 012 set_local_id LID:42"},
      {Req({0x0C, 0x30, 0x01, 0xE8, 0x03}), "REQ Node  0C set_bitrate_can BITRATE:3E8",
       "REQ Node 012 set_bitrate_can BITRATE:1000"},
      {Req({0x0C, 0x30, 0x01, 0xA0, 0x86, 0x01, 0x00}), "REQ Node  0C set_bitrate_can BITRATE:186A0",
       "REQ Node 012 set_bitrate_can BITRATE:100000"},
      {Req({0x0C, 0x30, 0x01, 0xA0, 0x86, 0x01}), "", ""},
      {Req({0x0C, 0x30, 0x02, 0x00, 0x00, 0x00, 0x80}), "REQ Node  0C set_can_id ID:80000000",
       "REQ Node 012 set_can_id ID:-2147483648"},
      {Req({0x0C, 0x30, 0x03, 0x1F}), "REQ Node  0C set_can_type TYPE:31", "REQ Node 012 set_can_type TYPE:31"},
      {Req({0x0C, 0x30, 0x04, 0x78, 0x56, 0x34, 0x12}), "REQ Node  0C set_control_id CONID:12345678",
       "REQ Node 012 set_control_id CONID:305419896"},
      {Req({0x0C, 0x30, 0x05, 0x0B}), "REQ Node  0C set_sec_crc SEC:B", "REQ Node 012 set_sec_crc SEC:11"},
      {Req({0x0C, 0x30, 0x05, 0x0B, 0x00}), "", ""},
      {Req({0x0C, 0x30, 0x06, 0x0B, 0x0C}), "REQ Node  0C set_sec_mode_compare SEC:B MODE:12",
       "REQ Node 012 set_sec_mode_compare SEC:11 MODE:12"},
      {Req({0x0C, 0x30, 0x07, 0x0B, 0x0C}), "REQ Node  0C set_timeout_factor TYPE:11 FAC:C",
       "REQ Node 012 set_timeout_factor TYPE:11 FAC:12"},
      {Req({0x0C, 0x30, 0x08, 0x01, 0x02, 0x0F, 0x34, 0x12}),
       "REQ Node  0C set_gateway_parameter DEV:1 POS:2 IDX:F PAR:1234",
       "REQ Node 012 set_gateway_parameter DEV:1 POS:2 IDX:15 PAR:4660"},
      {Req({0x0C, 0x30, 0x09}), "REQ Node  0C set_qvb_exchange ", "REQ Node 012 set_qvb_exchange "},
      {Req({0x0C, 0x30, 0x0A, 0x01, 0xAA, 0xBB, 0xCC, 0xDD}),
       "REQ Node  0C set_finger_print IDX:1 DB0:AA DB1:BB DB2:CC DB3:DD",
       "REQ Node 012 set_finger_print IDX:1 DB0:170 DB1:187 DB2:204 DB3:221"},
      {Req({0x0C, 0x30, 0x0B, 0xFF, 0xFF, 0xFF, 0xFF}), "REQ Node  0C set_temp_bitrate BITRATE:4294967295",
       "REQ Node 012 set_temp_bitrate BITRATE:4294967295"},
      {Req({0x0C, 0x30, 0x0B, 0x20, 0xA1, 0x07, 0x00}), "REQ Node  0C set_temp_bitrate BITRATE:500000",
       "REQ Node 012 set_temp_bitrate BITRATE:500000"},
      {Req({0x0C, 0x30, 0x0B, 0x00, 0x00, 0x00, 0x00}), "REQ Node  0C set_temp_bitrate BITRATE:0",
       "REQ Node 012 set_temp_bitrate BITRATE:0"},
      {Req({0x0C, 0x30, 0x0C, 0x02, 0x00, 0x00, 0x01, 0x00}), "REQ Node  0C set_block_start_address BLK:2 ADD:10000",
       "REQ Node 012 set_block_start_address BLK:2 ADD:65536"},
      {Req({0x0C, 0x30, 0x0D, 0x02, 0xFF, 0xFF, 0xFF, 0xFF}), "REQ Node  0C set_block_end_address BLK:2 ADD:FFFFFFFF",
       "REQ Node 012 set_block_end_address BLK:2 ADD:-1"},
      {Req({0x0C, 0x30, 0x0E, 0x03}), "REQ Node  0C set_block_checksum BLK:3", "REQ Node 012 set_block_checksum BLK:3"},
      {Req({0x0C, 0x30, 0x0E, 0x03, 0x00, 0x00, 0x00, 0x00}), "", ""},
      {Req({0x0C, 0x30, 0x0F, 0x03, 0x0E}), "REQ Node  0C set_block_compare_mode BLK:3 MOD:E",
       "REQ Node 012 set_block_compare_mode BLK:3 MOD:14"},
      {Req({0x0C, 0x30, 0x10, 0x00}), "", ""},
      {Req({0x0C, 0x30, 0x10}), "", ""},
      {Req({0x0C, 0x30, 0x00}), "", ""},
  };
  // Same hex and decimal check as in Recognition.
  cmontest::CheckTexts<C_CMONProtocolQVB>(cases);
}

// Flash and node services (0x40), wake-up by serial number (0x41) and network services (0x50).
// Service bytes outside the tables, such as 0x00, 0xFF and 0x42, are refused.
TEST(CmonQvb, FlashAndNodeRequests) {
  // read_flash and read_flash_word take a count in D3 and a four-byte little-endian address in
  // D4-7. divert_stream always prints two hex digits per field, and wakeup_divert_client prints
  // the user ID with four. The serial number form of node_wakeup drops the node prefix and groups
  // six bytes as 1.3.2.
  const TextCase cases[] = {
      {Req({0x0C, 0x40, 0x00, 0x1F}), "REQ Node  0C erase_sector SEC:1F", "REQ Node 012 erase_sector SEC:31"},
      {Req({0x0C, 0x40, 0x01}), "REQ Node  0C prog_flash ", "REQ Node 012 prog_flash "},
      {Req({0x0C, 0x40, 0x02}), "REQ Node  0C node_sleep ", "REQ Node 012 node_sleep "},
      {Req({0x0C, 0x40, 0x03}), "REQ Node  0C node_reset ", "REQ Node 012 node_reset "},
      {Req({0x0C, 0x40, 0x04}), "REQ Node  0C node_return ", "REQ Node 012 node_return "},
      {Req({0x0C, 0x40, 0x05, 0x10, 0x00, 0x00, 0x00, 0x08}), "REQ Node  0C read_flash NUM: 10 ADD: 8000000",
       "REQ Node 012 read_flash NUM: 16 ADD: 134217728"},
      {Req({0x03, 0x40, 0x06, 0x39, 0xE7}), "REQ Node  03 node_compid ID:ZZZ", "REQ Node 003 node_compid ID:ZZZ"},
      {Req({0x03, 0x40, 0x06, 0x41, 0x42}), "REQ Node  03 node_compid ID:AB", "REQ Node 003 node_compid ID:AB"},
      {Req({0x03, 0x40, 0x06, 'A', '*', '3', 'Z', '9'}), "REQ Node  03 node_compid ID:A*3Z9",
       "REQ Node 003 node_compid ID:A*3Z9"},
      // Raw bytes are copied unchecked; a zero byte ends the company ID.
      {Req({0x03, 0x40, 0x06, 'A', 'B', 0x00, 'C', 'D'}), "REQ Node  03 node_compid ID:AB",
       "REQ Node 003 node_compid ID:AB"},
      {Req({0x03, 0x40, 0x06, 0x0A, 0x0D}), "REQ Node  03 node_compid ID:\n\r", "REQ Node 003 node_compid ID:\n\r"},
      {Req({0x03, 0x40, 0x06, 0x39, 0xE7, 0x00}), "", ""},
      {Req({0x0C, 0x40, 0x07, 0x01, 0x0A, 0xFF}), "REQ Node  0C divert_stream DEV:01 POS:0A STATE:FF",
       "REQ Node 012 divert_stream DEV:1 POS:10 STATE:255"},
      {Req({0x0C, 0x40, 0x08, 0x0A, 0x34, 0x12}), "REQ Node  0C wakeup_divert_client POS:0A UID:1234",
       "REQ Node 012 wakeup_divert_client POS:10 UID:4660"},
      {Req({0x0C, 0x40, 0x08, 0x0A, 0x05, 0x00}), "REQ Node  0C wakeup_divert_client POS:0A UID:0005",
       "REQ Node 012 wakeup_divert_client POS:10 UID:5"},
      {Req({0x0C, 0x40, 0x09, 0x04, 0x00, 0x10, 0x00, 0x00}), "REQ Node  0C read_flash_word NUM: 4 ADD: 1000",
       "REQ Node 012 read_flash_word NUM: 4 ADD: 4096"},
      {Req({0x0C, 0x40, 0x0A}), "", ""},
      {Req({0x0C, 0x40, 0x01, 0x00}), "", ""},
      {Req({0x0C, 0x40, 0x05, 0x10, 0x00, 0x00, 0x00}), "", ""},
      // node wake-up by serial number
      {Req({0x0C, 0x41}), "REQ Node  0C node_wakeup LID", "REQ Node 012 node_wakeup LID"},
      {Req({0x0C, 0x41, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}), "REQ node_wakeup SNR:01.020304.0506",
       "REQ node_wakeup SNR:01.020304.0506"},
      {Req({0x0C, 0x41, 0xAB, 0xCD, 0xEF, 0x10, 0x20, 0xFF}), "REQ node_wakeup SNR:AB.CDEF10.20FF",
       "REQ node_wakeup SNR:AB.CDEF10.20FF"},
      {Req({0x0C, 0x41, 0x01}), "", ""},
      // network
      {Req({0x0C, 0x50, 0x00}), "REQ Node  0C net_start ", "REQ Node 012 net_start "},
      {Req({0x0C, 0x50, 0x01}), "REQ Node  0C net_reset ", "REQ Node 012 net_reset "},
      {Req({0x0C, 0x50, 0x02}), "", ""},
      {Req({0x0C, 0x50, 0x00, 0x00}), "", ""},
      // services that do not exist
      {Req({0x0C, 0x00, 0x00}), "", ""},
      {Req({0x0C, 0xFF, 0xD6}), "", ""},
      {Req({0x0C, 0x42}), "", ""},
  };
  // Same hex and decimal check as in Recognition.
  cmontest::CheckTexts<C_CMONProtocolQVB>(cases);
}

// Service 0xFF in a response is an error report with the code in D2. Named codes print their name,
// 0x10 to 0x3F print as device specific with the code in the current mode, and any other code
// prints in decimal with a 'd' suffix in both modes.
TEST(CmonQvb, ErrorResponses) {
  // A row of the code table: the error byte and the text expected after the node prefix in each
  // mode.
  struct ErrorCase {
    uint8_t code;
    const char *hex;
    const char *dec;
  };
  // The unknown codes 0x05, 0x0F, 0x40, 0xD5, 0xE0 and 0xF8 sit just outside the device specific
  // range and next to the named codes.
  const ErrorCase cases[] = {
      {0x00, "ERR: UNDEFINED_ERR", "ERR: UNDEFINED_ERR"},
      {0x10, "ERR: devicespecific 10", "ERR: devicespecific 16"},
      {0x20, "ERR: devicespecific 20", "ERR: devicespecific 32"},
      {0x3F, "ERR: devicespecific 3F", "ERR: devicespecific 63"},
      {0xD6, "ERR: CHECKSUM_ERR", "ERR: CHECKSUM_ERR"},
      {0xE1, "ERR: FLASH_PROG_ERR", "ERR: FLASH_PROG_ERR"},
      {0xE2, "ERR: FLASH_ERASE_ERR", "ERR: FLASH_ERASE_ERR"},
      {0xE3, "ERR: CAN_BITTIME_ERR", "ERR: CAN_BITTIME_ERR"},
      {0xF7, "ERR: OUT_OF_RANGE_ERR", "ERR: OUT_OF_RANGE_ERR"},
      {0xFB, "ERR: EE_VERIFY_ERR", "ERR: EE_VERIFY_ERR"},
      {0xFC, "ERR: EE_READ_ERR", "ERR: EE_READ_ERR"},
      {0xFD, "ERR: EE_WRITE_ERR", "ERR: EE_WRITE_ERR"},
      {0xFE, "ERR: DIVERT_STREAM_COM_ERR", "ERR: DIVERT_STREAM_COM_ERR"},
      {0xFF, "ERR: WRONG_REC_TYPE", "ERR: WRONG_REC_TYPE"},
      {0x05, "ERR: unknown error (5d)", "ERR: unknown error (5d)"},
      {0x0F, "ERR: unknown error (15d)", "ERR: unknown error (15d)"},
      {0x40, "ERR: unknown error (64d)", "ERR: unknown error (64d)"},
      {0xD5, "ERR: unknown error (213d)", "ERR: unknown error (213d)"},
      {0xE0, "ERR: unknown error (224d)", "ERR: unknown error (224d)"},
      {0xF8, "ERR: unknown error (248d)", "ERR: unknown error (248d)"},
  };
  // One decoder for the whole test; each row sets the mode itself before decoding.
  C_CMONProtocolQVB qvb;
  for (const ErrorCase &c : cases) {
    // Adds the code to any failure message so a failing row can be found.
    SCOPED_TRACE(int(c.code));
    qvb.SetDecimal(false);
    // Hex mode: node 05 prints as " 05" after the two-space prefix.
    EXPECT_EQ(std::string("RES Node  05 ") + c.hex, Text(qvb.MessageToString(Res({0x05, 0xFF, c.code}))));
    qvb.SetDecimal(true);
    // Decimal mode: the same node prints as "005".
    EXPECT_EQ(std::string("RES Node 005 ") + c.dec, Text(qvb.MessageToString(Res({0x05, 0xFF, c.code}))));
  }
  // Every code has a text; none is empty.
  qvb.SetDecimal(false);
  // Covers all 256 code values, so a gap in the name lookup would show as a missing "ERR: "
  // prefix.
  for (int code = 0; code < 256; ++code) {
    const std::string text = Text(qvb.MessageToString(Res({0x05, 0xFF, static_cast<uint8_t>(code)})));
    // rfind from position 0 returning 0 means the text starts with the prefix; any other value
    // fails the row.
    EXPECT_EQ(0u, text.rfind("RES Node  05 ERR: ", 0)) << code;
  }
  // A two-byte error response means command not supported. A fourth byte, or a declared length of
  // 8, is refused.
  const TextCase other[] = {
      {Res({0x05, 0xFF}), "RES Node  05 ERR: command not supported", "RES Node 005 ERR: command not supported"},
      {Res({0x05, 0xFF, 0xD6, 0x00}), "", ""},
      {Res({0x05, 0xFF, 0xD6}, 8), "", ""},
  };
  // Same hex and decimal check as in Recognition.
  cmontest::CheckTexts<C_CMONProtocolQVB>(other);
}

// EEPROM responses use the same layout as requests, except that D2 is not checked and the byte
// write lists up to four data bytes from D4, even when the declared length is 9.
TEST(CmonQvb, EepromResponses) {
  const TextCase cases[] = {
      // No row of the responses tests D2.
      {Res({0x07, 0x10, 0x05, 0x02, 0x34, 0x12}), "RES Node  07 ee_read NUM: 2 ADD: 1234",
       "RES Node 007 ee_read NUM: 2 ADD: 4660"},
      {Res({0x07, 0x10, 0x05, 0x02, 0x34}), "", ""},
      {Res({0x07, 0x11, 0x00, 0x10, 0xAA}), "RES Node  07 ee_write ADD: 1000 DATA: [AA]",
       "RES Node 007 ee_write ADD: 4096 DATA: [170]"},
      {Res({0x07, 0x11, 0x00, 0x10, 0x01, 0x02, 0x03, 0x04}, 9), "RES Node  07 ee_write ADD: 1000 DATA: [1,2,3,4]",
       "RES Node 007 ee_write ADD: 4096 DATA: [1,2,3,4]"},
      {Res({0x07, 0x12, 0x00, 0x02, 0x34, 0x12}), "RES Node  07 ee_read_word NUM: 2 ADD: 1234",
       "RES Node 007 ee_read_word NUM: 2 ADD: 4660"},
      {Res({0x07, 0x12, 0x77, 0x02, 0x34, 0x12}), "RES Node  07 ee_read_word NUM: 2 ADD: 1234",
       "RES Node 007 ee_read_word NUM: 2 ADD: 4660"},
      {Res({0x07, 0x13, 0x0A, 0x00, 0xFF, 0xFF, 0x34, 0x12}), "RES Node  07 ee_write_word ADD: 000A DATA: [FFFF,1234]",
       "RES Node 007 ee_write_word ADD: 10 DATA: [65535,4660]"},
      {Res({0x07, 0x13, 0x0A, 0x00}), "", ""},
  };
  // Same hex and decimal check as in Recognition.
  cmontest::CheckTexts<C_CMONProtocolQVB>(cases);
}

// Get responses carry the answer after the sub-service byte. Each sub-service needs its own
// length: get_local_id must be exactly three bytes and prints the node from D0 as ID.
TEST(CmonQvb, GetResponses) {
  // get_download_count reads three little-endian bytes, so 0x56,0x34,0x12 gives 123456 hex or
  // 1193046 decimal. get_device_id quotes letters and digits and brackets any other byte in the
  // current mode, and it prints at most five bytes even when the declared length is 12.
  // get_last_user prints its user ID with four hex digits.
  const TextCase cases[] = {
      {Res({0x07, 0x20, 0x00}), "RES Node  07 get_local_id ID:7", "RES Node 007 get_local_id ID:7"},
      {Res({0x1C, 0x20, 0x00}), "RES Node  1C get_local_id ID:1C", "RES Node 028 get_local_id ID:28"},
      {Res({0x07, 0x20, 0x00, 0x00}), "", ""},
      {Res({0x0C, 0x20, 0x01, 0x20}), "RES Node  0C get_sector_count NUM:20", "RES Node 012 get_sector_count NUM:32"},
      {Res({0x07, 0x20, 0x02, 0x31, 0x32, 0x33, 0x01, 0x02}), "RES Node  07 get_version_number VER: 1.23/258",
       "RES Node 007 get_version_number VER: 1.23/258"},
      {Res({0x07, 0x20, 0x02, 'V', '0', '9', 0xFF, 0xFF}), "RES Node  07 get_version_number VER: V.09/65535",
       "RES Node 007 get_version_number VER: V.09/65535"},
      // The version characters are the message bytes as they are.
      {Res({0x07, 0x20, 0x02, 0x0A, 0x7F, 0xE9, 0x00, 0x01}), "RES Node  07 get_version_number VER: \n.\x7F\xE9/1",
       "RES Node 007 get_version_number VER: \n.\x7F\xE9/1"},
      // A three-byte answer: D3 as the record holds it.
      {Res({0x07, 0x20, 0x02, 0x1A}, 3), "RES Node  07 get_version_number VER:1A",
       "RES Node 007 get_version_number VER:26"},
      {Res({0x07, 0x20, 0x02, 0x1A}), "", ""},
      {Res({0x0C, 0x20, 0x03, 0x56, 0x34, 0x12}), "RES Node  0C get_download_count COUNT:123456",
       "RES Node 012 get_download_count COUNT:1193046"},
      {Res({0x07, 0x20, 0x04, 0x41, 0x42, 0x00, 0x31}), "RES Node  07 get_device_id ID:'A' 'B' [0] '1' ",
       "RES Node 007 get_device_id ID:'A' 'B' [0] '1' "},
      {Res({0x07, 0x20, 0x04, 0xFF}), "RES Node  07 get_device_id ID:[FF] ", "RES Node 007 get_device_id ID:[255] "},
      {Res({0x07, 0x20, 0x04, 'z', 'Z', '9', ' ', '~'}, 12), "RES Node  07 get_device_id ID:'z' 'Z' '9' [20] [7E] ",
       "RES Node 007 get_device_id ID:'z' 'Z' '9' [32] [126] "},
      {Res({0x07, 0x20, 0x04, '@', '[', '`', '{', '/'}), "RES Node  07 get_device_id ID:[40] [5B] [60] [7B] [2F] ",
       "RES Node 007 get_device_id ID:[64] [91] [96] [123] [47] "},
      {Res({0x07, 0x20, 0x04}), "", ""},
      {Res({0x0C, 0x20, 0x05, 0x78, 0x56, 0x34, 0x12}), "RES Node  0C get_control_id CONID:12345678",
       "RES Node 012 get_control_id CONID:305419896"},
      {Res({0x0C, 0x20, 0x06, 0x03, 0x12, 0x34, 0x56}), "RES Node  0C get_sec_crc SEC:3 CRCCALC:1203 CRCEE:5634",
       "RES Node 012 get_sec_crc SEC:3 CRCCALC:4611 CRCEE:22068"},
      {Res({0x0C, 0x20, 0x06, 0x03, 0x12, 0x34, 0x56, 0x78}), "", ""},
      {Res({0x07, 0x20, 0x07, 0x03, 0x02}), "RES Node  07 get_sec_mode_compare SEC:3 MODE:2",
       "RES Node 007 get_sec_mode_compare SEC:3 MODE:2"},
      {Res({0x07, 0x20, 0x07, 0x1A, 0x1B}), "RES Node  07 get_sec_mode_compare SEC:1A MODE:27",
       "RES Node 007 get_sec_mode_compare SEC:26 MODE:27"},
      {Res({0x0C, 0x20, 0x08, 0x0A, 0x0B}), "RES Node  0C get_timeout_factor TYPE:A FAC:B",
       "RES Node 012 get_timeout_factor TYPE:10 FAC:11"},
      // The user ID is D3-4, the two bytes the five-byte answer carries.
      {Res({0x0C, 0x20, 0x09, 0x34, 0x12, 0x99}, 5), "RES Node  0C get_last_user UID:1234",
       "RES Node 012 get_last_user UID:4660"},
      {Res({0x0C, 0x20, 0x09, 0x0A, 0x00}), "RES Node  0C get_last_user UID:000A", "RES Node 012 get_last_user UID:10"},
      {Res({0x0C, 0x20, 0x09, 0x0A}), "", ""},
      {Res({0x0C, 0x20, 0x0D, 0x02, 0x0A, 0x0B, 0x0C, 0x0D}),
       "RES Node  0C get_device_info_address IDX:2 DB0: A DB1: B DB2: C DB3: D",
       "RES Node 012 get_device_info_address IDX:2 DB0: 10 DB1: 11 DB2: 12 DB3: 13"},
      {Res({0x0C, 0x20, 0x0E, 0x01, 0x00, 0x00, 0x01, 0x00}), "RES Node  0C get_block_start_address BLK:1 ADD: 10000",
       "RES Node 012 get_block_start_address BLK:1 ADD: 65536"},
      {Res({0x0C, 0x20, 0x0F, 0x01, 0xFF, 0xFF, 0x01, 0x00}), "RES Node  0C get_block_end_address BLK:1 ADD: 1FFFF",
       "RES Node 012 get_block_end_address BLK:1 ADD: 131071"},
      {Res({0x0C, 0x20, 0x10, 0x01, 0xEF, 0xBE, 0xAD, 0xDE}), "RES Node  0C get_block_checksum IDX:1 CHK: DEADBEEF",
       "RES Node 012 get_block_checksum IDX:1 CHK: -559038737"},
      {Res({0x0C, 0x20, 0x11, 0x02, 0x0F}), "RES Node  0C get_block_compare_mode BLK:2 MOD: F",
       "RES Node 012 get_block_compare_mode BLK:2 MOD: 15"},
      {Res({0x0C, 0x20, 0x0E, 0x01, 0x00, 0x00, 0x01}), "", ""},
      {Res({0x0C, 0x20, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00}), "", ""},
      {Res({0x0C, 0x20, 0x12}), "", ""},
      // serial number
      {Res({0x0C, 0x21, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}), "RES Node  0C get_snr SNR:01.020304.0506",
       "RES Node 012 get_snr SNR:01.020304.0506"},
      {Res({0x0C, 0x21}), "", ""},
  };
  // Same hex and decimal check as in Recognition.
  cmontest::CheckTexts<C_CMONProtocolQVB>(cases);
}

// Flash information responses are always eight bytes and decode D4-7 by the row in D3; seven bytes
// are refused.
TEST(CmonQvb, FlashInformationResponses) {
  // total_size and sector_0_offset take four little-endian bytes. number_of_regions prints D4 plus
  // one, so 0xFF gives 100 hex or 256 decimal. region_information prints D4-5 times 256 as the
  // size (0x0010 gives 1000 hex bytes) and D6-7 as the sector count.
  const TextCase cases[] = {
      {Res({0x0C, 0x20, 0x0A, 0x01, 0x1A, 0, 0, 0}), "RES Node  0C get_flash_information number_of_ics ICS: 1A",
       "RES Node 012 get_flash_information number_of_ics ICS: 26"},
      {Res({0x0C, 0x20, 0x0A, 0x02, 0x00, 0x00, 0x08, 0x00}),
       "RES Node  0C get_flash_information total_size SIZE: 80000bytes",
       "RES Node 012 get_flash_information total_size SIZE: 524288bytes"},
      {Res({0x0C, 0x20, 0x0A, 0x03, 0x10, 0x00, 0x01, 0x02}),
       "RES Node  0C get_flash_information protected_sectors SEC: 10 IC: 1 STAT: 2",
       "RES Node 012 get_flash_information protected_sectors SEC: 16 IC: 1 STAT: 2"},
      {Res({0x0C, 0x20, 0x0A, 0x04, 0x00, 0x40, 0x00, 0x00}),
       "RES Node  0C get_flash_information sector_0_offset OFFS: 4000bytes",
       "RES Node 012 get_flash_information sector_0_offset OFFS: 16384bytes"},
      {Res({0x0C, 0x20, 0x0A, 0x05, 0xFF, 0, 0, 0}), "RES Node  0C get_flash_information number_of_regions REGS: 100",
       "RES Node 012 get_flash_information number_of_regions REGS: 256"},
      {Res({0x0C, 0x20, 0x0A, 0x06, 0x00, 0x00, 0x08, 0x00}),
       "RES Node  0C get_flash_information region_information SIZE: 0bytes NUMSECS: 8",
       "RES Node 012 get_flash_information region_information SIZE: 0bytes NUMSECS: 8"},
      {Res({0x0C, 0x20, 0x0A, 0x06, 0x10, 0x00, 0x20, 0x01}),
       "RES Node  0C get_flash_information region_information SIZE: 1000bytes NUMSECS: 120",
       "RES Node 012 get_flash_information region_information SIZE: 4096bytes NUMSECS: 288"},
      {Res({0x0C, 0x20, 0x0A, 0x06, 0xFF, 0xFF, 0xFF, 0xFF}),
       "RES Node  0C get_flash_information region_information SIZE: FFFF00bytes NUMSECS: FFFF",
       "RES Node 012 get_flash_information region_information SIZE: 16776960bytes NUMSECS: 65535"},
      {Res({0x0C, 0x20, 0x0A, 0x07, 0xE8, 0x03, 0x00, 0x00}),
       "RES Node  0C get_flash_information max_erase_time TIME: 3E8ms",
       "RES Node 012 get_flash_information max_erase_time TIME: 1000ms"},
      {Res({0x0C, 0x20, 0x0A, 0x08, 0xE8, 0x03, 0x00, 0x00}),
       "RES Node  0C get_flash_information max_program_time TIME: 3E8ms",
       "RES Node 012 get_flash_information max_program_time TIME: 1000ms"},
      {Res({0x0C, 0x20, 0x0A, 0x09, 0x01, 0x02, 0x03, 0xFF}),
       "RES Node  0C get_flash_information undefined_index:9 DB0: 1 DB1: 2 DB2: 3 DB3: FF",
       "RES Node 012 get_flash_information undefined_index:9 DB0: 1 DB1: 2 DB2: 3 DB3: 255"},
      {Res({0x0C, 0x20, 0x0A, 0x00, 0x01, 0x02, 0x03, 0x04}),
       "RES Node  0C get_flash_information undefined_index:0 DB0: 1 DB1: 2 DB2: 3 DB3: 4",
       "RES Node 012 get_flash_information undefined_index:0 DB0: 1 DB1: 2 DB2: 3 DB3: 4"},
      {Res({0x0C, 0x20, 0x0A, 0x01, 0x1A, 0, 0}), "", ""},
  };
  // Same hex and decimal check as in Recognition.
  cmontest::CheckTexts<C_CMONProtocolQVB>(cases);
}

// Implementation information and finger print responses put the row index in D3 and need all eight
// bytes. Row names come from the same tables as the requests.
TEST(CmonQvb, ImplementationAndFingerPrintResponses) {
  // hex_record_config prints D4 and D5 as byte counts. Rows without a special layout, undefined
  // ones included, list D4 to D7 as DB0 to DB3.
  const TextCase cases[] = {
      {Res({0x0C, 0x20, 0x0B, 0x01, 0x2B, 0x1A, 0, 0}),
       "RES Node  0C get_implementation_information protocol_version V1.a2rb",
       "RES Node 012 get_implementation_information protocol_version V1.a2rb"},
      {Res({0x0C, 0x20, 0x0B, 0x01, 0xEF, 0xCD, 0, 0}),
       "RES Node  0C get_implementation_information protocol_version Vc.derf",
       "RES Node 012 get_implementation_information protocol_version Vc.derf"},
      {Res({0x0C, 0x20, 0x0B, 0x02, 0x01, 0x02, 0x03, 0x1A}),
       "RES Node  0C get_implementation_information special_services DB0: 1 DB1: 2 DB2: 3 DB3: 1A",
       "RES Node 012 get_implementation_information special_services DB0: 1 DB1: 2 DB2: 3 DB3: 26"},
      {Res({0x0C, 0x20, 0x0B, 0x03, 0x01, 0x02, 0x03, 0x04}),
       "RES Node  0C get_implementation_information get_services DB0: 1 DB1: 2 DB2: 3 DB3: 4",
       "RES Node 012 get_implementation_information get_services DB0: 1 DB1: 2 DB2: 3 DB3: 4"},
      {Res({0x0C, 0x20, 0x0B, 0x04, 0x01, 0x02, 0x03, 0x04}),
       "RES Node  0C get_implementation_information set_services DB0: 1 DB1: 2 DB2: 3 DB3: 4",
       "RES Node 012 get_implementation_information set_services DB0: 1 DB1: 2 DB2: 3 DB3: 4"},
      {Res({0x0C, 0x20, 0x0B, 0x05, 0x01, 0x02, 0x03, 0x04}),
       "RES Node  0C get_implementation_information flash_services DB0: 1 DB1: 2 DB2: 3 DB3: 4",
       "RES Node 012 get_implementation_information flash_services DB0: 1 DB1: 2 DB2: 3 DB3: 4"},
      {Res({0x0C, 0x20, 0x0B, 0x06, 0x01, 0x02, 0x03, 0x04}),
       "RES Node  0C get_implementation_information target_specific_services DB0: 1 DB1: 2 DB2: 3 DB3: 4",
       "RES Node 012 get_implementation_information target_specific_services DB0: 1 DB1: 2 DB2: 3 DB3: 4"},
      {Res({0x0C, 0x20, 0x0B, 0x07, 0x20, 0x10, 0, 0}),
       "RES Node  0C get_implementation_information hex_record_config MAX: 20bytes GRA: 10bytes",
       "RES Node 012 get_implementation_information hex_record_config MAX: 32bytes GRA: 16bytes"},
      {Res({0x0C, 0x20, 0x0B, 0x00, 0x01, 0x02, 0x03, 0x04}),
       "RES Node  0C get_implementation_information undefined_index:0 DB0: 1 DB1: 2 DB2: 3 DB3: 4",
       "RES Node 012 get_implementation_information undefined_index:0 DB0: 1 DB1: 2 DB2: 3 DB3: 4"},
      {Res({0x0C, 0x20, 0x0B, 0x08, 0x01, 0x02, 0x03, 0x04}),
       "RES Node  0C get_implementation_information undefined_index:8 DB0: 1 DB1: 2 DB2: 3 DB3: 4",
       "RES Node 012 get_implementation_information undefined_index:8 DB0: 1 DB1: 2 DB2: 3 DB3: 4"},
      {Res({0x0C, 0x20, 0x0B, 0x01, 0x2B, 0x1A}), "", ""},
      {Res({0x0C, 0x20, 0x0C, 0x00, 0x0A, 0x0B, 0x0C, 0x0D}),
       "RES Node  0C get_finger_print supported_indexes DB0: A DB1: B DB2: C DB3: D",
       "RES Node 012 get_finger_print supported_indexes DB0: 10 DB1: 11 DB2: 12 DB3: 13"},
      {Res({0x0C, 0x20, 0x0C, 0x04, 0x0A, 0x0B, 0x0C, 0x0D}),
       "RES Node  0C get_finger_print username1 DB0: A DB1: B DB2: C DB3: D",
       "RES Node 012 get_finger_print username1 DB0: 10 DB1: 11 DB2: 12 DB3: 13"},
      {Res({0x0C, 0x20, 0x0C, 0x07, 0x0A, 0x0B, 0x0C, 0x0D}),
       "RES Node  0C get_finger_print username4 DB0: A DB1: B DB2: C DB3: D",
       "RES Node 012 get_finger_print username4 DB0: 10 DB1: 11 DB2: 12 DB3: 13"},
      {Res({0x0C, 0x20, 0x0C, 0x09, 0x0A, 0x0B, 0x0C, 0x0D}),
       "RES Node  0C get_finger_print undefined_index:9 DB0: A DB1: B DB2: C DB3: D",
       "RES Node 012 get_finger_print undefined_index:9 DB0: 10 DB1: 11 DB2: 12 DB3: 13"},
      {Res({0x0C, 0x20, 0x0C, 0x04}), "", ""},
  };
  // Same hex and decimal check as in Recognition.
  cmontest::CheckTexts<C_CMONProtocolQVB>(cases);
}

// Set responses mostly repeat the request layout, with these differences: set_sec_crc answers with
// a two-byte CRC instead of the sector, and set_block_checksum needs the four checksum bytes.
// set_gateway_parameter, set_qvb_exchange and set_temp_bitrate have no response form.
TEST(CmonQvb, SetResponses) {
  // The response rows that give empty text mark set services that are decoded only as requests.
  const TextCase cases[] = {
      {Res({0x0C, 0x30, 0x00, 0x2A}), "RES Node  0C set_local_id LID:2A", "RES Node 012 set_local_id LID:42"},
      {Res({0x0C, 0x30, 0x01, 0xE8, 0x03}), "RES Node  0C set_bitrate_can BITRATE:3E8",
       "RES Node 012 set_bitrate_can BITRATE:1000"},
      {Res({0x0C, 0x30, 0x01, 0xA0, 0x86, 0x01, 0x00}), "RES Node  0C set_bitrate_can BITRATE:186A0",
       "RES Node 012 set_bitrate_can BITRATE:100000"},
      {Res({0x0C, 0x30, 0x02, 0x00, 0x00, 0x00, 0x80}), "RES Node  0C set_can_id ID:80000000",
       "RES Node 012 set_can_id ID:-2147483648"},
      {Res({0x0C, 0x30, 0x03, 0x1F}), "RES Node  0C set_can_type TYPE:31", "RES Node 012 set_can_type TYPE:31"},
      {Res({0x0C, 0x30, 0x04, 0x78, 0x56, 0x34, 0x12}), "RES Node  0C set_control_id CONID:12345678",
       "RES Node 012 set_control_id CONID:305419896"},
      {Res({0x0C, 0x30, 0x05, 0x34, 0x12}), "RES Node  0C set_sec_crc CRC:1234", "RES Node 012 set_sec_crc CRC:4660"},
      {Res({0x0C, 0x30, 0x05, 0x34}), "", ""},
      {Res({0x0C, 0x30, 0x06, 0x0B, 0x0C}), "RES Node  0C set_sec_mode_compare SEC:B MODE:12",
       "RES Node 012 set_sec_mode_compare SEC:11 MODE:12"},
      {Res({0x0C, 0x30, 0x07, 0x0B, 0x0C}), "RES Node  0C set_timeout_factor TYPE:11 FAC:C",
       "RES Node 012 set_timeout_factor TYPE:11 FAC:12"},
      {Res({0x0C, 0x30, 0x08, 0x01, 0x02, 0x0F, 0x34, 0x12}), "", ""},
      {Res({0x0C, 0x30, 0x09}), "", ""},
      {Res({0x0C, 0x30, 0x0A, 0x01, 0xAA, 0xBB, 0xCC, 0xDD}),
       "RES Node  0C set_finger_print IDX:1 DB0:AA DB1:BB DB2:CC DB3:DD",
       "RES Node 012 set_finger_print IDX:1 DB0:170 DB1:187 DB2:204 DB3:221"},
      {Res({0x0C, 0x30, 0x0B, 0xFF, 0xFF, 0xFF, 0xFF}), "", ""},
      {Res({0x0C, 0x30, 0x0C, 0x02, 0x00, 0x00, 0x01, 0x00}), "RES Node  0C set_block_start_address BLK:2 ADD:10000",
       "RES Node 012 set_block_start_address BLK:2 ADD:65536"},
      {Res({0x0C, 0x30, 0x0D, 0x02, 0x00, 0x00, 0x01, 0x00}), "RES Node  0C set_block_end_address BLK:2 ADD:10000",
       "RES Node 012 set_block_end_address BLK:2 ADD:65536"},
      {Res({0x0C, 0x30, 0x0E, 0x03, 0x78, 0x56, 0x34, 0x12}), "RES Node  0C set_block_checksum BLK:3 CHK:12345678",
       "RES Node 012 set_block_checksum BLK:3 CHK:305419896"},
      {Res({0x0C, 0x30, 0x0E, 0x03}), "", ""},
      {Res({0x0C, 0x30, 0x0F, 0x03, 0x0E}), "RES Node  0C set_block_compare_mode BLK:3 MOD:E",
       "RES Node 012 set_block_compare_mode BLK:3 MOD:14"},
      {Res({0x0C, 0x30, 0x10, 0x00}), "", ""},
  };
  // Same hex and decimal check as in Recognition.
  cmontest::CheckTexts<C_CMONProtocolQVB>(cases);
}

// Flash and node responses; the network services 0x50 and the unknown services are not decoded as
// responses.
TEST(CmonQvb, FlashNodeAndOtherResponses) {
  // prog_flash has no response row here, while erase_sector, read_flash and the node commands
  // print as their requests do.
  const TextCase cases[] = {
      {Res({0x0C, 0x40, 0x00, 0x1F}), "RES Node  0C erase_sector SEC:1F", "RES Node 012 erase_sector SEC:31"},
      {Res({0x0C, 0x40, 0x02}), "RES Node  0C node_sleep ", "RES Node 012 node_sleep "},
      {Res({0x0C, 0x40, 0x03}), "RES Node  0C node_reset ", "RES Node 012 node_reset "},
      {Res({0x0C, 0x40, 0x04}), "RES Node  0C node_return ", "RES Node 012 node_return "},
      {Res({0x0C, 0x40, 0x05, 0x10, 0x00, 0x00, 0x00, 0x08}), "RES Node  0C read_flash NUM: 10 ADD: 8000000",
       "RES Node 012 read_flash NUM: 16 ADD: 134217728"},
      {Res({0x03, 0x40, 0x06, 0x00, 0x80}), "RES Node  03 node_compid ID:AAA", "RES Node 003 node_compid ID:AAA"},
      {Res({0x03, 0x40, 0x06, 'A', '*', '3', 'Z', '9'}), "RES Node  03 node_compid ID:A*3Z9",
       "RES Node 003 node_compid ID:A*3Z9"},
      {Res({0x0C, 0x40, 0x07, 0x01, 0x0A, 0xFF}), "RES Node  0C divert_stream DEV:01 POS:0A STATE:FF",
       "RES Node 012 divert_stream DEV:1 POS:10 STATE:255"},
      {Res({0x0C, 0x40, 0x08, 0x0A, 0x34, 0x12}), "RES Node  0C wakeup_divert_client POS:0A UID:1234",
       "RES Node 012 wakeup_divert_client POS:10 UID:4660"},
      {Res({0x07, 0x40, 0x09, 0x04, 0x00, 0x10, 0x00, 0x00}), "RES Node  07 read_flash_word NUM: 4 ADD: 1000",
       "RES Node 007 read_flash_word NUM: 4 ADD: 4096"},
      {Res({0x0C, 0x40, 0x0A}), "", ""},
      // The response keeps its node prefix for the serial number form.
      {Res({0x07, 0x41}), "RES Node  07 node_wakeup LID", "RES Node 007 node_wakeup LID"},
      {Res({0x07, 0x41, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}), "RES Node  07 node_wakeup SNR:01.020304.0506",
       "RES Node 007 node_wakeup SNR:01.020304.0506"},
      {Res({0x07, 0x41, 0x01}), "", ""},
      {Res({0x0C, 0x50, 0x00}), "", ""},
      {Res({0x0C, 0x50, 0x01}), "", ""},
      {Res({0x0C, 0x00, 0x00}), "", ""},
      {Res({0x0C, 0x22}), "", ""},
  };
  // Same hex and decimal check as in Recognition.
  cmontest::CheckTexts<C_CMONProtocolQVB>(cases);
}

// Moving the send identifier moves both recognition identifiers and leaves the default ones
// unrecognized.
TEST(CmonQvb, SendIdentifierMovesTheRecognition) {
  C_CMONProtocolQVB qvb;
  EXPECT_EQ(0x51u, qvb.GetSendID());
  // The identifier 0 is a placeholder, overwritten for each probe by the lambda.
  const T_ZELCAN_Msg_RX reset = Msg(0, {0x0C, 0x40, 0x03});
  // Decodes the node_reset bytes on the given identifier with the decoder's current send
  // identifier.
  auto on = [&](uint32_t id) {
    T_ZELCAN_Msg_RX m = reset;
    m.u32_ID = id;
    return Text(qvb.MessageToString(m));
  };
  // The response identifier follows as send plus one, 0x101.
  qvb.SetSendID(0x100);
  EXPECT_EQ(0x100u, qvb.GetSendID());
  EXPECT_EQ("REQ Node  0C node_reset ", on(0x100));
  EXPECT_EQ("RES Node  0C node_reset ", on(0x101));
  // The old defaults are no longer recognized once the send identifier has moved.
  EXPECT_EQ("", on(0x51));
  EXPECT_EQ("", on(0x52));
  // An identifier below the new send identifier is refused too, so only the two exact values
  // match.
  EXPECT_EQ("", on(0xFF));
  // The largest identifier is answered on identifier 0.
  qvb.SetSendID(0xFFFFFFFF);
  // Plus one wraps the 32-bit value, so responses for send identifier 0xFFFFFFFF are read on 0.
  EXPECT_EQ("REQ Node  0C node_reset ", on(0xFFFFFFFF));
  EXPECT_EQ("RES Node  0C node_reset ", on(0));
  // Identifier 1 would be plus two, so it is refused.
  EXPECT_EQ("", on(1));
  // 29-bit identifiers are compared whole.
  qvb.SetSendID(0x18FF0051);
  // A send identifier above 11 bits is matched whole, with no masking down to the low bits.
  EXPECT_EQ("REQ Node  0C node_reset ", on(0x18FF0051));
  EXPECT_EQ("RES Node  0C node_reset ", on(0x18FF0052));
  // Its low byte alone, 0x51, does not match.
  EXPECT_EQ("", on(0x51));
}

// Calls through a base-class pointer, so GetProtocolName, SetDecimal and MessageToString reach the
// QVB decoder through the base interface.
TEST(CmonQvb, NameAndDispatchThroughTheBase) {
  std::unique_ptr<C_CMONProtocolBase> p(new C_CMONProtocolQVB);
  // The protocol name is fixed text, the same for any send identifier.
  EXPECT_STREQ("ZEL Flashloader", p->GetProtocolName().c_str());
  p->SetDecimal(true);
  // Decimal mode set through the base changes the node and address formatting in this decoder.
  EXPECT_STREQ("REQ Node 005 ee_read NUM: 2 ADD: 4660",
               p->MessageToString(Req({0x05, 0x10, 0x00, 0x02, 0x34, 0x12})).c_str());
  // The time stamp and the reserved byte play no part.
  T_ZELCAN_Msg_RX m = Req({0x05, 0x10, 0x00, 0x02, 0x34, 0x12});
  // Arbitrary values in the fields the decoder is expected to ignore.
  m.u64_TimeStamp = 0x123456789ULL;
  m.u8_Reserved = 0x55;
  // Same text as without them, so only identifier, length and data bytes take part.
  EXPECT_STREQ("REQ Node 005 ee_read NUM: 2 ADD: 4660", p->MessageToString(m).c_str());
}

// A real INI file in a fresh temporary folder, removed again by the destructor.
class CmonQvbIni : public cmontest::IniFileTest {
 protected:
  // Passes the prefix for the temporary folder name to IniFileTest.
  CmonQvbIni() : IniFileTest("cmonqvb_") {}
  // Writes the INI text, starts a decoder at a chosen send identifier, loads from section ZELTCP
  // and returns the identifier afterwards. The load result must be 0 whatever the file holds.
  uint32_t LoadFrom(const std::string &fileText, uint32_t before) {
    WriteFile(fileText);
    C_CMONProtocolQVB qvb;
    // Setting the identifier first lets each case show whether loading left the value unchanged.
    qvb.SetSendID(before);
    // The INI object reads the file written just before it is constructed.
    C_ZCLIniFile ini(path_.c_str());
    EXPECT_EQ(0, qvb.LoadParamsFromIni(ini, "ZELTCP"));
    return qvb.GetSendID();
  }
};

// The key is read as a signed 32-bit number: decimal or 0x hex, with section and key names matched
// case-insensitively and spaces around '=' allowed. Negative values wrap to unsigned, so -1
// becomes 0xFFFFFFFF.
TEST_F(CmonQvbIni, Load) {
  struct LoadCase {
    const char *file;
    uint32_t before;
    uint32_t after;
  };
  // An empty value, text that is not a number, another key, another section or an empty file all
  // keep the value held before.
  const LoadCase cases[] = {
      {"[ZELTCP]\r\nPP_QVB_SEND_ID=256\r\n", 0x51, 0x100},
      {"[ZELTCP]\r\nPP_QVB_SEND_ID=0x7E0\r\n", 0x51, 0x7E0},
      {"[zeltcp]\r\npp_qvb_send_id = 96\r\n", 0x51, 96},
      {"[ZELTCP]\r\nPP_QVB_SEND_ID=-1\r\n", 0x51, 0xFFFFFFFF},
      {"[ZELTCP]\r\nPP_QVB_SEND_ID=-2147483648\r\n", 0x51, 0x80000000},
      // missing or unusable: the value held before stays
      {"[ZELTCP]\r\nPP_QVB_SEND_ID=\r\n", 0x123, 0x123},
      {"[ZELTCP]\r\nPP_QVB_SEND_ID=abc\r\n", 0x123, 0x123},
      {"[ZELTCP]\r\nPP_PXO_BASE_ID=1536\r\n", 0x123, 0x123},
      {"[OTHER]\r\nPP_QVB_SEND_ID=5\r\n", 0x51, 0x51},
      {"", 0x51, 0x51},
  };
  for (const LoadCase &c : cases) {
    // Names the INI text in any failure message.
    SCOPED_TRACE(c.file);
    EXPECT_EQ(c.after, LoadFrom(c.file, c.before));
  }
}

// Loading from a path with no file still returns 0 and leaves the default send identifier.
TEST_F(CmonQvbIni, LoadFromMissingFileKeepsTheValue) {
  C_CMONProtocolQVB qvb;
  C_ZCLIniFile ini(path_.c_str());
  EXPECT_EQ(0, qvb.LoadParamsFromIni(ini, "ZELTCP"));
  EXPECT_EQ(0x51u, qvb.GetSendID());
}

// Saving appends the key after the existing lines of the section and writes the identifier as a
// signed decimal. It also checks that a later save replaces the key in place instead of adding a
// second one.
TEST_F(CmonQvbIni, SaveWritesTheKeyAndLoadsBack) {
  // A comment line and another key in the section check that saving keeps both untouched.
  WriteFile("; driver\r\n[ZELTCP]\r\nDEBUG_FILE_CREATE=1\r\n");
  {
    C_CMONProtocolQVB qvb;
    // 0x80000000 is the value that shows the signed decimal form.
    qvb.SetSendID(0x80000000);
    C_ZCLIniFile ini(path_.c_str());
    EXPECT_EQ(0, qvb.SaveParamsToIni(ini, "ZELTCP"));
    // Writes the file now; the read below runs after this block ends.
    ini.UpdateFile();
  }
  // The key follows DEBUG_FILE_CREATE, and 0x80000000 appears as -2147483648.
  EXPECT_EQ("; driver\r\n[ZELTCP]\r\nDEBUG_FILE_CREATE=1\r\nPP_QVB_SEND_ID=-2147483648\r\n", ReadFile());
  {
    C_CMONProtocolQVB qvb;
    C_ZCLIniFile ini(path_.c_str());
    // Loading the saved text gives back the full unsigned value.
    EXPECT_EQ(0, qvb.LoadParamsFromIni(ini, "ZELTCP"));
    EXPECT_EQ(0x80000000u, qvb.GetSendID());
    qvb.SetSendID(0x51);
    // The second save changes only the INI object; nothing calls UpdateFile in this block.
    EXPECT_EQ(0, qvb.SaveParamsToIni(ini, "ZELTCP"));
  }  // written back by the destructor
  // 0x51 is written as 81 in place of the old value, still after DEBUG_FILE_CREATE.
  EXPECT_EQ("; driver\r\n[ZELTCP]\r\nDEBUG_FILE_CREATE=1\r\nPP_QVB_SEND_ID=81\r\n", ReadFile());
}

TEST_F(CmonQvbIni, SaveReportsAThrowingIniObject) {
  // The INI object refuses a section name with a line break: the save reports -7.
  C_CMONProtocolQVB qvb;
  C_ZCLIniFile ini(path_.c_str());
  // The section name is invalid for the INI object, so SaveParamsToIni returns -7 instead of 0.
  EXPECT_EQ(-7, qvb.SaveParamsToIni(ini, "ZEL\nTCP"));
  // The failed save leaves the send identifier at its default.
  EXPECT_EQ(0x51u, qvb.GetSendID());
}

}  // namespace
