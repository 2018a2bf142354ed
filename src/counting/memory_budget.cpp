#include "counting/memory_budget.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace chess {

namespace {

using u64 = std::uint64_t;
constexpr u64 unlimited = std::numeric_limits<u64>::max();

// The first number of a file ("max", a missing file or no number: none).
u64 number_in(const std::string& path) {
    std::ifstream file(path);
    u64 number = 0;
    if (!(file >> number)) return unlimited;
    return number;
}

// MemAvailable of /proc/meminfo: what the system can give without swapping.
u64 available_memory() {
    std::ifstream info("/proc/meminfo");
    std::string key;
    u64 kibibytes = 0;
    std::string unit;
    while (info >> key >> kibibytes) {
        if (key == "MemAvailable:") return kibibytes << 10;
        std::getline(info, unit);
    }
    return unlimited;
}

// The address-space limit less the address space in use.
u64 address_space_left() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return unlimited;
    std::ifstream statm("/proc/self/statm");
    u64 pages = 0;
    if (!(statm >> pages)) return 0;
    const u64 used = pages * static_cast<u64>(::sysconf(_SC_PAGESIZE));
    return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

// The directories of the control groups the process is in, and those of
// their ancestors, whose limits hold too: in version 2 under
// /sys/fs/cgroup itself, in version 1 under its memory hierarchy; a
// container may see its own group as the hierarchy's root.
std::vector<std::string> group_directories() {
    std::vector<std::string> directories;
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        const auto first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        std::istringstream controllers(line.substr(first + 1, second - first - 1));
        std::string root = second == first + 1 ? "/sys/fs/cgroup" : "";
        for (std::string controller; root.empty() && std::getline(controllers, controller, ',');)
            if (controller == "memory") root = "/sys/fs/cgroup/memory";
        if (root.empty()) continue;
        // "/a/b", then "/a", then the root itself, "".
        for (std::string path = line.substr(second + 1) == "/" ? "" : line.substr(second + 1);;) {
            directories.push_back(root + path);
            if (path.empty()) break;
            const auto slash = path.rfind('/');
            path.erase(slash == std::string::npos ? 0 : slash);
        }
    }
    return directories;
}

// The least room under the memory limit of any of those groups.
u64 group_memory_left() {
    u64 left = unlimited;
    for (const std::string& directory : group_directories()) {
        u64 limit = number_in(directory + "/memory.max"), used = number_in(directory + "/memory.current");
        if (limit == unlimited) {
            limit = number_in(directory + "/memory.limit_in_bytes");
            used = number_in(directory + "/memory.usage_in_bytes");
        }
        if (limit == unlimited || used == unlimited) continue;
        left = std::min(left, limit > used ? limit - used : 0);
    }
    return left;
}

}  // namespace

// A sixteenth of it is left for the rest of the run, and 32 MiB at least:
// the walk that takes over where a table does not fit needs some too.
u64 memory_for_tables() {
    const u64 room = std::min({available_memory(), address_space_left(), group_memory_left()});
    if (room == unlimited) return u64{1} << 32;  // nothing could be read: as if 4 GiB
    const u64 margin = std::max(room / 16, u64{32} << 20);
    return room > margin ? room - margin : 0;
}

int processors_for_tables() {
    cpu_set_t usable;
    CPU_ZERO(&usable);
    if (::sched_getaffinity(0, sizeof usable, &usable) != 0) return 1;
    return std::max(CPU_COUNT(&usable), 1);
}

}  // namespace chess
