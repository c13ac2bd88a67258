// A client connected to the demo server on a display of the test's own,
// with Openbox managing it or without a window manager: the start of the
// tests that check where windows go.
#ifndef OMBRITH_TESTS_E2E_PLACED_CLIENT_H
#define OMBRITH_TESTS_E2E_PLACED_CLIENT_H

#include <gtest/gtest.h>

#include <memory>

#include "demo_server_harness.h"
#include "e2e_client.h"

struct placed_client {
  explicit placed_client(bool window_manager) : display(1920, 1200, window_manager) {}
  // Starts the server and the client; a fatal failure when either fails.
  void start()
  {
    ASSERT_TRUE(display.ok()) << display.problem();
    ASSERT_NO_FATAL_FAILURE(start_connected_client(server, client));
  }
  own_display display; // outlives the server and the client
  demo_server_harness server;
  std::unique_ptr<e2e_client> client;
};

#endif
