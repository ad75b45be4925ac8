// Program initialisation: what every entry routine calls after it has
// filled the program identity. It brings the station and the program's
// company context up: the station record of the configuration file
// "UTCONFIG.DAT" (once per process), the message cache (once per process),
// a valid working date, the station's company for the module from the
// application table, the company's authorization code when the program is
// guarded by one, and the company record.
//
// The configuration file lives in the AUSER directory (the current
// directory when AUSER is unset): 810-byte records, record t + 1 the
// station record of terminal number t, record p + 33 printer p.
#pragma once

#include <cstdint>

constexpr const char* kConfigurationFileName = "UTCONFIG.DAT";
constexpr uint16_t kConfigurationRecordLength = 810;

// The company file's record 2: 108 big-endian 16-bit codes, code n the
// authorization code of program number n (0: none asked); codes 100 to 104
// guard the functions Clear, Purge, Delete, Reprint and System Manager.
constexpr int32_t kAuthorizationRecord = 2;
constexpr int16_t kLastAuthorizationNumber = 104;
constexpr int16_t kFirstFunctionNumber = 100;

// Messages and sites of this module.
constexpr int16_t kMessageWrongAuthorization = 22;
constexpr int16_t kMessageNoCompanyFile = 66;
constexpr int16_t kSiteConfiguration = 50;
constexpr int16_t kSiteWorkingDate = 136;

// The company of module UTIL, which has no company file.
constexpr const char* kUtilityCompanyName = "Pellam Systems, Inc.";

// Station configuration, message cache, working date, company code (into
// the program identity), authorization and company record. A station
// without a usable record goes to the station set-up program; a wrong
// authorization code shows message 22 and goes to the module menu; neither
// returns. Returns the result of load_company_record.
int16_t init_program();

// Reads this station's record into the station configuration unless it is
// loaded already. While another station holds the file, says so and tries
// again until the file is free or the operator types Q (an orderly exit).
// A missing file, an unreadable record or a station that is "UNDEFINED" or
// blank chains to the station set-up program (no return). Returns 0, or the
// code of an open failure (shown).
int16_t load_station_configuration();

// Makes today's system date the station's working date and writes it into
// the station record on disk. Without always, nothing is done when the
// record's last update was today already. Returns 0, or the code of an open
// failure (shown with site 136).
int16_t refresh_working_date(int16_t always);

// Asks for the company's authorization code of program number (module,
// company) when the company file holds one. Returns 0 when the program may
// run, 22 when the typed code was wrong or the number is above 104, 66 when
// the company file does not exist, or the code of another file failure.
int16_t check_authorization(const char* module_code, const char* company_code, int16_t number);

// Loads record 0 of the company file into the company record: zeros for
// company "00", the built-in company for module UTIL. Returns 0 or the
// code of the failed open or read (not shown).
int16_t load_company_record(const char* module_code, const char* company_code);
