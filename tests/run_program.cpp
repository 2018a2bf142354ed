/*
 * Runs the program in a child process and returns what it wrote and how it ended. Input and
 * captured outputs pass through files in a temporary directory, so no pipe can fill up and stall
 * the child while the parent waits. The parent reads those files only after waitpid returns, then
 * deletes the directories it made.
 */
#include "run_program.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace chess::testing {

Outcome run_program(const std::string& directory, const std::string& input, const RunOptions& options) {
    const std::string io = make_temporary_directory();
    write_file(io + "/in", input);
    // A user without privileges may not reach the build tree: give it a copy.
    std::string program = CHESS_PROGRAM;
    std::string program_dir;
    if (options.unprivileged && ::geteuid() == 0) {
        program_dir = make_temporary_directory();
        ::chmod(program_dir.c_str(), 0755);
        program = program_dir + "/chess-figures";
        std::filesystem::copy_file(CHESS_PROGRAM, program);
        std::filesystem::permissions(program, std::filesystem::perms(0755));
    }
    // These pointers borrow from `program` and `options.arguments`, so `program` must hold its
    // final path by now. execv needs the null pointer at the end.
    std::vector<char*> argv{program.data()};
    for (const std::string& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open((io + "/in").c_str(), O_RDONLY);
        const std::string out_path = options.stdout_path.empty() ? io + "/out" : options.stdout_path;
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open((io + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::chdir(directory.c_str()) != 0) ::_exit(126);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        if (options.stdout_closed) ::close(STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        // Group before user: once the user is no longer root, setgid would be refused. The files
        // are opened earlier, while the child still has the rights it started with.
        if (options.unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(125);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int wait_status = 0;
    ::waitpid(pid, &wait_status, 0);
    Outcome run;
    run.out = read_file(io + "/out");
    run.err = read_file(io + "/err");
    if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) run.signal = WTERMSIG(wait_status);
    std::filesystem::remove_all(io);
    if (!program_dir.empty()) std::filesystem::remove_all(program_dir);
    return run;
}

}  // namespace chess::testing
