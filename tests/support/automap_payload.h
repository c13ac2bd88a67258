// Map payloads for the automap tests, written from a grid the way the
// server writes them: the move code, the five sections line by line, and an
// optional zoom code.
#ifndef OMBRITH_TESTS_AUTOMAP_PAYLOAD_H
#define OMBRITH_TESTS_AUTOMAP_PAYLOAD_H

#include <string>

#include "panels/automap_model.h"

// zoom 0 writes no zoom code.
std::string automap_payload(const automap_grid &grid, char move_code, char zoom = 0);

// A room at (x, y) (both odd) with a texture seed, so that it is shown.
void automap_put_room(automap_grid &grid, int x, int y, int terrain, int flags = 0, int seed = 7);

// A busy neighbourhood: every room shown, roads, trails, walls, marks and
// diagonal passages, different for each `variant`.
automap_grid automap_busy_grid(int variant = 0);

#endif
