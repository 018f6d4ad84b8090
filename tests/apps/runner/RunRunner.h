#pragma once
// The runner as a process: its exit code and what it printed (stdout and stderr together). Test
// files define RUNNER, the runner's path.
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace runnertest {

struct Result {
    int exit = -1;
    std::string output;
};

// Runs the runner with `args` (and environment `env`, "VAR=value ...").
inline Result RunRunner(const std::string& args, const std::string& env = "") {
    const std::string cmd = "env " + env + " '" + RUNNER + "' " + args + " 2>&1";
    Result r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int status = ::pclose(p);
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace runnertest
