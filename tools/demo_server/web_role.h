// The demo server's web role: serves a soundpack directory over plain HTTP
// on 127.0.0.1, the way the game's web host does for the client's soundpack
// updater: the files under /soundpack/ and their compressed list
// /soundpack/file_manifest_audio.txt.gz (one "hash size name" line per file,
// the hash being the file's SHA-256). Built on the client's own HTTP engine
// in its server role; it runs on a thread of its own beside the game world.
#ifndef OMBRITH_DEMO_SERVER_WEB_ROLE_H
#define OMBRITH_DEMO_SERVER_WEB_ROLE_H

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/network_socket.h"

struct demo_web_connection;

class demo_web_server {
public:
  demo_web_server();
  // Stops the thread and closes every connection.
  ~demo_web_server();
  demo_web_server(const demo_web_server &) = delete;
  demo_web_server &operator=(const demo_web_server &) = delete;

  // Listens on 127.0.0.1:port (0: any free port) and serves `root` under
  // /soundpack/. False with a reason in *error.
  bool open(int port, const std::string &root, std::string *error);
  int port() const { return bound_port; }
  const std::string &root() const { return root_dir; }

  // Serves on a thread of its own until stop() or destruction.
  void start();
  void stop();

  // The gzip-compressed file list of the root as served now (exposed for
  // tests and the log).
  std::string compressed_list();
  // The uncompressed list text.
  std::string list_text();

  struct file_facts {
    long long size = -1;
    long long mtime_ns = 0;
    std::string hash;
  };

private:
  void run();
  void accept_connections();
  void service(demo_web_connection &c, bool readable, bool writable);
  void scan(const std::string &relative, std::vector<std::string> &names);

  vesk_network_socket listener;
  int bound_port;
  std::string root_dir;
  std::vector<std::unique_ptr<demo_web_connection>> connections;
  std::map<std::string, file_facts> known_files; // hashes kept while size and time match
  std::thread worker;
  int wake_pipe[2];
  std::atomic<bool> stopping;

  friend struct demo_web_connection;
};

// The list's place under the web root, as the client asks for it.
inline constexpr char demo_web_list_name[] = "file_manifest_audio.txt.gz";

#endif
