// How much memory and how many processors a count's tables may take, from
// the machine as it is when the count starts.
#pragma once

#include <cstdint>

namespace chess {

/// The bytes the tables of a count may take: the least of the memory the
/// system has available, the room left under the address-space limit
/// (RLIMIT_AS) and that left under the memory limit of the process's
/// control group, less a margin for the rest of the run.
std::uint64_t memory_for_tables();

/// The processors the process may run on, at least 1.
int processors_for_tables();

/// What one more thread of a count costs beside its table: its stack and
/// the address space its own heap reserves.
inline constexpr std::uint64_t table_thread_stack_bytes = std::uint64_t{1} << 20;
inline constexpr std::uint64_t table_thread_bytes = (std::uint64_t{64} << 20) + table_thread_stack_bytes;

}  // namespace chess
