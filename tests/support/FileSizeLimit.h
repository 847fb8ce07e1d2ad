#pragma once
// A write that fails half way, as on a full disk: the code runs in a child
// process whose files cannot grow past a size.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace testsupport {

// Runs `body` in a child whose files may grow to `bytes` at most (SIGXFSZ
// ignored, so the write reports the error instead of killing the child) and
// returns the child's exit code, the int `body` returned. -1, with a failure
// added, when the child could not be started or did not exit.
template <class Body>
int ExitCodeWithFileSizeLimit(rlim_t bytes, Body&& body) {
    pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return -1;
    }
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(body());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        ADD_FAILURE() << "the child did not exit";
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace testsupport
