/*
 * Builds automap payload strings and test grids. automap_payload() writes the move code, then rows
 * of horizontal passages, vertical passages, corner passages twice (low six bits, then bits from
 * 16) and the first four values of each room, each offset by 64, then the zoom code if nonzero.
 * automap_busy_grid() fills every room and passage with pseudo-random values set by the variant.
 */
#include "automap_payload.h"

std::string automap_payload(const automap_grid &g, char move_code, char zoom)
{
  std::string m(1, move_code);
  for (int y = 0; y <= 22; y += 2) {
    for (int x = 1; x <= 21; x += 2)
      m += (char)(64 + g.cell[x][y][CELL_PASSAGE]);
    m += '\n';
  }
  for (int y = 1; y <= 21; y += 2) {
    for (int x = 0; x <= 22; x += 2)
      m += (char)(64 + g.cell[x][y][CELL_PASSAGE]);
    m += '\n';
  }
  for (int shift : {0, 16}) {
    for (int y = 0; y <= 22; y += 2) {
      for (int x = 0; x <= 22; x += 2)
        m += (char)(64 | ((g.cell[x][y][CELL_PASSAGE] >> shift) & 0x3F));
      m += '\n';
    }
  }
  for (int y = 1; y <= 21; y += 2) {
    for (int x = 1; x <= 21; x += 2)
      for (int k = 0; k < 4; ++k)
        m += (char)(64 + g.cell[x][y][k]);
    m += '\n';
  }
  if (zoom)
    m += zoom;
  return m;
}

void automap_put_room(automap_grid &g, int x, int y, int terrain, int flags, int seed)
{
  g.cell[x][y][CELL_TERRAIN] = terrain;
  g.cell[x][y][CELL_FLAGS] = flags;
  g.cell[x][y][CELL_SEED] = seed;
}

automap_grid automap_busy_grid(int variant)
{
  automap_grid g;
  // Each variant seeds the linear congruential generator differently; next(n) takes the bits from
  // 16 up, modulo n.
  unsigned r = 12345u + (unsigned)variant * 7919u;
  auto next = [&r](int n) {
    r = r * 1103515245u + 12345u;
    return (int)((r >> 16) % (unsigned)n);
  };
  for (int x = 1; x <= 21; x += 2)
    for (int y = 1; y <= 21; y += 2)
      automap_put_room(g, x, y, next(35), (next(3) == 0 ? ROOM_ROAD : ROOM_TRAIL) | (next(8) == 0 ? ROOM_STAR : 0) |
                                              (next(10) == 0 ? ROOM_UP | ROOM_DOWN : 0),
                       1 + next(60));
  // Open is listed twice, so it is drawn two times in five.
  static const int passages[] = {PASSAGE_OPEN, PASSAGE_OPEN, PASSAGE_WALL, PASSAGE_RED, PASSAGE_GREEN};
  for (int x = 0; x <= 22; ++x)
    for (int y = 0; y <= 22; ++y) {
      if ((x & 1) != (y & 1))
        g.cell[x][y][CELL_PASSAGE] = passages[next(5)];
      else if (!(x & 1))
        g.cell[x][y][CELL_PASSAGE] = passages[next(5)] | passages[next(5)] << 16;
    }
  return g;
}
