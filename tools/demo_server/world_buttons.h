// The demo world's buttons: the hint buttons and function-key captions a
// newcomer gets at login, the hint button of each room's own command, and
// the lines the client's buttons and function keys send.
#ifndef OMBRITH_DEMO_SERVER_WORLD_BUTTONS_H
#define OMBRITH_DEMO_SERVER_WORLD_BUTTONS_H

#include <string>

// The records that label the hint buttons and the function keys at login.
std::string demo_login_buttons();
// The record of the hint button that offers what can be done in this room
// (cleared where there is nothing special).
std::string demo_room_button(const char *room_key);
// The line as the world reads it: a function key's command ("f01" ...)
// becomes the command its caption names, and the direction buttons' short
// words ("nwest", "seast" ...) become whole directions. Other lines stay.
std::string demo_button_line(const std::string &line);
// A word the client sends for a function key: "f01" to "f12", with "c" in
// front for Ctrl and "s" for Shift (lower case).
bool demo_function_key_word(const std::string &word);

#endif
