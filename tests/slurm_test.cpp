// The README's Slurm recipe: its job array counted part by part, on a
// one-node Slurm of the test's own where this machine can start one, and by
// a stand-in for sbatch everywhere; the parts added up by --sum to the
// whole count, exactly, even where it passes 64 bits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "long_run.h"

namespace chess::testing {
namespace {

// The recipe as the README gives it, run from the directory that holds
// `answers`: the program named by CHESS_FIGURES, the array of `parts` tasks
// submitted and waited for, then the parts added up into `whole`.
std::string recipe(int parts) {
    return "set -e\n"
           "export CHESS_FIGURES='" CHESS_PROGRAM
           "'\n"
           "sbatch --wait --array=1-" +
           std::to_string(parts) + " --cpus-per-task=2 '" CHESS_SOURCE_DIR "/slurm/count-part.sbatch' >submitted\n" +
           "\"$CHESS_FIGURES\" --sum part-*.out >whole\n";
}

// Runs the recipe in `dir` with `environment` before it; its exit status.
int run_recipe(const std::string& dir, int parts, const std::string& environment) {
    write_file(dir + "/recipe", recipe(parts));
    const std::string command = "cd '" + dir + "' && " + environment + " timeout 600 bash recipe";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A stand-in for sbatch that runs each task of the array in turn, as Slurm
// would on a node each, with the variables Slurm gives a task.
constexpr const char* stand_in_sbatch = R"(#!/bin/bash
set -eu
for argument; do
  case $argument in
    --array=*) array=${argument#--array=} ;;
    --cpus-per-task=*) export SLURM_CPUS_PER_TASK=${argument#--cpus-per-task=} ;;
    --wait) ;;
    *) script=$argument ;;
  esac
done
output=$(sed -n 's/^#SBATCH --output=//p' "$script")
echo "Submitted batch job 1"
for ((task = ${array%-*}; task <= ${array#*-}; task++)); do
  SLURM_ARRAY_TASK_ID=$task SLURM_ARRAY_TASK_MIN=${array%-*} SLURM_ARRAY_TASK_MAX=${array#*-} bash "$script" \
    >"${output//%a/$task}"
done
)";

TEST(PartsTest, ASlurmJobArrayCountsThePartsAndTheirSumIsTheWhole) {
    const struct {
        const char* answers;
        const char* whole;
    } cases[] = {{"12 2 queen 12\n", "14200"}, {"30 2 rook 29\n", "7957585794365731759089254400000000"}};
    for (const auto& c : cases) {
        const WorkingDirectory work;
        write_file(work.path + "/answers", c.answers);
        write_file(work.path + "/sbatch", stand_in_sbatch);
        ::chmod((work.path + "/sbatch").c_str(), 0700);
        ASSERT_EQ(run_recipe(work.path, 5, "PATH=.:$PATH"), 0) << c.answers;
        EXPECT_EQ(read_file(work.path + "/whole"), "Placements: " + std::string(c.whole) + "\n") << c.answers;
        // A part lost on the way leaves no sum.
        ::unlink((work.path + "/part-3.out").c_str());
        const int status =
            std::system(("cd '" + work.path + "' && '" CHESS_PROGRAM "' --sum part-*.out >whole 2>/dev/null").c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 6) << "a part missing, added up";
        EXPECT_EQ(read_file(work.path + "/whole"), "");
    }
}

// A one-node Slurm of the test's own, its files in `dir`: munged,
// slurmctld and slurmd started as children of the test, on ports of the
// loopback that were free, and stopped by their PIDs when it goes.
class LocalSlurm {
public:
    explicit LocalSlurm(std::string dir) : dir_(std::move(dir)) {}
    LocalSlurm(const LocalSlurm&) = delete;
    LocalSlurm& operator=(const LocalSlurm&) = delete;
    ~LocalSlurm();

    /// Starts it: empty once its node takes jobs, else why it could not.
    std::string start();

    /// What a command is to have before it to reach this Slurm.
    std::string environment() const { return "SLURM_CONF='" + dir_ + "/slurm.conf'"; }

private:
    pid_t launch(const std::vector<std::string>& command, const std::string& log);
    bool all_running();
    // Waits up to `seconds` for `ready`, while every daemon runs.
    template <typename Ready>
    bool wait_until(int seconds, Ready ready) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (ready()) return true;
            if (!all_running()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }
    std::string last_line_of(const std::string& log) const;
    std::string write_configuration();

    std::string dir_;
    std::vector<pid_t> daemons_;
};

// Each daemon gets SIGTERM, and SIGKILL if it has not ended within a while.
LocalSlurm::~LocalSlurm() {
    for (auto pid = daemons_.rbegin(); pid != daemons_.rend(); ++pid) {
        ::kill(*pid, SIGTERM);
        int status = 0;
        if (!wait_for_end(*pid, status, 20)) ::waitpid(*pid, &status, 0);
    }
}

// The daemon runs in the foreground, its output in `log`; it gets SIGTERM
// if the test ends before it is stopped.
pid_t LocalSlurm::launch(const std::vector<std::string>& command, const std::string& log) {
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int out = ::open((dir_ + "/" + log).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int none = ::open("/dev/null", O_RDONLY);
        if (out < 0 || none < 0) ::_exit(126);
        ::dup2(none, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid > 0) daemons_.push_back(pid);
    return pid;
}

bool LocalSlurm::all_running() {
    for (const pid_t pid : daemons_) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) != 0) return false;
    }
    return true;
}

std::string LocalSlurm::last_line_of(const std::string& log) const {
    std::string text = read_file(dir_ + "/" + log);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
}

// A port of the loopback free now.
int free_port() {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (probe >= 0) ::close(probe);
    return port;
}

// The controller on this host's name, the node on the loopback, four CPUs
// whatever the machine has, and nothing that needs more than a process:
// no cgroups, no accounting.
std::string LocalSlurm::write_configuration() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) return "this machine has no host name";
    std::string name = host;
    if (const std::size_t dot = name.find('.'); dot != std::string::npos) name.resize(dot);
    const int controller_port = free_port(), node_port = free_port();
    if (controller_port < 0 || node_port < 0) return "no free port on the loopback";
    const std::string& d = dir_;
    const std::vector<std::string> lines = {
        "ClusterName=chess",
        "SlurmctldHost=" + name + "(127.0.0.1)",
        "SlurmctldPort=" + std::to_string(controller_port),
        "SlurmdPort=" + std::to_string(node_port),
        "SlurmUser=root",
        "SlurmdUser=root",
        "AuthType=auth/munge",
        "AuthInfo=socket=" + d + "/munge/socket",
        "CredType=cred/munge",
        "StateSaveLocation=" + d + "/state",
        "SlurmdSpoolDir=" + d + "/spool",
        "SlurmctldPidFile=" + d + "/slurmctld.pid",
        "SlurmdPidFile=" + d + "/slurmd.pid",
        "SlurmctldLogFile=" + d + "/slurmctld.log",
        "SlurmdLogFile=" + d + "/slurmd.log",
        "ProctrackType=proctrack/linuxproc",
        "TaskPlugin=task/none",
        "SelectType=select/cons_tres",
        "SelectTypeParameters=CR_CPU",
        "JobAcctGatherType=jobacct_gather/none",
        "AccountingStorageType=accounting_storage/none",
        "MpiDefault=none",
        "ReturnToService=2",
        "SlurmdParameters=config_overrides",
        "NodeName=chessnode NodeHostname=" + name + " NodeAddr=127.0.0.1 CPUs=4 State=UNKNOWN",
        "PartitionName=chess Nodes=chessnode Default=YES MaxTime=INFINITE State=UP",
    };
    std::string configuration;
    for (const std::string& line : lines) configuration += line + "\n";
    write_file(d + "/slurm.conf", configuration);
    return {};
}

std::string LocalSlurm::start() {
    if (::geteuid() != 0) return "slurmd runs each job as the user who submitted it, and only root may do that";
    for (const char* tool : {"munged", "slurmctld", "slurmd", "sbatch", "sinfo"})
        if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0)
            return std::string(tool) + " is not installed (on Debian: slurm-wlm and munge)";
    for (const char* sub : {"/munge", "/state", "/spool"})
        if (::mkdir((dir_ + sub).c_str(), 0700) != 0) return "cannot make " + dir_ + sub;
    // munged takes any key of enough random bytes, read by its user alone.
    const std::string key = dir_ + "/munge/munge.key";
    if (std::system(("head -c 1024 /dev/urandom >'" + key + "' && chmod 400 '" + key + "'").c_str()) != 0)
        return "cannot write munge's key";
    const std::string munge = dir_ + "/munge/";
    launch({"munged", "--foreground", "--force", "--socket=" + munge + "socket", "--key-file=" + key,
            "--pid-file=" + munge + "pid", "--log-file=" + munge + "log", "--seed-file=" + munge + "seed"},
           "munged.out");
    struct stat socket_file {};
    if (!wait_until(10, [&] { return ::stat((munge + "socket").c_str(), &socket_file) == 0; }))
        return "munged did not start: " + last_line_of("munged.out");
    if (std::string why = write_configuration(); !why.empty()) return why;
    launch({"slurmctld", "-D", "-f", dir_ + "/slurm.conf"}, "slurmctld.out");
    launch({"slurmd", "-D", "-N", "chessnode", "-f", dir_ + "/slurm.conf"}, "slurmd.out");
    const std::string idle = environment() + " sinfo -h -n chessnode -o %T 2>/dev/null | grep -qx idle";
    if (!wait_until(60, [&] { return std::system(idle.c_str()) == 0; }))
        return "Slurm's node did not come up: slurmctld: " + last_line_of("slurmctld.out") +
               "; slurmd: " + last_line_of("slurmd.out");
    return {};
}

// The recipe's job array for 12 queen 12 in 4 parts, on a real Slurm.
TEST(SlurmTest, ARealJobArrayCountsThePartsAndTheirSumIsTheWhole) {
    const WorkingDirectory daemons;
    LocalSlurm slurm(daemons.path);
    if (const std::string why = slurm.start(); !why.empty()) GTEST_SKIP() << "no Slurm here: " << why;
    const WorkingDirectory work;
    write_file(work.path + "/answers", "12 2 queen 12\n");
    ASSERT_EQ(run_recipe(work.path, 4, slurm.environment()), 0) << read_file(work.path + "/part-1.out");
    EXPECT_TRUE(read_file(work.path + "/submitted").starts_with("Submitted batch job "));
    EXPECT_EQ(read_file(work.path + "/whole"), "Placements: 14200\n");
    for (int i = 1; i <= 4; ++i) {
        const std::string part = read_file(work.path + "/part-" + std::to_string(i) + ".out");
        EXPECT_NE(
            part.find("Count " + std::to_string(i) + " of 4 parts: size 12, figure queen, amount 12\nPlacements: "),
            std::string::npos)
            << part;
    }
}

}  // namespace
}  // namespace chess::testing
