// timed_run: runs one command and reports its wall time, processor time
// and peak memory.
//
//   timed_run COMMAND [ARG ...]
//
// The command's output goes where timed_run's goes. After it ends, one line
// goes to standard error:
//   timed_run: wall=SECONDS user=SECONDS sys=SECONDS maxrss_kb=KB status=CODE
// wall is the monotonic clock from just before fork to just after the
// command was reaped; user and sys the processor time the kernel accounted
// to the command's process and the children it waited for (ru_utime,
// ru_stime); KB the largest resident set of the command's process
// (ru_maxrss); CODE its exit status, or 128 plus the signal that ended it.
// timed_run exits with CODE.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: timed_run COMMAND [ARG ...]\n");
    return 2;
  }
  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = fork();
  if (pid < 0) {
    std::fprintf(stderr, "timed_run: fork: %s\n", std::strerror(errno));
    return 2;
  }
  if (pid == 0) {
    execvp(argv[1], argv + 1);
    std::fprintf(stderr, "timed_run: %s: %s\n", argv[1], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "timed_run: wait4: %s\n", std::strerror(errno));
      return 2;
    }
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  double wall = static_cast<double>(end.tv_sec - start.tv_sec) +
                static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
  int code = WIFEXITED(status) ? WEXITSTATUS(status)
                               : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  std::fprintf(stderr, "timed_run: wall=%.6f user=%.6f sys=%.6f maxrss_kb=%ld status=%d\n", wall,
               seconds(usage.ru_utime), seconds(usage.ru_stime), usage.ru_maxrss, code);
  return code;
}
