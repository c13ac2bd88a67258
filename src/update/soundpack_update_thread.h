// The soundpack update thread started at the end of start-up.
#ifndef OMBRITH_UPDATE_SOUNDPACK_UPDATE_THREAD_H
#define OMBRITH_UPDATE_SOUNDPACK_UPDATE_THREAD_H

// The thread's body; its argument is unused.
int soundpack_update_main_thread(void *argument);

#endif
