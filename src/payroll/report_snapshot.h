// The records a report reads, each read from its file once: a report is
// one snapshot of the payroll files. Every employee's records name the same
// few earnings and deduction codes, and the passes over an employee's
// chains read the same records again; without this a report of many
// employees reads each code record many times over, and each chain once
// per pass.
//
// A record is read through record_io's get the first time the report asks
// for it, so a record another station holds locked is still waited for;
// after that its bytes are copied from memory into the file's record
// buffer. An employee's chained records lie one after the other: the first
// one asked for is read with the records after it as one run (one lock
// probe, one read), when no other station holds any record of the run;
// when one does, or the file ends inside the run, the employee's records
// are read one at a time through the get, which waits only for the records
// the report asks for. Code records are kept for the whole report, an employee's chained
// records until the report goes on to the next employee. Only files whose
// get does nothing but fill the record buffer are kept: files opened
// without old values, and files without keys that the report names
// (snapshot_keep_file); the copy leaves the buffer exactly as the read
// would.
// Records beyond the room kept here are read from the file each time.
#pragma once

#include <cstdint>

enum class KeptFor : uint8_t {
  kReport,    // code records: until the next report starts
  kEmployee,  // an employee's chained records: until the next employee
};

// Forgets every record kept: a report starts.
void snapshot_start();
// A file opened with old values whose reads this report keeps too: a file
// without keys (a chain of entries), whose get only fills the record
// buffer. False, and not kept, when the file has keys. Until the next
// snapshot_start.
bool snapshot_keep_file(int16_t handle);
// Forgets the records kept for an employee: the report goes on to the next.
void snapshot_next_employee();

// Data record number of the file at handle into its record buffer: copied
// from what the report read before, or read with record_io mode 'G' (and
// kept when it was read). Returns record_io's result.
int16_t snapshot_read(int32_t number, int16_t handle, KeptFor kept_for);

// record_in_use for a data record, the answer kept as the record is.
int16_t snapshot_in_use(int32_t number, int16_t handle, KeptFor kept_for);

// snapshot_in_use, and for a record in use snapshot_read as well: the
// record in the buffer and record_status::kRecordInUse; 0 for a record not
// in use (buffer untouched); another result is the error of either. A
// record kept with its bytes is answered with one look-up.
int16_t snapshot_read_in_use(int32_t number, int16_t handle, KeptFor kept_for);

// A record this station holds locked, as its get read it into the record
// buffer, kept aside so that it can be written back as read after the
// buffer was changed for printing: while the lock is held no other station
// changes the record, so the copy is what a second get would read. One
// record is kept at a time; no other record of the file may be read in
// between.
void keep_record_buffer(int32_t number, int16_t handle);
// Puts the copy back into the file's record buffer, the key fields' marks
// and old values as a get leaves them; false (buffer left as it is) when
// the copy is not of that record.
bool restore_record_buffer(int32_t number, int16_t handle);

// For a pass that reads every record of a file once, in about record
// order, and changes none (the sums taken over all employees before a run
// of forms): the data record into the file's record buffer, as a get
// would leave it, from runs of the records after it read in one transfer
// when no other station holds any of them. A record another station holds
// is read alone through the get, which waits for it. Returns the get's
// result.
int16_t snapshot_read_pass(int32_t number, int16_t handle);
