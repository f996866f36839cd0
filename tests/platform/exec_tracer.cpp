// Runs a program under ptrace and, when it has exec'd the given number of
// times (its own start counts as the first), sends it SIGTERM while it stands
// at the start of the new program, then lets it go. Writes how the program
// ended ("exit N" or "signal N") to the result file.
//   exec_tracer RESULT EXECS PROGRAM
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const int execs = std::atoi(argv[2]);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
        ::execl(argv[3], argv[3], static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL));
    ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    int seen = 0;
    bool traced = true;
    for (;;) {
        if (::waitpid(pid, &st, 0) < 0) return 2;
        if (WIFEXITED(st) || WIFSIGNALED(st)) break;
        if (!traced || !WIFSTOPPED(st)) continue;
        if ((st >> 8) == (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) {
            if (++seen == execs) {
                ::kill(pid, SIGTERM);
                ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
                traced = false;
                continue;
            }
            ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
        } else {
            const int sig = WSTOPSIG(st) == SIGTRAP ? 0 : WSTOPSIG(st);
            ::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(sig)));
        }
    }
    FILE* f = std::fopen(argv[1], "w");
    if (!f) return 2;
    if (WIFEXITED(st)) std::fprintf(f, "exit %d\n", WEXITSTATUS(st));
    else std::fprintf(f, "signal %d\n", WTERMSIG(st));
    std::fclose(f);
    return 0;
}
