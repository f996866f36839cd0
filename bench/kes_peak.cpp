// Runs a program and prints the peak resident set of its process in KiB
// (ru_maxrss) on standard output; exits with the program's status. A small
// static process of its own, so the figure is the program's and not that
// of a large parent (the kernel counts the pages of the process before its
// exec too).
//   kes_peak PROGRAM [ARG...]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // the program's own output goes nowhere: standard output is the figure's
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, 1);
        ::execv(argv[1], argv + 1);
        ::_exit(127);
    }
    int st = 0;
    struct rusage ru {};
    if (pid < 0 || ::wait4(pid, &st, 0, &ru) != pid) return 3;
    std::printf("%ld\n", ru.ru_maxrss);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}
