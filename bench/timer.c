/* The benchmark's timer: runs one command and measures the wall time of that process alone.

   Usage: zoip_timer [--timeout SECONDS] [--output FILE] [--] COMMAND [ARG...]

   The clock (CLOCK_MONOTONIC) is read right before the child is made and right after wait4 has
   reaped it, so the time is the child's creation, exec, run, exit and reaping, and nothing of
   the caller: no interpreter, no pipes to drain. The child is made with vfork: the timer stays
   suspended until the exec, and no page of the timer is copied on write while the clock runs
   (a fork costs about 0.2-0.3 ms more per run on a virtual machine). The child's standard input is an empty pipe (end
   of input at once), its standard output and error go to FILE (created or truncated; default
   /dev/null). When the timeout passes, the child is killed by its pid (SIGKILL) and reaped.
   After the run one line goes to standard output:

     status=exited code=C wall_seconds=W user_seconds=U system_seconds=S max_rss_kb=R
         minor_faults=F major_faults=J voluntary_switches=V involuntary_switches=I

   (one line; status=signaled signal=N, or status=timeout, in place of "status=exited code=C").
   The timer's own exit status is 0 when it ran the command, whatever the command did, and 2
   when it could not (bad usage, FILE not writable, fork failed). A command that cannot be
   executed ends with code 127 and a line on FILE. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static volatile pid_t child = 0;
static volatile sig_atomic_t timed_out = 0;

static void on_alarm(int signal_number) {
    (void)signal_number;
    if (child > 0) {
        timed_out = 1;
        kill(child, SIGKILL);
    }
}

static int usage(void) {
    fputs("usage: zoip_timer [--timeout SECONDS] [--output FILE] [--] COMMAND [ARG...]\n", stderr);
    return 2;
}

static double seconds_of(struct timeval t) {
    return (double)t.tv_sec + (double)t.tv_usec / 1e6;
}

/* The timeout as an interval timer; none when seconds <= 0. */
static int arm_timeout(double seconds) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_alarm;
    action.sa_flags = SA_RESTART; /* wait4 goes on and reaps the killed child */
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGALRM, &action, NULL) != 0)
        return -1;
    if (seconds <= 0)
        return 0;
    struct itimerval timer;
    memset(&timer, 0, sizeof timer);
    timer.it_value.tv_sec = (time_t)seconds;
    timer.it_value.tv_usec = (suseconds_t)((seconds - (double)(time_t)seconds) * 1e6);
    if (timer.it_value.tv_sec == 0 && timer.it_value.tv_usec == 0)
        timer.it_value.tv_usec = 1;
    return setitimer(ITIMER_REAL, &timer, NULL);
}

int main(int argc, char** argv) {
    double timeout = 0;
    const char* output = "/dev/null";
    int k = 1;
    for (; k < argc && argv[k][0] == '-'; ++k) {
        if (strcmp(argv[k], "--") == 0) {
            ++k;
            break;
        }
        if (k + 1 >= argc)
            return usage();
        if (strcmp(argv[k], "--timeout") == 0) {
            char* end = NULL;
            timeout = strtod(argv[++k], &end);
            if (end == argv[k] || *end != '\0' || timeout < 0)
                return usage();
        } else if (strcmp(argv[k], "--output") == 0) {
            output = argv[++k];
        } else {
            return usage();
        }
    }
    if (k >= argc)
        return usage();
    char** command = argv + k;

    /* Everything the child gets is made before the clock starts. */
    int out = open(output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        fprintf(stderr, "zoip_timer: %s: %s\n", output, strerror(errno));
        return 2;
    }
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0) {
        perror("zoip_timer: pipe");
        return 2;
    }
    close(input[1]); /* nothing is ever written: the child reads the end of input at once */
    fflush(stdout);
    /* The alarm is blocked until the child's pid is stored, so the handler never misses it. */
    sigset_t alarm_only, previous;
    sigemptyset(&alarm_only);
    sigaddset(&alarm_only, SIGALRM);
    sigprocmask(SIG_BLOCK, &alarm_only, &previous);
    if (arm_timeout(timeout) != 0) {
        perror("zoip_timer: timer");
        return 2;
    }

    struct timespec start, stop;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = vfork();
    if (pid == 0) {
        /* Only system calls here: the child shares the timer's memory until the exec, and the
           exec gives it the default handlers, its signal mask as it was, and the files set. */
        sigprocmask(SIG_SETMASK, &previous, NULL);
        if (dup2(input[0], STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
            dup2(out, STDERR_FILENO) < 0)
            _exit(127);
        execvp(command[0], command);
        const char* failed = "zoip_timer: cannot run the command\n";
        if (write(STDERR_FILENO, failed, strlen(failed)) < 0)
            _exit(127); /* the output file is gone too: nowhere to say it */
        _exit(127);
    }
    if (pid < 0) {
        perror("zoip_timer: vfork");
        return 2;
    }
    child = pid;
    sigprocmask(SIG_SETMASK, &previous, NULL);
    int status = 0;
    struct rusage usage_of_child;
    pid_t reaped;
    do
        reaped = wait4(pid, &status, 0, &usage_of_child);
    while (reaped < 0 && errno == EINTR);
    clock_gettime(CLOCK_MONOTONIC, &stop);
    child = 0;
    if (reaped < 0) {
        perror("zoip_timer: wait4");
        return 2;
    }

    const double wall =
        (double)(stop.tv_sec - start.tv_sec) + (double)(stop.tv_nsec - start.tv_nsec) / 1e9;
    if (timed_out)
        printf("status=timeout");
    else if (WIFSIGNALED(status))
        printf("status=signaled signal=%d", WTERMSIG(status));
    else
        printf("status=exited code=%d", WEXITSTATUS(status));
    printf(" wall_seconds=%.9f user_seconds=%.6f system_seconds=%.6f max_rss_kb=%ld"
           " minor_faults=%ld major_faults=%ld voluntary_switches=%ld involuntary_switches=%ld\n",
           wall, seconds_of(usage_of_child.ru_utime), seconds_of(usage_of_child.ru_stime),
           usage_of_child.ru_maxrss, usage_of_child.ru_minflt, usage_of_child.ru_majflt,
           usage_of_child.ru_nvcsw, usage_of_child.ru_nivcsw);
    return fflush(stdout) == 0 ? 0 : 2;
}
