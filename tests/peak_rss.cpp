// zoip_peak_rss REPORT PROGRAM: runs PROGRAM with this process's standard streams and writes
// "<peak resident KiB> <exit status>" to REPORT. The kernel carries a process's peak memory
// across exec, so a program forked straight from the large test process would report that
// process's size; forked from this small helper it reports (nearly) its own. A program still
// running after a minute is killed and reported with status -1.
#include <cstdio>
#include <ctime>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const pid_t child = fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        execl(argv[2], argv[2], static_cast<char*>(nullptr));
        _exit(127);
    }
    int raw = 0;
    rusage usage{};
    const timespec pause{0, 2000000};
    int waited_ms = 0;
    bool hung = false;
    while (wait4(child, &raw, WNOHANG, &usage) == 0) {
        if (waited_ms > 60000) {
            hung = true;
            kill(child, SIGKILL);
            wait4(child, &raw, 0, &usage);
            break;
        }
        nanosleep(&pause, nullptr);
        waited_ms += 2;
    }
    const int status = !hung && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::FILE* report = std::fopen(argv[1], "w");
    if (report == nullptr)
        return 2;
    std::fprintf(report, "%ld %d\n", usage.ru_maxrss, status);
    std::fclose(report);
    return status < 0 ? 3 : status;
}
