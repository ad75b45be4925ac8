#include "file_size_limit.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

int with_file_size_limit(rlim_t limit, const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0) return 100;
  if (child == 0) {
    // Without this the first write past the limit would end the child
    // with SIGXFSZ instead of failing with EFBIG.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit bound{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &bound) != 0) _exit(90);
    _exit(body());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return 100;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}
