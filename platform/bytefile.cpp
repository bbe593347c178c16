#include "platform/bytefile.h"
