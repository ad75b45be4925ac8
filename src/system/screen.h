// Screen and keyboard: every screen write and key read of the system.
// A station is a terminal driven with the sequences of its station record
// (method 0), or one of the direct methods (1 monochrome, 2 colour, 3 BIOS)
// that write an emulated 80 x 25 cell buffer which is sent to the terminal
// before each key read. Above the plain screen sits a stack of up to nine
// windows; output is recorded cell by cell into the current window's save
// buffer while the recording counter is above 0.
#pragma once

#include <cstdint>

#include "system/format.h"

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
constexpr int kMessageRow = 23;
constexpr int kWindowLevels = 10;
constexpr int kFullScreenSaveSize = 3840;
constexpr int kConsoleBufferSize = 80;

// Attribute flag bits.
constexpr int16_t kAttrNormal = 0;

struct WindowEntry {
  int16_t cursor_row = 0;     // inside the window
  int16_t cursor_column = 0;
  int16_t top = 0;            // on the screen
  int16_t left = 0;
  int16_t last_row = 0;       // highest row index inside the window
  int16_t last_column = 0;
  uint16_t save_size = 0;     // bytes; 0: no save buffer yet
  uint16_t* save = nullptr;   // recorded cells: character << 8 | attribute flags
};

// The screen layer as a station starts it: nothing drawn, nothing recorded,
// no window open, nothing known of the terminal. A harness that sets a
// fresh station up, or clears one away after a run, starts here.
void reset_screen_state();
// Recording into the open window's save buffer starts, as it does after
// clear_whole_screen, on a screen that was not cleared (a harness that
// draws on the screen as it stands).
void start_screen_recording();
// The cell of the emulated adapter at a position: character in the low
// byte, video attribute in the high byte (0: never written).
uint16_t adapter_cell(int row, int column);

// The screen-access method in effect: 0 unless the configuration is loaded
// and selects a direct method.
int screen_method();

// The method a station's requested screen-access byte gives on this machine
// (0 stays 0; 1 monochrome memory first; 2 colour memory first; else BIOS),
// probed with adapter_present.
uint8_t choose_screen_method(uint8_t requested);
// The screen state a freshly loaded station configuration starts with: the
// video attribute table from the first bytes of the seven attribute
// sequences, cursor at 0, 0, current cell attribute the normal attribute.
void start_station_screen();

// Sends the cells of the emulated adapter that changed since the last call
// to the terminal and puts the terminal's cursor at the hardware cursor, in
// one write. Key reads do this; so do console output (the adapter's cells
// go first), pauses and the station's end (flush_terminal). Nothing happens
// while nothing was drawn on a direct method.
void send_changed_cells();
// The terminal's cursor and attributes are no longer known (a new station
// or device, or a write the layer did not make): the next cursor move and
// attribute selection are sent in full.
void forget_terminal_state();
// At the station's end: cells not yet shown are sent, and a terminal left
// in the direct methods' colours gets its own attributes back.
void finish_screen_output();

int16_t put_char(int ch);
// Sends the console output buffer (and a cursor move made since the last
// character). On a direct method the terminal is shown the adapter's
// changed cells with the cursor. print_at leaves the direct methods' cells
// for the next flush, key read or pause, so that a screen drawn by many
// print_at calls goes to the terminal as one.
int16_t flush_console();
// What flush_console does for the console path, and the terminal's cursor
// is brought to where the next character goes in any case: key reads do
// this first.
void settle_console();
// mode < 0 looks ahead without waiting (0: none); 0 waits; > 0 waits and echoes.
// A key seen by a look-ahead is kept and given by the next read. When the
// terminal has no more input (hung up, or the pipe of keys ended) a waiting
// read can never end: the station then ends as on a hang-up signal.
int16_t get_key(int16_t mode);
// Waits at most milliseconds for a key; -1 when none came. The line editor
// uses it after the first byte of a multi-byte key sequence.
int16_t get_key_timed(int16_t milliseconds);
int16_t move_cursor(int16_t row, int16_t column);
int16_t set_attribute(int16_t flags);
int16_t use_attribute(int16_t flags);
int16_t clear_line(int16_t row);
int16_t redraw_region(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t flags);

int16_t print_at_args(int16_t row, int16_t column, int16_t flags, const char* format, FormatArgs args);
template <class... A>
int16_t print_at(int16_t row, int16_t column, int16_t flags, const char* format, const A&... args) {
  const FormatArg values[] = {FormatArg(args)..., FormatArg()};
  return print_at_args(row, column, flags, format, FormatArgs{values, static_cast<int>(sizeof...(A))});
}

// The format sink that writes through put_char.
void put_char_sink(int ch, void* context);

// Window stack upkeep: setup_station and release_station reset it, and
// heap_reset empties entries 1 to 9 (their save buffers lived in the heap).
void reset_window_stack();
void clear_upper_windows();
// The station's release: the windows above the full screen give their save
// buffers back to the heap, topmost first, and go.
void free_upper_windows();
// The start-up checks: the full screen's save buffer holds nothing.
void clear_full_screen_save();
// The screen cleared without being recorded: the pop-up windows go (their
// save buffers back to the heap), the full screen's save buffer starts
// empty, the cleared screen is written with the station's clear-screen text
// (console) or as blanks of the normal attribute (direct), and recording
// starts afresh.
void clear_whole_screen(int16_t flags);

// The window level open now: 0 the full screen, 1 to 9 pop-up windows.
int16_t window_level();
// The entry of the window open now (the full screen at level 0).
const WindowEntry& open_window_entry();
// Writes that belong to the full screen while a window is open (the
// navigation prompt): the level goes to 0 and comes back with
// resume_window_level, which is given what suspend_window_level returned.
int16_t suspend_window_level();
void resume_window_level(int16_t level);
// A pop-up window of the given area (last row and column inside it) over
// the current level, recording into save (size bytes). Returns the new
// level, or -1 when every level is in use (nothing changes).
int16_t push_window(int16_t top, int16_t left, int16_t rows, int16_t columns, uint16_t* save,
                    uint16_t size);
// Takes down the topmost window: every cell of its area is drawn again,
// unrecorded, from the topmost window below that covers it or from the full
// screen; its save buffer goes back to the heap. Returns 0, or -1 when no
// window is open.
int16_t pop_window();

// A report that scrolls on the screen writes line by line past the window
// stack and the emulated adapter: while it runs nothing is recorded and the
// configuration counts as not loaded, so that every write goes the console
// way. Each begin is ended once; on a direct method the end has the next
// refresh send every cell, as what the terminal shows is no longer the
// adapter.
void begin_scrolling_output();
void end_scrolling_output();
// The terminal no longer shows what the emulated adapter holds (a report
// scrolled over it, another device was installed): the next refresh sends
// every cell.
void resend_all_cells();
// The cell attribute word of blanks in the normal attribute, for screen_clear.
uint16_t normal_blank_attribute();
// Console output buffered but not sent is dropped (a new set-up sends
// nothing of an earlier one).
void discard_console_output();
// A look-ahead read left a key that the next read will take.
bool key_pushed_back();

// Screen primitives of the direct methods.
void screen_set_cursor(int16_t row, int16_t column);
void screen_scroll_up();
void screen_clear(uint16_t attribute_word);
void screen_bell();
int16_t adapter_present(uint16_t segment);

// The three cell writers (row, column, cell: character low byte, attribute high).
void write_cell_monochrome(uint8_t row, uint8_t column, uint16_t cell);
void write_cell_colour(uint8_t row, uint8_t column, uint16_t cell);
void write_cell_bios(uint8_t row, uint8_t column, uint16_t cell);
