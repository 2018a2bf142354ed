// The console, standard output: the dialogue's text and the result blocks,
// buffered and written out in whole pieces; a terminal gets each block at
// once, with the progress line taken off first where it shares it.
#pragma once

#include <string_view>

namespace chess {

/// Gives each closed standard descriptor /dev/null, so that the results
/// file can never take its number; a closed standard output is a console
/// that cannot be written, and is told.
void take_standard_descriptors();

/// Starts the console on standard output (or where reset_outputs() put it);
/// a terminal gets each result at once.
void attach_console();

/// Adds dialogue text to the console.
void say(std::string_view text);

/// Writes out what the console holds, so a prompt shows before a read; then
/// ends the run if it is to end (end_if_asked()).
void flush_console();

/// Writes out what the console holds, telling a failure, without looking
/// for a stop: what flush_console() does first, and the stop's own write-out.
void write_out_console();

/// True once the console's reader has gone (a pipe into head): the run is
/// to end, as a normal end.
bool console_gone();

/// One block, already numbered, to the console alone.
void write_console_block(std::string_view block);

}  // namespace chess
