// The real tallyset (or any program) run as a script runs it: answers on a pipe, what it
// writes on standard output and error collected, bounded by a deadline.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

extern char** environ;

struct TallysetRun {
  int exitCode = -1;  // -1: still running at the deadline (then killed), or killed
  int signal = 0;     // the signal that ended it, when one did
  std::string out, err;
};

// Reads what is there now from a non-blocking descriptor; false at its end.
inline bool Drain(int fd, std::string& into) {
  char buffer[65536];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return got < 0 && errno == EAGAIN;
    }
  }
}

// Runs `program` (its path first) in `workDir` with `input` on a pipe as its standard input.
inline TallysetRun RunProgram(const std::string& workDir, const std::vector<std::string>& program,
                              const std::string& input, double seconds = 60) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  std::vector<std::string> argStore = program;
  std::vector<char*> argv;
  for (auto& arg : argStore) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  TallysetRun run;
  if (spawned == 0) {
    signal(SIGPIPE, SIG_IGN);  // input it never reads must not end the test
    ssize_t written = write(in[1], input.data(), input.size());  // scripts fit the pipe
    (void)written;
  }
  close(in[1]);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  fcntl(err[0], F_SETFL, O_NONBLOCK);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  bool outOpen = spawned == 0, errOpen = spawned == 0;
  while ((outOpen || errOpen) && std::chrono::steady_clock::now() < deadline) {
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    poll(fds, 2, 100);
    if (outOpen) outOpen = Drain(out[0], run.out);
    if (errOpen) errOpen = Drain(err[0], run.err);
  }
  close(out[0]);
  close(err[0]);
  if (spawned != 0) return run;
  int status = 0;
  if (outOpen || errOpen) kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  if (!outOpen && !errOpen && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (!outOpen && !errOpen && WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

// Runs tallyset in `workDir` with `words` and `input` on a pipe as its standard input.
inline TallysetRun RunTallyset(const std::string& workDir, const std::vector<std::string>& words,
                               const std::string& input, double seconds = 60) {
  std::vector<std::string> program = {TALLYSET_BINARY};
  program.insert(program.end(), words.begin(), words.end());
  return RunProgram(workDir, program, input, seconds);
}
