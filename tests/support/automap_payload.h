// Map payloads for the automap tests.
#ifndef OMBRITH_TESTS_AUTOMAP_PAYLOAD_H
#define OMBRITH_TESTS_AUTOMAP_PAYLOAD_H

#include <string>

#include "panels/automap_model.h"

// The payload of a grid (zoom 0 writes no zoom code).
inline std::string automap_payload(const automap_grid &grid, char move_code, char zoom = 0)
{
  return automap_write_payload(grid, move_code, zoom);
}

// A room at (x, y) (both odd) with a texture seed, so that it is shown.
inline void automap_put_room(automap_grid &grid, int x, int y, int terrain, int flags = 0, int seed = 7)
{
  grid.cell[x][y][CELL_TERRAIN] = terrain;
  grid.cell[x][y][CELL_FLAGS] = flags;
  grid.cell[x][y][CELL_SEED] = seed;
}

#endif
