#include "update/soundpack_update_thread.h"

// The client has no soundpack updater yet: the thread ends at once and the
// sound effects play from whatever files the soundpack directory holds.
int soundpack_update_main_thread(void *) { return 0; }
