/*
 * Gives the shared records their storage; Cut leaves shorter strings unchanged.
 */
#include "app/state/appstate.h"

AppState App;
LaunchOptions Launch;

std::string Cut(std::string text, std::size_t length) {
    if (text.size() > length) text.resize(length);
    return text;
}
