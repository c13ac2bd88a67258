// The soundpack updater against a real web server: a soundpack of 1000
// files, 100 MB in all (by default), served by Debian's nginx on a free
// loopback port, fetched into an empty soundpack by one update run, and the
// same files fetched one after another by curl in the same run (one curl
// process for all of them over one connection, and one process per file).
// Then the real client updates the soundpack while its CPU time is read
// per thread: the GUI thread during the update against the same span idle
// afterwards.
//
// Usage: xvfb-run -a build/bench_update_bench [files] [bytes per file] [rounds]
// (needs nginx and curl; without a display the client part is left out)
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "update/soundpack_update_thread.h"
#include "util/debug_log.h"

// Also used by the test programs; benchmarks do not link their support library.
#include "../tests/support/loopback_port.h"

// Declared here so spawn can hand the bench's own environment on to the programs it starts.
extern char **environ;

namespace {

double now_s()
{
  // Only differences of these values are used, so the steady clock's unknown epoch does not
  // matter.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Polls every 20 ms until the condition holds or the time is up, then tests once more after the
// deadline so a condition that became true during the last sleep still counts; false means it
// timed out.
bool wait_for(const std::function<bool()> &condition, double seconds)
{
  double end = now_s() + seconds;
  while (now_s() < end) {
    if (condition())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// Writes the whole string in binary mode; false if opening, a short write or closing fails, so the
// zero bytes in a sound block are written like any other.
bool write_text(const std::string &path, const std::string &text)
{
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f)
    return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

// Returns std::system's raw status; callers only compare it with zero.
int shell(const std::string &command) { return std::system(command.c_str()); }

// argv and envp point into the local copies args and env_text, which outlive the posix_spawn call.
// The extra_env entries come before the inherited ones. stdin reads /dev/null and stdout and
// stderr append to out. posix_spawn does not search PATH, so args[0] must be a full path. Returns
// -1 if the spawn fails.
pid_t spawn(std::vector<std::string> args, const std::vector<std::string> &extra_env, const std::string &out)
{
  std::vector<std::string> env_text = extra_env;
  for (char **e = environ; *e; ++e)
    env_text.push_back(*e);
  std::vector<char *> argv, envp;
  for (std::string &a : args)
    argv.push_back(&a[0]);
  argv.push_back(nullptr);
  for (std::string &e : env_text)
    envp.push_back(&e[0]);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Sends SIGTERM, waits up to 10 s for the child to exit, then kills and reaps it, so no zombie is
// left; a pid of -1 from a failed spawn is ignored.
void stop(pid_t pid)
{
  if (pid <= 0)
    return;
  kill(pid, SIGTERM);
  int status;
  if (!wait_for([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
}

// Nanoseconds a thread of the process has run on a CPU (the scheduler's
// own count, finer than the clock ticks of /proc/.../stat).
long long cpu_ns(pid_t pid, pid_t tid)
{
  // The first field of schedstat is the thread's time on a CPU in nanoseconds; -1 if the thread is
  // gone or the file cannot be read.
  std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/schedstat";
  FILE *f = std::fopen(path.c_str(), "r");
  if (!f)
    return -1;
  long long ns = -1;
  if (std::fscanf(f, "%lld", &ns) != 1)
    ns = -1;
  std::fclose(f);
  return ns;
}

// Sums every thread but skip. The entries "." and ".." give atoi 0 and fail the tid > 0 test. A
// thread that exits between listing and reading adds 0 rather than -1, and -1 comes back only when
// the task folder cannot be opened.
long long threads_ns_except(pid_t pid, pid_t skip)
{
  long long total = 0;
  DIR *d = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
  if (!d)
    return -1;
  while (struct dirent *e = readdir(d)) {
    pid_t tid = (pid_t)std::atoi(e->d_name);
    if (tid > 0 && tid != skip)
      total += std::max(0LL, cpu_ns(pid, tid));
  }
  closedir(d);
  return total;
}

// Counts newline characters, so a last line without one is not counted; a missing file gives 0,
// which lets callers poll before the manifest exists.
int count_lines(const std::string &path)
{
  FILE *f = std::fopen(path.c_str(), "r");
  if (!f)
    return 0;
  int lines = 0, c;
  while ((c = std::fgetc(f)) != EOF)
    lines += c == '\n';
  std::fclose(f);
  return lines;
}

// Takes the vector by value so sorting leaves the caller's order alone; for an even count it picks
// the upper middle, e.g. {1,2,3,4} gives v[2] = 3, and empty gives 0.
double median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::string program_dir()
{
  char path[4096];
  // readlink does not add a terminating zero, hence the room left for one and path[n] = 0 below.
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0)
    return ".";
  path[n] = 0;
  std::string exe(path);
  return exe.substr(0, exe.rfind('/'));
}

} // namespace

int main(int argc, char **argv)
{
  // atoi gives 0 for text that is not a number, which the check below rejects.
  const int files = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int bytes = argc > 2 ? std::atoi(argv[2]) : 100000;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  if (files < 1 || bytes < 1 || rounds < 1) {
    std::fprintf(stderr, "usage: %s [files] [bytes per file] [rounds]\n", argv[0]);
    return 2;
  }
  if (access("/usr/sbin/nginx", X_OK) != 0 || access("/usr/bin/curl", X_OK) != 0) {
    std::fprintf(stderr, "needs /usr/sbin/nginx and /usr/bin/curl (scripts/setup.sh installs them)\n");
    return 1;
  }
  // mkdtemp replaces the Xs in place, so the array then holds the folder's real name.
  char dir_template[] = "/tmp/ombrith-update-bench-XXXXXX";
  if (!mkdtemp(dir_template)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = dir_template;
  // The updater logs into the bench folder, which is kept on failure, so error messages can point
  // to this file.
  vesk_client_set_debug_logfile_name((dir + "/updater_log.txt").c_str());
  vesk_client_debug_log_level = 1;

  // The soundpack on the web host and its compressed list.
  const std::string www = dir + "/www/soundpack";
  shell("mkdir -p '" + www + "/sounds'");
  std::string list, block((size_t)bytes, '\0');
  // A fixed seed makes every run write the same bytes.
  unsigned long long state = 88172645463325252ULL;
  for (int i = 0; i < files; ++i) {
    // Each byte takes bits of the state after three shift-and-xor steps, so the state changes for
    // every byte of every file.
    for (char &c : block) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      c = (char)(state >> 24);
    }
    char name[64], hash[40];
    std::snprintf(name, sizeof(name), "sounds/effect%04d.ogg", i);
    // Two 16-digit hex halves from the state after this file's block give a 32-character value;
    // the 40-byte buffer holds it with its terminator.
    std::snprintf(hash, sizeof(hash), "%016llx%016llx", state, state * 0x9e3779b97f4a7c15ULL);
    if (!write_text(www + "/" + name, block))
      return 1;
    // Each manifest line reads value, size in bytes and path relative to the soundpack.
    list += std::string(hash) + " " + std::to_string(bytes) + " " + name + "\n";
  }
  // The gzipped list sits beside the sounds folder, so nginx serves it under the same soundpack
  // URL.
  gzFile gz = gzopen((www + "/file_manifest_audio.txt.gz").c_str(), "wb");
  gzwrite(gz, list.data(), (unsigned)list.size());
  gzclose(gz);

  // nginx in the foreground with everything in the bench's folder.
  const std::string work = dir + "/nginx";
  shell("mkdir -p '" + work + "'");
  int port = free_loopback_port();
  write_text(work + "/nginx.conf", "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + work +
                                       "/nginx.pid;\nerror_log " + work + "/error.log;\n"
                                       "events { worker_connections 256; }\nhttp {\n  access_log off;\n"
                                       "  client_body_temp_path " + work + "/cb;\n  proxy_temp_path " + work +
                                       "/px;\n  fastcgi_temp_path " + work + "/fc;\n  uwsgi_temp_path " + work +
                                       "/uw;\n  scgi_temp_path " + work + "/sc;\n"
                                       "  default_type application/octet-stream;\n  server {\n"
                                       "    listen 127.0.0.1:" + std::to_string(port) + ";\n    root " + dir +
                                       "/www;\n  }\n}\n");
  // -p sets the prefix and -e the error log before the configuration is read.
  pid_t nginx = spawn({"/usr/sbin/nginx", "-p", work + "/", "-c", work + "/nginx.conf", "-e", work + "/error.log"},
                      {}, work + "/out.txt");
  if (nginx <= 0 || !wait_for([&] { return accepts_connections(port); }, 20)) {
    std::fprintf(stderr, "nginx did not start\n");
    stop(nginx);
    return 1;
  }
  const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/soundpack/";
  std::printf("soundpack: %d files of %d bytes (%.1f MB) from nginx on 127.0.0.1:%d\n", files, bytes,
              files * (double)bytes / 1e6, port);

  // curl's configuration: every file, one after another, on one connection.
  std::string curl_config;
  // One url/output pair per file; a single curl run with -K reuses its connection across them.
  for (int i = 0; i < files; ++i) {
    char name[64];
    std::snprintf(name, sizeof(name), "sounds/effect%04d.ogg", i);
    curl_config += "url = \"" + base + name + "\"\noutput = \"" + dir + "/curl/" + name + "\"\n";
  }
  write_text(dir + "/curl.cfg", curl_config);

  std::vector<double> updater_s, curl_s, curl_each_s;
  bool ok = true;
  for (int round = 0; round < rounds && ok; ++round) {
    // Both targets are emptied each round so the updater and curl fetch every file again.
    shell("rm -rf '" + dir + "/client' '" + dir + "/curl' && mkdir -p '" + dir + "/client' '" + dir +
          "/curl/sounds'");
    soundpack_update_settings settings;
    settings.config_dir = dir + "/client";
    settings.web_host = "127.0.0.1";
    settings.web_port = port;
    double t0 = now_s();
    // Times the whole run; it counts as successful only if the return value equals
    // SOUNDPACK_UPDATE_SUCCESS_MS and the manifest records at least files lines.
    int wait = soundpack_update_run(settings);
    double t1 = now_s();
    int recorded = count_lines(dir + "/client/soundpack/update_manifest.lst");
    if (wait != SOUNDPACK_UPDATE_SUCCESS_MS || recorded < files) {
      std::fprintf(stderr, "the update run failed (%d files recorded); see %s/updater_log.txt\n", recorded,
                   dir.c_str());
      ok = false;
      break;
    }
    updater_s.push_back(t1 - t0);

    t0 = now_s();
    int rc = shell("curl -sS --fail -K '" + dir + "/curl.cfg'");
    t1 = now_s();
    if (rc != 0) {
      std::fprintf(stderr, "curl failed\n");
      ok = false;
      break;
    }
    curl_s.push_back(t1 - t0);

    if (round == 0) {
      // One curl process per file, as a shell loop would run it.
      shell("rm -rf '" + dir + "/curl' && mkdir -p '" + dir + "/curl/sounds'");
      t0 = now_s();
      // seq -f %04g prints 0000, 0001 and so on, matching the effect%04d names; || exit 1 ends the
      // loop at the first failure, and then no time is recorded.
      rc = shell("cd '" + dir + "/curl' && for i in $(seq -f %04g 0 " + std::to_string(files - 1) +
                 "); do curl -sS --fail -o sounds/effect$i.ogg '" + base + "sounds/effect'$i.ogg || exit 1; done");
      t1 = now_s();
      if (rc == 0)
        curl_each_s.push_back(t1 - t0);
    }
    std::printf("round %d: updater %.2f s, curl (one process) %.2f s\n", round + 1, updater_s.back(),
                curl_s.back());
    std::fflush(stdout);
  }
  if (ok) {
    // MB/s is files * bytes / 1e6 / seconds, e.g. the default 1000 × 100000 bytes = 100 MB in 2 s
    // gives 50 MB/s.
    double u = median(updater_s), c = median(curl_s);
    std::printf("median of %zu: updater %.2f s (%.1f MB/s), curl one process %.2f s (%.1f MB/s); "
                "updater / curl = %.2f\n",
                updater_s.size(), u, files * (double)bytes / 1e6 / u, c, files * (double)bytes / 1e6 / c, u / c);
    if (!curl_each_s.empty())
      std::printf("curl, one process per file: %.2f s; updater / that = %.2f\n", curl_each_s[0], u / curl_each_s[0]);
  }

  // The real client: GUI thread CPU while its updater fetches the soundpack,
  // against the same span idle afterwards.
  const std::string client = program_dir() + "/ombrith";
  if (ok && std::getenv("DISPLAY") && access(client.c_str(), X_OK) == 0) {
    const std::string home = dir + "/home", config = home + "/Library/Ombrith";
    shell("mkdir -p '" + config + "'");
    // The client reads this from HOME/Library/Ombrith. Audio is off, connect_port is a port that
    // was free and on which nothing here listens, and the web host and port are the nginx
    // server's.
    write_text(config + "/ombrith.cfg", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<system_config_list>\n"
                                        "  <system_audio_enable>0</system_audio_enable>\n"
                                        "  <connect_address>127.0.0.1</connect_address>\n"
                                        "  <connect_port>" + std::to_string(free_loopback_port()) + "</connect_port>\n"
                                        "  <web_host>127.0.0.1</web_host>\n"
                                        "  <web_port>" + std::to_string(port) + "</web_port>\n"
                                        "</system_config_list>\n");
    // HOME points the client at the bench's configuration, and OMBRITH_WEB_ADDRESS is set empty
    // ahead of the inherited environment.
    pid_t pid = spawn({client}, {"HOME=" + home, "OMBRITH_WEB_ADDRESS="}, dir + "/client_out.txt");
    const std::string pack = config + "/soundpack";
    // The updater starts three seconds after start-up; its temporary
    // folder marks the start.
    bool started = wait_for([&] { return access((pack + "/tmp").c_str(), F_OK) == 0; }, 60);
    // Readings start as soon as the tmp folder appears; the thread whose id equals the pid is the
    // main thread, which is taken as the GUI thread.
    long long gui0 = cpu_ns(pid, pid), others0 = threads_ns_except(pid, pid);
    double t0 = now_s();
    // Done once the client's manifest has a line for every file, within 600 s.
    bool done = started && wait_for([&] { return count_lines(pack + "/update_manifest.lst") >= files; }, 600);
    double t1 = now_s();
    long long gui1 = cpu_ns(pid, pid), others1 = threads_ns_except(pid, pid);
    if (done) {
      // The idle span is at least 5 s, e.g. a 2 s update is compared with 5 s idle.
      double span = std::max(t1 - t0, 5.0);
      // The half-second pause keeps the tail of the update's work out of the idle reading.
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      long long gui2 = cpu_ns(pid, pid);
      double t2 = now_s();
      std::this_thread::sleep_for(std::chrono::duration<double>(span));
      long long gui3 = cpu_ns(pid, pid);
      double t3 = now_s();
      // Percent of a core = nanoseconds / 1e9 / wall seconds × 100, e.g. 0.3 s of CPU over 3 s
      // gives 10 %.
      std::printf("client: update took %.2f s; GUI thread CPU %.2f %% of a core during it, %.2f %% idle "
                  "(%.2f s after); the other threads %.1f %% during it\n",
                  t1 - t0, 100.0 * (gui1 - gui0) / 1e9 / (t1 - t0), 100.0 * (gui3 - gui2) / 1e9 / (t3 - t2), t3 - t2,
                  100.0 * (others1 - others0) / 1e9 / (t1 - t0));
    } else {
      std::fprintf(stderr, "the client's update did not finish (started: %d); see %s\n", started, config.c_str());
      ok = false;
    }
    stop(pid);
  } else if (ok) {
    std::printf("client part left out (needs DISPLAY and %s)\n", client.c_str());
  }
  // nginx is stopped on every path after it started; the folder is removed only on success, so
  // logs stay for a failed run.
  stop(nginx);
  if (ok)
    shell("rm -rf '" + dir + "'");
  return ok ? 0 : 1;
}
